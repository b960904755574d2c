#include "ContentCache.h"

#include "FileReader.h"
#include "PrefixReadPool.h"
#include "SameFileTable.h"
#include "TargetIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kin {

CContentCache::CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report)
    : m_opener(opener), m_tick(std::move(tick)), m_report(std::move(report))
{
}

CContentCache::~CContentCache() = default;

void CContentCache::SetTargets(const CTargetIndex& index, const CSameFileTable& same,
                               int readThreads)
{
    static_assert(CPrefixReadPool::kPrefixSize == kPrefixSize);
    m_index = &index;
    m_same = &same;
    m_pool.reset();
    if (readThreads > 1)
        m_pool = std::make_unique<CPrefixReadPool>(index, readThreads);
    m_states.assign(index.Count(), SState{});
    m_classIds.assign(index.Count(), kNoClass);
}

void CContentCache::BeginSource(const CFileRecord& source)
{
    m_sourceRecord = &source;
    const std::uint32_t id = m_same ? m_same->First(source.device, source.inode) : kNone;
    m_sourceRef = id == kNone ? kSource : id;
    m_source = SState{};
    m_sourceClass = kNoClass;
    m_sourceFrom = 0;
}

const std::string& CContentCache::PathOf(FileRef ref)
{
    if (ref == kSource)
        return m_sourceRecord->fullPath;
    m_path.clear();
    m_index->AppendFullPath(ref, m_path);
    return m_path;
}

char* CContentCache::BlockA()
{
    if (!m_blockA)
        m_blockA = std::make_unique<char[]>(kBlockSize);
    return m_blockA.get();
}

char* CContentCache::BlockB()
{
    if (!m_blockB)
        m_blockB = std::make_unique<char[]>(kBlockSize);
    return m_blockB.get();
}

CContentCache::SGroupKey CContentCache::GroupOf(const SState& state)
{
    return SGroupKey{state.size, state.prefix.low64, state.prefix.high64};
}

namespace {

std::size_t SlotOf(std::uint64_t size, std::uint64_t low, std::size_t mask)
{
    return static_cast<std::size_t>(low ^ size * 0x9E3779B97F4A7C15ull) & mask;
}

} // namespace

std::int32_t CContentCache::FirstOfGroup(const SGroupKey& key) const
{
    if (m_groupFirst.empty())
        return kNoClass;
    const std::size_t mask = m_groupFirst.size() - 1;
    for (std::size_t at = SlotOf(key.size, key.low, mask); m_groupFirst[at] != kNoClass;
         at = (at + 1) & mask) {
        if (m_classes[static_cast<std::size_t>(m_groupFirst[at])].key == key)
            return m_groupFirst[at];
    }
    return kNoClass;
}

std::int32_t CContentCache::Found(FileRef ref, const SGroupKey& key)
{
    const auto id = static_cast<std::int32_t>(m_classes.size());
    m_classes.emplace_back();
    m_classes.back().key = key;
    const std::int32_t first = FirstOfGroup(key);
    if (first != kNoClass) {
        SClass& head = m_classes[static_cast<std::size_t>(first)];
        m_classes[static_cast<std::size_t>(head.lastInGroup)].nextInGroup = id;
        head.lastInGroup = id;
    } else {
        // Kept under half full; grown, every group's first class moves over.
        if ((m_groupCount + 1) * 2 > m_groupFirst.size()) {
            std::vector<std::int32_t> grown(std::max<std::size_t>(64, m_groupFirst.size() * 2),
                                            kNoClass);
            const std::size_t mask = grown.size() - 1;
            for (const std::int32_t held : m_groupFirst) {
                if (held == kNoClass)
                    continue;
                const SGroupKey& k = m_classes[static_cast<std::size_t>(held)].key;
                std::size_t at = SlotOf(k.size, k.low, mask);
                while (grown[at] != kNoClass)
                    at = (at + 1) & mask;
                grown[at] = held;
            }
            m_groupFirst = std::move(grown);
        }
        const std::size_t mask = m_groupFirst.size() - 1;
        std::size_t at = SlotOf(key.size, key.low, mask);
        while (m_groupFirst[at] != kNoClass)
            at = (at + 1) & mask;
        m_groupFirst[at] = id;
        ++m_groupCount;
        m_classes.back().lastInGroup = id;
    }
    Join(ref, id);
    return id;
}

bool CContentCache::AsRead(const SFileFacts& facts, const SState& state)
{
    return facts.size == state.size && facts.modified == state.modified &&
           facts.modifiedNanos == state.modifiedNanos;
}

bool CContentCache::StillAsRead(const CFileReader& reader, const SState& state)
{
    SFileFacts after;
    return StatFd(reader.Fd(), after) && AsRead(after, state);
}

void CContentCache::ReportFailure(const CFileReader& reader, FileRef ref)
{
    if (m_report && reader.Error() != 0)
        m_report(PathOf(ref), reader.Error());
}

CContentCache::EOutcome CContentCache::Open(FileRef ref, CFileReader& reader)
{
    ++m_opens;
    const SFileLocation where =
        ref == kSource ? m_sourceRecord->location : m_index->Location(ref);
    if (!m_opener.Open(reader, where, PathOf(ref))) {
        ReportFailure(reader, ref);
        MarkFailed(ref);
        return EOutcome::Failed;
    }
    const SFileFacts& facts = reader.Facts();
    const bool listed = ref == kSource ? facts.device == m_sourceRecord->device &&
                                             facts.inode == m_sourceRecord->inode
                                       : facts.device == m_index->Device(ref) &&
                                             facts.inode == m_index->Inode(ref);
    // Its name leads to another file by now: the listed one is out of reach.
    if (!listed) {
        MarkFailed(ref);
        return EOutcome::Failed;
    }
    SState& state = State(ref);
    if (state.state == EState::Unknown) {
        state.size = facts.size;
        state.modified = facts.modified;
        state.modifiedNanos = facts.modifiedNanos;
        return EOutcome::Done;
    }
    if (!AsRead(facts, state)) {
        Reset(ref);
        return EOutcome::Changed;
    }
    return EOutcome::Done;
}

void CContentCache::MarkFailed(FileRef ref)
{
    Leave(ref);
    State(ref).state = EState::Failed;
}

void CContentCache::Reset(FileRef ref)
{
    Leave(ref);
    State(ref) = SState{};
    if (ref == m_sourceRef)
        m_sourceFrom = 0;
}

void CContentCache::Join(FileRef ref, std::int32_t classId)
{
    ClassId(ref) = classId;
    if (ref == kSource)
        return;
    SState& state = State(ref);
    // After the representative, so it stays the one confirmed against.
    SClass& joined = m_classes[static_cast<std::size_t>(classId)];
    if (joined.head == kNone) {
        joined.head = ref;
        state.nextMember = kNone;
        return;
    }
    SState& head = State(joined.head);
    state.nextMember = head.nextMember;
    head.nextMember = ref;
}

void CContentCache::Leave(FileRef ref)
{
    SState& state = State(ref);
    const std::int32_t classId = std::exchange(ClassId(ref), kNoClass);
    const FileRef next = std::exchange(state.nextMember, kNone);
    if (classId < 0 || ref == kSource)
        return;
    SClass& left = m_classes[static_cast<std::size_t>(classId)];
    if (left.head == ref) {
        left.head = next;
        return;
    }
    for (FileRef at = left.head; at != kNone; at = State(at).nextMember) {
        if (State(at).nextMember == ref) {
            State(at).nextMember = next;
            return;
        }
    }
}

CContentCache::FileRef CContentCache::Representative(std::int32_t classId) const
{
    const FileRef head = m_classes[static_cast<std::size_t>(classId)].head;
    if (head != kNone)
        return head;
    return m_sourceRef == kSource && m_sourceClass == classId ? kSource : kNone;
}

void CContentCache::ReadAhead(std::span<const std::uint32_t> ids)
{
    if (!m_pool)
        return;
    m_ahead.clear();
    for (const std::uint32_t id : ids) {
        const FileRef ref = m_same->Canonical(id);
        // A file under several ids is read once, at its first.
        if (State(ref).state == EState::Unknown &&
            (ref == id || std::find(m_ahead.begin(), m_ahead.end(), ref) == m_ahead.end()))
            m_ahead.push_back(ref);
    }
    // Waking the workers costs more than a few files take to read.
    if (m_ahead.size() < 8) {
        m_pool->Cancel();
        return;
    }
    m_pool->Start(m_ahead);
}

void CContentCache::EndReadAhead()
{
    if (m_pool)
        m_pool->Cancel();
}

bool CContentCache::AdoptPrefix(FileRef ref)
{
    const CPrefixReadPool::SResult* read = m_pool->Take(m_tick);
    // Abandoned while waiting: nothing is known of the file yet.
    if (!read)
        return false;
    ++m_opens;
    using ERead = CPrefixReadPool::EOutcome;
    if (read->outcome == ERead::OpenFailed || read->outcome == ERead::ReadFailed) {
        if (m_report && read->error != 0)
            m_report(PathOf(ref), read->error);
    }
    if (read->outcome != ERead::Read) {
        MarkFailed(ref);
        return false;
    }
    SState& state = State(ref);
    state.size = read->facts.size;
    state.modified = read->facts.modified;
    state.modifiedNanos = read->facts.modifiedNanos;
    m_bytesRead += read->length;
    state.prefix = read->prefix;
    if (state.size > kPrefixSize) {
        state.state = EState::Prefix;
        return true;
    }
    Digested(ref, read->bytes, read->length);
    return true;
}

void CContentCache::Digested(FileRef ref, const char* bytes, std::size_t length)
{
    SState& state = State(ref);
    state.whole = state.prefix;
    state.state = EState::Whole;
    if (length != 0)
        ClassOfSmall(ref, bytes);
}

bool CContentCache::PrefixDigest(FileRef ref)
{
    SState& state = State(ref);
    if (state.state == EState::Failed)
        return false;
    if (state.state != EState::Unknown)
        return true;
    if (m_pool && ref != kSource) {
        // Results of files read since by other means are passed over.
        std::uint32_t next = m_pool->Next();
        while (next != CPrefixReadPool::kNone && State(next).state != EState::Unknown) {
            m_pool->Drop();
            next = m_pool->Next();
        }
        if (next == ref)
            return AdoptPrefix(ref);
    }
    CFileReader reader;
    if (Open(ref, reader) != EOutcome::Done)
        return false;
    char* const block = BlockA();
    const std::size_t want =
        state.size < kPrefixSize ? static_cast<std::size_t>(state.size) : kPrefixSize;
    const ssize_t got = reader.Read(block, want);
    if (got < 0)
        ReportFailure(reader, ref);
    if (got < 0 || static_cast<std::size_t>(got) != want) {
        MarkFailed(ref);
        return false;
    }
    m_bytesRead += want;
    state.prefix = XXH3_128bits(block, want);
    if (state.size > kPrefixSize) {
        state.state = EState::Prefix;
        return true;
    }
    // Read whole: what was read must be the file as it was opened.
    if (!StillAsRead(reader, state)) {
        MarkFailed(ref);
        return false;
    }
    Digested(ref, block, want);
    return true;
}

bool CContentCache::SourcePrefix(XXH128_hash_t& digest)
{
    if (!PrefixDigest(m_sourceRef))
        return false;
    digest = State(m_sourceRef).prefix;
    return true;
}

bool CContentCache::TargetPrefix(std::uint32_t id, XXH128_hash_t& digest)
{
    const FileRef ref = m_same->Canonical(id);
    if (!PrefixDigest(ref))
        return false;
    digest = State(ref).prefix;
    return true;
}

CContentCache::EOutcome CContentCache::WholeDigest(FileRef ref)
{
    SState& state = State(ref);
    if (state.state == EState::Whole)
        return EOutcome::Done;
    if (state.state != EState::Prefix) {
        Leave(ref);
        return EOutcome::Failed;
    }
    CFileReader reader;
    const EOutcome opened = Open(ref, reader);
    if (opened != EOutcome::Done)
        return opened;
    if (!m_hash)
        m_hash.reset(XXH3_createState());
    XXH3_state_t* const hash = m_hash.get();
    XXH3_128bits_reset(hash);
    char* const block = BlockA();
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = reader.Read(block, kBlockSize);
        if (got < 0) {
            ReportFailure(reader, ref);
            MarkFailed(ref);
            return EOutcome::Failed;
        }
        if (got == 0)
            break;
        XXH3_128bits_update(hash, block, static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
        m_bytesRead += static_cast<std::uint64_t>(got);
        if (m_tick && !m_tick())
            return EOutcome::Abandoned;
    }
    // A file that grew, shrank or was rewritten while it was read is left out.
    if (total != state.size || !StillAsRead(reader, state)) {
        MarkFailed(ref);
        return EOutcome::Failed;
    }
    state.whole = XXH3_128bits_digest(hash);
    state.state = EState::Whole;
    return EOutcome::Done;
}

CContentCache::EOutcome CContentCache::TailDigest(FileRef ref)
{
    SState& state = State(ref);
    if (state.tailKnown)
        return EOutcome::Done;
    if (state.state == EState::Failed)
        return EOutcome::Failed;
    CFileReader reader;
    const EOutcome opened = Open(ref, reader);
    if (opened != EOutcome::Done)
        return opened;
    char* const block = BlockA();
    const ssize_t got = reader.ReadAt(block, kTailSize, state.size - kTailSize);
    if (got < 0)
        ReportFailure(reader, ref);
    if (got != static_cast<ssize_t>(kTailSize) || !StillAsRead(reader, state)) {
        MarkFailed(ref);
        return EOutcome::Failed;
    }
    m_bytesRead += kTailSize;
    state.tail = XXH3_64bits(block, kTailSize);
    state.tailKnown = true;
    return EOutcome::Done;
}

bool CContentCache::LoadClassBytes(std::int32_t classId, std::size_t size)
{
    for (;;) {
        const FileRef rep = Representative(classId);
        if (rep == kNone)
            return false;
        CFileReader reader;
        if (Open(rep, reader) != EOutcome::Done)
            continue; // it has left the class: the next member stands in
        auto bytes = std::make_unique<char[]>(size);
        const ssize_t got = reader.Read(bytes.get(), size);
        if (got < 0)
            ReportFailure(reader, rep);
        if (got < 0 || static_cast<std::size_t>(got) != size || !StillAsRead(reader, State(rep))) {
            MarkFailed(rep);
            continue;
        }
        m_bytesRead += size;
        m_classes[static_cast<std::size_t>(classId)].bytes = std::move(bytes);
        m_heldBytes += size;
        return true;
    }
}

void CContentCache::ClassOfSmall(FileRef ref, const char* bytes)
{
    // Beyond this, representatives are compared from disk as large files are.
    constexpr std::size_t kHeldLimit = 64u << 20;
    const SState& state = State(ref);
    const auto size = static_cast<std::size_t>(state.size);
    const SGroupKey key = GroupOf(state);
    for (std::int32_t id = FirstOfGroup(key); id != kNoClass;
         id = m_classes[static_cast<std::size_t>(id)].nextInGroup) {
        const SClass& held = m_classes[static_cast<std::size_t>(id)];
        if (!held.bytes) {
            if (m_heldBytes + size > kHeldLimit)
                return;
            if (!LoadClassBytes(id, size))
                continue;
        }
        if (std::memcmp(held.bytes.get(), bytes, size) == 0) {
            Join(ref, id);
            return;
        }
    }
    if (ref == kSource) {
        m_sourceFrom = static_cast<std::int32_t>(m_classes.size());
        return;
    }
    Found(ref, key);
}

int CContentCache::CompareBytes(FileRef refA, FileRef refB)
{
    CFileReader readerA;
    if (Open(refA, readerA) != EOutcome::Done)
        return -1;
    CFileReader readerB;
    if (Open(refB, readerB) != EOutcome::Done)
        return -2;
    SState& a = State(refA);
    SState& b = State(refB);
    char* const blockA = BlockA();
    char* const blockB = BlockB();
    if (!m_hash)
        m_hash.reset(XXH3_createState());
    // Bytes found equal are the bytes of both files: one digest serves both.
    XXH3_state_t* const hash = m_hash.get();
    XXH3_128bits_reset(hash);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = readerA.Read(blockA, kBlockSize);
        const ssize_t m = readerB.Read(blockB, kBlockSize);
        if (n < 0) {
            ReportFailure(readerA, refA);
            MarkFailed(refA);
            return -1;
        }
        if (m < 0) {
            ReportFailure(readerB, refB);
            MarkFailed(refB);
            return -2;
        }
        m_bytesRead += static_cast<std::uint64_t>(n + m);
        if (n != m)
            return 0;
        if (n == 0)
            break;
        if (std::memcmp(blockA, blockB, static_cast<std::size_t>(n)) != 0) {
            // Near the end, reading on to the end costs little and spares
            // whole rereads once a third file of the group turns up.
            const std::uint64_t seen = total + static_cast<std::uint64_t>(n);
            if (a.size - std::min(a.size, seen) <= seen)
                FinishDigests(readerA, a, readerB, b, static_cast<std::size_t>(n));
            return 0;
        }
        XXH3_128bits_update(hash, blockA, static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
        if (m_tick && !m_tick())
            return -3;
    }
    if (total != a.size || !StillAsRead(readerA, a)) {
        MarkFailed(refA);
        return -1;
    }
    if (total != b.size || !StillAsRead(readerB, b)) {
        MarkFailed(refB);
        return -2;
    }
    if (a.state == EState::Prefix || b.state == EState::Prefix) {
        const XXH128_hash_t whole = XXH3_128bits_digest(hash);
        for (SState* state : {&a, &b}) {
            if (state->state == EState::Prefix) {
                state->whole = whole;
                state->state = EState::Whole;
            }
        }
    }
    return 1;
}

void CContentCache::FinishDigests(CFileReader& readerA, SState& a, CFileReader& readerB,
                                  SState& b, std::size_t held)
{
    if (a.state != EState::Prefix && b.state != EState::Prefix)
        return;
    if (!m_hashB)
        m_hashB.reset(XXH3_createState());
    XXH3_state_t* const hashA = m_hash.get();
    XXH3_state_t* const hashB = m_hashB.get();
    XXH3_copyState(hashB, hashA);
    std::uint64_t total = 0;
    std::size_t n = held;
    std::size_t m = held;
    do {
        XXH3_128bits_update(hashA, m_blockA.get(), n);
        XXH3_128bits_update(hashB, m_blockB.get(), m);
        total += n;
        if (m_tick && !m_tick())
            return;
        const ssize_t gotA = readerA.Read(m_blockA.get(), kBlockSize);
        const ssize_t gotB = readerB.Read(m_blockB.get(), kBlockSize);
        if (gotA < 0 || gotB != gotA)
            return;
        n = static_cast<std::size_t>(gotA);
        m = static_cast<std::size_t>(gotB);
        m_bytesRead += n + m;
    } while (n != 0);
    // Only whole files that stayed as read get a digest; the verdict itself
    // does not depend on it.
    if (total != a.size || total != b.size || !StillAsRead(readerA, a) ||
        !StillAsRead(readerB, b))
        return;
    if (a.state == EState::Prefix) {
        a.whole = XXH3_128bits_digest(hashA);
        a.state = EState::Whole;
    }
    if (b.state == EState::Prefix) {
        b.whole = XXH3_128bits_digest(hashB);
        b.state = EState::Whole;
    }
}

std::int32_t CContentCache::ClassOf(FileRef ref)
{
    SState& state = State(ref);
    if (ClassId(ref) >= 0)
        return ClassId(ref);
    if (state.state == EState::Failed)
        return kNoClass;
    if (state.state == EState::Unknown)
        return kAgain;
    const SGroupKey key = GroupOf(state);
    const bool large = state.size >= kTailFrom;
    if (large) {
        const EOutcome tail = TailDigest(ref);
        if (tail != EOutcome::Done)
            return tail == EOutcome::Changed ? kAgain : kNoClass;
    }
    // The classes worth a confirmation: with a last block like this file's.
    std::vector<std::int32_t> worth;
    const std::int32_t from = ref == kSource ? m_sourceFrom : 0;
    for (std::int32_t id = FirstOfGroup(key); id != kNoClass;
         id = m_classes[static_cast<std::size_t>(id)].nextInGroup) {
        if (id >= from)
            worth.push_back(id);
    }
    if (large) {
        std::erase_if(worth, [&](std::int32_t id) {
            for (;;) {
                const FileRef rep = Representative(id);
                if (rep == kNone)
                    return true;
                const EOutcome tail = TailDigest(rep);
                if (tail == EOutcome::Done)
                    return State(rep).tail != state.tail;
                if (tail == EOutcome::Abandoned)
                    return true;
            }
        });
    }
    const bool byDigest = worth.size() >= 2;
    if (byDigest) {
        const EOutcome whole = WholeDigest(ref);
        if (whole != EOutcome::Done)
            return whole == EOutcome::Changed ? kAgain : kNoClass;
    }
    for (const std::int32_t id : worth) {
        for (;;) {
            const FileRef rep = Representative(id);
            if (rep == kNone)
                break;
            if (byDigest) {
                const EOutcome whole = WholeDigest(rep);
                if (whole == EOutcome::Abandoned)
                    return kNoClass;
                if (whole != EOutcome::Done)
                    continue; // it left the class: the next member stands in
                if (!XXH128_isEqual(State(rep).whole, state.whole))
                    break;
            }
            const int same = state.size == 0 ? 1 : CompareBytes(ref, rep);
            if (same == 1) {
                Join(ref, id);
                return id;
            }
            if (same == 0)
                break;
            if (same == -1)
                return state.state == EState::Unknown ? kAgain : kNoClass;
            if (same == -3)
                return kNoClass;
        }
    }
    if (ref == kSource) {
        m_sourceFrom = static_cast<std::int32_t>(m_classes.size());
        return kNoClass;
    }
    return Found(ref, key);
}

int CContentCache::CompareWithTarget(const CFileRecord& target, std::uint32_t id)
{
    const CFileRecord& source = *m_sourceRecord;
    if (source.SameFileAs(target))
        return 1;
    if (source.size != target.size)
        return 0;
    if (source.inode == 0 || target.inode == 0) {
        if (!m_direct)
            m_direct = std::make_unique<CDirectContentComparer>(m_opener, m_tick);
        return m_direct->CompareContents(source, target);
    }
    const FileRef sourceRef = m_sourceRef;
    const FileRef targetRef = m_same->Canonical(id);
    // Both classed already: the answer is at hand (the common case of a
    // source meeting many targets of one content, empty files above all).
    const std::int32_t known = m_classIds[targetRef];
    if (known >= 0 && ClassId(sourceRef) >= 0)
        return ClassId(sourceRef) == known ? 1 : 0;
    // A file that changes between reads is read afresh; one that keeps
    // changing is given up on after a few rounds.
    for (int round = 0; round < 3; ++round) {
        if (!PrefixDigest(targetRef) || !PrefixDigest(sourceRef))
            return 0;
        const SState& s = State(sourceRef);
        const SState& t = State(targetRef);
        if (s.size != t.size || !XXH128_isEqual(s.prefix, t.prefix))
            return 0;
        if (s.state == EState::Whole && t.state == EState::Whole &&
            !XXH128_isEqual(s.whole, t.whole))
            return 0;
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
            if (State(targetRef).state == EState::Failed)
                return 0;
            continue;
        }
        return sourceClass == targetClass ? 1 : 0;
    }
    return 0;
}

std::size_t CContentCache::MemoryUsed() const
{
    return sizeof(*this) + m_states.capacity() * sizeof(SState) +
           m_classIds.capacity() * sizeof(std::int32_t) + m_classes.capacity() * sizeof(SClass) +
           m_groupFirst.capacity() * sizeof(std::int32_t) + m_heldBytes;
}

} // namespace kin
