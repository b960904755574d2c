#include "FolderProbe.h"

#include "Names.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
                struct stat st {};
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
