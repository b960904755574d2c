#include "walk/TreeWalker.h"

#include "platform/KinPaths.h"
#include "walk/WalkFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kin {

namespace {

struct SFrame
{
    CFolderEntries entries;
    std::size_t next = 0;
    std::uint32_t tag = 0;
    std::string relative; // below the set item, when the filter needs it
};

} // namespace

CTreeWalker::CTreeWalker(const CPseudoDevices& pseudo, ReportFn report)
    : m_pseudo(pseudo), m_report(std::move(report))
{
}

bool CTreeWalker::Walk(const std::string& folderPath, const EnterFn& enter, const FileFn& file)
{
    CFolderTable folders;
    return Walk(folderPath, folders, enter, file);
}

void CTreeWalker::SetListingThreads(int threads, std::function<bool()> wait)
{
    m_threads = threads < 0 ? 0 : threads;
    m_wait = std::move(wait);
}

void CTreeWalker::Report(const std::string& path, int error) const
{
    // A listing cut short because the walk is to end is no failure.
    if (error == ECANCELED)
        return;
    if (m_report)
        m_report(path, error);
}

void CTreeWalker::ReportLeftOut(const CFolderEntries& folder) const
{
    if (!m_leftOut)
        return;
    for (std::size_t i = 0; i < folder.LeftOutCount(); ++i)
        m_leftOut(JoinPath(folder.Path(), folder.LeftOutName(i)), folder.LeftOutError(i));
}

bool CTreeWalker::OnOtherFileSystem(const SFileFacts& facts, std::uint64_t rootDevice) const
{
    return m_filter && m_filter->oneFileSystem && facts.device != rootDevice;
}

bool CTreeWalker::EnterHere(CFolderTable& folders, const CFolderEntries& parent, std::size_t index,
                            std::uint64_t rootDevice, SOnPath& onPath, CFolderEntries& child) const
{
    const std::string name(parent.Name(index));
    // The parent's descriptor is asked for afresh at each try: giving
    // descriptors back may have closed it.
    int error = 0;
    const int fd = CFolderTable::OpenGivingBack([&] {
        const int at = folders.Descriptor(parent.TableId(), error);
        if (at < 0) {
            errno = error;
            return -1;
        }
        return OpenFolderAt(at, name.c_str(), false);
    });
    if (fd < 0) {
        // A link or other entry swapped in for the folder is not ours to report.
        if (errno != ELOOP && errno != ENOTDIR)
            Report(parent.ChildPath(index), errno);
        return false;
    }
    SFileFacts facts;
    if (!StatFd(fd, facts)) {
        Report(parent.ChildPath(index), errno != 0 ? errno : EIO);
        ::close(fd);
        return false;
    }
    if (facts.kind != EEntryKind::Folder ||
        Refused(fd, facts, parent.Facts().device, rootDevice,
                [&](const SDeviceInode& key) { return onPath.count(key) != 0; })) {
        ::close(fd);
        return false;
    }
    const SDeviceInode key = IdentityOf(facts);
    onPath.insert(key);
    const std::uint32_t id = folders.AddChild(parent.TableId(), name, key);
    folders.Adopt(id, fd);
    child.SetGoOn(m_wait ? &m_wait : nullptr);
    child.ReadFromTable(folders, id, facts);
    if (child.Error() != 0)
        Report(child.Path(), child.Error());
    ReportLeftOut(child);
    return true;
}

int CTreeWalker::OpenRoot(const std::string& folderPath, SFileFacts& facts) const
{
    const int rootFd = CFolderTable::OpenGivingBack(
        [&] { return OpenFolderAt(AT_FDCWD, folderPath.c_str(), true); });
    if (rootFd < 0) {
        Report(folderPath, errno);
        return -1;
    }
    if (!StatFd(rootFd, facts)) {
        const int error = errno != 0 ? errno : EIO;
        ::close(rootFd);
        Report(folderPath, error);
        return -1;
    }
    if (facts.kind != EEntryKind::Folder) {
        ::close(rootFd);
        Report(folderPath, ENOTDIR);
        return -1;
    }
    if (m_pseudo.Refuses(rootFd, facts.device)) {
        ::close(rootFd);
        return -1;
    }
    return rootFd;
}

bool CTreeWalker::Walk(const std::string& folderPath, CFolderTable& folders, const EnterFn& enter,
                       const FileFn& file)
{
    m_listedAhead = 0;
    if (m_threads > 0 && RoomToListAhead())
        return WalkAhead(folderPath, folders, enter, file);
    std::vector<std::unique_ptr<SFrame>> stack;
    std::unordered_set<SDeviceInode, SDeviceInodeHash> onPath;

    // A set item is taken as given: links in its path are followed.
    SFileFacts facts;
    const int rootFd = OpenRoot(folderPath, facts);
    if (rootFd < 0)
        return true;
    auto root = std::make_unique<SFrame>();
    const std::uint32_t rootId =
        folders.AddRoot(TrimTrailingSlashes(folderPath), IdentityOf(facts));
    folders.Adopt(rootId, rootFd);
    root->entries.SetGoOn(m_wait ? &m_wait : nullptr);
    root->entries.ReadFromTable(folders, rootId, facts);
    if (root->entries.Error() != 0)
        Report(root->entries.Path(), root->entries.Error());
    ReportLeftOut(root->entries);
    onPath.insert(IdentityOf(facts));
    root->tag = enter ? enter(root->entries) : 0;
    stack.push_back(std::move(root));

    while (!stack.empty()) {
        SFrame& frame = *stack.back();
        if (frame.next == frame.entries.Count()) {
            onPath.erase(IdentityOf(frame.entries.Facts()));
            stack.pop_back();
            continue;
        }
        const std::size_t index = frame.next++;
        if (m_filter && !m_filter->AdmitsEntry(frame.relative, frame.entries.Name(index)))
            continue;
        // The folder's descriptor may have been given up for deeper ones;
        // the table reopens it from its parent, and refuses it when it is no
        // longer the folder listed. Its remaining entries are then out of reach.
        int error = 0;
        const int parentFd = folders.Descriptor(frame.entries.TableId(), error);
        if (parentFd < 0) {
            Report(frame.entries.Path(), error);
            frame.next = frame.entries.Count();
            continue;
        }
        if (frame.entries.Kind(index) == EEntryKind::File) {
            if (!file(frame.entries, index, frame.tag))
                return false;
            continue;
        }
        auto child = std::make_unique<SFrame>();
        if (!EnterHere(folders, frame.entries, index, stack.front()->entries.Facts().device, onPath,
                       child->entries))
            continue;
        child->tag = enter ? enter(child->entries) : 0;
        if (m_filter && m_filter->NeedsRelativePath())
            child->relative = frame.relative.empty()
                                  ? std::string(frame.entries.Name(index))
                                  : JoinPath(frame.relative, frame.entries.Name(index));
        stack.push_back(std::move(child));
    }
    return true;
}

} // namespace kin
