#include "savedset/SavedSetSearchImpl.h"

#include "platform/CpuBudget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

namespace kin {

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
    const int helpers = m_owner.m_run.ThreadCount() == 1 ? 0 : MachineCpuBudget(7) - 1;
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

} // namespace kin
