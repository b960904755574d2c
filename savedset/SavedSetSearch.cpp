#include "savedset/SavedSetSearch.h"

#include "index/Listing.h"
#include "platform/FileReader.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "savedset/SavedSetFormat.h"
#include "search/SearchRun.h"
#include "search/Similarity.h"
#include "walk/TreeWalker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kin {

namespace {

// What is known of a target's bytes.
enum class EDigest : std::uint8_t
{
    Known,   // saved, or taken now
    Unknown, // a file listed now, not digested yet
    Failed,  // a file listed now that could not be read
};

// Opens a listed file where it was listed and digests it, only when it is
// still the file listed, as it was listed.
int DigestListed(const CFileRecord& record, SSha256& digest)
{
    CFileReader reader;
    if (!reader.Open(record.location, record.fullPath))
        return reader.Error() != 0 ? reader.Error() : EIO;
    if (reader.Facts().device != record.device || reader.Facts().inode != record.inode)
        return kErrorReplaced;
    if (!SameVersion(reader.Facts(), FactsOf(record)))
        return kErrorChanged;
    int error = 0;
    switch (DigestFile(reader, digest, error)) {
    case EDigestRead::Done:
        return 0;
    case EDigestRead::Failed:
        return error;
    default:
        return kErrorChanged;
    }
}

} // namespace

class CSavedSetSearch::CImpl final : public IContentComparer
{
public:
    CImpl(CSavedSetSearch& owner)
        : m_owner(owner), m_host(owner.m_host), m_options(owner.m_run.Options()),
          m_filter(owner.m_run.Filter()),
          m_walker(m_pseudo, [this](const std::string& path, int error) {
              Report(path, error, EUnreadKind::Folder);
          })
    {
        m_walker.SetFilter(&m_filter);
        m_walker.SetLeftOutReport([this](const std::string& path, int error) {
            if (error == 0)
                m_host.ReportSkippedLink(path);
            else
                Report(path, error, EUnreadKind::File);
        });
    }

    ~CImpl() override
    {
        for (const SSavedRoot& root : m_roots)
            if (root.fd >= 0)
                ::close(root.fd);
    }

    void Run(const std::vector<std::string>& sources, const std::vector<STargetItem>& targets);

    int CompareContents(const CFileRecord& source, const CFileRecord& target) override;

private:
    bool KeepGoing()
    {
        if (m_owner.m_stopped)
            return false;
        if (m_owner.m_keepGoing && !m_owner.m_keepGoing())
            m_owner.m_stopped = true;
        return !m_owner.m_stopped;
    }
    void Report(const std::string& path, int error, EUnreadKind kind)
    {
        if (m_reported.insert(path).second)
            m_host.ReportUnreadable(path, error, kind);
    }
    bool AcceptItem(const std::string& item, const SFileFacts& facts)
    {
        if (!m_pseudo.RefusesPath(item, facts.device))
            return true;
        Report(item, EOPNOTSUPP,
               facts.kind == EEntryKind::Folder ? EUnreadKind::Folder : EUnreadKind::File);
        return false;
    }
    // Lists live items into `list` (source or target), folders walked.
    void ListItems(const std::vector<std::string>& items, CListing& list, bool source);
    bool LoadSaved(const std::string& path);
    // Every saved set of the target, in order; false when one is refused.
    bool LoadAllSaved(const std::vector<STargetItem>& targets);
    void CompareSource(std::uint32_t slot, CFileRecord& source);
    // False for a saved file found at its path now with other facts: the
    // saved set is stale there, and its facts prove nothing. A file not
    // found (the drive away) is taken as saved.
    bool StillAsSaved(std::uint32_t id, const CFileRecord& saved);

    CSavedSetSearch& m_owner;
    ISearchHost& m_host;
    const COptionSet m_options;
    const CWalkFilter m_filter;
    CPseudoDevices m_pseudo;
    CTreeWalker m_walker;
    std::unordered_set<std::string> m_reported;

    CListing m_sources;
    // The sources in walk order: an id of m_sources, or (with the top bit)
    // a place in m_unreadSources.
    std::vector<std::uint32_t> m_order;
    struct SUnread
    {
        std::string path;
        int error;
    };
    std::vector<SUnread> m_unreadSources;
    std::shared_ptr<CListing> m_targets = std::make_shared<CListing>();
    std::vector<SSha256> m_digests;
    std::vector<EDigest> m_digestStates;
    // For each target, its saved set item, or kLive.
    static constexpr std::uint32_t kLive = ~0u;
    std::vector<std::uint32_t> m_itemOf;
    struct SSavedRoot
    {
        std::string path;
        bool file = false;
        int fd = -2; // not opened yet
    };
    std::vector<SSavedRoot> m_roots;
    std::vector<std::uint8_t> m_fresh; // 0 not looked at, 1 as saved, 2 stale
    // Saved files not read when saved, told once the saved sets are loaded.
    std::vector<std::pair<std::string, std::string>> m_savedUnread;
    // Set to end a loading of saved sets on another thread.
    std::atomic<bool> m_cancel{false};

    std::uint32_t m_aim = 0;
    std::uint32_t m_listed = 0;
    // The source at hand's digest: 0 not taken, 1 known, 2 failed.
    int m_sourceDigestState = 0;
    SSha256 m_sourceDigest{};
    CFileRecord m_target;
};

void CSavedSetSearch::CImpl::ListItems(const std::vector<std::string>& items, CListing& list,
                                       bool source)
{
    const CTreeWalker::FileFn file = [&](const CFolderEntries& folder, std::size_t i,
                                         std::uint32_t) {
        SFileFacts facts;
        if (!folder.StatEntry(i, facts)) {
            const int error = errno != 0 ? errno : EIO;
            if (source) {
                m_order.push_back(0x80000000u | static_cast<std::uint32_t>(m_unreadSources.size()));
                m_unreadSources.push_back({folder.ChildPath(i), error});
            } else {
                Report(folder.ChildPath(i), error, EUnreadKind::File);
            }
        } else if (facts.kind == EEntryKind::File && m_filter.AdmitsSize(facts.size)) {
            if (source)
                m_order.push_back(list.Count());
            list.AddFile(folder.TableId(), folder.Name(i), facts);
            if (!source) {
                m_digests.emplace_back();
                m_digestStates.push_back(EDigest::Unknown);
                m_itemOf.push_back(kLive);
            }
        }
        // Asked every few hundred files: the host's pump costs more than a file.
        return (++m_listed & 255) != 0 || KeepGoing();
    };
    const int helpers =
        m_owner.m_run.ThreadCount() == 1
            ? 0
            : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 7) - 1;
    m_walker.SetListingThreads(helpers, [this] { return KeepGoing(); });
    for (const std::string& item : items) {
        if (!KeepGoing())
            break;
        SFileFacts facts;
        const bool known = StatPath(item, true, facts);
        if (known && !AcceptItem(item, facts))
            continue;
        if (!known || facts.kind == EEntryKind::Folder) {
            m_walker.Walk(item, list.Folders(), nullptr, file);
        } else if (facts.kind == EEntryKind::File && m_filter.AdmitsSize(facts.size)) {
            if (source)
                m_order.push_back(list.Count());
            list.AddItemFile(item, facts);
            if (!source) {
                m_digests.emplace_back();
                m_digestStates.push_back(EDigest::Unknown);
                m_itemOf.push_back(kLive);
            }
        }
    }
    m_walker.SetListingThreads(0, {});
}

bool CSavedSetSearch::CImpl::LoadSaved(const std::string& path)
{
    CSavedSetReader reader;
    if (!reader.Open(path, m_owner.m_refused))
        return false;
    const std::vector<SSavedItem>& items = reader.Header().items;
    const auto base = static_cast<std::uint32_t>(m_roots.size());
    for (const SSavedItem& item : items)
        m_roots.push_back({item.path, item.file});
    CFolderTable& folders = m_targets->Folders();
    std::unordered_map<std::string, std::uint32_t> folderIds;
    std::string folderPath;
    std::string lastRelative;
    std::uint32_t lastItem = 0;
    std::uint32_t lastFolder = 0;
    bool haveLast = false;
    SSavedFile file;
    std::uint64_t count = 0;
    for (;;) {
        const int got = reader.Next(file, m_owner.m_refused);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if ((++count & 4095) == 0 && m_cancel.load(std::memory_order_relaxed))
            return true;
        const SSavedItem& item = items[file.item];
        if (!file.error.empty()) {
            m_savedUnread.push_back({SavedFilePath(item, file.path), file.error});
            continue;
        }
        if (static_cast<std::uint64_t>(m_targets->Count()) + 1 >= kSavedSetMostFiles) {
            m_owner.m_refused = path + ": more target files than one search takes";
            return false;
        }
        SFileFacts facts;
        facts.kind = EEntryKind::File;
        facts.size = file.size;
        facts.modified = file.modified;
        facts.modifiedNanos = file.modifiedNanos;
        facts.createdKnown = file.createdKnown;
        facts.created = file.created;
        if (item.file) {
            m_targets->AddItemFile(item.path, facts);
        } else {
            // The saved path is split at its last '/': its folder, which
            // consecutive lines most often share, and its name.
            const std::size_t slash = file.path.rfind('/');
            const std::string_view name = slash == std::string::npos
                                              ? std::string_view(file.path)
                                              : std::string_view(file.path).substr(slash + 1);
            const std::string_view folder = slash == std::string::npos
                                                ? std::string_view()
                                                : std::string_view(file.path).substr(0, slash);
            if (!haveLast || file.item != lastItem || folder != lastRelative) {
                lastRelative.assign(folder);
                lastItem = file.item;
                folderPath = SavedFilePath(item, folder);
                const auto [at, added] = folderIds.try_emplace(folderPath, 0u);
                if (added)
                    at->second = folders.AddItemFolder(folderPath);
                lastFolder = at->second;
                haveLast = true;
            }
            m_targets->AddFile(lastFolder, name, facts);
        }
        m_digests.push_back(file.digest);
        m_digestStates.push_back(EDigest::Known);
        m_itemOf.push_back(base + file.item);
    }
}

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

bool CSavedSetSearch::CImpl::StillAsSaved(std::uint32_t id, const CFileRecord& saved)
{
    const std::uint32_t item = m_itemOf[id];
    if (item == kLive)
        return true;
    if (m_fresh.empty())
        m_fresh.resize(m_itemOf.size(), 0);
    if (m_fresh[id] != 0)
        return m_fresh[id] == 1;
    SSavedRoot& root = m_roots[item];
    const std::string path = m_targets->FullPath(id);
    struct stat st
    {
    };
    int found = 0; // 1 present, 0 absent, -1 something else is in its place
    if (root.file) {
        // A set item is followed as it was when it was saved.
        found = ::stat(path.c_str(), &st) == 0 ? 1 : errno == ENOENT ? 0 : -1;
    } else {
        if (root.fd == -2)
            root.fd = ::open(root.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root.fd >= 0) {
            // Reached one component at a time below the item, never through
            // a link, as the walk would reach it.
            std::string_view rest = std::string_view(path).substr(root.path.size());
            while (!rest.empty() && rest.front() == '/')
                rest.remove_prefix(1);
            int fd = root.fd;
            found = 1;
            for (std::size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
                const std::string part(rest.substr(0, slash));
                rest.remove_prefix(slash + 1);
                const int next =
                    ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                const int error = errno;
                if (fd != root.fd)
                    ::close(fd);
                fd = next;
                if (next < 0) {
                    found = error == ENOENT ? 0 : -1;
                    break;
                }
            }
            if (found == 1 &&
                ::fstatat(fd, std::string(rest).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                found = errno == ENOENT ? 0 : -1;
            if (fd >= 0 && fd != root.fd)
                ::close(fd);
        }
    }
    const bool asSaved =
        found == 0 || (found == 1 && S_ISREG(st.st_mode) &&
                       static_cast<std::uint64_t>(st.st_size) == saved.size &&
                       st.st_mtim.tv_sec == saved.modified &&
                       static_cast<std::uint32_t>(st.st_mtim.tv_nsec) == saved.modifiedNanos);
    m_fresh[id] = asSaved ? 1 : 2;
    if (!asSaved && m_owner.m_stale)
        m_owner.m_stale(path);
    return asSaved;
}

bool CSavedSetSearch::CImpl::LoadAllSaved(const std::vector<STargetItem>& targets)
{
    for (const STargetItem& item : targets)
        if (!LoadSaved(item.path))
            return false;
    return true;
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
        m_owner.m_run.ThreadCount() >= 1
            ? m_owner.m_run.ThreadCount()
            : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    bool loaded = true;
    bool keyed = false;
    std::thread loader;
    if (savedOnly && m_owner.m_run.ThreadCount() != 1) {
        try {
            // The keys too: they need nothing of the source.
            loader = std::thread([&] {
                loaded = LoadAllSaved(targets);
                keyed = loaded && m_targets->BuildKeys(
                                      m_options, [this] { return !m_cancel.load(); }, keyThreads);
            });
        } catch (const std::system_error&) {
        }
    }
    if (!loader.joinable()) {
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
    if ((loader.joinable() || loaded) && KeepGoing())
        ListItems(sources, m_sources, true);
    if (loader.joinable()) {
        if (!KeepGoing())
            m_cancel = true;
        loader.join();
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
