#include "FolderEntries.h"

#include "KinPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kin {

namespace {

// Listing a folder must not move its access time either; O_NOATIME is
// refused for folders the user does not own, so fall back without it.
int OpenFolder(int at, const char* path, int flags)
{
    flags |= O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    int fd = ::openat(at, path, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(at, path, flags);
    return fd;
}

} // namespace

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

std::string CFolderEntries::ChildPath(std::size_t index) const
{
    return JoinPath(m_path, Name(index));
}

bool CFolderEntries::Read(const std::string& path)
{
    Close();
    m_error = 0;
    const int fd = OpenFolder(AT_FDCWD, path.c_str(), 0);
    if (fd < 0) {
        m_error = errno;
        m_path = path;
        m_names.clear();
        m_starts.clear();
        m_kinds.clear();
        return false;
    }
    return ReadOpened(fd, TrimTrailingSlashes(path));
}

bool CFolderEntries::ReadChild(const CFolderEntries& parent, std::size_t index)
{
    Close();
    m_error = 0;
    std::string path = parent.ChildPath(index);
    int fd = -1;
    if (parent.IsOpen()) {
        const std::string name(parent.Name(index));
        fd = OpenFolder(parent.Fd(), name.c_str(), O_NOFOLLOW);
    } else {
        fd = OpenFolder(AT_FDCWD, path.c_str(), O_NOFOLLOW);
    }
    if (fd < 0) {
        m_error = errno;
        m_path = std::move(path);
        m_names.clear();
        m_starts.clear();
        m_kinds.clear();
        return false;
    }
    return ReadOpened(fd, std::move(path));
}

bool CFolderEntries::ReadOpened(int fd, std::string path)
{
    m_fd = fd;
    m_path = std::move(path);
    m_names.clear();
    m_starts.clear();
    m_kinds.clear();
    if (!StatFd(fd, m_facts) || m_facts.kind != EEntryKind::Folder) {
        m_error = ENOTDIR;
        Close();
        return false;
    }
    // The entries are read straight from our descriptor: a directory stream
    // would need a duplicate of it and two more system calls per folder.
    alignas(8) char buffer[32 * 1024];
    for (;;) {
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
            switch (entry->d_type) {
            case DT_DIR:
                kind = EEntryKind::Folder;
                break;
            case DT_REG:
                kind = EEntryKind::File;
                break;
            case DT_UNKNOWN: {
                SFileFacts facts;
                if (StatAt(fd, name, false, facts))
                    kind = facts.kind;
                break;
            }
            default:
                break;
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
    if (m_fd >= 0) {
        const std::uint32_t start = m_starts[index];
        return StatAt(m_fd, m_names.c_str() + start, false, facts);
    }
    return StatPath(ChildPath(index), false, facts);
}

} // namespace kin
