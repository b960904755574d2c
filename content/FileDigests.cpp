#include "content/FileDigests.h"

#include "content/Disks.h"

#include "content/BlockCompare.h"
#include "content/ReadErrors.h"
#include "index/FileRecord.h"
#include "index/Listing.h"
#include "platform/FileReader.h"

namespace kin::contentcache {

CFileDigests::CFileDigests(IFileOpener& opener, const std::function<bool()>& tick,
                           const ReportFn& report, CFileStates& states, CFileClasses& classes,
                           CHeldBytes& held)
    : m_opener(opener), m_tick(tick), m_report(report), m_states(states), m_classes(classes),
      m_held(held)
{
}

CFileDigests::~CFileDigests() = default;

void CFileDigests::SetTargets(const CListing& index, int readThreads, bool diskAware)
{
    m_index = &index;
    m_readThreads = readThreads;
    m_diskAware = diskAware;
    m_blocks.reset();
}

const std::string& CFileDigests::PathOf(FileRef ref)
{
    if (ref == kSource)
        return m_sourceRecord->fullPath;
    m_path.clear();
    m_index->AppendFullPath(ref, m_path);
    return m_path;
}

bool CFileDigests::StillListedAsRead(FileRef ref)
{
    const SFileLocation where = ref == kSource ? m_sourceRecord->location : m_index->Location(ref);
    SFileFacts now;
    const bool known = StatListedFile(where, PathOf(ref), now);
    const bool listed =
        ref == kSource ? now.device == m_sourceRecord->device && now.inode == m_sourceRecord->inode
                       : now.device == m_index->Device(ref) && now.inode == m_index->Inode(ref);
    return known && listed && AsRead(now, m_states.State(ref));
}

EOutcome CFileDigests::Open(FileRef ref, CFileReader& reader)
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
    SState& state = m_states.State(ref);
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

void CFileDigests::MarkFailed(FileRef ref, int error)
{
    if (m_report && error != 0 && m_states.State(ref).Get() != EState::Failed)
        m_report(PathOf(ref), error);
    m_held.LetGo(ref);
    m_classes.Leave(ref);
    m_states.State(ref).Set(EState::Failed);
}

void CFileDigests::MarkFailed(FileRef ref, const CFileReader& reader)
{
    // A read that came up short without an error: the file shrank.
    MarkFailed(ref, reader.Error() != 0 ? reader.Error() : kErrorChanged);
}

void CFileDigests::Reset(FileRef ref)
{
    m_held.LetGo(ref);
    m_classes.Leave(ref);
    m_states.Forget(ref);
    if (ref == m_classes.SourceRef())
        m_classes.SetSourceFrom(0);
}

const char* CFileDigests::ReadPrefix(FileRef ref, CFileReader& reader)
{
    SState& state = m_states.State(ref);
    if (Open(ref, reader) != EOutcome::Done)
        return nullptr;
    char* const block = BlockA();
    const std::size_t want =
        state.size < kFirstBlockSize ? static_cast<std::size_t>(state.size) : kFirstBlockSize;
    const ssize_t got = reader.Read(block, want);
    if (got < 0 || static_cast<std::size_t>(got) != want) {
        MarkFailed(ref, reader);
        return nullptr;
    }
    m_bytesRead += want;
    state.prefix = KeptDigest(XXH3_128bits(block, want));
    if (state.size > kFirstBlockSize) {
        state.Set(EState::Prefix);
        return block;
    }
    // Read whole: what was read must be the file as it was opened.
    if (!StillAsRead(reader, state)) {
        MarkFailed(ref, kErrorChanged);
        return nullptr;
    }
    return block;
}

EOutcome CFileDigests::WholeDigest(FileRef ref)
{
    SState& state = m_states.State(ref);
    if (state.Get() == EState::Whole)
        return EOutcome::Done;
    if (state.Get() != EState::Prefix) {
        m_classes.Leave(ref);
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
        if (!m_blocks->Run(file, nullptr, state.size, OnSeekingDisk(ref), m_tick, equal))
            return EOutcome::Abandoned;
        m_bytesRead += m_blocks->BytesRead();
        if (file.error != 0 || file.short_ || !StillAsRead(reader, state)) {
            MarkFailed(ref, file.error != 0 ? file.error : kErrorChanged);
            return EOutcome::Failed;
        }
        m_states.BecomeWhole(ref, CBlockCompare::Whole(file.blocks));
        return EOutcome::Done;
    }
    XXH3_state_t* const hash = Hash();
    XXH3_128bits_reset(hash);
    char* const block = BlockA();
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = reader.Read(block, kDigestBlockSize,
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
    m_states.BecomeWhole(ref, XXH3_128bits_digest(hash));
    return EOutcome::Done;
}

EOutcome CFileDigests::TailDigest(FileRef ref)
{
    SState& state = m_states.State(ref);
    if (m_states.Large(ref).tailKnown)
        return EOutcome::Done;
    if (state.Get() == EState::Failed)
        return EOutcome::Failed;
    CFileReader reader;
    const EOutcome opened = Open(ref, reader);
    if (opened != EOutcome::Done)
        return opened;
    char* const block = BlockA();
    const ssize_t got = reader.ReadAt(
        block, kLastBlockSize, state.size - kLastBlockSize,
        CBlockCompare::ReadPiece(reader.Fd(), state.size - kLastBlockSize, state.size));
    if (got < 0) {
        MarkFailed(ref, reader);
        return EOutcome::Failed;
    }
    if (got != static_cast<ssize_t>(kLastBlockSize) || !StillAsRead(reader, state)) {
        MarkFailed(ref, kErrorChanged);
        return EOutcome::Failed;
    }
    m_bytesRead += kLastBlockSize;
    SLarge& large = m_states.Large(ref);
    large.tail = KeptDigest(XXH3_64bits(block, kLastBlockSize));
    large.tailKnown = true;
    return EOutcome::Done;
}

CBlockCompare* CFileDigests::SharedReader(std::uint64_t size)
{
    // For files large enough to pay for waking the helpers, which start with
    // the first such file. On a disk that seeks, they take only what the
    // page cache holds and the walk's thread stays the disk's one reader.
    if (m_readThreads <= 1 || size < kLargeFileFrom)
        return nullptr;
    if (!m_blocks)
        m_blocks = std::make_unique<CBlockCompare>(m_readThreads - 1);
    return m_blocks.get();
}

bool CFileDigests::OnSeekingDisk(FileRef ref)
{
    if (!m_diskAware)
        return false;
    const std::uint64_t device = ref == kSource ? m_sourceRecord->device : m_index->Device(ref);
    const auto known = m_seeks.find(device);
    return known != m_seeks.end() ? known->second : (m_seeks[device] = IsRotational(device));
}

char* CFileDigests::BlockA()
{
    if (!m_blockA)
        m_blockA = std::make_unique_for_overwrite<char[]>(kDigestBlockSize);
    return m_blockA.get();
}

char* CFileDigests::BlockB()
{
    if (!m_blockB)
        m_blockB = std::make_unique_for_overwrite<char[]>(kDigestBlockSize);
    return m_blockB.get();
}

XXH3_state_t* CFileDigests::Hash()
{
    if (!m_hash)
        m_hash.reset(XXH3_createState());
    return m_hash.get();
}

XXH3_state_t* CFileDigests::SecondHash()
{
    if (!m_hashB)
        m_hashB.reset(XXH3_createState());
    return m_hashB.get();
}

std::size_t CFileDigests::MemoryUsed() const
{
    return m_blocks ? m_blocks->MemoryUsed() : 0;
}

} // namespace kin::contentcache
