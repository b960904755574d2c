// The content cache's targets and sources, first-block digests and the test of a pair.
#include "content/ContentCache.h"

#include "index/Listing.h"
#include "index/SameFileTable.h"
#include "platform/FileReader.h"

#include <utility>

namespace kin {

CContentCache::CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report)
    : m_opener(opener), m_tick(std::move(tick)), m_report(std::move(report))
{
}

CContentCache::~CContentCache() = default;

void CContentCache::SetTargets(const CListing& index, const CSameFileTable& same, int readThreads,
                               bool diskAware)
{
    m_index = &index;
    m_same = &same;
    m_plan.Drop();
    m_readThreads = readThreads;
    m_diskAware = diskAware;
    m_digests.SetTargets(index, readThreads, diskAware);
    m_states.Assign(index.Count());
    m_classes.Assign(index.Count());
}

void CContentCache::SetSources(const CListing& sources, const std::function<bool()>& tick)
{
    // The helpers of large files' confirmations start while the first
    // blocks are read, not after.
    if (m_plan.Plan(m_index, m_same, sources, m_readThreads, m_diskAware, tick))
        m_digests.SharedReader(kLargeFileFrom);
}

void CContentCache::BeginSource(const CFileRecord& source, std::uint32_t self)
{
    m_sourceRecord = &source;
    m_digests.BeginSource(source);
    const FileRef sourceRef = self == kNone || !m_same ? kSource : m_same->Canonical(self);
    m_states.BeginSource();
    m_classes.BeginSource(sourceRef);
    m_held.LetGo(kSource);
    m_plan.BeginSource(source);
}

bool CContentCache::AdoptPrefix(FileRef ref, const CReadAheadPool::SResult& read)
{
    m_digests.CountOpen();
    SState& state = m_states.State(ref);
    state.TakeFacts(read.facts);
    m_digests.CountRead(read.length);
    state.prefix = contentcache::KeptDigest(read.prefix);
    if (read.tailKnown) {
        m_digests.CountRead(kLastBlockSize);
        contentcache::SLarge& large = m_states.Large(ref);
        large.tail = contentcache::KeptDigest(read.tail);
        large.tailKnown = true;
    }
    if (state.size > kFirstBlockSize) {
        state.Set(EState::Prefix);
        // Read whole by a worker: compared from memory from now on.
        if (read.bytes && read.length == state.size)
            m_held.Hold(ref, m_plan.Pool()->TakeBytes(), read.length);
        return true;
    }
    Digested(ref, read.bytes, read.length, m_plan.Pool());
    return true;
}

bool CContentCache::PrefixDigest(FileRef ref)
{
    SState& state = m_states.State(ref);
    if (state.Get() == EState::Failed)
        return false;
    if (state.Get() != EState::Unknown)
        return true;
    bool abandoned = false;
    const CReadAheadPool::SResult* read = m_plan.TakePlanned(ref, m_tick, abandoned);
    // Abandoned while waiting: nothing is known of the file yet.
    if (abandoned)
        return false;
    if (read)
        return AdoptPrefix(ref, *read);
    CFileReader reader;
    const char* const block = m_digests.ReadPrefix(ref, reader);
    if (!block)
        return false;
    if (state.size > kFirstBlockSize)
        return true;
    Digested(ref, block, static_cast<std::size_t>(state.size));
    return true;
}

bool CContentCache::SourcePrefix(XXH128_hash_t& digest)
{
    const FileRef ref = m_classes.SourceRef();
    if (!PrefixDigest(ref))
        return false;
    digest = m_states.State(ref).prefix;
    return true;
}

bool CContentCache::TargetPrefix(std::uint32_t id, XXH128_hash_t& digest)
{
    const FileRef ref = m_same->Canonical(id);
    if (!PrefixDigest(ref))
        return false;
    digest = m_states.State(ref).prefix;
    return true;
}

int CContentCache::CompareWithTarget(const CFileRecord& target, std::uint32_t id)
{
    const int known = KnownAnswer(target, id);
    if (known >= 0)
        return known;
    const CFileRecord& source = *m_sourceRecord;
    if (source.inode == 0 || target.inode == 0) {
        if (!m_direct)
            m_direct = std::make_unique<CDirectContentComparer>(m_opener, m_tick);
        return m_direct->CompareContents(source, target);
    }
    const FileRef sourceRef = m_classes.SourceRef();
    const FileRef targetRef = m_same->Canonical(id);
    // A file that changes between reads is read afresh; one that keeps
    // changing is given up on after a few rounds.
    for (int round = 0; round < 3; ++round) {
        if (!PrefixDigest(targetRef) || !PrefixDigest(sourceRef))
            return 0;
        const SState& s = m_states.State(sourceRef);
        const SState& t = m_states.State(targetRef);
        if (s.size != t.size || !XXH128_isEqual(s.prefix, t.prefix))
            return 0;
        if (s.size > kFirstBlockSize && s.Get() == EState::Whole && t.Get() == EState::Whole &&
            !XXH128_isEqual(m_states.WholeOf(sourceRef), m_states.WholeOf(targetRef)))
            return 0;
        // Last blocks that differ settle it before the target is classed:
        // classing it may confirm it against other targets, which no source
        // may ever need.
        if (s.size >= kLargeFileFrom) {
            const EOutcome targetTail = m_digests.TailDigest(targetRef);
            if (targetTail == EOutcome::Changed)
                continue;
            if (targetTail != EOutcome::Done)
                return 0;
            const EOutcome sourceTail = m_digests.TailDigest(sourceRef);
            if (sourceTail == EOutcome::Changed)
                continue;
            if (sourceTail != EOutcome::Done)
                return 0;
            if (m_states.Large(sourceRef).tail != m_states.Large(targetRef).tail)
                return 0;
        }
        // The target first: only targets found classes, so a source that is
        // none is never kept as a representative.
        const std::int32_t targetClass = ClassOf(targetRef);
        if (targetClass == kAgain)
            continue;
        if (targetClass < 0)
            return 0;
        const std::int32_t sourceClass = ClassOf(sourceRef);
        if (sourceClass == kAgain)
            continue;
        if (sourceClass < 0)
            return 0;
        // The target may have left its class since, as a representative
        // found changed or failed while the source was confirmed.
        if (m_classes.Id(targetRef) != targetClass) {
            if (m_states.State(targetRef).Get() == EState::Failed)
                return 0;
            continue;
        }
        return sourceClass == targetClass ? 1 : 0;
    }
    return 0;
}

std::size_t CContentCache::MemoryUsed() const
{
    return sizeof(*this) + m_states.MemoryUsed() + m_classes.MemoryUsed() + m_plan.MemoryUsed() +
           m_digests.MemoryUsed() + m_held.MemoryUsed();
}

} // namespace kin
