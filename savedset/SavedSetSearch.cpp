#include "savedset/SavedSetSearchImpl.h"

#include "platform/CpuBudget.h"
#include "platform/Threads.h"

#include <cinttypes>
#include <cstdio>

namespace kin {

namespace {

// Opens a listed file where it was listed and digests it, only when it is
// still the file listed, as it was listed.
int DigestListed(const CFileRecord& record, SSha256& digest)
{
    CFileReader reader;
    if (!reader.Open(record.location, record.fullPath))
        return reader.Error() != 0 ? reader.Error() : EIO;
    return DigestAsListed(reader, FactsOf(record), digest);
}

} // namespace

int CSavedSetSearch::CImpl::CompareContents(const CFileRecord& source, const CFileRecord& target)
{
    if (source.size != target.size)
        return 0;
    const EDigest state = m_digestStates[m_aim];
    if (state == EDigest::Failed)
        return 0;
    if (state == EDigest::Unknown) {
        m_targets->Load(m_aim, m_target);
        const int error = DigestListed(m_target, m_digests[m_aim]);
        m_digestStates[m_aim] = error == 0 ? EDigest::Known : EDigest::Failed;
        if (error != 0) {
            Report(m_target.fullPath, error, EUnreadKind::File);
            return 0;
        }
    }
    if (m_sourceDigestState == 0) {
        const int error = DigestListed(source, m_sourceDigest);
        m_sourceDigestState = error == 0 ? 1 : 2;
        if (error != 0)
            Report(source.fullPath, error, EUnreadKind::File);
    }
    return m_sourceDigestState == 1 && m_sourceDigest == m_digests[m_aim] ? 1 : 0;
}

void CSavedSetSearch::CImpl::CompareSource(std::uint32_t slot, CFileRecord& source)
{
    // Its path is built only where it is read: most sources pair with none.
    const auto path = [&] {
        if (source.fullPath.empty())
            source.fullPath = m_sources.FullPath(slot);
    };
    if (m_host.ShowsCurrentFile())
        path();
    m_host.ShowCurrentFile(ESide::Source, source.fullPath);
    m_sourceDigestState = 0;
    const SNameParts name(source.Name());
    const std::span<const std::uint32_t> chain =
        m_targets->Chain(m_targets->KeyOf(source, name.key));
    CMatchStore& store = m_owner.m_run.Store();
    int newSource = 1;
    bool matchedOther = false;
    for (const std::uint32_t id : chain) {
        m_targets->LoadFacts(id, m_target);
        if (m_filter.skipSameFile && IsSameFile(source, m_target))
            continue;
        m_aim = id;
        if (m_options.content)
            path();
        if (!IsSimilarWith(m_options, source, name.key, m_target, *this) ||
            !StillAsSaved(id, m_target))
            continue;
        path();
        store.RecordMatch(source, id, newSource, m_host);
        matchedOther = matchedOther || !source.SameInodeAs(m_target);
    }
    if (!matchedOther) {
        path();
        m_host.ShowUnmatchedSource(source);
    }
}

void CSavedSetSearch::CImpl::Run(const std::vector<std::string>& sources,
                                 const std::vector<STargetItem>& targets)
{
    m_host.EnterSearchMode();
    if (!m_options.Any()) {
        m_host.ShowStopMessage(
            KIN_TRANSLATE_NOOP("SearchRun", "Choose at least one option of similarity of files!"),
            EFocusTarget::NameOption);
        return;
    }
    const bool names = m_options.name || m_options.extension;
    m_sources.SetFoldsNames(names);
    m_targets->SetFoldsNames(names);
    // A saved set that is refused ends the search before anything is
    // compared. Where the target is saved sets alone they are loaded on a
    // thread of their own while the source is listed.
    const bool savedOnly = std::all_of(targets.begin(), targets.end(),
                                       [](const STargetItem& item) { return item.saved; });
    const int keyThreads =
        m_owner.m_run.ThreadCount() >= 1 ? m_owner.m_run.ThreadCount() : MachineCpuBudget(4);
    bool loaded = true;
    bool keyed = false;
    CWorkers loader;
    bool loading = false;
    if (savedOnly && m_owner.m_run.ThreadCount() != 1) {
        // The keys too: they need nothing of the source.
        loading = loader.Start(1, [&](const std::stop_token&) {
            try {
                loaded = LoadAllSaved(targets);
                keyed = loaded && m_targets->BuildKeys(
                                      m_options, [this] { return !m_cancel.load(); }, keyThreads);
            } catch (const std::bad_alloc&) {
                loaded = false;
            }
        }) == 1;
    }
    if (!loading) {
        std::vector<std::string> live;
        for (const STargetItem& item : targets) {
            if (!item.saved) {
                live.push_back(item.path);
                continue;
            }
            ListItems(live, *m_targets, false);
            live.clear();
            if (!LoadSaved(item.path)) {
                loaded = false;
                break;
            }
        }
        if (loaded)
            ListItems(live, *m_targets, false);
    }
    // `loaded` is the loader's until it is joined.
    if ((loading || loaded) && KeepGoing())
        ListItems(sources, m_sources, true);
    if (loading) {
        if (!KeepGoing())
            m_cancel = true;
        loader.Stop();
    }
    m_sources.Folders().CloseAll();
    if (!loaded || !KeepGoing())
        return;
    if (m_owner.m_savedUnread)
        for (const auto& [path, reason] : m_savedUnread)
            m_owner.m_savedUnread(path, reason);
    if (m_order.empty()) {
        m_host.ShowStopMessage(KIN_TRANSLATE_NOOP("SearchRun", "No files in the source!"),
                               EFocusTarget::SourceTree);
        return;
    }
    if (m_targets->Count() == 0) {
        m_host.ShowStopMessage(KIN_TRANSLATE_NOOP("SearchRun", "No files in the target!"),
                               EFocusTarget::TargetTree);
        return;
    }
    if (!keyed && !m_targets->BuildKeys(
                      m_options, [this] { return KeepGoing(); }, keyThreads))
        return;

    CMatchStore& store = m_owner.m_run.Store();
    store.ClearMatches();
    store.SetTargetCatalog(m_targets);
    m_host.BeginFileDisplay();
    m_host.ShowProgress();
    CFileRecord source;
    const auto total = static_cast<std::uint64_t>(m_order.size());
    for (std::uint64_t k = 0; k < total; ++k) {
        const std::uint32_t slot = m_order[k];
        if (slot & 0x80000000u) {
            const SUnread& unread = m_unreadSources[slot & 0x7FFFFFFFu];
            Report(unread.path, unread.error, EUnreadKind::File);
            m_host.ShowCurrentFile(ESide::Source, unread.path);
            source = CFileRecord{};
            source.fullPath = unread.path;
            m_host.ShowUnmatchedSource(source);
        } else {
            m_sources.LoadFacts(slot, source);
            CompareSource(slot, source);
        }
        if ((k & 255) == 0 || k + 1 == total) {
            m_host.ShowStatus(1, {}, k + 1, total);
            m_host.SetProgressPos(static_cast<int>((k + 1) * 1000 / total));
            if (!KeepGoing())
                break;
        }
    }
    m_host.HideProgress();
    m_host.EndFileDisplay();
    m_host.LeaveSearchMode();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "Under given options of similarity of files\nthere are %" PRIu64
                  " similar files in the target\nfor %" PRIu64 " files in the source.",
                  store.TargetCount(), store.SourceCount());
    m_host.ShowSummary(summary, store.TargetCount(), store.SourceCount());
}

CSavedSetSearch::CSavedSetSearch(CSearchRun& run, ISearchHost& host) : m_run(run), m_host(host) {}

CSavedSetSearch::~CSavedSetSearch() = default;

void CSavedSetSearch::Run(const std::vector<std::string>& sources,
                          const std::vector<STargetItem>& targets)
{
    m_refused.clear();
    m_stopped = false;
    CImpl impl(*this);
    impl.Run(sources, targets);
}

} // namespace kin
