// The content cache's targets and sources, read-ahead and first-block digests.
#include "content/ContentCache.h"

#include "content/BlockCompare.h"
#include "content/PrefixReadPool.h"
#include "index/SameFileTable.h"
#include "index/TargetIndex.h"
#include "platform/FileReader.h"

#include <algorithm>
#include <utility>

namespace kin {

CContentCache::CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report)
    : m_opener(opener), m_tick(std::move(tick)), m_report(std::move(report))
{
}

CContentCache::~CContentCache() = default;

void CContentCache::SetTargets(const CTargetIndex& index, const CSameFileTable& same,
                               int readThreads, bool oneDiskReader)
{
    static_assert(CPrefixReadPool::kPrefixSize == kPrefixSize);
    static_assert(CBlockCompare::kBlockSize == kBlockSize);
    static_assert(CPrefixReadPool::kTailFrom == kTailFrom &&
                  CPrefixReadPool::kTailSize == kTailSize);
    m_index = &index;
    m_same = &same;
    m_pool.reset();
    m_readThreads = readThreads;
    m_oneDiskReader = oneDiskReader;
    m_blocks.reset();
    m_states.assign(index.Count(), SState{});
    m_classIds.assign(index.Count(), kNoClass);
    m_large.clear();
    // Targets found classes, mostly once each: room for one each costs no
    // memory until it is used, and spares the copies of growing.
    m_classes.clear();
    m_classes.reserve(index.Count());
}

void CContentCache::SetSources(const CTargetIndex& sources, const std::function<bool()>& tick)
{
    m_pool.reset();
    m_sources = nullptr;
    if (m_readThreads <= 1 || !m_index)
        return;
    // The walk's order: each source in turn, and before it, the first time
    // its key is met, the targets of that key's chain.
    std::vector<CPrefixReadPool::SJob> jobs;
    std::vector<std::uint32_t> jobOfTarget(m_index->Count(), kNone);
    std::vector<std::uint32_t> jobOfSource(sources.Count(), kNone);
    std::vector<bool> planned(m_index->Count(), false); // by the chain's place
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
        weight += record.size >= kTailFrom ? kFilesPerWorker : 1;
    };
    for (std::uint32_t k = 0; k < sources.Count(); ++k) {
        if (k % 4096 == 0 && tick && !tick())
            return;
        sources.LoadFacts(k, record);
        const std::uint64_t key = m_index->KeyOf(record);
        const std::span<const std::uint32_t> chain = m_index->Chain(key);
        if (chain.empty())
            continue;
        if (!planned[m_index->PlaceOf(chain)]) {
            planned[m_index->PlaceOf(chain)] = true;
            for (const std::uint32_t id : chain) {
                const std::uint32_t ref = m_same->Canonical(id);
                plan(jobOfTarget[ref], false, ref);
            }
        }
        // A source listed as the same file as a target is read as that target.
        std::uint32_t self = m_same->First(record.device, record.inode);
        if (self != kNone) {
            CFileRecord target;
            m_index->LoadFacts(self, target);
            if (!IsSameFile(record, target))
                self = kNone;
        }
        if (self != kNone)
            plan(jobOfTarget[self], false, self);
        else
            plan(jobOfSource[k], true, k);
    }
    // Starting a worker costs more than a few files take to read.
    if (jobs.size() < 8)
        return;
    const int threads = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(m_readThreads), (weight + kFilesPerWorker - 1) / kFilesPerWorker));
    m_jobOfTarget = std::move(jobOfTarget);
    m_jobOfSource = std::move(jobOfSource);
    m_sources = &sources;
    m_sourceCursor = 0;
    // Any large file weighs more than one.
    const bool anyLarge = weight != jobs.size();
    m_pool = std::make_unique<CPrefixReadPool>(*m_index, &sources, std::move(jobs), threads,
                                               m_oneDiskReader);
    // The helpers of large files' confirmations start while the first
    // blocks are read, not after.
    if (anyLarge)
        SharedReader(kTailFrom);
}

void CContentCache::BeginSource(const CFileRecord& source, std::uint32_t self)
{
    m_sourceRecord = &source;
    m_sourceRef = self == kNone || !m_same ? kSource : m_same->Canonical(self);
    m_source = SState{};
    if (!m_large.empty())
        m_large.erase(kSource);
    m_sourceClass = kNoClass;
    m_sourceFrom = 0;
    m_sourceJob = kNone;
    m_sourceBytes.reset();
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

const std::string& CContentCache::PathOf(FileRef ref)
{
    if (ref == kSource)
        return m_sourceRecord->fullPath;
    m_path.clear();
    m_index->AppendFullPath(ref, m_path);
    return m_path;
}

CBlockCompare* CContentCache::SharedReader(std::uint64_t size)
{
    // For files large enough to pay for waking the helpers, which start with
    // the first such file. On a disk that seeks, they take only what the
    // page cache holds and the walk's thread stays the disk's one reader.
    if (m_readThreads <= 1 || size < kTailFrom)
        return nullptr;
    if (!m_blocks)
        m_blocks = std::make_unique<CBlockCompare>(m_readThreads - 1, m_oneDiskReader);
    return m_blocks.get();
}

char* CContentCache::BlockA()
{
    if (!m_blockA)
        m_blockA = std::make_unique_for_overwrite<char[]>(kBlockSize);
    return m_blockA.get();
}

char* CContentCache::BlockB()
{
    if (!m_blockB)
        m_blockB = std::make_unique_for_overwrite<char[]>(kBlockSize);
    return m_blockB.get();
}

bool CContentCache::AdoptPrefix(FileRef ref, const CPrefixReadPool::SResult& read)
{
    ++m_opens;
    SState& state = State(ref);
    state.TakeFacts(read.facts);
    m_bytesRead += read.length;
    state.prefix = read.prefix;
    if (read.tailKnown) {
        m_bytesRead += kTailSize;
        SLarge& large = Large(ref);
        large.tail = read.tail;
        large.tailKnown = true;
    }
    if (state.size > kPrefixSize) {
        state.Set(EState::Prefix);
        // Read whole by a worker: compared from memory from now on.
        if (read.bytes && read.length == state.size)
            Hold(ref, m_pool->TakeBytes(), read.length);
        return true;
    }
    Digested(ref, read.bytes, read.length, m_pool.get());
    return true;
}

bool CContentCache::PrefixDigest(FileRef ref)
{
    SState& state = State(ref);
    if (state.Get() == EState::Failed)
        return false;
    if (state.Get() != EState::Unknown)
        return true;
    if (m_pool) {
        // Each planned read is taken once; a file read again is the walk's.
        std::uint32_t& job = ref == kSource ? m_sourceJob : m_jobOfTarget[ref];
        if (job != kNone) {
            bool abandoned = false;
            const CPrefixReadPool::SResult* read =
                m_pool->Take(std::exchange(job, kNone), m_tick, abandoned);
            // Abandoned while waiting: nothing is known of the file yet.
            if (abandoned)
                return false;
            if (read)
                return AdoptPrefix(ref, *read);
        }
    }
    CFileReader reader;
    if (Open(ref, reader) != EOutcome::Done)
        return false;
    char* const block = BlockA();
    const std::size_t want =
        state.size < kPrefixSize ? static_cast<std::size_t>(state.size) : kPrefixSize;
    const ssize_t got = reader.Read(block, want);
    if (got < 0 || static_cast<std::size_t>(got) != want) {
        MarkFailed(ref, reader);
        return false;
    }
    m_bytesRead += want;
    state.prefix = XXH3_128bits(block, want);
    if (state.size > kPrefixSize) {
        state.Set(EState::Prefix);
        return true;
    }
    // Read whole: what was read must be the file as it was opened.
    if (!StillAsRead(reader, state)) {
        MarkFailed(ref, kErrorChanged);
        return false;
    }
    Digested(ref, block, want);
    return true;
}

bool CContentCache::SourcePrefix(XXH128_hash_t& digest)
{
    if (!PrefixDigest(m_sourceRef))
        return false;
    digest = State(m_sourceRef).prefix;
    return true;
}

bool CContentCache::TargetPrefix(std::uint32_t id, XXH128_hash_t& digest)
{
    const FileRef ref = m_same->Canonical(id);
    if (!PrefixDigest(ref))
        return false;
    digest = State(ref).prefix;
    return true;
}

std::size_t CContentCache::MemoryUsed() const
{
    return sizeof(*this) + m_states.capacity() * sizeof(SState) +
           m_large.size() * (sizeof(SLarge) + 4 * sizeof(void*)) +
           m_classIds.capacity() * sizeof(std::int32_t) + m_classes.size() * sizeof(SClass) +
           (m_jobOfTarget.capacity() + m_jobOfSource.capacity()) * sizeof(std::uint32_t) +
           (m_pool ? m_pool->MemoryUsed() : 0) + m_groupFirst.capacity() * sizeof(std::int32_t) +
           (m_blocks ? m_blocks->MemoryUsed() : 0) + m_heldBytes + m_recentBytes +
           m_recentFounders.size() * sizeof(std::int32_t) +
           (m_sourceBytes ? static_cast<std::size_t>(m_source.size) : 0) + m_wholeTotal +
           m_whole.size() * (sizeof(SWhole) + 4 * sizeof(void*)) +
           m_wholeOrder.size() * sizeof(FileRef);
}

} // namespace kin
