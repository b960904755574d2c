#pragma once

// The private side of CSearchRun, shared by the files that carry out a run:
// SearchRun.cpp (the steps and what the host is told, in order),
// SearchRunListing.cpp (the counting passes and the target listing) and
// SearchRunCompare.cpp (each source file against its candidates).

#include "search/SearchRun.h"

#include "content/ContentCache.h"
#include "index/Listing.h"
#include "index/SameFileTable.h"
#include "platform/FileReader.h"
#include "platform/MountTable.h"
#include "search/SearchRunComparers.h"
#include "search/SearchRunRecords.h"
#include "search/Similarity.h"
#include "walk/TreeWalker.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kin {

namespace searchrun {

using Clock = std::chrono::steady_clock;

// Helper threads listing folders ahead of a walk for the thread setting of
// a run (0 = the machine's choice); 0 for the exact single-threaded engine.
int ListingThreads(int setting);
// Threads working out the target listing's keys, the caller's among them.
int KeyThreads(int setting);

} // namespace searchrun

class CSearchRun::CImpl
{
public:
    CImpl(CSearchRun& run, ISearchHost& host);
    ~CImpl();

    void Run();

private:
    using Clock = searchrun::Clock;
    using SSourceWalk = searchrun::SSourceWalk;
    using SAheadVisit = searchrun::SAheadVisit;
    using SStretchMemo = searchrun::SStretchMemo;
    using SPartition = searchrun::SPartition;

    bool Interrupted() const { return m_run.m_interrupted != 0; }
    void EarlyEnd();
    void LeaveSearchMode();
    void StopCheck();
    void Pump();
    bool Tick();
    void Report(const std::string& path, int error, EUnreadKind kind);
    // False (and reported) for a set item on a pseudo file system.
    bool AcceptItem(const std::string& item, const SFileFacts& facts);

    void CountSet(const std::vector<std::string>& items, std::uint32_t& total, bool index);
    // The source's walk, from what its count met when it was kept (see
    // SSourceWalk), else listed afresh. `item` is the set item's place.
    void WalkSourceFolder(const std::string& path, std::size_t item);
    void ReplaySourceFolder(std::size_t item);
    void ProcessSource();
    // A source file whose facts could not be taken: reported, taken up like
    // any other and, having no verified copy, told as unmatched.
    void ProcessUnreadSource(const std::string& path, int error, const SFileLocation& location);
    // The progress of one more source file taken up.
    void TakeUpSource();
    // Before the source at hand is compared: the target entries listed as
    // the same file that no longer prove it (see IsSameFile), each name
    // looked at again now; the source too. Fills m_refuted.
    void CheckSelf();
    // Whether a listed file's name still leads to it as it was listed.
    bool StillAsListed(const CFileRecord& listed, const SFileLocation& where,
                       const std::string& path) const;
    // What the run has found of the source at hand, once a match is recorded.
    void NoteMatches(std::span<const std::uint32_t> ids);
    void CompareWithTargets();
    bool VisitTarget(std::uint32_t id);
    void VisitTargets(std::span<const std::uint32_t> ids);
    // The same for a host that is not pumped after every file: candidates
    // whose answer is at hand are compared in stretches, their matches
    // recorded and shown together and the host pumped once after each.
    void VisitInStretches(std::span<const std::uint32_t> ids);
    // Under Content, the source is in the memo's class and no target has
    // left a class since it was recorded.
    bool StillHolds(const SStretchMemo& memo) const;
    SStretchMemo* FindMemo(std::span<const std::uint32_t> ids, std::size_t from);
    SStretchMemo& StartMemo(std::span<const std::uint32_t> ids, std::size_t from);
    // Repeats a memo's records, shows and pumps; false when it was interrupted.
    bool Replay(const SStretchMemo& memo, std::span<const std::uint32_t> ids);
    // Finishes one stretch [.., end) of a visit: its matches recorded, the
    // last target shown, the host pumped; false when interrupted.
    bool EndStretch(std::span<const std::uint32_t> matched, std::uint32_t lastId, bool folderFile);
    // The candidates and, merged in id order, the target entries of the
    // source file itself that they lack (its facts may have changed since
    // the target set was listed).
    void VisitWithSelf(std::span<const std::uint32_t> ids);
    const SPartition* PartitionOf(std::uint64_t key);
    // The candidates of a kept source file's visit, found before it is
    // worked out; the bytes its matches may take, at most.
    std::size_t PrepareVisit(const SSourceWalk::SFile& file, SAheadVisit& visit) const;
    // The visit of a kept source file worked out ahead (see SAheadVisit),
    // once prepared.
    void ComputeVisit(const SSourceWalk::SFile& file, SAheadVisit& visit) const;
    // `ids` with the other entries of the source file itself (from `self`
    // on) that the tests pass merged in, in id order, into `merged`; left
    // empty where none is. Reads only what the walk does not change.
    void MergeSelf(std::uint32_t self, std::span<const std::uint32_t> ids,
                   const CFileRecord& source, const SNameKey& sourceName, CFileRecord& target,
                   IContentComparer& contents, std::vector<std::uint32_t>& merged) const;
    // Ends the stretches of a visit worked out ahead, as VisitInStretches
    // would have; false when interrupted.
    bool ReplayVisit(const SAheadVisit& visit);

    CSearchRun& m_run;
    ISearchHost& m_host;
    const COptionSet m_options;
    CPseudoDevices m_pseudo;
    CTreeWalker m_walker;
    CSystemFileOpener m_systemOpener;
    // Before the content cache: its workers read the index until they are joined.
    std::shared_ptr<CListing> m_index = std::make_shared<CListing>();
    // The source files as the count met them, when the content cache reads
    // ahead of the walk; before the cache for the same reason.
    std::unique_ptr<CListing> m_sourceList;
    std::unique_ptr<SSourceWalk> m_sourceWalk;
    const SAheadVisit* m_aheadVisit = nullptr; // of the source at hand
    CContentCache m_content;
    searchrun::CTargetComparer m_comparer;
    CSameFileTable m_same;
    std::vector<std::uint32_t> m_merged;
    std::vector<std::uint32_t> m_matched; // of the stretch at hand
    std::vector<SStretchMemo> m_memos;
    std::size_t m_nextMemo = 0;
    // The candidates being visited hold no entry of the source file itself.
    bool m_selfFree = false;
    Clock::time_point m_lastPump;
    Clock::time_point m_lastTick;
    std::uint64_t m_pumps = 0;
    std::uint64_t m_pumpsSeen = 0;
    std::unordered_set<std::string> m_reported;
    std::unordered_map<std::uint64_t, SPartition> m_partitions;

    std::uint32_t m_sourceTotal = 0;
    std::uint32_t m_targetTotal = 0;
    std::int32_t m_processed = 0;
    float m_factor = 0.0f;
    std::int32_t m_lastPosition = 0;
    std::string m_status;
    CFileRecord m_source;
    SNameParts m_sourceName; // views m_source's name
    CFileRecord m_target;
    int m_newSource = 0;
    // The source at hand has a similar target that is another file (not its
    // own device and inode): only such a one is a copy of it.
    bool m_matchedOther = false;
    // Entries of the source file itself that no longer prove it, sorted.
    std::vector<std::uint32_t> m_refuted;
    // The first target entry of the source's device and inode (CheckSelf).
    std::uint32_t m_selfFirst = CSameFileTable::kNone;
    std::string m_checkPath;
    std::uint32_t m_sinceTick = 0;
    const CWalkFilter m_filter;
    // The source folders, for reading a source file again after the walk has
    // moved on (a class representative).
    CFolderTable& m_sourceFolders;
    const bool m_showTarget = m_host.ShowsCurrentFile();
    const bool m_stretches = !m_host.PumpsEveryFile();
    std::string m_currentTarget; // the last target of a stretch, shown before its pump
};

} // namespace kin
