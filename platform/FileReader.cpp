#include "platform/FileReader.h"

#include "platform/KinPaths.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kin {

namespace {

constexpr std::uint64_t kSequentialHintSize = 256 * 1024;

} // namespace

CFileReader::~CFileReader()
{
    Close();
}

CFileReader::CFileReader(CFileReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_notAFile(other.m_notAFile),
      m_facts(other.m_facts)
{
}

CFileReader& CFileReader::operator=(CFileReader&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_notAFile = other.m_notAFile;
        m_facts = other.m_facts;
    }
    return *this;
}

namespace {

// O_NONBLOCK: a FIFO put in place of a listed file must not hang the run.
// It has no effect on reading a regular file.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int OpenWithoutAtime(int at, const char* path, int flags)
{
    int fd = ::openat(at, path, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(at, path, flags);
    return fd;
}

} // namespace

bool CFileReader::Open(const std::string& path)
{
    Close();
    m_error = 0;
    m_notAFile = false;
    return Adopt(CFolderTable::OpenGivingBack(
        [&] { return OpenWithoutAtime(AT_FDCWD, path.c_str(), kOpenFlags); }));
}

bool CFileReader::OpenAt(int folderFd, const char* name)
{
    Close();
    m_error = 0;
    m_notAFile = false;
    return Adopt(OpenWithoutAtime(folderFd, name, kOpenFlags | O_NOFOLLOW));
}

bool CFileReader::OpenBeneath(int root, const char* relative)
{
    Close();
    m_error = 0;
    m_notAFile = false;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kOpenFlags | O_NOFOLLOW | O_NOATIME);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const auto openBeneath = [&] {
        return static_cast<int>(::syscall(SYS_openat2, root, relative, &how, sizeof how));
    };
    int fd = CFolderTable::OpenGivingBack(openBeneath);
    // O_NOATIME is refused for files the user does not own.
    if (fd < 0 && errno == EPERM) {
        how.flags &= ~static_cast<std::uint64_t>(O_NOATIME);
        fd = CFolderTable::OpenGivingBack(openBeneath);
    }
    return Adopt(fd);
}

bool CFileReader::Open(const SFileLocation& where, const std::string& path)
{
    if (!where.folders || where.folders->IsItemFolder(where.folder))
        return Open(path);
    Close();
    m_error = 0;
    m_notAFile = false;
    const std::string_view name = NameOf(path);
    // The name is the path's tail, so it ends where the path's bytes end.
    const char* const tail = path.c_str() + (path.size() - name.size());
    return Adopt(CFolderTable::OpenGivingBack([&] {
        int error = 0;
        const int folderFd = where.folders->Descriptor(where.folder, error);
        if (folderFd < 0) {
            errno = error;
            return -1;
        }
        return OpenWithoutAtime(folderFd, tail, kOpenFlags | O_NOFOLLOW);
    }));
}

bool CFileReader::Generation(std::uint32_t& generation) const
{
    int value = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETVERSION, &value) != 0)
        return false;
    generation = static_cast<std::uint32_t>(value);
    return true;
}

bool OneFile(const CFileReader& a, const CFileReader& b)
{
    const SFileFacts& x = a.Facts();
    const SFileFacts& y = b.Facts();
    if (x.inode == 0 || x.device != y.device || x.inode != y.inode)
        return false;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    return !a.Generation(first) || !b.Generation(second) || first == second;
}

bool StatListedFile(const SFileLocation& where, const std::string& path, SFileFacts& facts)
{
    if (!where.folders || where.folders->IsItemFolder(where.folder))
        return StatPath(path, true, facts);
    int error = 0;
    const int folderFd = where.folders->Descriptor(where.folder, error);
    if (folderFd < 0) {
        errno = error;
        return false;
    }
    const std::string_view name = NameOf(path);
    return StatAt(folderFd, path.c_str() + (path.size() - name.size()), false, facts);
}

bool CFileReader::Adopt(int fd)
{
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    if (!StatFd(fd, m_facts)) {
        m_error = errno != 0 ? errno : EIO;
        ::close(fd);
        return false;
    }
    if (m_facts.kind != EEntryKind::File) {
        m_notAFile = true;
        m_error = m_facts.kind == EEntryKind::Folder ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // The read-ahead hint pays off only for files that take several reads.
    if (m_facts.size > kSequentialHintSize)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

ssize_t CFileReader::ReadFully(void* buffer, std::size_t size, std::int64_t offset,
                               std::size_t piece)
{
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        const std::size_t want = piece == 0 ? size - done : std::min(piece, size - done);
        const ssize_t n = offset < 0
                              ? ::read(m_fd, out + done, want)
                              : ::pread(m_fd, out + done, want,
                                        static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t CFileReader::Read(void* buffer, std::size_t size, std::size_t piece)
{
    return ReadFully(buffer, size, -1, piece);
}

ssize_t CFileReader::ReadAt(void* buffer, std::size_t size, std::uint64_t offset, std::size_t piece)
{
    return ReadFully(buffer, size, static_cast<std::int64_t>(offset), piece);
}

void CFileReader::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace kin
