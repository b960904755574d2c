#include "FolderProbe.h"

#include "Names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ScanForContent(int fd, bool showFiles)
{
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            found = true;
        else if (type == DT_REG && showFiles && !kin::IsHiddenName(name))
            found = true;
    }
    ::closedir(dir);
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
