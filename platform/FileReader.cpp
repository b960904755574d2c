#include "FileReader.h"

#include <fcntl.h>
#include <unistd.h>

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
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_facts(other.m_facts)
{
}

CFileReader& CFileReader::operator=(CFileReader&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_facts = other.m_facts;
    }
    return *this;
}

bool CFileReader::Open(const std::string& path)
{
    Close();
    m_error = 0;
    // O_NONBLOCK: a FIFO put in place of a listed file must not hang the run.
    // It has no effect on reading a regular file.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path.c_str(), kFlags);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    if (!StatFd(fd, m_facts) || m_facts.kind != EEntryKind::File) {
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

ssize_t CFileReader::Read(void* buffer, std::size_t size)
{
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n = ::read(m_fd, out + done, size - done);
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

ssize_t CFileReader::ReadAt(void* buffer, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n =
            ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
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

void CFileReader::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace kin
