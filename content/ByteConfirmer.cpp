#include "content/ByteConfirmer.h"

#include "content/BlockCompare.h"
#include "content/ReadErrors.h"
#include "platform/FileReader.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace kin::contentcache {

int CByteConfirmer::CompareBytes(FileRef refA, FileRef refB)
{
    // A file a worker read whole is compared from memory.
    const char* const heldA = m_held.HeldBytes(refA);
    const char* const heldB = m_held.HeldBytes(refB);
    CFileReader readerA;
    if (!heldA && m_digests.Open(refA, readerA) != EOutcome::Done)
        return -1;
    CFileReader readerB;
    if (!heldB && m_digests.Open(refB, readerB) != EOutcome::Done)
        return -2;
    SState& a = m_states.State(refA);
    SState& b = m_states.State(refB);
    if (!heldA && !heldB && m_digests.SharedReader(a.size))
        return CompareShared(refA, readerA, refB, readerB);
    // Bytes found equal are the bytes of both files: one digest serves both.
    XXH3_state_t* const hash = m_digests.Hash();
    XXH3_128bits_reset(hash);
    std::uint64_t total = 0;
    for (;;) {
        const char* bytesA = nullptr;
        const char* bytesB = nullptr;
        const ssize_t n = NextBlock(readerA, heldA, a, total, m_digests.BlockA(), bytesA);
        const ssize_t m = NextBlock(readerB, heldB, b, total, m_digests.BlockB(), bytesB);
        if (n < 0) {
            m_digests.MarkFailed(refA, readerA);
            return -1;
        }
        if (m < 0) {
            m_digests.MarkFailed(refB, readerB);
            return -2;
        }
        if (n != m)
            return 0;
        if (n == 0)
            break;
        if (std::memcmp(bytesA, bytesB, static_cast<std::size_t>(n)) != 0) {
            // Near the end, reading on to the end costs little and spares
            // whole rereads once a third file of the group turns up.
            const std::uint64_t seen = total + static_cast<std::uint64_t>(n);
            if (!heldA && !heldB && a.size - std::min(a.size, seen) <= seen)
                FinishDigests(refA, readerA, refB, readerB, total, static_cast<std::size_t>(n));
            return 0;
        }
        CBlockCompare::AddBlock(hash, bytesA, static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
        if (m_tick && !m_tick())
            return -3;
    }
    // Bytes held were the file's as read when they were read; the file must
    // still be as read now that they were compared.
    if (heldA ? !m_digests.StillListedAsRead(refA) : total != a.size || !StillAsRead(readerA, a)) {
        m_digests.MarkFailed(refA, kErrorChanged);
        return -1;
    }
    if (heldB ? !m_digests.StillListedAsRead(refB) : total != b.size || !StillAsRead(readerB, b)) {
        m_digests.MarkFailed(refB, kErrorChanged);
        return -2;
    }
    if (a.Get() == EState::Prefix || b.Get() == EState::Prefix)
        LearnWhole(refA, refB, XXH3_128bits_digest(hash));
    return 1;
}

ssize_t CByteConfirmer::NextBlock(CFileReader& reader, const char* held, const SState& state,
                                  std::uint64_t total, char* block, const char*& bytes)
{
    if (held) {
        // The bytes in memory end where the file ended when it was read.
        bytes = held + total;
        return static_cast<ssize_t>(std::min<std::uint64_t>(kDigestBlockSize, state.size - total));
    }
    bytes = block;
    const ssize_t n = reader.Read(block, kDigestBlockSize,
                                  CBlockCompare::ReadPiece(reader.Fd(), total, state.size));
    if (n > 0)
        m_digests.CountRead(static_cast<std::uint64_t>(n));
    return n;
}

void CByteConfirmer::LearnWhole(FileRef refA, FileRef refB, const XXH128_hash_t& whole)
{
    for (const FileRef ref : {refA, refB}) {
        if (m_states.State(ref).Get() == EState::Prefix)
            m_states.BecomeWhole(ref, whole);
    }
}

int CByteConfirmer::CompareShared(FileRef refA, CFileReader& readerA, FileRef refB,
                                  CFileReader& readerB)
{
    SState& a = m_states.State(refA);
    SState& b = m_states.State(refB);
    CBlockCompare& blocks = *m_digests.SharedReader(a.size);
    CBlockCompare::SFile fileA;
    CBlockCompare::SFile fileB;
    fileA.fd = readerA.Fd();
    fileB.fd = readerB.Fd();
    bool equal = false;
    const bool cachedOnly = m_digests.OnSeekingDisk(refA) || m_digests.OnSeekingDisk(refB);
    if (!blocks.Run(fileA, &fileB, a.size, cachedOnly, m_tick, equal))
        return -3;
    for (const auto& [ref, file, failed] :
         {std::tuple{refA, &fileA, -1}, std::tuple{refB, &fileB, -2}}) {
        if (file->error != 0 || file->short_) {
            m_digests.MarkFailed(ref, file->error != 0 ? file->error : kErrorChanged);
            return failed;
        }
    }
    m_digests.CountRead(blocks.BytesRead());
    if (!equal)
        return 0;
    if (!StillAsRead(readerA, a)) {
        m_digests.MarkFailed(refA, kErrorChanged);
        return -1;
    }
    if (!StillAsRead(readerB, b)) {
        m_digests.MarkFailed(refB, kErrorChanged);
        return -2;
    }
    LearnWhole(refA, refB, CBlockCompare::Whole(fileA.blocks));
    return 1;
}

void CByteConfirmer::FinishDigests(FileRef refA, CFileReader& readerA, FileRef refB,
                                   CFileReader& readerB, std::uint64_t before, std::size_t held)
{
    const SState& a = m_states.State(refA);
    const SState& b = m_states.State(refB);
    if (a.Get() != EState::Prefix && b.Get() != EState::Prefix)
        return;
    XXH3_state_t* const hashA = m_digests.Hash();
    XXH3_state_t* const hashB = m_digests.SecondHash();
    XXH3_copyState(hashB, hashA);
    // The digests so far cover the bytes before the held blocks.
    std::uint64_t total = before;
    std::size_t n = held;
    std::size_t m = held;
    do {
        CBlockCompare::AddBlock(hashA, m_digests.BlockA(), n);
        CBlockCompare::AddBlock(hashB, m_digests.BlockB(), m);
        total += n;
        if (m_tick && !m_tick())
            return;
        const ssize_t gotA = readerA.Read(m_digests.BlockA(), kDigestBlockSize,
                                          CBlockCompare::ReadPiece(readerA.Fd(), total, a.size));
        const ssize_t gotB = readerB.Read(m_digests.BlockB(), kDigestBlockSize,
                                          CBlockCompare::ReadPiece(readerB.Fd(), total, b.size));
        if (gotA < 0 || gotB != gotA)
            return;
        n = static_cast<std::size_t>(gotA);
        m = static_cast<std::size_t>(gotB);
        m_digests.CountRead(n + m);
    } while (n != 0);
    // Only whole files that stayed as read get a digest; the verdict itself
    // does not depend on it.
    if (total != a.size || total != b.size || !StillAsRead(readerA, a) || !StillAsRead(readerB, b))
        return;
    if (a.Get() == EState::Prefix)
        m_states.BecomeWhole(refA, XXH3_128bits_digest(hashA));
    if (b.Get() == EState::Prefix)
        m_states.BecomeWhole(refB, XXH3_128bits_digest(hashB));
}

} // namespace kin::contentcache
