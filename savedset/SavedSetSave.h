#pragma once

#include "walk/WalkFilter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kin {

struct SSaveSettings
{
    // As given; a relative item is kept with the working folder before it.
    std::vector<std::string> items;
    CWalkFilter filter;
    int threads = 0;  // digests; 0 chooses for the machine
    std::string tool; // "kin-search 1.0"
};

struct SSaveOutcome
{
    std::uint64_t files = 0; // with a digest
    std::uint64_t bytes = 0;
    std::uint64_t unread = 0; // files and folders kept with an error
    bool interrupted = false;
    bool written = false;
    int writeError = 0;
    std::string refused; // why nothing was written, when it was not for a write
};

// A folder or file that could not be listed or read, told as met (folders)
// and then in listing order (files).
using SaveReportFn = std::function<void(const std::string& path, int error)>;

// Lists the items as a run lists its target set, digests every file with
// `threads` workers, and writes the saved set to `destination` atomically.
// `keepGoing` is asked now and then; false ends it without writing.
void SaveSet(const std::string& destination, const SSaveSettings& settings,
             const SaveReportFn& report, const std::function<bool()>& keepGoing,
             SSaveOutcome& outcome);

// The path of a set item made absolute, as a saved set keeps it.
std::string AbsoluteItem(const std::string& item);

} // namespace kin
