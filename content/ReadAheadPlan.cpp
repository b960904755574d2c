#include "content/ReadAheadPlan.h"

#include "content/PageCache.h"
#include "content/ReadSizes.h"
#include "index/FileRecord.h"
#include "index/Listing.h"
#include "index/SameFileTable.h"
#include "platform/FileReader.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

namespace kin::contentcache {

namespace {

// Whether the page cache holds the first blocks of a sample of the planned
// files. Workers gain by waiting for the disk beside the walk; with the
// bytes in memory, starting them costs a few hundred files' reading (on 15
// cores, bench/search/threads.sh: 68 files 5.4 ms with workers, 4.0 ms
// without; 369 files of mixed sizes 21 ms, 11 ms).
bool SampleHeld(const CListing& targets, const CListing& sources,
                const std::vector<CReadAheadPool::SJob>& jobs)
{
    constexpr std::size_t kSample = 8;
    std::string path;
    for (std::size_t i = 0; i < kSample; ++i) {
        const CReadAheadPool::SJob& job = jobs[i * jobs.size() / kSample];
        path.clear();
        (job.second ? sources : targets).AppendFullPath(job.id, path);
        CFileReader reader;
        if (!reader.Open(path))
            return false;
        const std::uint64_t length = std::min<std::uint64_t>(reader.Facts().size, kFirstBlockSize);
        if (length != 0 && CacheStatHolds(reader.Fd(), 0, length) != 1)
            return false;
    }
    return true;
}

} // namespace

CReadAheadPlan::CReadAheadPlan() = default;
CReadAheadPlan::~CReadAheadPlan() = default;

bool CReadAheadPlan::Plan(const CListing* listed, const CSameFileTable* sameFiles,
                          const CListing& sources, int readThreads, bool diskAware,
                          const std::function<bool()>& tick)
{
    m_pool.reset();
    m_sources = nullptr;
    if (readThreads <= 1 || !listed)
        return false;
    const CListing& targets = *listed;
    const CSameFileTable& same = *sameFiles;
    // The walk's order: each source in turn, and before it, the first time
    // its key is met, the targets of that key's chain.
    std::vector<CReadAheadPool::SJob> jobs;
    std::vector<std::uint32_t> jobOfTarget(targets.Count(), kNone);
    std::vector<std::uint32_t> jobOfSource(sources.Count(), kNone);
    std::vector<bool> planned(targets.Count(), false); // by the chain's place
    CFileRecord record;
    // A large file's tail is read with its first block: it weighs as many
    // small files.
    constexpr std::size_t kFilesPerWorker = 32;
    std::size_t weight = 0;
    const auto plan = [&](std::uint32_t& job, bool source, std::uint32_t id) {
        if (job != kNone)
            return;
        job = static_cast<std::uint32_t>(jobs.size());
        jobs.push_back({id, source});
        weight += record.size >= kLargeFileFrom ? kFilesPerWorker : 1;
    };
    for (std::uint32_t k = 0; k < sources.Count(); ++k) {
        if (k % 4096 == 0 && tick && !tick())
            return false;
        sources.LoadFacts(k, record);
        const std::uint64_t key = targets.KeyOf(record);
        const std::span<const std::uint32_t> chain = targets.Chain(key);
        if (chain.empty())
            continue;
        if (!planned[targets.PlaceOf(chain)]) {
            planned[targets.PlaceOf(chain)] = true;
            for (const std::uint32_t id : chain) {
                const std::uint32_t ref = same.Canonical(id);
                plan(jobOfTarget[ref], false, ref);
            }
        }
        // A source listed as the same file as a target is read as that target.
        std::uint32_t self = same.First(record.device, record.inode);
        if (self != kNone) {
            CFileRecord target;
            targets.LoadFacts(self, target);
            if (!IsSameFile(record, target))
                self = kNone;
        }
        if (self != kNone)
            plan(jobOfTarget[self], false, self);
        else
            plan(jobOfSource[k], true, k);
    }
    // Starting a worker costs more than a few files take to read, and more
    // than a few hundred where they need no disk.
    constexpr std::size_t kSmallPlan = 512;
    // Large files are another matter: their tails and the helpers that
    // share their blocks gain from starting early (bigfiles, 40 files: 9 ms
    // with workers, 12 ms without). A plan of small files for the most part
    // (a large one weighs as many) is still left to the walk (369 files,
    // two of them large: 21 ms with workers, 11 ms without).
    const bool anyLarge = weight != jobs.size();
    const bool mostlySmall = weight < 2 * jobs.size();
    if (jobs.size() < 8 ||
        (mostlySmall && jobs.size() < kSmallPlan && SampleHeld(targets, sources, jobs)))
        return false;
    const int threads = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(readThreads), (weight + kFilesPerWorker - 1) / kFilesPerWorker));
    m_jobOfTarget = std::move(jobOfTarget);
    m_jobOfSource = std::move(jobOfSource);
    m_sources = &sources;
    m_sourceCursor = 0;
    m_pool =
        std::make_unique<CReadAheadPool>(targets, &sources, std::move(jobs), threads, diskAware);
    return anyLarge;
}

void CReadAheadPlan::BeginSource(const CFileRecord& source)
{
    m_sourceJob = kNone;
    if (!m_sources)
        return;
    // The walk meets the sources the count listed, in its order, unless the
    // tree changed in between: a file not met near the cursor was not listed.
    constexpr std::uint32_t kLookAhead = 16;
    const std::uint32_t end = std::min(m_sources->Count(), m_sourceCursor + kLookAhead);
    for (std::uint32_t k = m_sourceCursor; k < end; ++k) {
        if (m_sources->Device(k) == source.device && m_sources->Inode(k) == source.inode) {
            m_sourceCursor = k + 1;
            m_sourceJob = std::exchange(m_jobOfSource[k], kNone);
            return;
        }
    }
}

const CReadAheadPool::SResult*
CReadAheadPlan::TakePlanned(FileRef ref, const std::function<bool()>& tick, bool& abandoned)
{
    abandoned = false;
    if (!m_pool)
        return nullptr;
    // Each planned read is taken once; a file read again is the walk's.
    std::uint32_t& job = ref == kSource ? m_sourceJob : m_jobOfTarget[ref];
    if (job == kNone)
        return nullptr;
    return m_pool->TakeRead(std::exchange(job, kNone), tick, abandoned);
}

std::size_t CReadAheadPlan::MemoryUsed() const
{
    return (m_jobOfTarget.capacity() + m_jobOfSource.capacity()) * sizeof(std::uint32_t) +
           (m_pool ? m_pool->MemoryUsed() : 0);
}

} // namespace kin::contentcache
