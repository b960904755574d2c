#include "MountTable.h"

#include <libmount.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace kin {

namespace {

struct STableFree
{
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct SIterFree
{
    void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};
struct SStreamClose
{
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

std::string Text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// A file-system type alone, as the table classifies it.
struct SFsFree
{
    void operator()(libmnt_fs* fs) const { mnt_unref_fs(fs); }
};
std::unique_ptr<libmnt_fs, SFsFree> FsOfType(std::string_view fsType)
{
    std::unique_ptr<libmnt_fs, SFsFree> fs(mnt_new_fs());
    if (fs && mnt_fs_set_fstype(fs.get(), std::string(fsType).c_str()) != 0)
        fs.reset();
    return fs;
}

} // namespace

std::vector<SMountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<SMountEntry> table;
    if (text.empty())
        return table;
    std::string copy(text); // fmemopen reads, but wants a mutable buffer
    std::unique_ptr<std::FILE, SStreamClose> stream(::fmemopen(copy.data(), copy.size(), "r"));
    std::unique_ptr<libmnt_table, STableFree> parsed(mnt_new_table());
    std::unique_ptr<libmnt_iter, SIterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!stream || !parsed || !iter)
        return table;
    // A line that is no mount line is skipped; the rest are still read.
    mnt_table_set_parser_errcb(parsed.get(), [](libmnt_table*, const char*, int) { return 1; });
    if (mnt_table_parse_stream(parsed.get(), stream.get(), "mountinfo") != 0)
        return table;
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(parsed.get(), iter.get(), &fs) == 0) {
        SMountEntry entry;
        entry.mountId = mnt_fs_get_id(fs);
        entry.parentId = mnt_fs_get_parent_id(fs);
        entry.device = mnt_fs_get_devno(fs);
        entry.root = Text(mnt_fs_get_root(fs));
        entry.mountPoint = Text(mnt_fs_get_target(fs));
        entry.options = Text(mnt_fs_get_vfs_options(fs));
        entry.fsType = Text(mnt_fs_get_fstype(fs));
        entry.source = Text(mnt_fs_get_source(fs));
        entry.superOptions = Text(mnt_fs_get_fs_options(fs));
        table.push_back(std::move(entry));
    }
    return table;
}

std::vector<SMountEntry> ReadMountTable()
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

bool IsPseudoFileSystemType(std::string_view fsType)
{
    // The library counts every file system without a device as pseudo;
    // these hold the user's files all the same (/tmp, a RAM disk, a
    // container's or a virtual machine's root), and walks enter them.
    static constexpr std::array<std::string_view, 5> kStorage = {"tmpfs", "ramfs", "overlay",
                                                                 "rootfs", "virtiofs"};
    // Views of files kept elsewhere: walking them would pair every file
    // with itself under a second name.
    static constexpr std::array<std::string_view, 2> kViews = {"fuse.portal",
                                                               "fuse.xdg-document-portal"};
    for (const auto storage : kStorage)
        if (fsType == storage)
            return false;
    for (const auto view : kViews)
        if (fsType == view)
            return true;
    const auto fs = FsOfType(fsType);
    return fs && mnt_fs_is_pseudofs(fs.get());
}

bool IsNetworkFileSystemType(std::string_view fsType)
{
    const auto fs = FsOfType(fsType);
    return fs && mnt_fs_is_netfs(fs.get());
}

CPseudoDevices::CPseudoDevices() : CPseudoDevices(ReadMountTable()) {}

CPseudoDevices::CPseudoDevices(const std::vector<SMountEntry>& table)
{
    for (const auto& entry : table)
        if (IsPseudoFileSystemType(entry.fsType))
            m_devices.insert(entry.device);
}

} // namespace kin
