#include "store/MatchStore.h"

#include "store/RecordDisplay.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace kin {

namespace {

// Heap bytes a string holds beyond the object itself (none while it fits the
// small-string buffer).
std::size_t HeapBytes(const std::string& s)
{
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

} // namespace

void CMatchStore::ClearMatches()
{
    // Swapping with empty vectors hands the memory back; clear() would keep
    // the capacity of tens of millions of pairs.
    std::vector<SSourceMatch>().swap(m_sources);
    std::vector<std::uint32_t>().swap(m_ids);
    m_sourceBase = 0;
    m_heldFirst = 0;
    m_targetCount = 0;
    m_pathBytes = 0;
    m_catalog.reset();
    m_currentSourceIndex = -1;
    m_sharing = false;
    m_sharedCount = 0;
    std::unordered_map<std::uint32_t, SList>().swap(m_listsByFirst);
    m_full = false;
    m_lastOwner = 0;
}

void CMatchStore::NoteList()
{
    if (!m_keepPairs || m_sources.empty() || m_sources.back().targetCount == 0)
        return;
    const SSourceMatch& latest = m_sources.back();
    SList& known = m_listsByFirst[m_ids[latest.firstId]];
    if (latest.targetCount > known.count)
        known = {latest.firstId, latest.targetCount};
}

void CMatchStore::SetTargetCatalog(std::shared_ptr<const IFileCatalog> catalog)
{
    m_catalog = std::move(catalog);
}

bool CMatchStore::StartSource(const CFileRecord& source, IRecordDisplay& display)
{
    const std::uint64_t index = SourceCount();
    NoteList();
    if (!m_keepPairs && !m_sources.empty()) {
        m_sourceBase += m_sources.size();
        m_sources.clear();
        m_pathBytes = 0;
    }
    SSourceMatch match;
    match.record = source;
    match.record.folder = 0;
    match.record.relatedSourceIndex = -1;
    match.record.index = static_cast<std::int64_t>(index);
    match.firstTarget = TargetCount();
    match.targetCount = 0;
    // Whether the new list repeats an earlier one is known at its first id.
    m_sharing = false;
    m_sharedCount = 0;
    match.firstId = m_keepPairs ? m_ids.size() : 0;
    m_pathBytes += HeapBytes(match.record.fullPath);
    m_sources.push_back(std::move(match));
    m_currentSourceIndex = static_cast<std::int64_t>(index);
    display.ShowRecord(ESide::Source, index);
    return true;
}

void CMatchStore::Unshare()
{
    SSourceMatch& current = m_sources.back();
    m_sharing = false;
    // A list that ends the array simply goes on past its owner's end: the
    // owner's range is unchanged by what follows it.
    if (current.firstId + current.targetCount == m_ids.size())
        return;
    const std::size_t from = current.firstId;
    const std::size_t count = current.targetCount;
    m_ids.reserve(m_ids.size() + count + 1);
    current.firstId = m_ids.size();
    for (std::size_t i = 0; i < count; ++i)
        m_ids.push_back(m_ids[from + i]);
}

void CMatchStore::AppendId(std::uint32_t id)
{
    SSourceMatch& current = m_sources.back();
    if (!m_keepPairs) {
        m_ids.assign(1, id);
        m_heldFirst = m_targetCount;
    } else {
        // A list that starts like an earlier one shares that one's ids, and
        // gets its own at its first difference.
        if (current.targetCount == 0) {
            const auto known = m_listsByFirst.find(id);
            if (known != m_listsByFirst.end()) {
                current.firstId = known->second.firstId;
                m_sharedCount = known->second.count;
                m_sharing = true;
            } else {
                current.firstId = m_ids.size();
            }
        }
        if (m_sharing && (current.targetCount >= m_sharedCount ||
                          m_ids[current.firstId + current.targetCount] != id))
            Unshare();
        if (!m_sharing)
            m_ids.push_back(id);
    }
    ++current.targetCount;
    ++m_targetCount;
}

void CMatchStore::RecordMatch(const CFileRecord& source, std::uint32_t targetId, int& newSource,
                              IRecordDisplay& display)
{
    if (m_targetCount >= m_pairLimit) {
        // The source did match: it must not pass for one similar to nothing.
        m_full = true;
        newSource = 0;
        return;
    }
    // A target match always belongs to a source record, so one is made even
    // if the caller failed to raise the flag for the first pair.
    if (newSource || m_currentSourceIndex < 0) {
        StartSource(source, display);
        newSource = 0;
    }
    const std::uint64_t position = TargetCount();
    AppendId(targetId);
    display.ShowRecord(ESide::Target, position);
}

void CMatchStore::RecordMatchRun(const CFileRecord& source,
                                 std::span<const std::uint32_t> targetIds, int& newSource,
                                 IRecordDisplay& display)
{
    if (targetIds.empty())
        return;
    std::size_t count = targetIds.size();
    if (m_targetCount >= m_pairLimit) {
        m_full = true;
        newSource = 0;
        return;
    }
    if (m_pairLimit - m_targetCount < count) {
        count = static_cast<std::size_t>(m_pairLimit - m_targetCount);
        m_full = true;
    }
    if (newSource || m_currentSourceIndex < 0) {
        StartSource(source, display);
        newSource = 0;
    }
    const std::uint64_t first = TargetCount();
    const std::uint32_t* ids = targetIds.data();
    if (!m_keepPairs) {
        m_ids.assign(ids, ids + count);
        m_heldFirst = first;
        m_sources.back().targetCount += count;
        m_targetCount += count;
    } else {
        SSourceMatch& current = m_sources.back();
        std::size_t i = 0;
        while (i < count) {
            // A shared list goes on for as long as the ids agree with it.
            if (m_sharing && current.targetCount > 0) {
                const std::size_t room = static_cast<std::size_t>(
                    std::min<std::uint64_t>(count - i, m_sharedCount - current.targetCount));
                const std::uint32_t* shared = m_ids.data() + current.firstId + current.targetCount;
                std::size_t same = 0;
                while (same < room && shared[same] == ids[i + same])
                    ++same;
                current.targetCount += same;
                m_targetCount += same;
                i += same;
                if (i == count)
                    break;
            }
            AppendId(ids[i++]);
        }
    }
    display.ShowTargetRecords(first, count);
}

void CMatchStore::RecordMatches(const CFileRecord& source, const std::uint32_t* ids,
                                std::size_t count, IRecordDisplay& display)
{
    if (count == 0)
        return;
    if (m_targetCount >= m_pairLimit) {
        m_full = true;
        return;
    }
    if (m_pairLimit - m_targetCount < count) {
        count = static_cast<std::size_t>(m_pairLimit - m_targetCount);
        m_full = true;
    }
    StartSource(source, display);
    SSourceMatch& current = m_sources.back();
    AppendId(ids[0]);
    if (m_sharing && count <= m_sharedCount &&
        std::memcmp(ids, m_ids.data() + current.firstId, count * sizeof *ids) == 0) {
        current.targetCount = count;
        m_targetCount += count - 1;
    } else {
        for (std::size_t i = 1; i < count; ++i)
            AppendId(ids[i]);
    }
    display.ShowRecord(ESide::Target, TargetCount() - 1);
}

const CMatchStore::SSourceMatch* CMatchStore::FindSource(std::int64_t index) const
{
    if (index < 0)
        return nullptr;
    const auto unsignedIndex = static_cast<std::uint64_t>(index);
    if (unsignedIndex < m_sourceBase || unsignedIndex >= SourceCount())
        return nullptr;
    return &m_sources[unsignedIndex - m_sourceBase];
}

const CMatchStore::SSourceMatch* CMatchStore::OwnerOf(std::uint64_t position) const
{
    if (m_sources.empty() || position >= TargetCount())
        return nullptr;
    const auto holds = [position](const SSourceMatch& match) {
        return position >= match.firstTarget && position - match.firstTarget < match.targetCount;
    };
    // Lists, exports and a run read positions in order: try where the last
    // lookup ended and its neighbour before searching.
    if (m_lastOwner < m_sources.size()) {
        if (holds(m_sources[m_lastOwner]))
            return &m_sources[m_lastOwner];
        if (m_lastOwner + 1 < m_sources.size() && holds(m_sources[m_lastOwner + 1]))
            return &m_sources[++m_lastOwner];
    }
    // Source ranges are in target order and never empty: the owner is the
    // last source whose range starts at or before the position.
    const auto after = std::upper_bound(
        m_sources.begin(), m_sources.end(), position,
        [](std::uint64_t p, const SSourceMatch& match) { return p < match.firstTarget; });
    if (after == m_sources.begin())
        return nullptr;
    const SSourceMatch& owner = *(after - 1);
    if (!holds(owner))
        return nullptr;
    m_lastOwner = static_cast<std::size_t>(after - 1 - m_sources.begin());
    return &owner;
}

std::uint32_t CMatchStore::TargetId(std::uint64_t position) const
{
    if (!m_keepPairs) {
        if (position >= m_heldFirst && position - m_heldFirst < m_ids.size())
            return m_ids[static_cast<std::size_t>(position - m_heldFirst)];
        return m_ids.empty() ? 0 : m_ids.back();
    }
    const SSourceMatch* owner = OwnerOf(position);
    return owner ? m_ids[owner->firstId + (position - owner->firstTarget)] : 0;
}

std::span<const std::uint32_t> CMatchStore::TargetIds(std::uint64_t first,
                                                      std::uint64_t count) const
{
    if (count == 0)
        return {};
    if (!m_keepPairs) {
        if (first < m_heldFirst || first - m_heldFirst > m_ids.size() ||
            m_ids.size() - (first - m_heldFirst) < count)
            return {};
        return std::span<const std::uint32_t>(m_ids).subspan(
            static_cast<std::size_t>(first - m_heldFirst), static_cast<std::size_t>(count));
    }
    const SSourceMatch* owner = OwnerOf(first);
    if (!owner || owner->targetCount - (first - owner->firstTarget) < count)
        return {};
    return std::span<const std::uint32_t>(m_ids).subspan(
        static_cast<std::size_t>(owner->firstId + (first - owner->firstTarget)),
        static_cast<std::size_t>(count));
}

CFileRecord CMatchStore::TargetRecord(std::uint64_t position) const
{
    CFileRecord record;
    LoadTargetRecord(position, record);
    record.index = static_cast<std::int64_t>(position);
    record.relatedSourceIndex = RelatedSourceIndex(position);
    return record;
}

void CMatchStore::LoadTargetRecord(std::uint64_t position, CFileRecord& record) const
{
    if (m_catalog)
        m_catalog->Load(TargetId(position), record);
}

std::string CMatchStore::TargetPath(std::uint64_t position) const
{
    return m_catalog ? m_catalog->FullPath(TargetId(position)) : std::string();
}

std::int64_t CMatchStore::RelatedSourceIndex(std::uint64_t position) const
{
    const SSourceMatch* owner = OwnerOf(position);
    return owner ? owner->record.index : -1;
}

CMatchStore::SRelation CMatchStore::RelationList(std::int64_t sourceIndex) const
{
    const SSourceMatch* match = FindSource(sourceIndex);
    if (!match)
        return {};
    return {match->firstTarget, match->targetCount};
}

std::size_t CMatchStore::MemoryUsed() const
{
    // A map node holds its key, its value and two pointers' worth besides.
    const std::size_t listBytes =
        m_listsByFirst.size() * (sizeof(std::pair<std::uint32_t, SList>) + 2 * sizeof(void*)) +
        m_listsByFirst.bucket_count() * sizeof(void*);
    return sizeof(*this) + m_sources.capacity() * sizeof(SSourceMatch) +
           m_ids.capacity() * sizeof(std::uint32_t) + m_pathBytes + listBytes;
}

std::size_t CMatchStore::MemoryAtNextGrowth() const
{
    // A vector grows to twice its capacity and frees the old array only
    // after the copy.
    return MemoryUsed() + 2 * m_ids.capacity() * sizeof(std::uint32_t) +
           2 * m_sources.capacity() * sizeof(SSourceMatch);
}

} // namespace kin
