#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kin {

// Whether the page cache holds every page of a file's range, or at least
// half of them: 1 or 0, or -1 when the system cannot be asked. It starts no
// read. A cache the system trims while it runs lets go of pages here and
// there in ranges that were read whole: a range held for the most part
// costs the disk little more than those pages.
enum class EHeld : std::uint8_t
{
    All,
    Most,
};
int CacheStatHolds(int fd, std::uint64_t offset, std::uint64_t length, EHeld held = EHeld::All);
// A read of the page cache alone, which asks nothing of the disk: the count
// read (short only at the end of the file, or where the cache stops holding
// the bytes when it cannot be asked), or -1 with errno set (EAGAIN: not all
// held).
ssize_t ReadFromCache(int fd, char* into, std::size_t length, std::uint64_t offset);

// Bytes at `offset`, retrying short reads; the count read (less only at the
// end of the file), or -1 with errno set.
ssize_t ReadFully(int fd, char* into, std::size_t length, std::uint64_t offset);

} // namespace kin
