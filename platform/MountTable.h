#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

// The devices of the pseudo file systems mounted now, read once.
class CPseudoDevices
{
public:
    CPseudoDevices();
    explicit CPseudoDevices(const std::vector<SMountEntry>& table);
    bool Contains(std::uint64_t device) const { return m_devices.count(device) != 0; }

private:
    std::unordered_set<std::uint64_t> m_devices;
};

} // namespace kin
