#include "platform/MountTable.h"

#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kin {

namespace {

// Kinds the kernel's header does not name.
constexpr std::int64_t kConfigFsMagic = 0x62656570;
constexpr std::int64_t kFuseCtlMagic = 0x65735543;
constexpr std::int64_t kMqueueMagic = 0x19800202;
constexpr std::int64_t kRpcPipeFsMagic = 0x67596969;
constexpr std::int64_t kPidFsMagic = 0x50494446;

// A field with the kernel's escapes undone: a space, tab, newline or
// backslash in a name is written as a backslash and three octal digits.
std::string Unescaped(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[at] == '\\' && at + 3 < field.size() && octal(at + 1) && octal(at + 2) &&
            octal(at + 3)) {
            text += static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 +
                                      (field[at + 3] - '0'));
            at += 3;
        } else {
            text += field[at];
        }
    }
    return text;
}

template <typename T> bool Number(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// One line of the table, or false when it is not a whole mount line.
bool ParseLine(std::string_view line, SMountEntry& entry)
{
    // Fields are parted by single spaces; none holds a space of its own.
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t space = line.find(' ', from);
        fields.push_back(line.substr(from, space - from));
        if (space == std::string_view::npos)
            break;
        from = space + 1;
    }
    // Six fields, optional tags, a lone dash, then three more (and any a
    // later kernel may add).
    const auto dash = std::find(fields.begin() + std::min<std::size_t>(fields.size(), 6),
                                fields.end(), std::string_view("-"));
    if (fields.size() < 10 || dash == fields.end() || fields.end() - dash < 4)
        return false;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    unsigned major = 0;
    unsigned minor = 0;
    if (!Number(fields[0], entry.mountId) || !Number(fields[1], entry.parentId) ||
        colon == std::string_view::npos || !Number(device.substr(0, colon), major) ||
        !Number(device.substr(colon + 1), minor))
        return false;
    entry.device = makedev(major, minor);
    entry.root = Unescaped(fields[3]);
    entry.mountPoint = Unescaped(fields[4]);
    entry.options = Unescaped(fields[5]);
    entry.fsType = Unescaped(dash[1]);
    entry.source = Unescaped(dash[2]);
    entry.superOptions = Unescaped(dash[3]);
    return true;
}

} // namespace

std::vector<SMountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<SMountEntry> table;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        SMountEntry entry;
        if (ParseLine(line, entry))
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
    // The kernel's own views of itself, of its devices and of its objects,
    // mounted for programs and not for files; and views of files kept
    // elsewhere, which walked would pair every file with itself under a
    // second name. File systems without a device that hold the user's files
    // all the same (tmpfs, ramfs, overlay, rootfs, virtiofs: /tmp, a RAM
    // disk, a container's or a virtual machine's root; a virtual machine's
    // shared folder, vboxsf) are none of these, and neither are the views
    // that show other bytes than the files they come from (the plain text of
    // an encrypted folder, an archive's contents).
    return IsAny(fsType, {"anon_inodefs",
                          "apparmorfs",
                          "autofs",
                          "bdev",
                          "binder",
                          "binfmt_misc",
                          "bpf",
                          "cgroup",
                          "cgroup2",
                          "configfs",
                          "cpuset",
                          "debugfs",
                          "devfs",
                          "devpts",
                          "devtmpfs",
                          "dlmfs",
                          "dmabuf",
                          "drm",
                          "efivarfs",
                          "fusectl",
                          "hugetlbfs",
                          "ipathfs",
                          "mqueue",
                          "nfsd",
                          "none",
                          "nsfs",
                          "pidfs",
                          "pipefs",
                          "proc",
                          "pstore",
                          "resctrl",
                          "rpc_pipefs",
                          "securityfs",
                          "selinuxfs",
                          "smackfs",
                          "sockfs",
                          "spufs",
                          "sysfs",
                          "tracefs",
                          "usbfs",
                          "xenfs",
                          "fuse.avfsd",
                          "fuse.dumpfs",
                          "fuse.gvfs-fuse-daemon",
                          "fuse.gvfsd-fuse",
                          "fuse.lxcfs",
                          "fuse.portal",
                          "fuse.rofiles-fuse",
                          "fuse.vmware-vmblock",
                          "fuse.xdg-document-portal",
                          "fuse.xwmfs"});
}

bool IsNetworkFileSystemType(std::string_view fsType)
{
    // With the ones a file manager also shows as network places.
    return IsAny(fsType, {"9p",
                          "afs",
                          "ceph",
                          "cifs",
                          "coda",
                          "davfs",
                          "fuse.curlftpfs",
                          "fuse.davfs2",
                          "fuse.glusterfs",
                          "fuse.rclone",
                          "fuse.sshfs",
                          "glusterfs",
                          "lustre",
                          "ncp",
                          "ncpfs",
                          "nfs",
                          "nfs4",
                          "orangefs",
                          "pvfs2",
                          "smb3",
                          "smbfs",
                          "sshfs"});
}

bool IsPseudoFileSystemKind(std::int64_t kind)
{
    // The kinds of the names above that the kernel tells apart; devtmpfs
    // answers as tmpfs does and is known by the table alone.
    static constexpr std::int64_t kKinds[] = {
        AAFS_MAGIC,           ANON_INODE_FS_MAGIC, AUTOFS_SUPER_MAGIC, BDEVFS_MAGIC,
        BINDERFS_SUPER_MAGIC, BINFMTFS_MAGIC,      BPF_FS_MAGIC,       CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC,  DEBUGFS_MAGIC,       DEVMEM_MAGIC,       DEVPTS_SUPER_MAGIC,
        DMA_BUF_MAGIC,        EFIVARFS_MAGIC,      HUGETLBFS_MAGIC,    NSFS_MAGIC,
        PIPEFS_MAGIC,         PROC_SUPER_MAGIC,    PSTOREFS_MAGIC,     RDTGROUP_SUPER_MAGIC,
        SECRETMEM_MAGIC,      SECURITYFS_MAGIC,    SELINUX_MAGIC,      SMACK_MAGIC,
        SOCKFS_MAGIC,         SYSFS_MAGIC,         TRACEFS_MAGIC,      USBDEVICE_SUPER_MAGIC,
        XENFS_SUPER_MAGIC,    kConfigFsMagic,      kFuseCtlMagic,      kMqueueMagic,
        kRpcPipeFsMagic,      kPidFsMagic};
    for (const std::int64_t known : kKinds)
        if (kind == known)
            return true;
    return false;
}

CPseudoDevices::CPseudoDevices() : m_reread(true)
{
    for (const auto& entry : ReadMountTable())
        if (IsPseudoFileSystemType(entry.fsType))
            m_devices.insert(entry.device);
}

CPseudoDevices::CPseudoDevices(const std::vector<SMountEntry>& table) : m_reread(false)
{
    for (const auto& entry : table)
        if (IsPseudoFileSystemType(entry.fsType))
            m_devices.insert(entry.device);
}

bool CPseudoDevices::Contains(std::uint64_t device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.count(device) != 0;
}

bool CPseudoDevices::Refuses(int fd, std::uint64_t device) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_devices.count(device) != 0)
            return true;
        if (m_walkable.count(device) != 0)
            return false;
    }
    struct statfs facts
    {
    };
    const bool known = ::fstatfs(fd, &facts) == 0;
    return Judge(device, known, known ? static_cast<std::int64_t>(facts.f_type) : 0);
}

bool CPseudoDevices::RefusesPath(const std::string& path, std::uint64_t device) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_devices.count(device) != 0)
            return true;
        if (m_walkable.count(device) != 0)
            return false;
    }
    struct statfs facts
    {
    };
    const bool known = ::statfs(path.c_str(), &facts) == 0;
    return Judge(device, known, known ? static_cast<std::int64_t>(facts.f_type) : 0);
}

bool CPseudoDevices::Judge(std::uint64_t device, bool known, std::int64_t kind) const
{
    bool pseudo = known && IsPseudoFileSystemKind(kind);
    // Only the table tells a view served through FUSE from the user's files.
    if (!pseudo && m_reread && known && kind == FUSE_SUPER_MAGIC) {
        for (const auto& entry : ReadMountTable())
            if (entry.device == device && IsPseudoFileSystemType(entry.fsType))
                pseudo = true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    (pseudo ? m_devices : m_walkable).insert(device);
    return pseudo;
}

} // namespace kin
