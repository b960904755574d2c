#include "content/Disks.h"

#include "platform/CpuBudget.h"
#include "platform/Threads.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

namespace kin {

int ChooseReadThreads(int requested)
{
    if (requested > 0)
        return std::max(1, ThreadsWithinAddressSpace(requested));
    // Measured on 15 cores with the page cache warm (bench/search/run.sh):
    // first blocks read ahead gain up to 8 workers on small files and stop
    // gaining beyond, where the kernel's locks on path lookup take over.
    // Pinned to fewer CPUs, or beside other work, more workers than the CPUs
    // free only take turns.
    return std::max(1, ThreadsWithinAddressSpace(MachineCpuBudget(8)));
}

namespace {

std::function<bool(std::uint64_t)>& SeekingForTests()
{
    static std::function<bool(std::uint64_t)> seeks;
    return seeks;
}

} // namespace

void SetSeekingDevicesForTests(std::function<bool(std::uint64_t)> seeks)
{
    SeekingForTests() = std::move(seeks);
}

bool IsRotational(std::uint64_t device)
{
    if (SeekingForTests())
        return SeekingForTests()(device);
    // A partition's queue is its disk's, one folder up.
    const std::string block =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream in(block + queue);
        int rotational = 0;
        if (in >> rotational)
            return rotational != 0;
    }
    return false;
}

bool PhysicalOffset(int fd, std::uint64_t& offset)
{
    // The request and room for one extent after it, as the call lays them out.
    alignas(fiemap) unsigned char room[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* const map = reinterpret_cast<fiemap*>(room);
    map->fm_start = 0;
    map->fm_length = 1;
    map->fm_extent_count = 1;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
        return false;
    const fiemap_extent& extent = map->fm_extents[0];
    // Data still in memory, or packed with metadata, has no place of its own.
    if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                           FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED))
        return false;
    offset = extent.fe_physical;
    return true;
}

} // namespace kin
