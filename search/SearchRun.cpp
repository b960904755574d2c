#include "SearchRun.h"

#include "ContentCache.h"
#include "FileReader.h"
#include "MountTable.h"
#include "PrefixReadPool.h"
#include "SameFileTable.h"
#include "Similarity.h"
#include "TargetIndex.h"
#include "TreeWalker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kin {

namespace {

using Clock = std::chrono::steady_clock;
// Beyond the fixed points of the run, events are let through at least this
// often, inside one large file or one long pass included.
constexpr auto kPumpInterval = std::chrono::milliseconds(15);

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

// A file met again is passed by every test but the names' without reading it.
class CSameFileComparer final : public IContentComparer
{
public:
    int CompareContents(const CFileRecord& source, const CFileRecord& target) override
    {
        return source.SameFileAs(target) ? 1 : 0;
    }
};

// Helper threads for listing folders ahead. Reading many small folders
// stops gaining at a few threads, where the kernel's locks on the inode and
// dentry caches take over (measured by bench/listing), so the machine's
// choice stays small.
int ListingThreads(int setting)
{
    if (setting == 1)
        return 0;
    if (setting > 1)
        return setting;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

} // namespace

class CSearchRun::CImpl
{
public:
    CImpl(CSearchRun& run, ISearchHost& host)
        : m_run(run),
          m_host(host),
          m_options(run.m_options),
          m_walker(m_pseudo,
                   [this](const std::string& path, int error) {
                       Report(path, error, EUnreadKind::Folder);
                   }),
          m_content(
              run.m_opener ? *run.m_opener : m_systemOpener, [this] { return Tick(); },
               [this](const std::string& path, int error) {
                   Report(path, error, EUnreadKind::File);
               }),
           m_comparer(m_content),
          m_lastPump(Clock::now()),
          m_lastTick(m_lastPump),
          m_filter(run.m_filter),
          m_sourceFolders(run.m_sourceFolders)
    {
        if (!m_filter.IsDefault())
            m_walker.SetFilter(&m_filter);
    }

    ~CImpl()
    {
        // Nothing reads files between runs; their folders need no descriptors.
        m_index->Folders().CloseAll();
        m_sourceFolders.CloseAll();
    }

    void Run();

private:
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
    void WalkSourceFolder(const std::string& path);
    void ProcessSource();
    void CompareWithTargets();
    bool VisitTarget(std::uint32_t id);
    void VisitTargets(std::span<const std::uint32_t> ids);
    // The candidates and, merged in id order, the target entries of the
    // source file itself that they lack (its facts may have changed since
    // the target set was listed).
    void VisitWithSelf(std::span<const std::uint32_t> ids);
    // The targets of one chain, split by the digest of their first block.
    struct SPartition
    {
        std::unordered_map<XXH128_hash_t, std::vector<std::uint32_t>, SDigestHash, SDigestEqual>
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
    CContentCache m_content;
    CTargetComparer m_comparer;
    CSameFileTable m_same;
    std::vector<std::uint32_t> m_merged;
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
    CFileRecord m_target;
    int m_newSource = 0;
    std::uint32_t m_sinceTick = 0;
    const CWalkFilter m_filter;
    // The source folders, for reading a source file again after the walk has
    // moved on (a class representative).
    CFolderTable& m_sourceFolders;
    const bool m_showTarget = m_host.ShowsCurrentFile();
    const bool m_targetPathNeeded = m_showTarget || m_options.content != 0;
};

void CSearchRun::CImpl::LeaveSearchMode()
{
    m_run.m_stopRequested = 0;
    m_run.m_interrupted = 0;
    m_run.m_idle = 1;
    m_run.m_resetAllowed = 1;
    m_host.LeaveSearchMode();
}

void CSearchRun::CImpl::EarlyEnd()
{
    m_host.EnableTreeInput(true);
    LeaveSearchMode();
}

void CSearchRun::CImpl::StopCheck()
{
    if (m_run.m_closing) {
        m_run.m_interrupted = 1;
        return;
    }
    if (m_run.m_stopRequested && !m_run.m_interrupted) {
        const bool yes = m_host.AskInterrupt();
        // The window may have been closed while the question was open.
        if (yes || m_run.m_closing)
            m_run.m_interrupted = 1;
        else
            m_run.m_stopRequested = 0;
    }
}

void CSearchRun::CImpl::Pump()
{
    // No clock here: this runs once per target. Tick learns of the pump from
    // the count and dates it no later than its own previous reading, so the
    // interval is never stretched, at worst an extra pump is let through.
    m_host.PumpMessages();
    ++m_pumps;
    StopCheck();
}

bool CSearchRun::CImpl::Tick()
{
    const Clock::time_point now = Clock::now();
    if (m_pumps != m_pumpsSeen) {
        m_pumpsSeen = m_pumps;
        m_lastPump = std::max(m_lastPump, m_lastTick);
    }
    if (now - m_lastPump >= kPumpInterval) {
        Pump();
        m_pumpsSeen = m_pumps;
        m_lastPump = now;
    }
    m_lastTick = now;
    return !Interrupted();
}

void CSearchRun::CImpl::Report(const std::string& path, int error, EUnreadKind kind)
{
    // The source set is listed twice; say each thing once.
    if (m_reported.insert(path).second)
        m_host.ReportUnreadable(path, error, kind);
}

bool CSearchRun::CImpl::AcceptItem(const std::string& item, const SFileFacts& facts)
{
    // A file of a pseudo file system claims a size its reads need not keep
    // (often 0 with content); no walk enters such a folder either.
    if (!m_pseudo.Contains(facts.device))
        return true;
    Report(item, EOPNOTSUPP,
           facts.kind == EEntryKind::Folder ? EUnreadKind::Folder : EUnreadKind::File);
    return false;
}

void CSearchRun::CImpl::CountSet(const std::vector<std::string>& items, std::uint32_t& total,
                                 bool index)
{
    const CTreeWalker::FileFn file = [&](const CFolderEntries& folder, std::size_t i,
                                         std::uint32_t) {
        if (index || m_filter.ChecksSize()) {
            SFileFacts facts;
            if (!folder.StatEntry(i, facts)) {
                if (index)
                    Report(folder.ChildPath(i), errno, EUnreadKind::File);
                return true;
            }
            if (facts.kind != EEntryKind::File || !m_filter.AdmitsSize(facts.size))
                return true;
            if (index)
                m_index->AddFile(folder.TableId(), folder.Name(i), facts);
        }
        ++total;
        Pump();
        return !Interrupted();
    };
    // The counting passes may list folders ahead on helper threads; the
    // source walk, interleaved with reading files, lists as it goes.
    m_walker.SetListingThreads(ListingThreads(m_run.ThreadCount()), [this] { return Tick(); });
    for (const std::string& item : items) {
        if (Interrupted())
            break;
        SFileFacts facts;
        const bool known = StatPath(item, true, facts);
        if (known && !AcceptItem(item, facts))
            continue;
        if (!known || facts.kind == EEntryKind::Folder) {
            if (index) {
                m_walker.Walk(item, m_index->Folders(), nullptr, file);
            } else {
                CFolderTable folders;
                m_walker.Walk(item, folders, nullptr, file);
            }
        } else if (facts.kind == EEntryKind::File && m_filter.AdmitsSize(facts.size)) {
            if (index)
                m_index->AddItemFile(item, facts);
            ++total;
            Pump();
        }
    }
    m_walker.SetListingThreads(0, {});
}

void CSearchRun::CImpl::Run()
{
    m_run.m_resetAllowed = 0;
    m_host.RefreshToolBar();
    m_host.ClearResultLists();
    m_host.EnableTreeInput(false);
    m_run.m_idle = 0;
    m_host.EnterSearchMode();

    if (!m_options.Any()) {
        m_host.ShowStopMessage("Choose at least one option of similarity of files!",
                               EFocusTarget::NameOption);
        EarlyEnd();
        return;
    }

    m_sourceTotal = 0;
    m_host.ShowStatus(0, "Counting of files in the source...");
    const std::vector<std::string> sourceItems = m_host.SetItems(ESide::Source);
    CountSet(sourceItems, m_sourceTotal, false);
    if (Interrupted()) {
        EarlyEnd();
        return;
    }
    if (m_sourceTotal == 0) {
        m_host.ShowStopMessage("No files in the source!", EFocusTarget::SourceTree);
        EarlyEnd();
        return;
    }

    m_host.ShowStatus(0, "Counting of files in the target...");
    m_targetTotal = 0;
    const std::vector<std::string> targetItems = m_host.SetItems(ESide::Target);
    CountSet(targetItems, m_targetTotal, true);
    if (!Interrupted() && m_targetTotal != 0 &&
        m_index->BuildKeys(m_options, [this] { return Tick(); })) {
        m_same.Build(*m_index);
        if (m_options.content) {
            // Workers open files themselves: an opener given by a test reads alone.
            const int threads = m_run.m_opener || m_index->Count() == 0
                                    ? 1
                                    : ChooseReadThreads(m_run.m_threadCount, m_index->Device(0));
            m_content.SetTargets(*m_index, m_same, threads);
        }
    }
    if (Interrupted()) {
        EarlyEnd();
        return;
    }
    if (m_targetTotal == 0) {
        m_host.ShowStopMessage("No files in the target!", EFocusTarget::TargetTree);
        EarlyEnd();
        return;
    }

    m_host.ShowStatus(0, std::string());
    m_run.m_store.ClearMatches();
    m_run.m_store.SetTargetCatalog(m_index);
    m_host.ResetRelationshipMode();
    m_host.BeginFileDisplay();
    m_host.ShowProgress();
    // The total is converted exactly; the quotient is kept in single precision,
    // so a total such as 15 ends the bar at 999.
    m_factor = static_cast<float>(1000.0 / static_cast<double>(m_sourceTotal));
    m_processed = 0;
    m_lastPosition = 0;

    for (const std::string& item : sourceItems) {
        SFileFacts facts;
        const bool known = StatPath(item, true, facts);
        if (known && !AcceptItem(item, facts))
            continue;
        if (!known || facts.kind == EEntryKind::Folder) {
            WalkSourceFolder(item);
        } else if (facts.kind == EEntryKind::File && m_filter.AdmitsSize(facts.size)) {
            LoadFileRecord(m_source, item, facts);
            ProcessSource();
        }
        if (Interrupted())
            break;
    }

    LeaveSearchMode();
    m_host.EnableTreeInput(true);
    m_host.HideProgress();
    m_host.ShowStatus(1, std::string());
    m_host.EndFileDisplay();
    if (m_run.m_closing)
        return;
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "Under given options of similarity of files\nthere are %" PRIu64
                  " similar files in the target\nfor %" PRIu64 " files in the source.",
                  m_run.m_store.TargetCount(), m_run.m_store.SourceCount());
    m_host.ShowSummary(summary);
}

void CSearchRun::CImpl::WalkSourceFolder(const std::string& path)
{
    if (Interrupted())
        return;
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
    // Only what the host shows or the contents test reports needs the path;
    // the other tests read facts and the name straight from the index.
    m_index->LoadFacts(id, m_target);
    if (m_targetPathNeeded)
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
    m_content.ReadAhead(chain);
    for (const std::uint32_t id : chain) {
        XXH128_hash_t digest;
        if (m_content.TargetPrefix(id, digest))
            partition.byPrefix[digest].push_back(id);
        if (!Tick()) {
            m_content.EndReadAhead();
            return nullptr;
        }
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
        VisitTargets(ids);
        return;
    }
    m_merged.clear();
    CSameFileComparer itself;
    std::size_t next = 0;
    for (; self != CSameFileTable::kNone; self = m_same.Next(self)) {
        const auto at = std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end(), self);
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

CSearchRun::CSearchRun() = default;
CSearchRun::~CSearchRun() = default;

void CSearchRun::RunSearch(ISearchHost& host)
{
    m_closing = false;
    m_sourceFolders.Clear();
    CImpl impl(*this, host);
    impl.Run();
}

void CSearchRun::RequestStop()
{
    if (!m_idle)
        m_stopRequested = 1;
}

void CSearchRun::RequestClose()
{
    m_closing = true;
}

void CSearchRun::SetThreadCount(int count)
{
    m_threadCount = count < 0 ? 0 : count;
}

void CSearchRun::SetFileOpener(IFileOpener* opener)
{
    m_opener = opener;
}

} // namespace kin
