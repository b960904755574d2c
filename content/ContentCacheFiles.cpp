// Opening a file for the content cache, the "as read" check, and its tail and whole digests.
#include "content/ContentCache.h"

#include "content/BlockCompare.h"
#include "index/TargetIndex.h"
#include "platform/FileReader.h"

namespace kin {

bool CContentCache::AsRead(const SFileFacts& facts, const SState& state)
{
    return facts.size == state.size && facts.modified == state.modified &&
           (facts.modifiedNanos & kNanosMask) == state.modifiedNanos &&
           facts.changed == state.changed;
}

bool CContentCache::StillAsRead(const CFileReader& reader, const SState& state)
{
    SFileFacts after;
    return StatFd(reader.Fd(), after) && AsRead(after, state);
}

bool CContentCache::StillListedAsRead(FileRef ref)
{
    const SFileLocation where = ref == kSource ? m_sourceRecord->location : m_index->Location(ref);
    SFileFacts now;
    const bool known = StatListedFile(where, PathOf(ref), now);
    const bool listed =
        ref == kSource ? now.device == m_sourceRecord->device && now.inode == m_sourceRecord->inode
                       : now.device == m_index->Device(ref) && now.inode == m_index->Inode(ref);
    return known && listed && AsRead(now, State(ref));
}

CContentCache::EOutcome CContentCache::Open(FileRef ref, CFileReader& reader)
{
    ++m_opens;
    const SFileLocation where = ref == kSource ? m_sourceRecord->location : m_index->Location(ref);
    if (!m_opener.Open(reader, where, PathOf(ref))) {
        // Something else than a file at the name: the listed file is gone.
        MarkFailed(ref, reader.NotAFile()     ? kErrorReplaced
                        : reader.Error() != 0 ? reader.Error()
                                              : EIO);
        return EOutcome::Failed;
    }
    const SFileFacts& facts = reader.Facts();
    const bool listed =
        ref == kSource
            ? facts.device == m_sourceRecord->device && facts.inode == m_sourceRecord->inode
            : facts.device == m_index->Device(ref) && facts.inode == m_index->Inode(ref);
    // Its name leads to another file by now: the listed one is out of reach.
    if (!listed) {
        MarkFailed(ref, kErrorReplaced);
        return EOutcome::Failed;
    }
    SState& state = State(ref);
    if (state.Get() == EState::Unknown) {
        state.TakeFacts(facts);
        return EOutcome::Done;
    }
    if (!AsRead(facts, state)) {
        Reset(ref);
        return EOutcome::Changed;
    }
    return EOutcome::Done;
}

XXH128_hash_t CContentCache::WholeOf(FileRef ref) const
{
    const SState& state = ref == kSource ? m_source : m_states[ref];
    if (state.size <= kPrefixSize)
        return state.prefix;
    const auto large = m_large.find(ref);
    return large == m_large.end() ? XXH128_hash_t{} : large->second.whole;
}

void CContentCache::BecomeWhole(FileRef ref, const XXH128_hash_t& whole)
{
    SState& state = State(ref);
    if (state.size > kPrefixSize)
        Large(ref).whole = whole;
    state.Set(EState::Whole);
}

void CContentCache::MarkFailed(FileRef ref, int error)
{
    if (m_report && error != 0 && State(ref).Get() != EState::Failed)
        m_report(PathOf(ref), error);
    LetGo(ref);
    Leave(ref);
    State(ref).Set(EState::Failed);
}

void CContentCache::MarkFailed(FileRef ref, const CFileReader& reader)
{
    // A read that came up short without an error: the file shrank.
    MarkFailed(ref, reader.Error() != 0 ? reader.Error() : kErrorChanged);
}

void CContentCache::Reset(FileRef ref)
{
    LetGo(ref);
    Leave(ref);
    State(ref) = SState{};
    m_large.erase(ref);
    if (ref == m_sourceRef)
        m_sourceFrom = 0;
}

const char* CContentCache::HeldBytes(FileRef ref) const
{
    if (ref == kSource)
        return m_sourceBytes.get();
    if (m_whole.empty())
        return nullptr;
    const auto found = m_whole.find(ref);
    return found == m_whole.end() ? nullptr : found->second.bytes.get();
}

void CContentCache::Hold(FileRef ref, std::unique_ptr<char[]> bytes, std::size_t size)
{
    if (!bytes)
        return;
    if (ref == kSource) {
        m_sourceBytes = std::move(bytes);
        return;
    }
    LetGo(ref);
    m_whole[ref] = SWhole{std::move(bytes), size};
    m_wholeOrder.push_back(ref);
    m_wholeTotal += size;
    while (m_wholeTotal > kWholeLimit) {
        LetGo(m_wholeOrder.front());
        m_wholeOrder.pop_front();
    }
}

void CContentCache::LetGo(FileRef ref)
{
    if (ref == kSource) {
        m_sourceBytes.reset();
        return;
    }
    if (m_whole.empty())
        return;
    const auto found = m_whole.find(ref);
    if (found == m_whole.end())
        return;
    m_wholeTotal -= found->second.size;
    m_whole.erase(found);
}

CContentCache::EOutcome CContentCache::WholeDigest(FileRef ref)
{
    SState& state = State(ref);
    if (state.Get() == EState::Whole)
        return EOutcome::Done;
    if (state.Get() != EState::Prefix) {
        Leave(ref);
        return EOutcome::Failed;
    }
    CFileReader reader;
    const EOutcome opened = Open(ref, reader);
    if (opened != EOutcome::Done)
        return opened;
    if (SharedReader(state.size)) {
        CBlockCompare::SFile file;
        file.fd = reader.Fd();
        bool equal = false;
        if (!m_blocks->Run(file, nullptr, state.size, m_tick, equal))
            return EOutcome::Abandoned;
        m_bytesRead += m_blocks->BytesRead();
        if (file.error != 0 || file.short_ || !StillAsRead(reader, state)) {
            MarkFailed(ref, file.error != 0 ? file.error : kErrorChanged);
            return EOutcome::Failed;
        }
        BecomeWhole(ref, CBlockCompare::Whole(file.blocks));
        return EOutcome::Done;
    }
    if (!m_hash)
        m_hash.reset(XXH3_createState());
    XXH3_state_t* const hash = m_hash.get();
    XXH3_128bits_reset(hash);
    char* const block = BlockA();
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = reader.Read(block, kBlockSize,
                                        CBlockCompare::ReadPiece(reader.Fd(), total, state.size));
        if (got < 0) {
            MarkFailed(ref, reader);
            return EOutcome::Failed;
        }
        if (got == 0)
            break;
        CBlockCompare::AddBlock(hash, block, static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
        m_bytesRead += static_cast<std::uint64_t>(got);
        if (m_tick && !m_tick())
            return EOutcome::Abandoned;
    }
    // A file that grew, shrank or was rewritten while it was read is left out.
    if (total != state.size || !StillAsRead(reader, state)) {
        MarkFailed(ref, kErrorChanged);
        return EOutcome::Failed;
    }
    BecomeWhole(ref, XXH3_128bits_digest(hash));
    return EOutcome::Done;
}

CContentCache::EOutcome CContentCache::TailDigest(FileRef ref)
{
    SState& state = State(ref);
    if (Large(ref).tailKnown)
        return EOutcome::Done;
    if (state.Get() == EState::Failed)
        return EOutcome::Failed;
    CFileReader reader;
    const EOutcome opened = Open(ref, reader);
    if (opened != EOutcome::Done)
        return opened;
    char* const block = BlockA();
    const ssize_t got =
        reader.ReadAt(block, kTailSize, state.size - kTailSize,
                      CBlockCompare::ReadPiece(reader.Fd(), state.size - kTailSize, state.size));
    if (got < 0) {
        MarkFailed(ref, reader);
        return EOutcome::Failed;
    }
    if (got != static_cast<ssize_t>(kTailSize) || !StillAsRead(reader, state)) {
        MarkFailed(ref, kErrorChanged);
        return EOutcome::Failed;
    }
    m_bytesRead += kTailSize;
    SLarge& large = Large(ref);
    large.tail = XXH3_64bits(block, kTailSize);
    large.tailKnown = true;
    return EOutcome::Done;
}

} // namespace kin
