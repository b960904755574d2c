#pragma once

#include "index/FileCatalog.h"
#include "index/FileRecord.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace kin {

class IRecordDisplay;

// What a search has found. One source record for each source file with at
// least one similar target file, in the order first matched; one target
// record for each similar pair, in the order found. A target record is an id
// into the target catalog, and since a run compares one source file with the
// whole target set before the next, the relation list of a source record is
// one contiguous run of target matches.
//
// A relation list costs four bytes a pair, and nothing when it repeats, or
// begins, an earlier list that starts with the same target: under Content
// every empty source file pairs with the same empty target files, and under
// Size every file of a size with the same others, however other files come
// between them, so billions of pairs can cost no more than their distinct
// lists. Positions are 64-bit throughout.
class CMatchStore
{
public:
    // Empties the store (the target catalog of the last run is let go too).
    void ClearMatches();
    // The listed target set that the ids of later matches refer to.
    void SetTargetCatalog(std::shared_ptr<const IFileCatalog> catalog);

    // Records one similar pair. When newSource is set, a source record is
    // made from `source` first and newSource is cleared. Each new record is
    // handed to display.ShowRecord once it is in the store, so the display
    // can read it back.
    void RecordMatch(const CFileRecord& source, std::uint32_t targetId, int& newSource,
                     IRecordDisplay& display);

    // The same for a run of similar pairs of one source, in order: each is
    // recorded as RecordMatch would record it, but the display hears of the new
    // target records in one ShowTargetRecords call (after ShowRecord of a
    // new source record), so the run is held readable until the next record.
    void RecordMatchRun(const CFileRecord& source, std::span<const std::uint32_t> targetIds,
                        int& newSource, IRecordDisplay& display);

    // Streaming, for an output that must not be held in memory: with keep
    // false, records are numbered, counted and shown exactly as with keep
    // true, but only the latest source record and the latest target match are
    // kept: SourceRecord(SourceCount() - 1) and TargetRecord(TargetCount() - 1)
    // stay readable (and the whole latest run of RecordMatchRun), earlier
    // positions are gone (RelationList still gives the latest source's range,
    // of which only the last positions are held). Set it
    // before the first RecordMatch of a run; ClearMatches keeps it.
    void SetKeepPairs(bool keep) { m_keepPairs = keep; }

    // The next source and target index: the counts of the summary.
    std::uint64_t SourceCount() const { return m_sourceBase + m_sources.size(); }
    std::uint64_t TargetCount() const { return m_targetCount; }

    const CFileRecord& SourceRecord(std::uint64_t index) const
    {
        return m_sources[index - m_sourceBase].record;
    }
    // The target record at `position` of target matches; its index is its
    // position and its related source index the source it matched.
    CFileRecord TargetRecord(std::uint64_t position) const;
    // The target file's facts and path at `position`, into `record` (whose
    // string keeps its capacity); index and relatedSourceIndex are left as
    // they are. For walks over many positions.
    void LoadTargetRecord(std::uint64_t position, CFileRecord& record) const;
    std::string TargetPath(std::uint64_t position) const;
    std::uint32_t TargetId(std::uint64_t position) const;
    // The target ids at positions [first, first + count), which lie in one
    // source's list (and are held, when streaming); empty otherwise.
    std::span<const std::uint32_t> TargetIds(std::uint64_t first, std::uint64_t count) const;
    // What the ids refer to; null before a catalog is set.
    const IFileCatalog* Catalog() const { return m_catalog.get(); }
    std::int64_t RelatedSourceIndex(std::uint64_t position) const;

    // The relation list of a source record: positions [first, first + count)
    // of target matches. count is 0 for an index that has no record.
    struct SRelation
    {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    SRelation RelationList(std::int64_t sourceIndex) const;

    // Heap bytes held, capacity included.
    std::size_t MemoryUsed() const;
    // What MemoryUsed() would reach at the next growth of the id array,
    // while the old array is still held.
    std::size_t MemoryAtNextGrowth() const;

    // The most target matches the store takes in a run (no limit by
    // default). Matches past it are dropped and IsFull() turns true; the
    // records already taken stay whole. ClearMatches clears IsFull and keeps
    // the limit.
    void SetPairLimit(std::uint64_t limit) { m_pairLimit = limit; }
    bool IsFull() const { return m_full; }

    // Every pair one source matched, as RecordMatch would record them one by
    // one with newSource set, but with the display told only of the source
    // record and of the last target record. For tests and benchmarks that
    // need billions of pairs.
    void RecordMatches(const CFileRecord& source, const std::uint32_t* ids, std::size_t count,
                       IRecordDisplay& display);

private:
    struct SSourceMatch
    {
        CFileRecord record;
        std::uint64_t firstTarget = 0; // position of its first target match
        std::uint64_t targetCount = 0;
        std::uint64_t firstId = 0; // where its ids start in m_ids
    };
    // The source match at `index`, or null when it is not held.
    const SSourceMatch* FindSource(std::int64_t index) const;
    // The held source match whose range holds `position`, or null.
    const SSourceMatch* OwnerOf(std::uint64_t position) const;
    bool StartSource(const CFileRecord& source, IRecordDisplay& display);
    // Adds one id to the latest source's list.
    void AppendId(std::uint32_t id);
    // Gives the latest source a list of its own, a copy of what it shares.
    void Unshare();

    // Streaming drops the records before m_sourceBase, which stays 0 while
    // pairs are kept, and m_ids holds the latest ids only, those of the
    // positions from m_heldFirst on.
    std::vector<SSourceMatch> m_sources;
    std::vector<std::uint32_t> m_ids;
    // The latest source's list is (still) a beginning of the list at its
    // firstId, which an earlier source owns.
    bool m_sharing = false;
    std::uint64_t m_sharedCount = 0; // the length of that earlier list
    // The longest list recorded so far that starts with each target id: where
    // its ids are and how many.
    struct SList
    {
        std::uint64_t firstId = 0;
        std::uint64_t count = 0;
    };
    std::unordered_map<std::uint32_t, SList> m_listsByFirst;
    // Notes the latest source's list for later sources to share.
    void NoteList();
    std::uint64_t m_targetCount = 0; // target matches, kept or not
    std::uint64_t m_pairLimit = ~std::uint64_t(0);
    bool m_full = false;
    mutable std::size_t m_lastOwner = 0; // where the last OwnerOf ended
    std::uint64_t m_sourceBase = 0;
    std::uint64_t m_heldFirst = 0;
    std::size_t m_pathBytes = 0; // heap bytes of the source records' paths
    std::shared_ptr<const IFileCatalog> m_catalog;
    std::int64_t m_currentSourceIndex = -1;
    bool m_keepPairs = true;
};

} // namespace kin
