#include "tests/support/core/TestTree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

CTestTree::CTestTree()
{
    const QByteArray root = m_dir.path().toUtf8();
    m_root.assign(root.constData(), static_cast<std::size_t>(root.size()));
}

CTestTree::~CTestTree()
{
    if (m_root.empty())
        return;
    // A test may have locked folders; open them again so they can be emptied.
    ::nftw(
        m_root.c_str(),
        [](const char* path, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_D || type == FTW_DNR)
                ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
            return 0;
        },
        64, FTW_PHYS);
    ::nftw(
        m_root.c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
            if (type == FTW_DP)
                ::rmdir(path);
            else
                ::unlink(path);
            return 0;
        },
        64, FTW_PHYS | FTW_DEPTH);
}

std::string CTestTree::Path(std::string_view relative) const
{
    if (relative.empty())
        return m_root;
    return m_root + "/" + std::string(relative);
}

void CTestTree::Build(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) {
        if (line.size() < 3)
            continue;
        const char kind = line[0];
        std::string_view rest = line.substr(2);
        if (kind == 'l') {
            const auto arrow = rest.find(" -> ");
            Link(rest.substr(0, arrow), std::string(rest.substr(arrow + 4)));
            continue;
        }
        const auto space = rest.find(' ');
        const std::string_view name = rest.substr(0, space);
        const std::string_view text =
            space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        switch (kind) {
        case 'd':
            Folder(name);
            break;
        case 'f':
            File(name, text);
            break;
        case 'p':
            Fifo(name);
            break;
        default:
            throw std::runtime_error("unknown tree line");
        }
    }
}

void CTestTree::Folder(std::string_view relative)
{
    // Parents first, so a line may name a deep folder alone.
    std::string path = m_root;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const auto end = slash == std::string_view::npos ? relative.size() : slash;
        path += "/";
        path += relative.substr(start, end - start);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            Check(false, "mkdir " + path);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
}

void CTestTree::File(std::string_view relative, std::string_view bytes)
{
    const auto slash = relative.rfind('/');
    if (slash != std::string_view::npos)
        Folder(relative.substr(0, slash));
    const std::string path = Path(relative);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "write " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void CTestTree::SparseFile(std::string_view relative, std::uint64_t size, std::string_view tail)
{
    File(relative);
    const std::string path = Path(relative);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    Check(fd >= 0, "open " + path);
    Check(::ftruncate(fd, static_cast<off_t>(size)) == 0, "truncate " + path);
    if (!tail.empty()) {
        const off_t at = static_cast<off_t>(size - tail.size());
        Check(::pwrite(fd, tail.data(), tail.size(), at) == static_cast<ssize_t>(tail.size()),
              "pwrite " + path);
    }
    ::close(fd);
}

void CTestTree::Link(std::string_view relative, const std::string& target)
{
    const std::string path = Path(relative);
    Check(::symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
}

void CTestTree::HardLink(std::string_view relative, std::string_view existing)
{
    const std::string path = Path(relative);
    Check(::link(Path(existing).c_str(), path.c_str()) == 0, "link " + path);
}

void CTestTree::Fifo(std::string_view relative)
{
    const std::string path = Path(relative);
    Check(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path);
}

void CTestTree::SetModified(std::string_view relative, std::int64_t seconds, long nanos)
{
    const std::string path = Path(relative);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanos;
    Check(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, "utime " + path);
}
