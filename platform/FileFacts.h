#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct statx;

namespace kin {

// What an entry is, decided without following links inside a listing: only
// real directories and regular files take part in anything; a symbolic link
// is told apart so that what it leaves out can be counted.
enum class EEntryKind : std::uint8_t
{
    Other,
    Folder,
    File,
    Link
};

struct SFileFacts
{
    EEntryKind kind = EEntryKind::Other;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // whole seconds
    std::int64_t created = 0;  // whole seconds, valid only when createdKnown
    bool createdKnown = false;
    std::uint32_t modifiedNanos = 0; // kept to notice a file that changed under us
    // The change time (ctime) as one stamp, see ChangeStamp: a write that
    // puts the modification time back still moves it, and no user can set it.
    std::uint64_t changed = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// A change time as one number that is equal exactly when the times are, for
// every time a clock can give (seconds below 2^34, past the year 2500).
inline std::uint64_t ChangeStamp(std::int64_t seconds, std::uint32_t nanos)
{
    return (static_cast<std::uint64_t>(seconds) << 30) | nanos;
}

// Whether two readings of a file's facts show one version of it: the same
// size, modification time and change time, to the nanosecond.
inline bool SameVersion(const SFileFacts& a, const SFileFacts& b)
{
    return a.size == b.size && a.modified == b.modified && a.modifiedNanos == b.modifiedNanos &&
           a.changed == b.changed;
}

// What tells one file or folder from every other while it exists.
struct SDeviceInode
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const SDeviceInode&) const = default;
};

struct SDeviceInodeHash
{
    std::size_t operator()(const SDeviceInode& id) const
    {
        return static_cast<std::size_t>(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

inline SDeviceInode IdentityOf(const SFileFacts& facts)
{
    return {facts.device, facts.inode};
}

// Facts of a path. A set item is taken as given (followLinks true); an entry
// inside a listing is not (followLinks false). Returns false when the path
// cannot be examined.
bool StatPath(const std::string& path, bool followLinks, SFileFacts& facts);

// The same for a name inside an open folder.
bool StatAt(int folderFd, const char* name, bool followLinks, SFileFacts& facts);

// The facts of an open descriptor.
bool StatFd(int fd, SFileFacts& facts);

// What every statx of the program goes through. Tests replace it to make a
// file system fail or lie (a number reused, an EIO); null restores the
// system's. The function must be safe to call from any thread.
using StatxFn = int (*)(int folderFd, const char* path, int flags, unsigned mask,
                        struct statx* out);
void SetStatxForTesting(StatxFn statx);

} // namespace kin
