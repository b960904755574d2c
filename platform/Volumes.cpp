#include "platform/Volumes.h"

#include "platform/KinPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unordered_map>

namespace kin {

namespace {

// The folder itself or anything below it.
bool IsUnder(std::string_view path, std::string_view folder)
{
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Where the system keeps its own mounts: nothing a user picks files from.
// Removable media that udisks mounts under /run/media stay.
bool IsSystemMountPath(std::string_view path)
{
    if (IsUnder(path, "/run/media"))
        return false;
    for (const std::string_view folder :
         {"/proc", "/sys", "/dev", "/run", "/boot", "/efi", "/snap", "/tmp", "/var", "/usr", "/etc",
          "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"})
        if (IsUnder(path, folder))
            return true;
    return false;
}

// Pieces of container and snap images, never volumes of their own.
bool IsImagePieceType(std::string_view fsType)
{
    return IsAny(fsType, {"overlay", "aufs", "squashfs", "fuse.snapfuse", "fuse.lxcfs",
                          "fuse.squashfuse", "erofs"});
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    return line;
}

// /sys/devices/... of the block device, partitions included; empty when
// the device has no sysfs entry (nfs, tmpfs, btrfs subvolumes...).
std::string SysfsBlockPath(std::uint64_t device)
{
    if (major(device) == 0)
        return {};
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char* resolved = ::realpath(link.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string path(resolved);
    std::free(resolved);
    return path;
}

// The whole disk of a partition (a partition has a "partition" file).
std::string DiskPathOf(const std::string& blockPath)
{
    struct stat st
    {
    };
    if (::stat((blockPath + "/partition").c_str(), &st) == 0)
        return std::string(FolderOf(blockPath));
    return blockPath;
}

// Names in /dev/disk/by-label escape bytes as \xHH.
std::string UnescapeLabel(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const std::string hex(name.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

} // namespace

bool CSystemVolumeFacts::IsRemovable(std::uint64_t device) const
{
    const std::string block = SysfsBlockPath(device);
    if (block.empty())
        return false;
    // USB sticks and card readers often report removable 0; a file manager
    // still shows them as removable media.
    if (block.find("/usb") != std::string::npos)
        return true;
    return ReadFirstLine(DiskPathOf(block) + "/removable") == "1";
}

bool CSystemVolumeFacts::IsOptical(std::uint64_t device) const
{
    if (major(device) == 11)
        return true;
    const std::string block = SysfsBlockPath(device);
    return !block.empty() && NameOf(DiskPathOf(block)).substr(0, 2) == "sr";
}

std::string CSystemVolumeFacts::LabelOf(std::uint64_t device) const
{
    if (major(device) == 0)
        return {};
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir)
        return {};
    std::string label;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st
        {
        };
        const std::string path = std::string("/dev/disk/by-label/") + entry->d_name;
        if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            label = UnescapeLabel(entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

EVolumeType VolumeTypeOf(const SMountEntry& entry, const CVolumeFacts& facts)
{
    const std::string_view type = entry.fsType;
    if (IsNetworkFileSystemType(type))
        return EVolumeType::Network;
    if (IsAny(type, {"tmpfs", "ramfs"}))
        return EVolumeType::RamDisk;
    if (IsAny(type, {"iso9660", "udf"}) || facts.IsOptical(entry.device))
        return EVolumeType::CdRom;
    if (facts.IsRemovable(entry.device))
        return EVolumeType::Removable;
    if (type.substr(0, 5) == "fuse.")
        return EVolumeType::Unknown;
    return EVolumeType::Fixed;
}

std::vector<SVolume> ListVolumesFrom(const std::vector<SMountEntry>& table,
                                     const CVolumeFacts& facts)
{
    // A later mount on the same point hides the earlier ones.
    std::unordered_map<std::string, std::size_t> lastOnPoint;
    for (std::size_t i = 0; i < table.size(); ++i)
        lastOnPoint[table[i].mountPoint] = i;

    const SMountEntry* root = nullptr;
    std::vector<const SMountEntry*> shown;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SMountEntry& entry = table[i];
        if (lastOnPoint[entry.mountPoint] != i)
            continue;
        if (entry.mountPoint == "/") {
            root = &entry;
            continue;
        }
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/' ||
            IsPseudoFileSystemType(entry.fsType) || IsImagePieceType(entry.fsType) ||
            IsSystemMountPath(entry.mountPoint))
            continue;
        shown.push_back(&entry);
    }

    // One file system folder mounted twice shows once, at its shortest path;
    // one that "/" already shows does not show again.
    std::vector<const SMountEntry*> unique;
    for (const SMountEntry* entry : shown) {
        if (root && root->device == entry->device && root->root == entry->root)
            continue;
        auto same = std::find_if(unique.begin(), unique.end(), [&](const SMountEntry* other) {
            return other->device == entry->device && other->root == entry->root;
        });
        if (same == unique.end())
            unique.push_back(entry);
        else if (entry->mountPoint.size() < (*same)->mountPoint.size())
            *same = entry;
    }

    std::vector<SVolume> volumes;
    volumes.reserve(unique.size() + 1);
    SVolume top;
    top.mountPath = "/";
    top.type = root ? VolumeTypeOf(*root, facts) : EVolumeType::Fixed;
    top.label = root ? facts.LabelOf(root->device) : std::string();
    if (top.label.empty())
        top.label = kRootVolumeLabel;
    volumes.push_back(std::move(top));
    for (const SMountEntry* entry : unique) {
        SVolume volume;
        volume.mountPath = TrimTrailingSlashes(entry->mountPoint);
        volume.type = VolumeTypeOf(*entry, facts);
        volume.label = facts.LabelOf(entry->device);
        if (volume.label.empty())
            volume.label = std::string(NameOf(volume.mountPath));
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::vector<SMountEntry> FolderMounts(std::vector<SMountEntry> table,
                                      const MountPointStatx& examine)
{
    std::erase_if(table, [&examine](const SMountEntry& entry) {
        struct statx facts
        {
        };
        return examine(entry.mountPoint.c_str(), kMountPointStatxFlags, STATX_TYPE, &facts) != 0 ||
               !(facts.stx_mask & STATX_TYPE) || !S_ISDIR(facts.stx_mode);
    });
    return table;
}

std::vector<SVolume> ListVolumes()
{
    const auto examine = [](const char* path, int flags, unsigned mask, struct statx* facts) {
        return ::statx(AT_FDCWD, path, flags, mask, facts);
    };
    return ListVolumesFrom(FolderMounts(ReadMountTable(), examine), CSystemVolumeFacts());
}

} // namespace kin
