// The content cache's targets and sources, read-ahead and first-block digests.
#include "ContentCache.h"

#include "FileReader.h"
#include "PrefixReadPool.h"
#include "SameFileTable.h"
#include "TargetIndex.h"

#include <algorithm>
#include <utility>

namespace kin {

CContentCache::CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report)
    : m_opener(opener), m_tick(std::move(tick)), m_report(std::move(report))
{
}

CContentCache::~CContentCache() = default;

void CContentCache::SetTargets(const CTargetIndex& index, const CSameFileTable& same,
                               int readThreads)
{
    static_assert(CPrefixReadPool::kPrefixSize == kPrefixSize);
    m_index = &index;
    m_same = &same;
    m_pool.reset();
    if (readThreads > 1)
        m_pool = std::make_unique<CPrefixReadPool>(index, readThreads);
    m_states.assign(index.Count(), SState{});
    m_classIds.assign(index.Count(), kNoClass);
}

void CContentCache::BeginSource(const CFileRecord& source)
{
    m_sourceRecord = &source;
    const std::uint32_t id = m_same ? m_same->First(source.device, source.inode) : kNone;
    m_sourceRef = id == kNone ? kSource : id;
    m_source = SState{};
    m_sourceClass = kNoClass;
    m_sourceFrom = 0;
}

const std::string& CContentCache::PathOf(FileRef ref)
{
    if (ref == kSource)
        return m_sourceRecord->fullPath;
    m_path.clear();
    m_index->AppendFullPath(ref, m_path);
    return m_path;
}

char* CContentCache::BlockA()
{
    if (!m_blockA)
        m_blockA = std::make_unique<char[]>(kBlockSize);
    return m_blockA.get();
}

char* CContentCache::BlockB()
{
    if (!m_blockB)
        m_blockB = std::make_unique<char[]>(kBlockSize);
    return m_blockB.get();
}

void CContentCache::ReadAhead(std::span<const std::uint32_t> ids)
{
    if (!m_pool)
        return;
    m_ahead.clear();
    for (const std::uint32_t id : ids) {
        const FileRef ref = m_same->Canonical(id);
        // A file under several ids is read once, at its first.
        if (State(ref).state == EState::Unknown &&
            (ref == id || std::find(m_ahead.begin(), m_ahead.end(), ref) == m_ahead.end()))
            m_ahead.push_back(ref);
    }
    // Waking the workers costs more than a few files take to read.
    if (m_ahead.size() < 8) {
        m_pool->Cancel();
        return;
    }
    m_pool->Start(m_ahead);
}

void CContentCache::EndReadAhead()
{
    if (m_pool)
        m_pool->Cancel();
}

bool CContentCache::AdoptPrefix(FileRef ref)
{
    const CPrefixReadPool::SResult* read = m_pool->Take(m_tick);
    // Abandoned while waiting: nothing is known of the file yet.
    if (!read)
        return false;
    ++m_opens;
    using ERead = CPrefixReadPool::EOutcome;
    if (read->outcome == ERead::OpenFailed || read->outcome == ERead::ReadFailed) {
        if (m_report && read->error != 0)
            m_report(PathOf(ref), read->error);
    }
    if (read->outcome != ERead::Read) {
        MarkFailed(ref);
        return false;
    }
    SState& state = State(ref);
    state.size = read->facts.size;
    state.modified = read->facts.modified;
    state.modifiedNanos = read->facts.modifiedNanos;
    m_bytesRead += read->length;
    state.prefix = read->prefix;
    if (state.size > kPrefixSize) {
        state.state = EState::Prefix;
        return true;
    }
    Digested(ref, read->bytes, read->length);
    return true;
}

bool CContentCache::PrefixDigest(FileRef ref)
{
    SState& state = State(ref);
    if (state.state == EState::Failed)
        return false;
    if (state.state != EState::Unknown)
        return true;
    if (m_pool && ref != kSource) {
        // Results of files read since by other means are passed over.
        std::uint32_t next = m_pool->Next();
        while (next != CPrefixReadPool::kNone && State(next).state != EState::Unknown) {
            m_pool->Drop();
            next = m_pool->Next();
        }
        if (next == ref)
            return AdoptPrefix(ref);
    }
    CFileReader reader;
    if (Open(ref, reader) != EOutcome::Done)
        return false;
    char* const block = BlockA();
    const std::size_t want =
        state.size < kPrefixSize ? static_cast<std::size_t>(state.size) : kPrefixSize;
    const ssize_t got = reader.Read(block, want);
    if (got < 0)
        ReportFailure(reader, ref);
    if (got < 0 || static_cast<std::size_t>(got) != want) {
        MarkFailed(ref);
        return false;
    }
    m_bytesRead += want;
    state.prefix = XXH3_128bits(block, want);
    if (state.size > kPrefixSize) {
        state.state = EState::Prefix;
        return true;
    }
    // Read whole: what was read must be the file as it was opened.
    if (!StillAsRead(reader, state)) {
        MarkFailed(ref);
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
           m_classIds.capacity() * sizeof(std::int32_t) + m_classes.capacity() * sizeof(SClass) +
           m_groupFirst.capacity() * sizeof(std::int32_t) + m_heldBytes;
}

} // namespace kin
