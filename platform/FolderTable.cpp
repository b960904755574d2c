#include "platform/FolderTable.h"

#include "platform/FolderEntries.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace kin {

namespace {

// A run keeps two tables open at once (the source's and the target's) beside
// the folders listed ahead; each keeps an eighth of the open-file limit, so
// well over half remains for files and the program's own needs. Every folder
// given up has to be opened and checked again when one of its files is read,
// so a table holds as many as that allows: a thousand covers the folders of
// most trees.
std::size_t DefaultCapacity()
{
    return std::clamp<std::size_t>(CFolderTable::OpenFileLimit() / 8, 4, 1024);
}

// The kernel grows a process's descriptor table as higher numbers are used,
// doubling it each time; once the process has threads, every growth waits for
// the other CPUs to pass a grace period: a few milliseconds each, tens in all
// for the tables of a large tree. Growing it once, before the first
// table is used, to the size the run's tables and listings may reach, costs
// one such wait at most (none before threads start). A duplicate taken at or
// above that number and closed at once does it without touching any
// descriptor in use.
void ReserveDescriptors(std::size_t capacity)
{
    const std::size_t soft = CFolderTable::OpenFileLimit();
    const std::size_t wanted = std::min(soft / 2, 2 * capacity + capacity / 2 + 64);
    if (wanted <= 64)
        return;
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0)
        return;
    const int high = ::fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(wanted));
    if (high >= 0)
        ::close(high);
    ::close(any);
}

std::mutex g_tablesMutex;
std::vector<CFolderTable*> g_tables;

} // namespace

CFolderTable::CFolderTable() : m_capacity(DefaultCapacity()), m_thread(std::this_thread::get_id())
{
    static const bool reserved = (ReserveDescriptors(m_capacity), true);
    (void)reserved;
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    g_tables.push_back(this);
}

CFolderTable::~CFolderTable()
{
    CloseAll();
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    g_tables.erase(std::find(g_tables.begin(), g_tables.end(), this));
}

std::size_t CFolderTable::OpenFileLimit()
{
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool CFolderTable::GiveBackDescriptors()
{
    std::lock_guard<std::mutex> lock(g_tablesMutex);
    bool gave = false;
    for (CFolderTable* table : g_tables) {
        if (table->m_thread != std::this_thread::get_id() || table->m_open == 0)
            continue;
        const std::size_t keep = table->m_open / 2;
        while (table->m_open > keep)
            table->Release(table->Victim());
        table->m_capacity = std::max<std::size_t>(keep, 1);
        gave = true;
    }
    return gave;
}

std::uint32_t CFolderTable::Append(std::string_view path, std::uint32_t parent,
                                   std::uint32_t nameStart, const SDeviceInode& id, bool itemFolder)
{
    m_folders.push_back({m_paths.size(), static_cast<std::uint32_t>(path.size()), parent, id.device,
                         id.inode, nameStart, itemFolder});
    m_paths.append(path);
    m_slotOf.push_back(kNone);
    m_openChildren.push_back(0);
    return static_cast<std::uint32_t>(m_folders.size() - 1);
}

std::uint32_t CFolderTable::AddRoot(std::string_view path, const SDeviceInode& id)
{
    return Append(path, kNone, 0, id, false);
}

std::uint32_t CFolderTable::AddChild(std::uint32_t parent, std::string_view name,
                                     const SDeviceInode& id)
{
    std::string path;
    AppendChildPath(parent, name, path);
    const auto nameStart = static_cast<std::uint32_t>(path.size() - name.size());
    return Append(path, parent, nameStart, id, false);
}

std::uint32_t CFolderTable::AddItemFolder(std::string_view path)
{
    return Append(path, kNone, 0, {}, true);
}

std::string_view CFolderTable::Path(std::uint32_t id) const
{
    const SFolder& folder = m_folders[id];
    return std::string_view(m_paths).substr(folder.pathStart, folder.pathLength);
}

void CFolderTable::AppendChildPath(std::uint32_t id, std::string_view name, std::string& out) const
{
    const std::string_view folder = Path(id);
    if (!folder.empty()) {
        out.append(folder);
        if (folder.back() != '/')
            out.push_back('/');
    }
    out.append(name);
}

std::string CFolderTable::ChildPath(std::uint32_t id, std::string_view name) const
{
    std::string path;
    AppendChildPath(id, name, path);
    return path;
}

void CFolderTable::Unlink(std::uint32_t slot) const
{
    SDescriptorSlot& s = m_slots[slot];
    const int list = s.inner ? 1 : 0;
    if (s.newer != kNone)
        m_slots[s.newer].older = s.older;
    else
        m_newest[list] = s.older;
    if (s.older != kNone)
        m_slots[s.older].newer = s.newer;
    else
        m_oldest[list] = s.newer;
    s.newer = s.older = kNone;
}

void CFolderTable::Touch(std::uint32_t slot) const
{
    if (m_newest[m_slots[slot].inner ? 1 : 0] == slot)
        return;
    Unlink(slot);
    PushNewest(slot);
}

void CFolderTable::PushNewest(std::uint32_t slot) const
{
    SDescriptorSlot& s = m_slots[slot];
    const int list = s.inner ? 1 : 0;
    s.older = m_newest[list];
    if (m_newest[list] != kNone)
        m_slots[m_newest[list]].newer = slot;
    m_newest[list] = slot;
    if (m_oldest[list] == kNone)
        m_oldest[list] = slot;
}

void CFolderTable::ChildOpened(std::uint32_t parent) const
{
    if (parent == kNone || m_openChildren[parent]++ != 0 || m_slotOf[parent] == kNone)
        return;
    const std::uint32_t slot = m_slotOf[parent];
    Unlink(slot);
    m_slots[slot].inner = true;
    PushNewest(slot);
}

void CFolderTable::ChildClosed(std::uint32_t parent) const
{
    if (parent == kNone || --m_openChildren[parent] != 0 || m_slotOf[parent] == kNone)
        return;
    const std::uint32_t slot = m_slotOf[parent];
    Unlink(slot);
    m_slots[slot].inner = false;
    PushNewest(slot);
}

std::uint32_t CFolderTable::Victim() const
{
    return m_oldest[0] != kNone ? m_oldest[0] : m_oldest[1];
}

void CFolderTable::Release(std::uint32_t slot) const
{
    Unlink(slot);
    SDescriptorSlot& s = m_slots[slot];
    ::close(s.fd);
    const std::uint32_t folder = s.folder;
    m_slotOf[folder] = kNone;
    s.fd = -1;
    m_free.push_back(slot);
    --m_open;
    ChildClosed(m_folders[folder].parent);
}

void CFolderTable::Adopt(std::uint32_t id, int fd) const
{
    if (m_slotOf[id] != kNone)
        Release(m_slotOf[id]);
    while (m_open >= m_capacity && Victim() != kNone)
        Release(Victim());
    std::uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m_slots.size());
        m_slots.push_back({});
    }
    m_slots[slot] = {id, fd, kNone, kNone, m_openChildren[id] != 0};
    m_slotOf[id] = slot;
    ++m_open;
    PushNewest(slot);
    ChildOpened(m_folders[id].parent);
}

int CFolderTable::Descriptor(std::uint32_t id, int& error) const
{
    const std::uint32_t slot = m_slotOf[id];
    if (slot != kNone) {
        Touch(slot);
        return m_slots[slot].fd;
    }
    return OpenGivingBack([&] {
        const int fd = Reopen(id, error);
        if (fd < 0)
            errno = error;
        return fd;
    });
}

int CFolderTable::Reopen(std::uint32_t id, int& error) const
{
    if (m_folders[id].itemFolder) {
        error = ENOTDIR;
        return -1;
    }
    // Up to the nearest folder still open (or a root), then down again,
    // each level opened from its parent's descriptor.
    std::vector<std::uint32_t> chain{id};
    while (m_folders[chain.back()].parent != kNone && m_slotOf[chain.back()] == kNone)
        chain.push_back(m_folders[chain.back()].parent);
    int fd = -1;
    if (m_slotOf[chain.back()] != kNone) {
        fd = m_slots[m_slotOf[chain.back()]].fd;
        chain.pop_back();
    }
    while (!chain.empty()) {
        const std::uint32_t at = chain.back();
        chain.pop_back();
        const SFolder& folder = m_folders[at];
        const std::string_view path = Path(at);
        int child;
        if (folder.parent == kNone) {
            child = OpenFolderAt(AT_FDCWD, std::string(path).c_str(), true);
        } else {
            const std::string name(path.substr(folder.nameStart));
            child = OpenFolderAt(fd, name.c_str(), false);
        }
        if (child < 0) {
            error = errno;
            return -1;
        }
        SFileFacts facts;
        if (!StatFd(child, facts) || facts.device != folder.device || facts.inode != folder.inode) {
            ::close(child);
            error = ESTALE;
            return -1;
        }
        Adopt(at, child);
        fd = child;
    }
    return fd;
}

void CFolderTable::CloseAll() const
{
    while (Victim() != kNone)
        Release(Victim());
}

void CFolderTable::SetCapacity(std::size_t capacity)
{
    m_capacity = std::max<std::size_t>(capacity, 2);
    while (m_open > m_capacity)
        Release(Victim());
}

void CFolderTable::Clear()
{
    CloseAll();
    m_folders.clear();
    m_paths.clear();
    m_slotOf.clear();
    m_openChildren.clear();
    m_slots.clear();
    m_free.clear();
}

std::size_t CFolderTable::MemoryUsed() const
{
    return m_folders.capacity() * sizeof(SFolder) + m_paths.capacity() +
           (m_slotOf.capacity() + m_openChildren.capacity()) * sizeof(std::uint32_t) +
           m_slots.capacity() * sizeof(SDescriptorSlot);
}

} // namespace kin
