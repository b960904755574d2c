#include "index/KeyChains.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

namespace kin {

template <typename T> T* CKeyChains::SHugePages<T>::allocate(std::size_t n)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) {
        void* small = std::malloc(bytes);
        if (!small)
            throw std::bad_alloc();
        return static_cast<T*>(small);
    }
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block)
        throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);
    return static_cast<T*>(block);
}

void CKeyChains::Clear()
{
    SlotVector().swap(m_slots);
    std::vector<std::uint32_t>().swap(m_chains);
}

void CKeyChains::Build(const std::vector<std::uint64_t>& keys)
{
    Clear();
    const auto count = static_cast<std::uint32_t>(keys.size());
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, std::size_t(count) * 2));
    SlotVector slots(capacity, SChainSlot{0, kFree, 0});
    // Each file's slot, then the slots' lengths turned into starts, then the
    // ids dealt out in ascending order: every chain ends up in one piece.
    std::vector<std::uint32_t> slotOf(count);
    const std::size_t mask = capacity - 1;
    for (std::uint32_t id = 0; id < count; ++id) {
        const std::uint64_t key = keys[id];
        std::size_t at = static_cast<std::size_t>(key) & mask;
        while (slots[at].start != kFree && slots[at].key != key)
            at = (at + 1) & mask;
        SChainSlot& slot = slots[at];
        if (slot.start == kFree)
            slot = {key, 0, 0};
        ++slot.length;
        slotOf[id] = static_cast<std::uint32_t>(at);
    }
    std::uint32_t next = 0;
    for (SChainSlot& slot : slots) {
        if (slot.start == kFree)
            continue;
        slot.start = next;
        next += slot.length;
        slot.length = 0;
    }
    std::vector<std::uint32_t> chains(count);
    for (std::uint32_t id = 0; id < count; ++id) {
        SChainSlot& slot = slots[slotOf[id]];
        chains[slot.start + slot.length++] = id;
    }
    m_slots = std::move(slots);
    m_chains = std::move(chains);
}

std::span<const std::uint32_t> CKeyChains::Chain(std::uint64_t key) const
{
    if (m_slots.empty())
        return {};
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(key) & mask;
    while (m_slots[at].start != kFree) {
        if (m_slots[at].key == key)
            return std::span<const std::uint32_t>(m_chains).subspan(m_slots[at].start,
                                                                    m_slots[at].length);
        at = (at + 1) & mask;
    }
    return {};
}

std::size_t CKeyChains::MemoryUsed() const
{
    return m_slots.capacity() * sizeof(SChainSlot) + m_chains.capacity() * sizeof(std::uint32_t);
}

} // namespace kin
