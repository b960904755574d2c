#pragma once

#include <cstdint>
#include <vector>

namespace kin {

class CListing;

// The target files by identity (device and inode): which ids name the same
// file. A file listed under several ids (hard links, overlapping set items)
// has one canonical id, the lowest, under which its state is kept. An entry
// of the same number listed with another size or time is not taken for the
// same file (a number given again, a file system that lies).
class CSameFileTable
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void Build(const CListing& index);

    // The lowest id naming that file; kNone when no target does.
    std::uint32_t First(std::uint64_t device, std::uint64_t inode) const;
    // The next higher id naming the same file as `id`; kNone after the last.
    std::uint32_t Next(std::uint32_t id) const { return m_next[id]; }
    std::uint32_t Canonical(std::uint32_t id) const { return m_canonical[id]; }

    std::size_t MemoryUsed() const;

private:
    const CListing* m_index = nullptr;
    std::vector<std::uint32_t> m_slots; // first id of each file, open addressing
    std::vector<std::uint32_t> m_next;
    std::vector<std::uint32_t> m_canonical;
};

} // namespace kin
