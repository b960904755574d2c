// The content cache's test of a pair and its byte-for-byte confirmations.
#include "content/ContentCache.h"

#include "content/BlockCompare.h"
#include "index/SameFileTable.h"
#include "platform/FileReader.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace kin {

int CContentCache::CompareWithTarget(const CFileRecord& target, std::uint32_t id)
{
    const int known = KnownAnswer(target, id);
    if (known >= 0)
        return known;
    const CFileRecord& source = *m_sourceRecord;
    if (source.inode == 0 || target.inode == 0) {
        if (!m_direct)
            m_direct = std::make_unique<CDirectContentComparer>(m_opener, m_tick);
        return m_direct->CompareContents(source, target);
    }
    const FileRef sourceRef = m_sourceRef;
    const FileRef targetRef = m_same->Canonical(id);
    // A file that changes between reads is read afresh; one that keeps
    // changing is given up on after a few rounds.
    for (int round = 0; round < 3; ++round) {
        if (!PrefixDigest(targetRef) || !PrefixDigest(sourceRef))
            return 0;
        const SState& s = State(sourceRef);
        const SState& t = State(targetRef);
        if (s.size != t.size || !XXH128_isEqual(s.prefix, t.prefix))
            return 0;
        if (s.size > kPrefixSize && s.Get() == EState::Whole && t.Get() == EState::Whole &&
            !XXH128_isEqual(WholeOf(sourceRef), WholeOf(targetRef)))
            return 0;
        // Last blocks that differ settle it before the target is classed:
        // classing it may confirm it against other targets, which no source
        // may ever need.
        if (s.size >= kTailFrom) {
            const EOutcome targetTail = TailDigest(targetRef);
            if (targetTail == EOutcome::Changed)
                continue;
            if (targetTail != EOutcome::Done)
                return 0;
            const EOutcome sourceTail = TailDigest(sourceRef);
            if (sourceTail == EOutcome::Changed)
                continue;
            if (sourceTail != EOutcome::Done)
                return 0;
            if (Large(sourceRef).tail != Large(targetRef).tail)
                return 0;
        }
        // The target first: only targets found classes, so a source that is
        // none is never kept as a representative.
        const std::int32_t targetClass = ClassOf(targetRef);
        if (targetClass == kAgain)
            continue;
        if (targetClass < 0)
            return 0;
        const std::int32_t sourceClass = ClassOf(sourceRef);
        if (sourceClass == kAgain)
            continue;
        if (sourceClass < 0)
            return 0;
        // The target may have left its class since, as a representative
        // found changed or failed while the source was confirmed.
        if (ClassId(targetRef) != targetClass) {
            if (State(targetRef).Get() == EState::Failed)
                return 0;
            continue;
        }
        return sourceClass == targetClass ? 1 : 0;
    }
    return 0;
}

int CContentCache::CompareBytes(FileRef refA, FileRef refB)
{
    // A file a worker read whole is compared from memory.
    const char* const heldA = HeldBytes(refA);
    const char* const heldB = HeldBytes(refB);
    CFileReader readerA;
    if (!heldA && Open(refA, readerA) != EOutcome::Done)
        return -1;
    CFileReader readerB;
    if (!heldB && Open(refB, readerB) != EOutcome::Done)
        return -2;
    SState& a = State(refA);
    SState& b = State(refB);
    if (!heldA && !heldB && SharedReader(a.size))
        return CompareShared(refA, readerA, refB, readerB);
    if (!m_hash)
        m_hash.reset(XXH3_createState());
    // Bytes found equal are the bytes of both files: one digest serves both.
    XXH3_state_t* const hash = m_hash.get();
    XXH3_128bits_reset(hash);
    std::uint64_t total = 0;
    for (;;) {
        const char* bytesA = nullptr;
        const char* bytesB = nullptr;
        const ssize_t n = NextBlock(readerA, heldA, a, total, BlockA(), bytesA);
        const ssize_t m = NextBlock(readerB, heldB, b, total, BlockB(), bytesB);
        if (n < 0) {
            MarkFailed(refA, readerA);
            return -1;
        }
        if (m < 0) {
            MarkFailed(refB, readerB);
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
    if (heldA ? !StillListedAsRead(refA) : total != a.size || !StillAsRead(readerA, a)) {
        MarkFailed(refA, kErrorChanged);
        return -1;
    }
    if (heldB ? !StillListedAsRead(refB) : total != b.size || !StillAsRead(readerB, b)) {
        MarkFailed(refB, kErrorChanged);
        return -2;
    }
    if (a.Get() == EState::Prefix || b.Get() == EState::Prefix)
        LearnWhole(refA, refB, XXH3_128bits_digest(hash));
    return 1;
}

ssize_t CContentCache::NextBlock(CFileReader& reader, const char* held, const SState& state,
                                 std::uint64_t total, char* block, const char*& bytes)
{
    if (held) {
        // The bytes in memory end where the file ended when it was read.
        bytes = held + total;
        return static_cast<ssize_t>(std::min<std::uint64_t>(kBlockSize, state.size - total));
    }
    bytes = block;
    const ssize_t n =
        reader.Read(block, kBlockSize, CBlockCompare::ReadPiece(reader.Fd(), total, state.size));
    if (n > 0)
        m_bytesRead += static_cast<std::uint64_t>(n);
    return n;
}

void CContentCache::LearnWhole(FileRef refA, FileRef refB, const XXH128_hash_t& whole)
{
    for (const FileRef ref : {refA, refB}) {
        if (State(ref).Get() == EState::Prefix)
            BecomeWhole(ref, whole);
    }
}

int CContentCache::CompareShared(FileRef refA, CFileReader& readerA, FileRef refB,
                                 CFileReader& readerB)
{
    SState& a = State(refA);
    SState& b = State(refB);
    CBlockCompare::SFile fileA;
    CBlockCompare::SFile fileB;
    fileA.fd = readerA.Fd();
    fileB.fd = readerB.Fd();
    bool equal = false;
    if (!m_blocks->Run(fileA, &fileB, a.size, m_tick, equal))
        return -3;
    for (const auto& [ref, file, failed] :
         {std::tuple{refA, &fileA, -1}, std::tuple{refB, &fileB, -2}}) {
        if (file->error != 0 || file->short_) {
            MarkFailed(ref, file->error != 0 ? file->error : kErrorChanged);
            return failed;
        }
    }
    m_bytesRead += m_blocks->BytesRead();
    if (!equal)
        return 0;
    if (!StillAsRead(readerA, a)) {
        MarkFailed(refA, kErrorChanged);
        return -1;
    }
    if (!StillAsRead(readerB, b)) {
        MarkFailed(refB, kErrorChanged);
        return -2;
    }
    LearnWhole(refA, refB, CBlockCompare::Whole(fileA.blocks));
    return 1;
}

void CContentCache::FinishDigests(FileRef refA, CFileReader& readerA, FileRef refB,
                                  CFileReader& readerB, std::uint64_t before, std::size_t held)
{
    const SState& a = State(refA);
    const SState& b = State(refB);
    if (a.Get() != EState::Prefix && b.Get() != EState::Prefix)
        return;
    if (!m_hashB)
        m_hashB.reset(XXH3_createState());
    XXH3_state_t* const hashA = m_hash.get();
    XXH3_state_t* const hashB = m_hashB.get();
    XXH3_copyState(hashB, hashA);
    // The digests so far cover the bytes before the held blocks.
    std::uint64_t total = before;
    std::size_t n = held;
    std::size_t m = held;
    do {
        CBlockCompare::AddBlock(hashA, m_blockA.get(), n);
        CBlockCompare::AddBlock(hashB, m_blockB.get(), m);
        total += n;
        if (m_tick && !m_tick())
            return;
        const ssize_t gotA = readerA.Read(m_blockA.get(), kBlockSize,
                                          CBlockCompare::ReadPiece(readerA.Fd(), total, a.size));
        const ssize_t gotB = readerB.Read(m_blockB.get(), kBlockSize,
                                          CBlockCompare::ReadPiece(readerB.Fd(), total, b.size));
        if (gotA < 0 || gotB != gotA)
            return;
        n = static_cast<std::size_t>(gotA);
        m = static_cast<std::size_t>(gotB);
        m_bytesRead += n + m;
    } while (n != 0);
    // Only whole files that stayed as read get a digest; the verdict itself
    // does not depend on it.
    if (total != a.size || total != b.size || !StillAsRead(readerA, a) || !StillAsRead(readerB, b))
        return;
    if (a.Get() == EState::Prefix)
        BecomeWhole(refA, XXH3_128bits_digest(hashA));
    if (b.Get() == EState::Prefix)
        BecomeWhole(refB, XXH3_128bits_digest(hashB));
}

} // namespace kin
