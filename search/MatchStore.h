#pragma once

#include "FileRecord.h"
#include "SearchTypes.h"
#include "TargetCatalog.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kin {

class ISearchHost;

// What a search has found. One source record for each source file with at
// least one similar target file, in the order first matched; one target
// record for each similar pair, in the order found. A target record is an id
// into the target catalog, and since a run compares one source file with the
// whole target set before the next, the relation list of a source record is
// one contiguous run of target matches: a pair costs four bytes.
class CMatchStore
{
public:
    // Empties the store (the target catalog of the last run is let go too).
    void ClearMatches();
    // The listed target set that the ids of later matches refer to.
    void SetTargetCatalog(std::shared_ptr<const ITargetCatalog> catalog);

    // Records one similar pair. When newSource is set, a source record is
    // made from `source` first and newSource is cleared. Each new record is
    // handed to host.ShowRecord once it is in the store, so the host can read
    // it back.
    void RecordMatch(const CFileRecord& source, std::uint32_t targetId, int& newSource,
                     ISearchHost& host);

    // Streaming, for an output that must not be held in memory: with keep
    // false, records are numbered, counted and shown exactly as with keep
    // true, but only the latest source record and the latest target match are
    // kept: SourceRecord(SourceCount() - 1) and TargetRecord(TargetCount() - 1)
    // stay readable, earlier positions are gone (RelationList still gives the
    // latest source's range, of which only the last position is held). Set it
    // before the first RecordMatch of a run; ClearMatches keeps it.
    void SetKeepPairs(bool keep) { m_keepPairs = keep; }
    bool KeepsPairs() const { return m_keepPairs; }

    // The next source and target index: the counts of the summary.
    std::uint64_t SourceCount() const { return m_sourceBase + m_sources.size(); }
    std::uint64_t TargetCount() const { return m_targetBase + m_targets.size(); }

    const CFileRecord& SourceRecord(std::uint64_t index) const
    {
        return m_sources[index - m_sourceBase].record;
    }
    // The target record at `position` of target matches; its index is its
    // position and its related source index the source it matched.
    CFileRecord TargetRecord(std::uint64_t position) const;
    // The same into a record the caller reuses, so a stream of pairs costs
    // no allocation once its strings have grown.
    void LoadTargetRecord(std::uint64_t position, CFileRecord& record) const;
    std::string TargetPath(std::uint64_t position) const;
    void AppendTargetPath(std::uint64_t position, std::string& out) const;
    std::uint32_t TargetId(std::uint64_t position) const
    {
        return m_targets[position - m_targetBase];
    }
    std::int64_t RelatedSourceIndex(std::uint64_t position) const;

    // The relation list of a source record: positions [first, first + count)
    // of target matches. count is 0 for an index that has no record.
    struct SRelation
    {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    SRelation RelationList(std::int64_t sourceIndex) const;

    std::size_t MemoryUsed() const;

private:
    struct SSourceMatch
    {
        CFileRecord record;
        std::uint64_t firstTarget = 0;
        std::uint64_t targetCount = 0;
    };
    // The source match at `index`, or null when it is not held.
    const SSourceMatch* FindSource(std::int64_t index) const;

    // Streaming drops the records before m_sourceBase and m_targetBase; both
    // stay 0 while pairs are kept.
    std::vector<SSourceMatch> m_sources;
    std::vector<std::uint32_t> m_targets;
    std::uint64_t m_sourceBase = 0;
    std::uint64_t m_targetBase = 0;
    std::size_t m_pathBytes = 0; // heap bytes of the source records' paths
    std::shared_ptr<const ITargetCatalog> m_catalog;
    std::int64_t m_currentSourceIndex = -1;
    bool m_keepPairs = true;
};

} // namespace kin
