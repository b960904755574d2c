#include "platform/FileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>

namespace kin {

namespace {

constexpr unsigned kWanted =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME | STATX_INO;

std::atomic<StatxFn> g_statx{nullptr};

void FromStatx(const struct statx& sx, SFileFacts& facts)
{
    if (S_ISDIR(sx.stx_mode))
        facts.kind = EEntryKind::Folder;
    else if (S_ISREG(sx.stx_mode))
        facts.kind = EEntryKind::File;
    else if (S_ISLNK(sx.stx_mode))
        facts.kind = EEntryKind::Link;
    else
        facts.kind = EEntryKind::Other;
    facts.size = sx.stx_size;
    facts.modified = sx.stx_mtime.tv_sec;
    facts.modifiedNanos = sx.stx_mtime.tv_nsec;
    facts.changed = (sx.stx_mask & STATX_CTIME) != 0
                        ? ChangeStamp(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec)
                        : 0;
    facts.createdKnown = (sx.stx_mask & STATX_BTIME) != 0;
    facts.created = facts.createdKnown ? sx.stx_btime.tv_sec : 0;
    facts.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    facts.inode = sx.stx_ino;
}

bool StatxAt(int folderFd, const char* name, int flags, SFileFacts& facts)
{
    struct statx sx
    {
    };
    // Never wait for an automounter or a dead network server just to list a name.
    flags |= AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
    const StatxFn replaced = g_statx.load(std::memory_order_relaxed);
    if ((replaced ? replaced(folderFd, name, flags, kWanted, &sx)
                  : ::statx(folderFd, name, flags, kWanted, &sx)) != 0)
        return false;
    if ((sx.stx_mask & STATX_TYPE) == 0) {
        errno = EIO;
        return false;
    }
    FromStatx(sx, facts);
    return true;
}

} // namespace

bool StatPath(const std::string& path, bool followLinks, SFileFacts& facts)
{
    if (path.empty())
        return false;
    return StatxAt(AT_FDCWD, path.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW, facts);
}

bool StatAt(int folderFd, const char* name, bool followLinks, SFileFacts& facts)
{
    return StatxAt(folderFd, name, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, facts);
}

bool StatFd(int fd, SFileFacts& facts)
{
    return StatxAt(fd, "", AT_EMPTY_PATH, facts);
}

void SetStatxForTesting(StatxFn statx)
{
    g_statx.store(statx, std::memory_order_relaxed);
}

} // namespace kin
