#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace kin {

// The files of a listing chained by key: the ids of each key's files in
// ascending order, every chain stored in one piece, found by open
// addressing on the key.
class CKeyChains
{
public:
    // The chains of `keys`, the key of each id in turn.
    void Build(const std::vector<std::uint64_t>& keys);
    void Clear();

    // The ids of the chain of `key` in ascending order; empty when no file
    // has that key.
    std::span<const std::uint32_t> Chain(std::uint64_t key) const;
    // Where a non-empty chain lies among all the chains' ids: below the
    // count of ids, and a different place for every chain.
    std::uint32_t PlaceOf(std::span<const std::uint32_t> chain) const
    {
        return static_cast<std::uint32_t>(chain.data() - m_chains.data());
    }

    std::size_t MemoryUsed() const;

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    struct SChainSlot
    {
        std::uint64_t key;
        std::uint32_t start; // into m_chains; kFree marks a free slot
        std::uint32_t length;
    };
    // Memory for the chains' slots: a source's lookup lands anywhere in
    // them, so a large table lies on huge pages, like a listing's entries.
    template <typename T> struct SHugePages
    {
        using value_type = T;
        SHugePages() = default;
        template <typename U> SHugePages(const SHugePages<U>&) {}
        T* allocate(std::size_t n);
        void deallocate(T* p, std::size_t) { std::free(p); }
        template <typename U> bool operator==(const SHugePages<U>&) const { return true; }
    };
    using SlotVector = std::vector<SChainSlot, SHugePages<SChainSlot>>;

    SlotVector m_slots;
    std::vector<std::uint32_t> m_chains; // every chain's ids, chain after chain
};

} // namespace kin
