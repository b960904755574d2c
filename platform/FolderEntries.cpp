#include "platform/FolderEntries.h"

#include "platform/FolderTable.h"
#include "platform/KinPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kin {

namespace {

// A listing read ahead looks whether it is to stop this often, in entries.
constexpr std::size_t kStopEvery = 4096;

} // namespace

// Listing a folder must not move its access time either; O_NOATIME is
// refused for folders the user does not own, so fall back without it.
int OpenFolderAt(int at, const char* path, bool followLinks)
{
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    int fd = ::openat(at, path, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(at, path, flags);
    return fd;
}

CFolderEntries::~CFolderEntries()
{
    Close();
}

void CFolderEntries::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::string_view CFolderEntries::Name(std::size_t index) const
{
    const std::uint32_t start = m_starts[index];
    const std::uint32_t end =
        index + 1 < m_starts.size() ? m_starts[index + 1] - 1 : std::uint32_t(m_names.size() - 1);
    return std::string_view(m_names).substr(start, end - start);
}

std::string_view CFolderEntries::LeftOutName(std::size_t index) const
{
    return std::string_view(m_leftOutNames.c_str() + m_leftOut[index].start);
}

std::string CFolderEntries::ChildPath(std::size_t index) const
{
    return JoinPath(m_path, Name(index));
}

void CFolderEntries::Reset(std::string path)
{
    Close();
    m_table = nullptr;
    m_error = 0;
    m_refused = false;
    m_path = std::move(path);
    m_names.clear();
    m_starts.clear();
    m_kinds.clear();
    m_entryFacts.clear();
    m_entryErrors.clear();
    m_leftOut.clear();
    m_leftOutNames.clear();
}

bool CFolderEntries::Read(const std::string& path)
{
    Reset(TrimTrailingSlashes(path));
    const int fd =
        CFolderTable::OpenGivingBack([&] { return OpenFolderAt(AT_FDCWD, path.c_str(), true); });
    if (fd < 0) {
        m_error = errno;
        m_path = path;
        return false;
    }
    return ReadOpened(fd, m_path);
}

bool CFolderEntries::ReadChild(const CFolderEntries& parent, std::size_t index)
{
    Reset(parent.ChildPath(index));
    const std::string name(parent.Name(index));
    const int fd = CFolderTable::OpenGivingBack([&] {
        int parentFd = parent.m_fd;
        int error = 0;
        if (parentFd < 0 && parent.m_table)
            parentFd = parent.m_table->Descriptor(parent.m_tableId, error);
        if (parentFd < 0) {
            errno = error != 0 ? error : EBADF;
            return -1;
        }
        return OpenFolderAt(parentFd, name.c_str(), false);
    });
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    return ReadOpened(fd, m_path);
}

bool CFolderEntries::ReadFromTable(const CFolderTable& table, std::uint32_t id,
                                   const SFileFacts& facts)
{
    Reset(std::string(table.Path(id)));
    m_table = &table;
    m_tableId = id;
    m_facts = facts;
    const int fd = table.Descriptor(id, m_error);
    if (fd < 0)
        return false;
    return ReadNames(fd);
}

bool CFolderEntries::ReadAt(int parentFd, const std::string& name, std::string path,
                            const std::stop_token* stop, const AdmitFn& admit)
{
    Reset(std::move(path));
    const int fd =
        CFolderTable::OpenGivingBack([&] { return OpenFolderAt(parentFd, name.c_str(), false); });
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    return ReadOpened(fd, m_path, stop, admit);
}

std::size_t CFolderEntries::MemoryUsed() const
{
    return m_path.capacity() + m_names.capacity() + m_starts.capacity() * sizeof(std::uint32_t) +
           m_kinds.capacity() * sizeof(EEntryKind) + m_entryFacts.capacity() * sizeof(SFileFacts) +
           m_entryErrors.capacity() * sizeof(int) + m_leftOut.capacity() * sizeof(SLeftOut) +
           m_leftOutNames.capacity();
}

void CFolderEntries::TakeEntryFacts(const std::stop_token* stop)
{
    m_entryFacts.assign(m_kinds.size(), SFileFacts{});
    m_entryErrors.assign(m_kinds.size(), 0);
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        if (i % kStopEvery == kStopEvery - 1 && Stopped(stop)) {
            m_error = ECANCELED;
            return;
        }
        if (m_kinds[i] == EEntryKind::File &&
            !StatAt(m_fd, m_names.c_str() + m_starts[i], false, m_entryFacts[i]))
            m_entryErrors[i] = errno != 0 ? errno : EIO;
    }
}

void CFolderEntries::MoveToTable(const CFolderTable& table, std::uint32_t id)
{
    table.Adopt(id, m_fd);
    m_fd = -1;
    m_table = &table;
    m_tableId = id;
}

bool CFolderEntries::ReadOpened(int fd, std::string path, const std::stop_token* stop,
                                const AdmitFn& admit)
{
    m_fd = fd;
    m_path = std::move(path);
    if (!StatFd(fd, m_facts)) {
        m_error = errno != 0 ? errno : EIO;
        Close();
        return false;
    }
    if (m_facts.kind != EEntryKind::Folder) {
        m_error = ENOTDIR;
        Close();
        return false;
    }
    if (admit && !admit(fd, m_facts)) {
        m_refused = true;
        Close();
        return false;
    }
    return ReadNames(fd, stop);
}

bool CFolderEntries::ReadNames(int fd, const std::stop_token* stop)
{
    // The entries are read straight from our descriptor: a directory stream
    // would need a duplicate of it and two more system calls per folder.
    alignas(8) char buffer[32 * 1024];
    std::size_t sinceLook = 0;
    for (;;) {
        if ((sinceLook += 1) % 8 == 0 && Stopped(stop)) {
            m_error = ECANCELED;
            break;
        }
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A folder that failed part way keeps what was read; the caller
            // sees the error.
            m_error = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            EEntryKind kind = EEntryKind::Other;
            int error = 0;
            switch (entry->d_type) {
            case DT_DIR:
                kind = EEntryKind::Folder;
                break;
            case DT_REG:
                kind = EEntryKind::File;
                break;
            case DT_LNK:
                kind = EEntryKind::Link;
                break;
            case DT_UNKNOWN: {
                SFileFacts facts;
                if (StatAt(fd, name, false, facts))
                    kind = facts.kind;
                else
                    error = errno != 0 ? errno : EIO;
                break;
            }
            default:
                break;
            }
            if (kind == EEntryKind::Link || error != 0) {
                m_leftOut.push_back({static_cast<std::uint32_t>(m_leftOutNames.size()), error});
                m_leftOutNames.append(name);
                m_leftOutNames.push_back('\0');
                continue;
            }
            if (kind == EEntryKind::Other)
                continue;
            m_starts.push_back(static_cast<std::uint32_t>(m_names.size()));
            m_names.append(name);
            m_names.push_back('\0');
            m_kinds.push_back(kind);
        }
    }
    return true;
}

bool CFolderEntries::StatEntry(std::size_t index, SFileFacts& facts) const
{
    if (index < m_entryFacts.size() && m_kinds[index] == EEntryKind::File) {
        if (m_entryErrors[index] != 0) {
            errno = m_entryErrors[index];
            return false;
        }
        facts = m_entryFacts[index];
        return true;
    }
    int fd = m_fd;
    if (fd < 0 && m_table) {
        int error = 0;
        fd = m_table->Descriptor(m_tableId, error);
        if (fd < 0) {
            errno = error;
            return false;
        }
    }
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return StatAt(fd, m_names.c_str() + m_starts[index], false, facts);
}

} // namespace kin
