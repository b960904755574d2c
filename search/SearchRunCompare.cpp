#include "SearchRunImpl.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kin {

namespace {

// A file met again is passed by every test but the names' without reading it.
class CSameFileComparer final : public IContentComparer
{
public:
    int CompareContents(const CFileRecord& source, const CFileRecord& target) override
    {
        return source.SameFileAs(target) ? 1 : 0;
    }
};

} // namespace

void CSearchRun::CImpl::WalkSourceFolder(const std::string& path, std::size_t item)
{
    if (Interrupted())
        return;
    if (m_sourceWalk && item < m_sourceWalk->items.size() && m_sourceWalk->items[item].walked) {
        ReplaySourceFolder(item);
        return;
    }
    // Folders are listed ahead, their files' facts with them, while this
    // thread compares: it still meets every file in the walk's order.
    m_walker.SetListingThreads(searchrun::ListingThreads(m_run.ThreadCount()),
                               [this] { return Tick(); });
    m_walker.Walk(path, m_sourceFolders, nullptr,
                  [&](const CFolderEntries& folder, std::size_t i, std::uint32_t) {
                      SFileFacts facts;
                      if (!folder.StatEntry(i, facts)) {
                          Report(folder.ChildPath(i), errno, EUnreadKind::File);
                          return true;
                      }
                      if (facts.kind != EEntryKind::File || !m_filter.AdmitsSize(facts.size))
                          return true;
                      LoadFileRecord(m_source, folder.ChildPath(i), facts,
                                     {&m_sourceFolders, folder.TableId()});
                      ProcessSource();
                      Pump();
                      return !Interrupted();
                  });
    m_walker.SetListingThreads(0, {});
}

void CSearchRun::CImpl::ReplaySourceFolder(std::size_t item)
{
    // What the walk's own listing would hand on, in its order: a file whose
    // facts could not be taken is reported in its place and passed over.
    const SSourceWalk& kept = *m_sourceWalk;
    const SSourceWalk::SItem& range = kept.items[item];
    std::string path;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const SSourceWalk::SFile& file = kept.files[i];
        path.clear();
        m_sourceFolders.AppendChildPath(
            file.folder, std::string_view(kept.names).substr(file.nameStart, file.nameLength),
            path);
        if (file.error != 0) {
            Report(path, file.error, EUnreadKind::File);
            continue;
        }
        LoadFileRecord(m_source, path, file.facts, {&m_sourceFolders, file.folder});
        ProcessSource();
        Pump();
        if (Interrupted())
            return;
    }
}

void CSearchRun::CImpl::ProcessSource()
{
    m_host.ShowCurrentFile(ESide::Source, m_source.fullPath);
    ++m_processed;
    char text[64];
    std::snprintf(text, sizeof text, "Source: %lu of %lu", static_cast<unsigned long>(m_processed),
                  static_cast<unsigned long>(m_sourceTotal));
    m_status = text;
    m_host.ShowStatus(1, m_status);
    const auto position = static_cast<std::int32_t>(static_cast<float>(m_processed) * m_factor);
    if (position != m_lastPosition) {
        m_lastPosition = position;
        m_host.SetProgressPos(position);
    }
    m_newSource = 1;
    CompareWithTargets();
    if (m_newSource && !Interrupted())
        m_host.ShowUnmatchedSource(m_source);
}

bool CSearchRun::CImpl::VisitTarget(std::uint32_t id)
{
    // Only what the host shows, or the contents of a file without an
    // identity (compared by reading both straight through), needs the path;
    // the tests read facts and the name from the index.
    m_index->LoadFacts(id, m_target);
    if (m_showTarget || (m_options.content && (m_source.inode == 0 || m_target.inode == 0)))
        m_index->AppendFullPath(id, m_target.fullPath);
    if (m_showTarget)
        m_host.ShowCurrentFile(ESide::Target, m_target.fullPath);
    m_comparer.Aim(id);
    if (!(m_filter.skipSameFile && m_source.SameFileAs(m_target)) &&
        IsSimilar(m_options, m_source, m_target, m_comparer))
        m_run.m_store.RecordMatch(m_source, id, m_newSource, m_host);
    if (!m_index->IsItemFile(id))
        Pump();
    else if (++m_sinceTick % 256 == 0)
        Tick();
    return !Interrupted();
}

const CSearchRun::CImpl::SPartition* CSearchRun::CImpl::PartitionOf(std::uint64_t key)
{
    const auto found = m_partitions.find(key);
    if (found != m_partitions.end())
        return &found->second;
    SPartition partition;
    const std::span<const std::uint32_t> chain = m_index->Chain(key);
    for (const std::uint32_t id : chain) {
        XXH128_hash_t digest;
        if (m_content.TargetPrefix(id, digest))
            partition.byPrefix[digest].push_back(id);
        if (!Tick())
            return nullptr;
    }
    return &m_partitions.emplace(key, std::move(partition)).first->second;
}

void CSearchRun::CImpl::CompareWithTargets()
{
    const std::uint64_t key = m_index->KeyOf(m_source);
    const std::span<const std::uint32_t> chain = m_index->Chain(key);
    if (!m_options.content) {
        VisitWithSelf(chain);
        return;
    }
    m_content.BeginSource(m_source);
    // Under Content only targets whose first block agrees can be equal, and
    // the source file itself wherever it is listed, even when it cannot be read.
    // The targets first: a small source then meets their classes' bytes.
    const SPartition* partition = chain.empty() ? nullptr : PartitionOf(key);
    if (!chain.empty() && !partition)
        return;
    XXH128_hash_t digest;
    if (!partition || !m_content.SourcePrefix(digest)) {
        VisitWithSelf({});
        return;
    }
    const auto same = partition->byPrefix.find(digest);
    VisitWithSelf(same == partition->byPrefix.end() ? std::span<const std::uint32_t>()
                                                    : std::span<const std::uint32_t>(same->second));
}

void CSearchRun::CImpl::VisitWithSelf(std::span<const std::uint32_t> ids)
{
    std::uint32_t self = m_same.First(m_source.device, m_source.inode);
    if (self == CSameFileTable::kNone) {
        m_selfFree = true;
        VisitTargets(ids);
        m_selfFree = false;
        return;
    }
    m_merged.clear();
    CSameFileComparer itself;
    std::size_t next = 0;
    for (; self != CSameFileTable::kNone; self = m_same.Next(self)) {
        const auto at =
            std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end(), self);
        if (at != ids.end() && *at == self)
            continue;
        // Only an entry the tests would pass: its name may differ.
        m_index->LoadFacts(self, m_target);
        if (!IsSimilar(m_options, m_source, m_target, itself))
            continue;
        const auto upTo = static_cast<std::size_t>(at - ids.begin());
        m_merged.insert(m_merged.end(), ids.begin() + static_cast<std::ptrdiff_t>(next),
                        ids.begin() + static_cast<std::ptrdiff_t>(upTo));
        m_merged.push_back(self);
        next = upTo;
    }
    if (m_merged.empty()) {
        VisitTargets(ids);
        return;
    }
    m_merged.insert(m_merged.end(), ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end());
    // Visiting may not touch m_merged: a source's visits end before the next one's.
    VisitTargets(m_merged);
}

void CSearchRun::CImpl::VisitTargets(std::span<const std::uint32_t> ids)
{
    if (m_stretches) {
        VisitInStretches(ids);
        return;
    }
    // The records of a chain lie anywhere in the index; asking for them a
    // few visits ahead hides most of the wait for memory.
    constexpr std::size_t kAhead = 4;
    const std::size_t n = ids.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 3 * kAhead < n)
            m_index->PrefetchEntry(ids[i + 3 * kAhead]);
        if (i + 2 * kAhead < n)
            m_index->PrefetchName(ids[i + 2 * kAhead]);
        if (i + kAhead < n)
            m_index->PrefetchFolder(ids[i + kAhead]);
        if (!VisitTarget(ids[i]))
            return;
    }
}

namespace {

// A stretch takes a few microseconds, so the host is still pumped far more
// often than every 15 ms.
constexpr std::size_t kStretch = 1024;
// Memos are kept of runs of at least this many candidates, a few at a time.
constexpr std::size_t kMemoFrom = kStretch;
constexpr std::size_t kMemos = 4;

} // namespace

bool CSearchRun::CImpl::StillHolds(const SStretchMemo& memo) const
{
    return !m_options.content || (memo.sourceClass == m_content.SourceClass() &&
                                  memo.generation == m_content.ClassGeneration());
}

CSearchRun::CImpl::SStretchMemo* CSearchRun::CImpl::FindMemo(std::span<const std::uint32_t> ids,
                                                             std::size_t from)
{
    for (SStretchMemo& memo : m_memos) {
        if (memo.complete && memo.ids == ids.data() && memo.count == ids.size() &&
            memo.from == from && memo.size == m_source.size && StillHolds(memo))
            return &memo;
    }
    return nullptr;
}

CSearchRun::CImpl::SStretchMemo& CSearchRun::CImpl::StartMemo(std::span<const std::uint32_t> ids,
                                                              std::size_t from)
{
    // One given up, or else the oldest, makes room. Never moved: a visit
    // holds the one it records into.
    m_memos.reserve(kMemos);
    SStretchMemo* free = nullptr;
    for (SStretchMemo& memo : m_memos) {
        if (!memo.complete) {
            free = &memo;
            break;
        }
    }
    if (!free && m_memos.size() < kMemos)
        free = &m_memos.emplace_back();
    if (!free)
        free = &m_memos[m_nextMemo++ % m_memos.size()];
    SStretchMemo& memo = *free;
    memo.complete = false;
    memo.ids = ids.data();
    memo.count = ids.size();
    memo.from = from;
    memo.size = m_source.size;
    memo.sourceClass = m_options.content ? m_content.SourceClass() : -1;
    memo.generation = m_options.content ? m_content.ClassGeneration() : 0;
    memo.matched.clear();
    memo.matchedPerStretch.clear();
    memo.folderFile.clear();
    return memo;
}

bool CSearchRun::CImpl::EndStretch(std::span<const std::uint32_t> matched, std::uint32_t lastId,
                                   bool folderFile)
{
    if (!matched.empty())
        m_run.m_store.RecordMatchRun(m_source, matched, m_newSource, m_host);
    if (m_showTarget) {
        m_currentTarget.clear();
        m_index->AppendFullPath(lastId, m_currentTarget);
        m_host.ShowCurrentFile(ESide::Target, m_currentTarget);
    }
    // Set items that are files are compared without dispatching, as in a
    // visit of one.
    if (folderFile)
        Pump();
    else
        Tick();
    return !Interrupted();
}

bool CSearchRun::CImpl::Replay(const SStretchMemo& memo, std::span<const std::uint32_t> ids)
{
    std::size_t i = memo.from;
    std::size_t at = 0;
    for (std::size_t k = 0; k < memo.matchedPerStretch.size(); ++k) {
        i = std::min(ids.size(), i + kStretch);
        const std::size_t count = memo.matchedPerStretch[k];
        if (!EndStretch(std::span<const std::uint32_t>(memo.matched).subspan(at, count), ids[i - 1],
                        memo.folderFile[k] != 0))
            return false;
        at += count;
    }
    return true;
}

void CSearchRun::CImpl::VisitInStretches(std::span<const std::uint32_t> ids)
{
    constexpr std::size_t kAhead = 16;
    const bool names = m_options.name || m_options.extension;
    searchrun::CKnownComparer known(m_content);
    const SNameParts sourceName(names ? m_source.Name() : std::string_view());
    const std::size_t n = ids.size();
    // Without names, times or the file itself among the candidates, a pair's
    // answer depends on the source's size and class alone.
    const bool memos =
        m_selfFree && m_source.inode != 0 && !names && !m_options.created && !m_options.modified;
    SStretchMemo* recording = nullptr;
    // Most chains under names end before the prefetches below, made a
    // distance ahead, would help: their first entries are all asked for at
    // once, so the misses overlap, and then their names.
    const std::size_t entriesFirst = std::min(n, 2 * kAhead);
    for (std::size_t k = 0; k < entriesFirst; ++k)
        m_index->PrefetchEntry(ids[k]);
    if (names) {
        const std::size_t namesFirst = std::min(n, kAhead);
        for (std::size_t k = 0; k < namesFirst; ++k)
            m_index->PrefetchName(ids[k]);
    }
    std::size_t i = 0;
    while (i < n) {
        // Under Content a source not yet in a class meets a candidate that
        // needs reading first.
        if (memos && !recording && n - i >= kMemoFrom &&
            (!m_options.content || m_content.SourceClass() >= 0)) {
            if (const SStretchMemo* memo = FindMemo(ids, i)) {
                Replay(*memo, ids);
                return;
            }
            recording = &StartMemo(ids, i);
        }
        const std::size_t end = std::min(n, i + kStretch);
        const std::size_t begin = i;
        bool folderFile = false;
        bool deferred = false;
        m_matched.clear();
        for (; i < end; ++i) {
            // The entry first; a name is asked for once its entry is near.
            if (i + 2 * kAhead < n)
                m_index->PrefetchEntry(ids[i + 2 * kAhead]);
            if (names && i + kAhead < n)
                m_index->PrefetchName(ids[i + kAhead]);
            const std::uint32_t id = ids[i];
            m_index->LoadFacts(id, m_target);
            if (!(m_filter.skipSameFile && m_source.SameFileAs(m_target))) {
                known.Aim(id);
                const int similar = IsSimilarWith(m_options, m_source, sourceName, m_target, known);
                if (known.Deferred()) {
                    known.ClearDeferred();
                    deferred = true;
                    break;
                }
                if (similar)
                    m_matched.push_back(id);
            }
            folderFile = folderFile || !m_index->IsItemFile(id);
        }
        if (recording) {
            if (deferred) {
                recording = nullptr;
            } else {
                recording->matched.insert(recording->matched.end(), m_matched.begin(),
                                          m_matched.end());
                recording->matchedPerStretch.push_back(
                    static_cast<std::uint32_t>(m_matched.size()));
                recording->folderFile.push_back(folderFile ? 1 : 0);
            }
        }
        if (i > begin && !EndStretch(m_matched, ids[i - 1], folderFile))
            return;
        // A pair that needs its files read is visited alone, in its place.
        if (deferred && !VisitTarget(ids[i++]))
            return;
    }
    // A pump may have taken in what a worker read: the memo holds only if no
    // class changed meanwhile.
    if (recording && StillHolds(*recording))
        recording->complete = true;
}

} // namespace kin
