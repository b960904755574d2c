#include "content/PageCache.h"

#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace kin {

namespace {

// The system's headers may predate the call; its number is the same on
// every architecture that shares the common table.
#ifndef __NR_cachestat
#define __NR_cachestat 451
#endif
struct SCacheRange
{
    std::uint64_t offset;
    std::uint64_t length;
};
struct SCacheStat
{
    std::uint64_t cached;
    std::uint64_t dirty;
    std::uint64_t writeback;
    std::uint64_t evicted;
    std::uint64_t recentlyEvicted;
};

} // namespace

ssize_t ReadFully(int fd, char* into, std::size_t length, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

int CacheStatHolds(int fd, std::uint64_t offset, std::uint64_t length, EHeld held)
{
    static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    SCacheRange range{offset, length};
    SCacheStat stat{};
    if (::syscall(__NR_cachestat, fd, &range, &stat, 0) != 0)
        return -1;
    const std::uint64_t pages = (offset + length + page - 1) / page - offset / page;
    return stat.cached >= (held == EHeld::All ? pages : (pages + 1) / 2) ? 1 : 0;
}

ssize_t ReadFromCache(int fd, char* into, std::size_t length, std::uint64_t offset)
{
    // Asked first: a read with RWF_NOWAIT gives up on a page the cache does
    // not hold, but some kernels start reading it in from the disk before
    // they do, and it also gives up on a page held that an earlier reading
    // marked for its read-ahead.
    const int held = CacheStatHolds(fd, offset, length, EHeld::All);
    if (held == 1)
        return ReadFully(fd, into, length, offset);
    if (held == 0) {
        errno = EAGAIN;
        return -1;
    }
    iovec piece{into, length};
    for (;;) {
        const ssize_t n = ::preadv2(fd, &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace kin
