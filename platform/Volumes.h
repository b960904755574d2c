#pragma once

#include "MountTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kin {

// What a root stands for, as the drive types of the folder trees know them.
enum class EVolumeType : std::uint8_t { Fixed, Removable, CdRom, Network, RamDisk, Unknown };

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

// The volumes mounted now; at least "/".
std::vector<SVolume> ListVolumes();

// The type a file system gets from its type name and its device.
EVolumeType VolumeTypeOf(const SMountEntry& entry, const CVolumeFacts& facts);

} // namespace kin
