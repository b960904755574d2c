#pragma once

#include <cstddef>
#include <cstdint>

// The sizes in which the Content test reads files, one name for each.
namespace kin {

// A file's first block: read and digested for every file that may be
// compared; a file of at most this size is read whole with it.
constexpr std::size_t kFirstBlockSize = 16 * 1024;

// A whole file's digest is made of the digests of its blocks of this size,
// in order, however they were read: by one thread block after block, or
// shared out among several. Files are read and compared byte for byte in
// blocks of this size.
constexpr std::size_t kDigestBlockSize = 1024 * 1024;

// From this size a file is large: its last block is digested and compared
// before it is read whole (near-copies often differ only at the end), and
// several threads share its reading.
constexpr std::uint64_t kLargeFileFrom = 4 * kDigestBlockSize;
// A large file's last block.
constexpr std::size_t kLastBlockSize = 1024 * 1024;

// A file of this size at most is read whole by a worker reading ahead of
// the walk: the walk then compares it from memory with the files it meets.
constexpr std::uint64_t kReadWholeUpTo = 1u << 20;

// The direct comparison of two files without identities reads each in
// blocks of this size.
constexpr std::size_t kDirectBlockSize = 256 * 1024;

} // namespace kin
