#pragma once

#include "content/ReadSizes.h"
#include "platform/FileFacts.h"

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kin {

class CFileReader;

// The parts of the content cache (CContentCache), each of one purpose.
namespace contentcache {

// A file: a target's canonical id, or the current source when it is no target.
using FileRef = std::uint32_t;
constexpr FileRef kSource = 0xFFFFFFFEu;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

enum class EState : std::uint8_t
{
    Unknown,
    Prefix,
    Whole,
    Failed
};
enum class EOutcome : std::uint8_t
{
    Done,
    Failed,
    Changed,
    Abandoned
};
constexpr std::uint32_t kNanosMask = (1u << 30) - 1;
// Packed, as there is one for every target file: the nanoseconds of the
// modification time take 30 bits, the state the other two. A file larger than its
// first block keeps its whole and last-block digests apart (SLarge);
// a smaller one's whole digest is its first block's.
struct SState
{
    XXH128_hash_t prefix{};
    // The facts on the descriptor when the file was first read.
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t changed = 0;
    std::uint32_t modifiedNanos : 30 = 0;
    std::uint32_t stateBits : 2 = 0;
    std::uint32_t nextMember = kNone; // the class's members, representative first

    EState Get() const { return static_cast<EState>(stateBits); }
    void Set(EState to) { stateBits = static_cast<std::uint32_t>(to) & 3u; }
    // The facts its digests belong to, from the descriptor it is read through.
    void TakeFacts(const SFileFacts& facts)
    {
        size = facts.size;
        modified = facts.modified;
        modifiedNanos = facts.modifiedNanos & kNanosMask;
        changed = facts.changed;
    }
};
static_assert(sizeof(SState) == 48);
struct SLarge
{
    XXH128_hash_t whole{};
    std::uint64_t tail = 0;
    bool tailKnown = false;
};

// The digests a state keeps. A test build (KIN_WEAK_DIGEST) keeps two bits
// of each, so that files that differ share digests and only the byte
// comparisons tell them apart.
inline XXH128_hash_t KeptDigest(const XXH128_hash_t& digest)
{
#ifdef KIN_WEAK_DIGEST
    return XXH128_hash_t{digest.low64 & 3u, 0};
#else
    return digest;
#endif
}
inline std::uint64_t KeptDigest(std::uint64_t digest)
{
#ifdef KIN_WEAK_DIGEST
    return digest & 3u;
#else
    return digest;
#endif
}

// Whether facts are still those the file's state was read with.
bool AsRead(const SFileFacts& facts, const SState& state);
bool StillAsRead(const CFileReader& reader, const SState& state);

// What is known of each file: one state per target file in the listing's
// order, under its lowest id, and the source at hand's; the digests of
// files larger than a first block apart.
class CFileStates
{
public:
    // One state for each of `count` target files, nothing known of them.
    void Assign(std::uint32_t count);
    // Nothing known of the source at hand.
    void BeginSource();

    SState& State(FileRef ref) { return ref == kSource ? m_source : m_states[ref]; }
    const SState& State(FileRef ref) const { return ref == kSource ? m_source : m_states[ref]; }
    SLarge& Large(FileRef ref) { return m_large[ref]; }
    // The file's whole digest, once its state is Whole.
    XXH128_hash_t WholeOf(FileRef ref) const;
    // The file read whole, with this digest.
    void BecomeWhole(FileRef ref, const XXH128_hash_t& whole);
    // The file starts again from nothing.
    void Forget(FileRef ref);

    std::size_t MemoryUsed() const;

private:
    std::vector<SState> m_states;
    // By file (the current source under kSource): files larger than a first block, once read.
    std::unordered_map<FileRef, SLarge> m_large;
    SState m_source;
};

} // namespace contentcache
} // namespace kin
