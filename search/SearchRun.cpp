#include "search/SearchRunImpl.h"

#include "content/Disks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace kin {

namespace {

// Beyond the fixed points of the run, events are let through at least this
// often, inside one large file or one long pass included.
constexpr auto kPumpInterval = std::chrono::milliseconds(15);

} // namespace

CSearchRun::CImpl::CImpl(CSearchRun& run, ISearchHost& host)
    : m_run(run), m_host(host), m_options(run.m_options),
      m_walker(m_pseudo, [this](const std::string& path,
                                int error) { Report(path, error, EUnreadKind::Folder); }),
      m_content(
          run.m_opener ? *run.m_opener : m_systemOpener, [this] { return Tick(); },
          [this](const std::string& path, int error) { Report(path, error, EUnreadKind::File); }),
      m_comparer(m_content), m_lastPump(Clock::now()), m_lastTick(m_lastPump),
      m_filter(run.m_filter), m_sourceFolders(run.m_sourceFolders)
{
    if (!m_filter.IsDefault())
        m_walker.SetFilter(&m_filter);
    m_walker.SetLeftOutReport([this](const std::string& path, int error) {
        if (error != 0)
            Report(path, error, EUnreadKind::File);
        else if (m_reported.insert(path).second)
            m_host.ReportSkippedLink(path);
    });
}

CSearchRun::CImpl::~CImpl()
{
    // Nothing reads files between runs; their folders need no descriptors.
    m_index->Folders().CloseAll();
    m_sourceFolders.CloseAll();
}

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

void CSearchRun::CImpl::Run()
{
    m_run.m_resetAllowed = 0;
    m_host.RefreshToolBar();
    m_host.ClearResultLists();
    m_host.EnableTreeInput(false);
    m_run.m_idle = 0;
    m_host.EnterSearchMode();

    if (!m_options.Any()) {
        m_host.ShowStopMessage(
            KIN_TRANSLATE_NOOP("SearchRun", "Choose at least one option of similarity of files!"),
            EFocusTarget::NameOption);
        EarlyEnd();
        return;
    }

    m_sourceTotal = 0;
    m_host.ShowStatus(0, KIN_TRANSLATE_NOOP("SearchRun", "Counting of files in the source..."));
    const std::vector<std::string> sourceItems = m_host.SetItems(ESide::Source);
    // Content read ahead of the walk needs the sources in the walk's order;
    // an opener given by a test reads alone.
    const bool names = m_options.name || m_options.extension;
    if (m_options.content && !m_run.m_opener && m_run.m_threadCount != 1) {
        m_sourceList = std::make_unique<CListing>();
        m_sourceList->SetFoldsNames(names);
    }
    // Listing the source once more costs as much as its count again; with
    // helper threads the count keeps what the walk needs.
    if (!m_options.content && m_run.m_threadCount != 1)
        m_sourceWalk = std::make_unique<SSourceWalk>();
    CountSet(sourceItems, m_sourceTotal, false);
    if (m_sourceWalk)
        m_sourceFolders.CloseAll();
    // Only its paths are wanted from here on: no descriptors held for it.
    if (m_sourceList)
        m_sourceList->Folders().CloseAll();
    if (Interrupted()) {
        EarlyEnd();
        return;
    }
    if (m_sourceTotal == 0) {
        m_host.ShowStopMessage(KIN_TRANSLATE_NOOP("SearchRun", "No files in the source!"),
                               EFocusTarget::SourceTree);
        EarlyEnd();
        return;
    }

    // The target set is listed here, once for the whole run, not again for
    // every source file. What a user can see of it: a target created during
    // the run is not found; one deleted after this listing can still pair
    // under options that do not read it (Content reads it and drops it); one
    // whose facts change is compared as it is when read, and always with
    // itself.
    m_host.ShowStatus(0, KIN_TRANSLATE_NOOP("SearchRun", "Counting of files in the target..."));
    m_targetTotal = 0;
    m_index->SetFoldsNames(names);
    const std::vector<std::string> targetItems = m_host.SetItems(ESide::Target);
    CountSet(targetItems, m_targetTotal, true);
    if (!Interrupted() && m_targetTotal != 0 &&
        m_index->BuildKeys(
            m_options, [this] { return Tick(); }, searchrun::KeyThreads(m_run.m_threadCount))) {
        m_same.Build(*m_index);
        if (m_options.content) {
            // Workers open files themselves: an opener given by a test reads
            // alone, and so does a run with few descriptors to open them with
            // (the disk's one reader holds dozens at once).
            constexpr std::size_t kReadAheadFiles = 256;
            const int threads = m_run.m_opener || m_index->Count() == 0 ||
                                        CFolderTable::OpenFileLimit() < kReadAheadFiles
                                    ? 1
                                    : ChooseReadThreads(m_run.m_threadCount);
            // On a disk that seeks, the machine's choice reads from the disk
            // with one reader; the workers take what the page cache holds.
            // Each file's device decides: sets may span several disks.
            const bool diskAware = m_run.m_threadCount == 0;
            m_content.SetTargets(*m_index, m_same, threads, diskAware);
            if (m_sourceList)
                m_content.SetSources(*m_sourceList, [this] { return Tick(); });
        }
    }
    if (Interrupted()) {
        EarlyEnd();
        return;
    }
    if (m_targetTotal == 0) {
        m_host.ShowStopMessage(KIN_TRANSLATE_NOOP("SearchRun", "No files in the target!"),
                               EFocusTarget::TargetTree);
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

    for (std::size_t k = 0; k < sourceItems.size(); ++k) {
        const std::string& item = sourceItems[k];
        SFileFacts facts;
        const bool known = StatPath(item, true, facts);
        if (known && !AcceptItem(item, facts))
            continue;
        if (!known || facts.kind == EEntryKind::Folder) {
            WalkSourceFolder(item, k);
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
    m_host.ShowSummary(summary, m_run.m_store.TargetCount(), m_run.m_store.SourceCount());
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
