#pragma once

// The private side of CSearchRun, shared by the files that carry out a run:
// SearchRun.cpp (the steps and what the host is told, in order),
// SearchRunListing.cpp (the counting passes and the target listing) and
// SearchRunCompare.cpp (each source file against its candidates).

#include "search/SearchRun.h"

#include "content/ContentCache.h"
#include "index/SameFileTable.h"
#include "index/TargetIndex.h"
#include "platform/FileReader.h"
#include "platform/MountTable.h"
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
// Threads working out the target index's keys, the caller's among them.
int KeyThreads(int setting);

struct SDigestHash
{
    std::size_t operator()(const XXH128_hash_t& digest) const { return digest.low64; }
};
struct SDigestEqual
{
    bool operator()(const XXH128_hash_t& a, const XXH128_hash_t& b) const
    {
        return XXH128_isEqual(a, b) != 0;
    }
};

// The Content test of the source at hand against one target, for IsSimilar.
class CTargetComparer final : public IContentComparer
{
public:
    explicit CTargetComparer(CContentCache& cache) : m_cache(cache) {}
    void Aim(std::uint32_t id) { m_id = id; }
    int CompareContents(const CFileRecord&, const CFileRecord& target) override
    {
        return m_cache.CompareWithTarget(target, m_id);
    }

private:
    CContentCache& m_cache;
    std::uint32_t m_id = 0;
};

// The Content test where its answer is at hand without reading; a pair that
// needs more is only noted, for the full test.
class CKnownComparer final
{
public:
    explicit CKnownComparer(const CContentCache& cache) : m_cache(cache) {}
    void Aim(std::uint32_t id) { m_id = id; }
    bool Deferred() const { return m_deferred; }
    void ClearDeferred() { m_deferred = false; }
    int CompareContents(const CFileRecord&, const CFileRecord& target)
    {
        const int known = m_cache.KnownAnswer(target, m_id);
        if (known >= 0)
            return known;
        m_deferred = true;
        return 0;
    }

private:
    const CContentCache& m_cache;
    std::uint32_t m_id = 0;
    bool m_deferred = false;
};

} // namespace searchrun

class CSearchRun::CImpl
{
public:
    CImpl(CSearchRun& run, ISearchHost& host);
    ~CImpl();

    void Run();

private:
    using Clock = searchrun::Clock;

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
    void ProcessUnreadSource(const std::string& path, int error);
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
    // The outcome of visiting a long run of candidates from one place on,
    // stretch by stretch, for a source whose answers depend on nothing but
    // its size (and under Content its class, while no target changes class):
    // a later source of the same size and class repeats it without comparing.
    struct SStretchMemo
    {
        bool complete = false;
        const std::uint32_t* ids = nullptr;
        std::size_t count = 0;
        std::size_t from = 0;
        std::uint64_t size = 0;
        std::int32_t sourceClass = -1;
        std::uint64_t generation = 0;
        std::vector<std::uint32_t> matched;
        std::vector<std::uint32_t> matchedPerStretch;
        std::vector<std::uint8_t> folderFile; // a stretch held a file of a folder
    };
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
    // The targets of one chain, split by the digest of their first block.
    struct SPartition
    {
        std::unordered_map<XXH128_hash_t, std::vector<std::uint32_t>, searchrun::SDigestHash,
                           searchrun::SDigestEqual>
            byPrefix;
    };
    const SPartition* PartitionOf(std::uint64_t key);

    CSearchRun& m_run;
    ISearchHost& m_host;
    const COptionSet m_options;
    CPseudoDevices m_pseudo;
    CTreeWalker m_walker;
    CSystemFileOpener m_systemOpener;
    // Before the content cache: its workers read the index until they are joined.
    std::shared_ptr<CTargetIndex> m_index = std::make_shared<CTargetIndex>();
    // The source files as the count met them, when the content cache reads
    // ahead of the walk; before the cache for the same reason.
    std::unique_ptr<CTargetIndex> m_sourceList;
    // The files of the source's folder items as its count met them, in the
    // walk's order, with the facts and the errors the walk would meet: with
    // helper threads the source is not listed a second time for the walk.
    // Without Content only, which reads the files as the walk meets them.
    struct SSourceWalk
    {
        struct SFile
        {
            SFileFacts facts;
            std::uint64_t nameStart = 0;
            std::uint32_t folder = 0; // in the run's source folders
            std::uint32_t nameLength = 0;
            int error = 0; // its facts could not be taken: reported in its place
        };
        struct SItem
        {
            bool walked = false; // listed as a folder by the count
            std::size_t begin = 0;
            std::size_t end = 0;
        };
        std::vector<SFile> files;
        std::string names;
        std::vector<SItem> items; // by the set item's place
    };
    std::unique_ptr<SSourceWalk> m_sourceWalk;
    // A kept source file's visit worked out ahead, on a helper thread: the
    // stretches its candidates make and the matches of each, which depend on
    // the index and the file's facts and name alone (no Content).
    struct SAheadVisit
    {
        std::vector<std::uint32_t> matched;
        std::vector<std::uint32_t> perStretch; // matches of each stretch
        std::vector<std::uint32_t> lastIds;    // each stretch's last candidate
        std::vector<std::uint8_t> folderFile;  // a stretch held a file of a folder
        // The file is listed among the targets too: whether it is itself
        // there is decided by the walk, which looks at both names again.
        bool deferred = false;
    };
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
