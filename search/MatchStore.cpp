#include "MatchStore.h"

#include "SearchHost.h"

#include <algorithm>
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
    std::vector<std::uint32_t>().swap(m_targets);
    m_sourceBase = 0;
    m_targetBase = 0;
    m_pathBytes = 0;
    m_catalog.reset();
    m_currentSourceIndex = -1;
}

void CMatchStore::SetTargetCatalog(std::shared_ptr<const ITargetCatalog> catalog)
{
    m_catalog = std::move(catalog);
}

void CMatchStore::RecordMatch(const CFileRecord& source, std::uint32_t targetId, int& newSource,
                              ISearchHost& host)
{
    // A target match always belongs to a source record, so one is made even
    // if the caller failed to raise the flag for the first pair.
    if (newSource || m_currentSourceIndex < 0) {
        const std::uint64_t index = SourceCount();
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
        m_pathBytes += HeapBytes(match.record.fullPath);
        m_sources.push_back(std::move(match));
        m_currentSourceIndex = static_cast<std::int64_t>(index);
        newSource = 0;
        host.ShowRecord(ESide::Source, index);
    }

    const std::uint64_t position = TargetCount();
    if (!m_keepPairs && !m_targets.empty()) {
        m_targetBase += m_targets.size();
        m_targets.clear();
    }
    m_targets.push_back(targetId);
    ++m_sources.back().targetCount;
    host.ShowRecord(ESide::Target, position);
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

CFileRecord CMatchStore::TargetRecord(std::uint64_t position) const
{
    CFileRecord record;
    LoadTargetRecord(position, record);
    return record;
}

void CMatchStore::LoadTargetRecord(std::uint64_t position, CFileRecord& record) const
{
    if (m_catalog)
        m_catalog->Load(TargetId(position), record);
    else
        record = CFileRecord();
    record.index = static_cast<std::int64_t>(position);
    record.relatedSourceIndex = RelatedSourceIndex(position);
}

std::string CMatchStore::TargetPath(std::uint64_t position) const
{
    return m_catalog ? m_catalog->FullPath(TargetId(position)) : std::string();
}

void CMatchStore::AppendTargetPath(std::uint64_t position, std::string& out) const
{
    if (m_catalog)
        m_catalog->AppendFullPath(TargetId(position), out);
}

std::int64_t CMatchStore::RelatedSourceIndex(std::uint64_t position) const
{
    if (position < m_targetBase || position >= TargetCount())
        return -1;
    // Source ranges are in target order and never empty: the owner is the
    // last source whose range starts at or before the position.
    const auto after = std::upper_bound(
        m_sources.begin(), m_sources.end(), position,
        [](std::uint64_t p, const SSourceMatch& match) { return p < match.firstTarget; });
    if (after == m_sources.begin())
        return -1;
    const SSourceMatch& owner = *(after - 1);
    if (position >= owner.firstTarget + owner.targetCount)
        return -1;
    return owner.record.index;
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
    return sizeof(*this) + m_sources.capacity() * sizeof(SSourceMatch) +
           m_targets.capacity() * sizeof(std::uint32_t) + m_pathBytes;
}

} // namespace kin
