#include "selection/FolderProbe.h"

#include "platform/Names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// Reads the folder with getdents64 into a small buffer of its own: no
// DIR allocation, and one call usually settles the question. A listing of
// 100,000 subfolders runs this once for each.
bool ScanForContent(int fd, bool showFiles)
{
    if (fd < 0)
        return false;
    alignas(8) char buffer[4096];
    bool found = false;
    while (!found) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (long at = 0; at < got && !found;) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            const char* name = buffer + at + offsetof(dirent64, d_name);
            at += entry.d_reclen;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = entry.d_type;
            if (type == DT_UNKNOWN) {
                struct stat st
                {
                };
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR)
                found = true;
            else if (type == DT_REG && showFiles && !kin::IsHiddenName(name))
                found = true;
        }
    }
    ::close(fd);
    return found;
}

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

} // namespace

bool HasContent(const std::string& path, bool showFiles)
{
    return ScanForContent(::open(path.c_str(), kOpenFlags), showFiles);
}

bool HasContentAt(int folderFd, const char* name, bool showFiles)
{
    return ScanForContent(::openat(folderFd, name, kOpenFlags | O_NOFOLLOW), showFiles);
}

SLinkCounts LinkCountsOf(int folderFd)
{
    SLinkCounts level;
    struct statfs fs
    {
    };
    struct stat st
    {
    };
    if (::fstatfs(folderFd, &fs) != 0 || ::fstat(folderFd, &st) != 0)
        return level;
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        level.exact = true;
        level.device = st.st_dev;
        break;
    default:
        break;
    }
    return level;
}

ELinkVerdict MarkerByLinkCount(int folderFd, const char* name, bool showFiles,
                               const SLinkCounts& level)
{
    if (!level.exact)
        return ELinkVerdict::Unknown;
    struct stat st
    {
    };
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != level.device)
        return ELinkVerdict::Unknown;
    if (st.st_nlink > 2)
        return ELinkVerdict::Marker;
    if (st.st_nlink == 2 && !showFiles)
        return ELinkVerdict::NoMarker;
    return ELinkVerdict::Unknown;
}
