#pragma once

#include "content/FileStates.h"
#include "content/ReadAheadPool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kin {

class CSameFileTable;
class CListing;
struct CFileRecord;

namespace contentcache {

// The first blocks the walk will ask for, read ahead on workers in the
// walk's order: each planned read is handed to the walk once, at the
// file's first look; a file read again is the walk's.
class CReadAheadPlan
{
public:
    CReadAheadPlan();
    ~CReadAheadPlan();
    CReadAheadPlan(const CReadAheadPlan&) = delete;
    CReadAheadPlan& operator=(const CReadAheadPlan&) = delete;

    // No read ahead.
    void Drop() { m_pool.reset(); }
    // Plans the reads of the files that may be compared at all (a source
    // and a target sharing a key), sources and targets alike, and starts
    // the workers; `sources` is kept by reference. Nothing is read ahead
    // with one thread, or before the targets are known. `tick` is called now
    // and then; false gives up the read-ahead. True when large files are
    // among those read.
    bool Plan(const CListing* targets, const CSameFileTable* same, const CListing& sources,
              int readThreads, bool diskAware, const std::function<bool()>& tick);
    // The source the walk has met: its planned read, if it was listed.
    void BeginSource(const CFileRecord& source);
    // The workers' reading of the file, taken once; null when none was
    // planned or it is left to the walk, and when waiting for it was
    // abandoned (`abandoned` is then set).
    const CReadAheadPool::SResult* TakePlanned(FileRef ref, const std::function<bool()>& tick,
                                               bool& abandoned);
    CReadAheadPool* Pool() const { return m_pool.get(); }

    std::size_t MemoryUsed() const;

private:
    std::unique_ptr<CReadAheadPool> m_pool;
    // Positions in the pool's plan, by canonical target id and by source
    // listing id; kNone once taken or when not planned.
    std::vector<std::uint32_t> m_jobOfTarget;
    std::vector<std::uint32_t> m_jobOfSource;
    const CListing* m_sources = nullptr;
    std::uint32_t m_sourceCursor = 0; // the next listed source the walk should meet
    std::uint32_t m_sourceJob = kNone;
};

} // namespace contentcache
} // namespace kin
