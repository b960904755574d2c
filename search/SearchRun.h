#pragma once

#include "index/OptionSet.h"
#include "platform/FolderTable.h"
#include "search/SearchHost.h"
#include "store/MatchStore.h"
#include "walk/WalkFilter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kin {

class IFileOpener;

// One search from Start to the summary, and the state it keeps between runs:
// the option set, the run-state flags and the match store. The window owns
// one and carries out the host operations; kin-search owns another.
class CSearchRun
{
public:
    CSearchRun();
    ~CSearchRun();
    CSearchRun(const CSearchRun&) = delete;
    CSearchRun& operator=(const CSearchRun&) = delete;

    COptionSet& Options() { return m_options; }
    const COptionSet& Options() const { return m_options; }
    // What the walks leave out; the window keeps the defaults.
    CWalkFilter& Filter() { return m_filter; }
    const CWalkFilter& Filter() const { return m_filter; }
    CMatchStore& Store() { return m_store; }
    const CMatchStore& Store() const { return m_store; }

    // The whole run; returns when the summary has been closed (or at once
    // after an early end).
    void RunSearch(ISearchHost& host);

    bool IsIdle() const { return m_idle != 0; }
    bool IsStopRequested() const { return m_stopRequested != 0; }
    bool IsInterrupted() const { return m_interrupted != 0; }
    bool IsResetAllowed() const { return m_resetAllowed != 0; }

    // The Stop button: the next stop check asks "Interrupt the search?".
    void RequestStop();
    // The window is closing: the run ends at its next stop check without a
    // question and without a summary.
    void RequestClose();
    bool IsClosing() const { return m_closing; }

    // Threads the engine may use for reading and digests; 0 chooses for the
    // machine, 1 is the single-threaded engine.
    void SetThreadCount(int count);
    int ThreadCount() const { return m_threadCount; }

    // The folders of the last run's source files, which its records' locations
    // name, in the order the walk entered them.
    const CFolderTable& SourceFolders() const { return m_sourceFolders; }

    // Where file contents are read from (tests count or fail opens).
    void SetFileOpener(IFileOpener* opener);
    // The most the source count keeps of the source's files for the walk,
    // in bytes; past it the walk lists the source again (tests try a
    // small one).
    void SetKeptSourceBytes(std::size_t bytes) { m_keptSourceBytes = bytes; }

private:
    class CImpl;
    friend class CImpl;

    COptionSet m_options;
    CMatchStore m_store;
    CWalkFilter m_filter;
    int m_idle = 1;
    int m_stopRequested = 0;
    int m_interrupted = 0;
    int m_resetAllowed = 1;
    bool m_closing = false;
    IFileOpener* m_opener = nullptr;
    // The folders of the last run's source files, which its records refer to.
    CFolderTable m_sourceFolders;
    int m_threadCount = 0;
    std::size_t m_keptSourceBytes = std::size_t{32} << 20;
};

} // namespace kin
