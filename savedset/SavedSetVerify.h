#pragma once

#include "walk/WalkFilter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kin {

enum class EVerifyStatus : std::uint8_t
{
    Changed,
    Missing,
    New
};

// Why a file is changed, any of them.
enum EVerifyReason : unsigned
{
    kReasonSize = 1,
    kReasonMtime = 2,
    kReasonDigest = 4,
};

struct SVerifyOutcome
{
    std::uint64_t checked = 0; // saved files with a digest
    std::uint64_t changed = 0;
    std::uint64_t missing = 0;
    std::uint64_t added = 0;
    std::uint64_t unread = 0;      // folders and files that could not be read now
    std::uint64_t savedUnread = 0; // files the saved set could not read then
    std::string refused;           // the saved set's fault, when it was refused
    bool stopped = false;
};

struct SVerifyCalls
{
    // One difference; false when it could not be written (ends the check).
    std::function<bool(EVerifyStatus status, unsigned reasons, const std::string& path)> line;
    std::function<void(const std::string& path, int error)> unreadNow;
    std::function<void(const std::string& path, const std::string& reason)> unreadSaved;
    std::function<bool()> keepGoing;
};

// Compares the saved set in `file` with the files at its paths now: each
// item is walked again (links inside it are not followed, the filter
// applies) and every file found is looked up by its path below its item,
// never opened by a path the saved set gives. A file of the same size is
// digested again. Changed and new files are told in walk order, then the
// missing ones in the saved set's order.
void VerifySet(const std::string& file, const CWalkFilter& filter, const SVerifyCalls& calls,
               SVerifyOutcome& outcome);

} // namespace kin
