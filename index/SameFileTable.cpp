#include "index/SameFileTable.h"

#include "index/Listing.h"
#include "platform/FileFacts.h"

#include <algorithm>
#include <bit>

namespace kin {

void CSameFileTable::Build(const CListing& index)
{
    m_index = &index;
    const std::uint32_t count = index.Count();
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, std::size_t(count) * 2));
    m_slots.assign(capacity, kNone);
    m_next.assign(count, kNone);
    m_canonical.resize(count);
    // The last id met of each file, so ids are chained in ascending order.
    std::vector<std::uint32_t> last(capacity, kNone);
    const std::size_t mask = capacity - 1;
    for (std::uint32_t id = 0; id < count; ++id) {
        const std::uint64_t device = index.Device(id);
        const std::uint64_t inode = index.Inode(id);
        m_canonical[id] = id;
        // Files without an identity are never taken for one another.
        if (inode == 0)
            continue;
        std::size_t at = SDeviceInodeHash{}({device, inode}) & mask;
        while (m_slots[at] != kNone &&
               (index.Device(m_slots[at]) != device || index.Inode(m_slots[at]) != inode))
            at = (at + 1) & mask;
        if (m_slots[at] == kNone) {
            m_slots[at] = id;
            last[at] = id;
            continue;
        }
        // Taken for the same file only when it was listed as the same
        // version: otherwise it keeps a state of its own and is read from
        // its own name.
        if (!index.SameVersion(m_slots[at], id))
            continue;
        m_canonical[id] = m_slots[at];
        m_next[last[at]] = id;
        last[at] = id;
    }
}

std::uint32_t CSameFileTable::First(std::uint64_t device, std::uint64_t inode) const
{
    if (m_slots.empty() || inode == 0)
        return kNone;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = SDeviceInodeHash{}({device, inode}) & mask; m_slots[at] != kNone;
         at = (at + 1) & mask) {
        const std::uint32_t id = m_slots[at];
        if (m_index->Device(id) == device && m_index->Inode(id) == inode)
            return id;
    }
    return kNone;
}

std::size_t CSameFileTable::MemoryUsed() const
{
    return (m_slots.capacity() + m_next.capacity() + m_canonical.capacity()) *
           sizeof(std::uint32_t);
}

} // namespace kin
