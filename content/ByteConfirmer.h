#pragma once

#include "content/FileDigests.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kin {

class CFileReader;

namespace contentcache {

// Two files compared byte for byte, from memory where a worker read one
// whole, else read side by side (a large pair's blocks shared out among
// threads). Files found equal learn their whole digest on the way, and a
// pair found to differ near its end is read on to the end for theirs.
class CByteConfirmer
{
public:
    CByteConfirmer(const std::function<bool()>& tick, CFileStates& states, CHeldBytes& held,
                   CFileDigests& digests)
        : m_tick(tick), m_states(states), m_held(held), m_digests(digests)
    {
    }

    // 1 equal, 0 differ, -1 the first file failed or changed, -2 the second
    // did, -3 abandoned.
    int CompareBytes(FileRef refA, FileRef refB);

private:
    // The next block of a file from `total` on, read into `block` or, when
    // its bytes are `held`, from memory; `bytes` is where it lies. The count,
    // 0 at the end, -1 when a read fails.
    ssize_t NextBlock(CFileReader& reader, const char* held, const SState& state,
                      std::uint64_t total, char* block, const char*& bytes);
    // Files found equal, with this whole digest, that had only their first
    // block's.
    void LearnWhole(FileRef refA, FileRef refB, const XXH128_hash_t& whole);
    // The same for a large pair, its blocks shared out among threads.
    int CompareShared(FileRef refA, CFileReader& readerA, FileRef refB, CFileReader& readerB);
    // After a difference in blocks `held` bytes long (still in the buffers,
    // not yet hashed) that follow `before` bytes found equal, reads both
    // files to the end for their digests.
    void FinishDigests(FileRef refA, CFileReader& readerA, FileRef refB, CFileReader& readerB,
                       std::uint64_t before, std::size_t held);

    const std::function<bool()>& m_tick;
    CFileStates& m_states;
    CHeldBytes& m_held;
    CFileDigests& m_digests;
};

} // namespace contentcache
} // namespace kin
