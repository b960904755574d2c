#include "savedset/SavedSetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kin {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

bool CAtomicFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    Discard();
    return false;
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool CAtomicFile::Create(const std::string& destination)
{
    m_destination = destination;
    std::string folder = FolderOf(destination);
    std::string name = destination.substr(destination.rfind('/') + 1);
    if (name.empty())
        return Fail(EISDIR);
    std::string pattern = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    if (pattern.size() >= PATH_MAX)
        return Fail(ENAMETOOLONG);
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    m_temporary = pattern;
    // mkostemp makes it private; the saved set is read like any file made
    // under the user's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(m_fd, 0666 & ~mask) != 0)
        return Fail(errno);
    return true;
}

bool CAtomicFile::Write(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0)
        return Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail(errno);
    if (::rename(m_temporary.c_str(), m_destination.c_str()) != 0)
        return Fail(errno);
    m_temporary.clear();
    const int folder = ::open(FolderOf(m_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // The rename itself reaches the disk only with its folder.
        const bool synced = ::fsync(folder) == 0;
        const int error = errno;
        ::close(folder);
        if (!synced)
            return Fail(error);
    }
    return true;
}

std::string ItemHolding(const std::string& destination, const std::vector<std::string>& items,
                        int& error)
{
    error = 0;
    struct SId
    {
        dev_t device;
        ino_t inode;
        bool file;
    };
    std::vector<SId> ids(items.size());
    std::vector<bool> known(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        struct stat st
        {
        };
        if (::stat(items[i].c_str(), &st) == 0) {
            ids[i] = {st.st_dev, st.st_ino, !S_ISDIR(st.st_mode)};
            known[i] = true;
        }
    }
    const auto holding = [&](const struct stat& st, bool asFile) -> std::string {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (known[i] && ids[i].file == asFile && ids[i].device == st.st_dev &&
                ids[i].inode == st.st_ino)
                return items[i];
        return {};
    };
    struct stat st
    {
    };
    if (::stat(destination.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        std::string item = holding(st, true);
        if (!item.empty())
            return item;
    }
    char* resolved = ::realpath(FolderOf(destination).c_str(), nullptr);
    if (!resolved) {
        error = errno;
        return {};
    }
    std::string folder = resolved;
    std::free(resolved);
    for (;;) {
        if (::stat(folder.c_str(), &st) != 0) {
            error = errno;
            return {};
        }
        std::string item = holding(st, false);
        if (!item.empty())
            return item;
        if (folder == "/")
            return {};
        folder = FolderOf(folder);
    }
}

} // namespace kin
