#pragma once

#include "content/FileClasses.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

namespace kin::contentcache {

// The bytes of files held in memory, and their bounds: files as a worker
// read them whole (the bytes their states were read with), compared from
// memory while they are kept, and the bytes of small classes (see SClass).
class CHeldBytes
{
public:
    explicit CHeldBytes(CFileClasses& classes) : m_classes(classes) {}

    // The bytes of a file a worker read whole, while they are kept; null
    // otherwise. The current source's are kept while it is compared; a
    // target's, the most recent within kWholeLimit.
    const char* HeldBytes(FileRef ref) const;
    void Hold(FileRef ref, std::unique_ptr<char[]> bytes, std::size_t size);
    void LetGo(FileRef ref);

    // Whether a small class's bytes of this size may be kept for good.
    bool MayKeep(std::size_t size) const { return m_heldBytes + size <= kHeldLimit; }
    // A class's bytes read from a member, kept for good; where they lie.
    const char* KeepForGood(std::int32_t classId, std::unique_ptr<char[]> bytes, std::size_t size);
    // A class's bytes, held for a while, kept for good once a second file
    // matched them, while the bytes kept stay within their bound.
    void KeepBytes(std::int32_t classId, std::size_t size);
    // The bytes of a class just founded, held for a while: the oldest
    // founders' are let go beyond kRecentLimit.
    void HoldFounder(std::int32_t classId, std::unique_ptr<char[]> bytes, std::size_t size);

    std::size_t MemoryUsed() const;

private:
    // Small classes' bytes kept for good, and founders' bytes kept for a
    // while, at most: beyond these, a member is read again to compare with.
    static constexpr std::size_t kHeldLimit = 16u << 20;
    static constexpr std::size_t kRecentLimit = 4u << 20;
    static constexpr std::size_t kWholeLimit = 32u << 20;

    CFileClasses& m_classes;
    // Files as a worker read them whole, when it did. The current source
    // apart; the targets', oldest first, and their total.
    std::unique_ptr<char[]> m_sourceBytes;
    std::size_t m_sourceSize = 0;
    struct SWhole
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    std::unordered_map<FileRef, SWhole> m_whole;
    std::deque<FileRef> m_wholeOrder;
    std::size_t m_wholeTotal = 0;

    std::size_t m_heldBytes = 0; // small classes' bytes kept for good
    // Founders' bytes kept for a while, oldest first, and their total.
    std::deque<std::int32_t> m_recentFounders;
    std::size_t m_recentBytes = 0;
};

} // namespace kin::contentcache
