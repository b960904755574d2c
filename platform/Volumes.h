#pragma once

#include "platform/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kin {

// What a root stands for, as the drive types of the folder trees know them.
enum class EVolumeType : std::uint8_t
{
    Fixed,
    Removable,
    CdRom,
    Network,
    RamDisk,
    Unknown
};

// One mounted file system shown as a root of the folder trees.
struct SVolume
{
    std::string label;     // the file-system label, or the mount path's last component
    std::string mountPath; // raw bytes, never ending in "/" except "/" itself
    EVolumeType type = EVolumeType::Unknown;
};

// The facts about block devices that the mount table does not hold. The
// real one reads /sys and /dev/disk/by-label; tests give their own.
class CVolumeFacts
{
public:
    virtual ~CVolumeFacts() = default;
    // The device (st_dev of the mounted file system) is removable media:
    // its disk says so in /sys/block/<disk>/removable, or it sits on USB.
    virtual bool IsRemovable(std::uint64_t device) const = 0;
    // The disk is an optical drive (sr*).
    virtual bool IsOptical(std::uint64_t device) const = 0;
    // The file-system label of the device; empty when it has none.
    virtual std::string LabelOf(std::uint64_t device) const = 0;
};

class CSystemVolumeFacts final : public CVolumeFacts
{
public:
    bool IsRemovable(std::uint64_t device) const override;
    bool IsOptical(std::uint64_t device) const override;
    std::string LabelOf(std::uint64_t device) const override;
};

// The label "/" gets when its file system has none.
inline constexpr const char* kRootVolumeLabel = "File System";

// "/" first, then the mounted file systems a file manager shows, each once
// (same device and same folder of it: the shortest mount path wins), in the
// table's order. Pseudo file systems, system internals (/proc, /sys, /dev,
// /run but /run/media, /boot, /snap, /tmp, /var/lib/...), overlay and
// squashfs pieces and bind-mounted single files are left out.
std::vector<SVolume> ListVolumesFrom(const std::vector<SMountEntry>& table,
                                     const CVolumeFacts& facts);

// How a mount point is examined: statx(2) relative to the working folder.
using MountPointStatx =
    std::function<int(const char* path, int flags, unsigned mask, struct statx* facts)>;

// The flags every mount point is examined with: an automount point is not
// triggered, and a network file system answers from what it has cached,
// so a server that went away cannot hold up the start.
inline constexpr int kMountPointStatxFlags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// The entries whose mount point is a folder: files bind-mounted over files
// (a container's /etc/hosts and the like) are no volumes.
std::vector<SMountEntry> FolderMounts(std::vector<SMountEntry> table,
                                      const MountPointStatx& examine);

// The volumes mounted now; at least "/".
std::vector<SVolume> ListVolumes();

// The type a file system gets from its type name and its device.
EVolumeType VolumeTypeOf(const SMountEntry& entry, const CVolumeFacts& facts);

} // namespace kin
