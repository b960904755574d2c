#include "tests/support/core/DeepChain.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kin {

namespace {

void RemoveBelowFd(int fd)
{
    std::vector<std::string> names;
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (child >= 0) {
            RemoveBelowFd(child);
            ::close(child);
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
}

} // namespace

bool BuildDeepChain(const std::string& root, int levels, const char* fileName, std::size_t sizeBase)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    for (int level = 0; level < levels; ++level) {
        const int file = ::openat(fd, fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) {
            ::close(fd);
            return false;
        }
        const std::string bytes(sizeBase + std::size_t(level), 'x');
        const bool written = ::write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ::close(file);
        const std::string name = std::to_string(1000 + level).substr(1) + std::string(57, '0');
        const int child = written && ::mkdirat(fd, name.c_str(), 0755) == 0
                              ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY)
                              : -1;
        ::close(fd);
        fd = child;
        if (fd < 0)
            return false;
    }
    ::close(fd);
    return true;
}

void RemoveBelow(const std::string& root)
{
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        RemoveBelowFd(fd);
        ::close(fd);
    }
}

} // namespace kin
