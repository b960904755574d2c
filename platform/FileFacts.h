#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kin {

// What an entry is, decided without following links inside a listing: only
// real directories and regular files take part in anything.
enum class EEntryKind : std::uint8_t
{
    Other,
    Folder,
    File
};

struct SFileFacts
{
    EEntryKind kind = EEntryKind::Other;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // whole seconds
    std::int64_t created = 0;  // whole seconds, valid only when createdKnown
    bool createdKnown = false;
    std::uint32_t modifiedNanos = 0; // kept to notice a file that changed under us
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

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

} // namespace kin
