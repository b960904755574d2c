#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kin {

// One line of /proc/self/mountinfo, with the escapes (\040 and the like) undone.
// A line that is not a whole mount line is left out.
struct SMountEntry
{
    int mountId = 0;
    int parentId = 0;
    std::uint64_t device = 0; // as stat reports st_dev
    std::string root;         // the folder of the file system mounted here (bind mounts)
    std::string mountPoint;
    std::string options;
    std::string fsType;
    std::string source;
    std::string superOptions;
};

std::vector<SMountEntry> ParseMountInfo(std::string_view text);

// Reads /proc/self/mountinfo; empty when it cannot be read.
std::vector<SMountEntry> ReadMountTable();

// Whether `value` is one of `names`.
inline bool IsAny(std::string_view value, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), value) != names.end();
}

// Kernel and virtual file systems that no walk enters and no root shows:
// proc, sysfs, devtmpfs, cgroup and the like.
bool IsPseudoFileSystemType(std::string_view fsType);

// File systems served over a network (nfs, cifs, sshfs, 9p...).
bool IsNetworkFileSystemType(std::string_view fsType);

// Which file systems a walk never enters. The mount table read at the start
// names most of them by device; a folder on a device it did not name
// (mounted since, or with no table to read at all) is judged on its own
// descriptor: by the kind the kernel gives its file system, and for the
// views served through FUSE, which only the table names, by the table read
// again. What it learns of a device it keeps. Safe to share between threads.
class CPseudoDevices
{
public:
    CPseudoDevices();
    // A table given as it is, never read again from the system (tests).
    explicit CPseudoDevices(const std::vector<SMountEntry>& table);
    CPseudoDevices(const CPseudoDevices&) = delete;
    CPseudoDevices& operator=(const CPseudoDevices&) = delete;

    // Named pseudo by the table, or found so since.
    bool Contains(std::uint64_t device) const;
    // Whether the open folder `fd` on `device` lies on a pseudo file system.
    bool Refuses(int fd, std::uint64_t device) const;
    // The same for a file or folder given by its path (a set item).
    bool RefusesPath(const std::string& path, std::uint64_t device) const;

private:
    // A device the table does not name, judged by the kind statfs found
    // (`known` false when it could not be had).
    bool Judge(std::uint64_t device, bool known, std::int64_t kind) const;

    const bool m_reread;
    mutable std::mutex m_mutex;
    mutable std::unordered_set<std::uint64_t> m_devices;
    mutable std::unordered_set<std::uint64_t> m_walkable;
};

// Whether the kernel's kind of a file system (statfs's f_type) is one of the
// pseudo file systems above; FUSE's own kind tells nothing either way.
bool IsPseudoFileSystemKind(std::int64_t kind);

} // namespace kin
