#pragma once

#include <sys/types.h>

#include <string>

// Whether a folder earns an expand marker: it holds a subfolder (hidden or
// not), or, when files are shown, a regular file whose name is not hidden.
// Stops at the first such entry; a folder that cannot be read has none.
bool HasContent(const std::string& path, bool showFiles);
// The same for the entry `name` of an open folder, links not followed.
bool HasContentAt(int folderFd, const char* name, bool showFiles);

// Where a directory's link count is 2 plus its number of subdirectories
// (ext2/3/4, xfs, tmpfs), one stat of a subfolder can stand in for opening
// it. Other file systems (btrfs, network and fuse file systems, overlays)
// report counts that prove nothing.
struct SLinkCounts
{
    bool exact = false;
    dev_t device = 0; // a subfolder on another device is a mount point
};
SLinkCounts LinkCountsOf(int folderFd);

enum class ELinkVerdict
{
    Marker,
    NoMarker,
    Unknown
};
// What the link count of the subfolder `name` of an open folder tells about
// its marker: a count above 2 proves a subfolder; exactly 2 proves none,
// which settles it only when files are not shown. A mount point, a count
// of 1 (ext4 past 65,000 subfolders) or a failed stat leave it unknown.
ELinkVerdict MarkerByLinkCount(int folderFd, const char* name, bool showFiles,
                               const SLinkCounts& level);
