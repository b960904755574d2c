#pragma once

#include "search/SearchHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kin {

class CSearchRun;

// One target set item: a folder or file now, or a saved set.
struct STargetItem
{
    bool saved = false;
    std::string path;
};

// A search whose target set holds saved sets: the same walk of the source,
// the same tests, records and host calls as CSearchRun, with the saved
// files' facts as they were saved. Content compares the SHA-256 of a source
// file's bytes with the digest saved (for a target folder or file given
// beside a saved set, with the digest of its bytes now). A saved file that
// could not be read when it was saved never pairs, nor does one found at
// its path now with other facts than it was saved with.
class CSavedSetSearch
{
public:
    // Options, filter, threads and the match store are `run`'s.
    CSavedSetSearch(CSearchRun& run, ISearchHost& host);
    ~CSavedSetSearch();

    // A saved file that could not be read when its set was saved: told
    // before the search begins, once for each.
    using SavedUnreadFn = std::function<void(const std::string& path, const std::string& reason)>;
    void SetSavedUnreadReport(SavedUnreadFn report) { m_savedUnread = std::move(report); }
    // A saved file that pairs but is found at its path now with other facts
    // (size, modification time): it pairs with nothing, told once.
    void SetStaleReport(std::function<void(const std::string& path)> report)
    {
        m_stale = std::move(report);
    }
    // Asked now and then; false ends the search.
    void SetKeepGoing(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }

    void Run(const std::vector<std::string>& sources, const std::vector<STargetItem>& targets);

    // Why a saved set was refused (its path and line); empty when none was.
    const std::string& Refused() const { return m_refused; }
    bool Stopped() const { return m_stopped; }

private:
    class CImpl;
    CSearchRun& m_run;
    ISearchHost& m_host;
    SavedUnreadFn m_savedUnread;
    std::function<void(const std::string& path)> m_stale;
    std::function<bool()> m_keepGoing;
    std::string m_refused;
    bool m_stopped = false;
};

} // namespace kin
