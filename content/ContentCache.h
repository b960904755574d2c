#pragma once

#include "content/ContentComparer.h"
#include "content/PrefixReadPool.h"
#include "content/ReadErrors.h"
#include "index/FileRecord.h"
#include "index/SameFileTable.h"

#include <xxhash.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kin {

class CBlockCompare;
class CFileReader;
class CTargetIndex;
class IFileOpener;

// The Content test without reading a file once per pair. Each file gets a
// digest of its first block and, when needed, of its last block and of the
// whole file, each computed once; files whose digests agree are then compared
// byte for byte with one representative of their class of equal files, so
// the answer is exact.
//
// A file is compared on its facts and bytes as they are when it is read: the
// facts on the descriptor at its first read are the ones its digests belong
// to. A file found with other facts when it is opened again has changed since:
// it is read afresh (and leaves its class) rather than dropped. A file whose
// facts change while it is being read, or that can no longer be reached under
// its name, equals nothing but itself. When a representative fails, the next
// member of its class still as read takes its place.
//
// The states of target files lie in one array in target-index order (one
// state per file, under its lowest id); the source at hand is looked up once.
class CContentCache final
{
public:
    // `tick` is called between blocks; false abandons the file at hand (its
    // comparison answers 0 and nothing about it is remembered).
    // `report` hears of each file that could not be opened or read.
    using ReportFn = std::function<void(const std::string& path, int error)>;
    CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report = {});
    ~CContentCache();
    CContentCache(const CContentCache&) = delete;
    CContentCache& operator=(const CContentCache&) = delete;

    // The listed target set, kept by reference for the cache's life. With
    // `readThreads` above 1, SetSources may read first blocks ahead on that
    // many worker threads (files are then opened by path, not through the
    // opener).
    // `oneDiskReader` is the pool's: the targets lie on a disk that seeks.
    void SetTargets(const CTargetIndex& index, const CSameFileTable& same, int readThreads = 1,
                    bool oneDiskReader = false);
    // The source files in the order the walk is expected to meet them, kept
    // by reference for the cache's life: the first blocks the walk will ask
    // for are read ahead in that order, sources and targets alike, for the
    // files that may be compared at all (a source and a target sharing a
    // key). `tick` is called now and then; false gives up the read-ahead.
    void SetSources(const CTargetIndex& sources, const std::function<bool()>& tick);
    // The source file compared from now on; its record must stay as it is
    // until the next call. `self` is the lowest target id proven to be the
    // same file, whose state it then shares, or kNone.
    void BeginSource(const CFileRecord& source, std::uint32_t self);

    // Digests of the first block (of the current source, of target `id`);
    // false when the file cannot be read.
    bool SourcePrefix(XXH128_hash_t& digest);
    bool TargetPrefix(std::uint32_t id, XXH128_hash_t& digest);

    // The Content test of the current source against target `id` (loaded
    // into `target`): 1 when equal.
    int CompareWithTarget(const CFileRecord& target, std::uint32_t id);
    // Its answer when no file needs to be looked at (sizes that differ, the
    // same file, both files classed already), else -1.
    int KnownAnswer(const CFileRecord& target, std::uint32_t id) const
    {
        const CFileRecord& source = *m_sourceRecord;
        if (source.size != target.size)
            return 0;
        if (IsSameFile(source, target))
            return 1;
        if (source.inode == 0 || target.inode == 0)
            return -1;
        // The common case of a source meeting many targets of one content,
        // empty files above all.
        const std::int32_t known = m_classIds[m_same->Canonical(id)];
        const std::int32_t sourceClass = ClassId(m_sourceRef);
        if (known >= 0 && sourceClass >= 0)
            return sourceClass == known ? 1 : 0;
        return -1;
    }

    // The class of equal files the current source is known to be in, else
    // below 0.
    std::int32_t SourceClass() const { return ClassId(m_sourceRef); }
    // Changes whenever a target file in a class leaves it: while it stays the
    // same, KnownAnswer gives a source of the same class, size and identity
    // the same answer for every target that was in a class (files joining
    // classes do not change it).
    std::uint64_t ClassGeneration() const { return m_classGeneration; }

    static constexpr std::size_t kPrefixSize = 16 * 1024;
    static constexpr std::size_t kBlockSize = 1024 * 1024;
    // Files at least this large are compared on their last block before
    // they are read whole: near-copies often differ only at the end.
    static constexpr std::uint64_t kTailFrom = 4 * kBlockSize;
    static constexpr std::size_t kTailSize = kBlockSize;

    // Opens of every kind so far (digests and confirmations).
    std::uint64_t OpenCount() const { return m_opens; }
    // Bytes read from files so far.
    std::uint64_t BytesRead() const { return m_bytesRead; }
    std::size_t MemoryUsed() const;

private:
    // A file: a target's canonical id, or the current source when it is no target.
    using FileRef = std::uint32_t;
    static constexpr FileRef kSource = 0xFFFFFFFEu;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::int32_t kNoClass = -1;
    // The file changed since it was read and starts again from nothing.
    static constexpr std::int32_t kAgain = -2;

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
    static constexpr std::uint32_t kNanosMask = (1u << 30) - 1;
    // Packed, as there is one for every target file: the nanoseconds of the
    // modification time take 30 bits, the state the other two. A file larger than its
    // first block keeps its whole and last-block digests apart (m_large);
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
    // Files that can be equal share a size and a first block: a group.
    struct SGroupKey
    {
        std::uint64_t size;
        std::uint64_t low;
        std::uint64_t high;
        bool operator==(const SGroupKey&) const = default;
    };
    struct SHashStateFree
    {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    using HashState = std::unique_ptr<XXH3_state_t, SHashStateFree>;
    // Target files confirmed equal byte for byte, chained through their
    // states; the first is the representative. A group of one size and first
    // block holding a single class needs no whole digests: a newcomer is
    // compared with the representative straight away. Once it holds two,
    // digests (the representatives' computed when first needed) pick the one
    // class worth confirming against.
    struct SClass
    {
        SGroupKey key{};
        FileRef head = kNone;
        // The group's classes in the order they were founded; the first
        // also knows the last.
        std::int32_t nextInGroup = kNoClass;
        std::int32_t lastInGroup = kNoClass;
        bool bytesKept = false;
        // The class's bytes, for a small file: kept from its founder's read
        // for a while (a second file of its size and digest mostly turns up
        // soon after), and for good once one does.
        std::unique_ptr<char[]> bytes;
    };

    SState& State(FileRef ref) { return ref == kSource ? m_source : m_states[ref]; }
    std::int32_t& ClassId(FileRef ref) { return ref == kSource ? m_sourceClass : m_classIds[ref]; }
    std::int32_t ClassId(FileRef ref) const
    {
        return ref == kSource ? m_sourceClass : m_classIds[ref];
    }
    // The file's whole digest, once its state is Whole.
    XXH128_hash_t WholeOf(FileRef ref) const;
    // The file read whole, with this digest.
    void BecomeWhole(FileRef ref, const XXH128_hash_t& whole);
    SLarge& Large(FileRef ref) { return m_large[ref]; }
    const std::string& PathOf(FileRef ref);
    static SGroupKey GroupOf(const SState& state);
    std::int32_t FirstOfGroup(const SGroupKey& key) const;
    // A new class founded by `ref`, last of its group.
    std::int32_t Found(FileRef ref, const SGroupKey& key);
    // Whether facts are still those the file's state was read with.
    static bool AsRead(const SFileFacts& facts, const SState& state);
    static bool StillAsRead(const CFileReader& reader, const SState& state);
    // The same for a file not open now, looked at through its name.
    bool StillListedAsRead(FileRef ref);

    // Opens the file and checks it is the one listed and as it was read (an
    // unread file takes the facts it has now).
    EOutcome Open(FileRef ref, CFileReader& reader);
    // The file could not be examined, told to `report` as `error` (see
    // UnreadReason): it equals nothing but itself from now on.
    void MarkFailed(FileRef ref, int error);
    void MarkFailed(FileRef ref, const CFileReader& reader);
    void Reset(FileRef ref);
    void Join(FileRef ref, std::int32_t classId);
    void Leave(FileRef ref);
    // The member to confirm against; the current source stands in for a
    // class it belongs to that has lost every other member.
    FileRef Representative(std::int32_t classId) const;

    bool PrefixDigest(FileRef ref);
    // What a worker read of the file, taken in as PrefixDigest would have read it.
    bool AdoptPrefix(FileRef ref, const CPrefixReadPool::SResult& read);
    // A small file's state once its bytes are read, and its class from them.
    // `pool`, when a worker read the bytes: a class they found keeps them.
    void Digested(FileRef ref, const char* bytes, std::size_t length,
                  CPrefixReadPool* pool = nullptr);
    EOutcome WholeDigest(FileRef ref);
    EOutcome TailDigest(FileRef ref);
    // The class of equal files the file belongs to; kNoClass when it cannot
    // be told (or, for a source that is no target, it is in none), kAgain
    // when it changed and must be read afresh.
    std::int32_t ClassOf(FileRef ref);
    // A small file is read whole with its prefix, so its class is settled
    // from the bytes at hand without opening it again.
    void ClassOfSmall(FileRef ref, const char* bytes, CPrefixReadPool* pool);
    // The bytes of a small class, from memory or read from a member; null
    // when no member can be read.
    const char* ClassBytes(std::int32_t classId, std::size_t size);
    // A class's bytes, held for a while, kept for good once a second file
    // matched them, while the bytes kept stay within their bound.
    void KeepBytes(std::int32_t classId, std::size_t size);
    // Small classes' bytes kept for good, and founders' bytes kept for a
    // while, at most: beyond these, a member is read again to compare with.
    static constexpr std::size_t kHeldLimit = 16u << 20;
    static constexpr std::size_t kRecentLimit = 4u << 20;
    // 1 equal, 0 differ, -1 the first file failed or changed, -2 the second
    // did, -3 abandoned. Files found equal learn their whole digest on the way.
    int CompareBytes(FileRef refA, FileRef refB);
    // The next block of a file from `total` on, read into `block` or, when
    // its bytes are `held`, from memory; `bytes` is where it lies. The count,
    // 0 at the end, -1 when a read fails.
    ssize_t NextBlock(CFileReader& reader, const char* held, const SState& state,
                      std::uint64_t total, char* block, const char*& bytes);
    // The bytes of a file a worker read whole, while they are kept; null
    // otherwise. The current source's are kept while it is compared; a
    // target's, the most recent within kWholeLimit.
    const char* HeldBytes(FileRef ref) const;
    void Hold(FileRef ref, std::unique_ptr<char[]> bytes, std::size_t size);
    void LetGo(FileRef ref);
    static constexpr std::size_t kWholeLimit = 32u << 20;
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
    // The reader of a file of this size by several threads; null when it is
    // read by the walk's thread alone.
    CBlockCompare* SharedReader(std::uint64_t size);
    char* BlockA();
    char* BlockB();

    IFileOpener& m_opener;
    std::function<bool()> m_tick;
    ReportFn m_report;
    const CTargetIndex* m_index = nullptr;
    const CSameFileTable* m_same = nullptr;
    std::vector<SState> m_states;
    // By file (the current source under kSource): files larger than a first block, once read.
    std::unordered_map<FileRef, SLarge> m_large;
    // Apart from the states: one look at a candidate pair reads only these.
    std::vector<std::int32_t> m_classIds;
    std::vector<SClass> m_classes;
    // The first class of each group, by open addressing on the group's key.
    std::vector<std::int32_t> m_groupFirst;
    std::size_t m_groupCount = 0;

    const CFileRecord* m_sourceRecord = nullptr;
    FileRef m_sourceRef = kSource;
    SState m_source;
    std::int32_t m_sourceClass = kNoClass;
    std::uint64_t m_classGeneration = 0;
    // Classes below this id were compared with the source, which is in none.
    std::int32_t m_sourceFrom = 0;
    std::unique_ptr<CDirectContentComparer> m_direct;
    int m_readThreads = 1;
    bool m_oneDiskReader = false;
    std::unique_ptr<CPrefixReadPool> m_pool;
    // Large files are read by several threads at once (see SharedReader).
    std::unique_ptr<CBlockCompare> m_blocks;
    // Positions in the pool's plan, by canonical target id and by source
    // listing id; kNone once taken or when not planned.
    std::vector<std::uint32_t> m_jobOfTarget;
    std::vector<std::uint32_t> m_jobOfSource;
    const CTargetIndex* m_sources = nullptr;
    std::uint32_t m_sourceCursor = 0; // the next listed source the walk should meet
    std::uint32_t m_sourceJob = kNone;
    // Files as a worker read them whole, when it did: the bytes their
    // states were read with. The current source apart; the targets', oldest
    // first, and their total.
    std::unique_ptr<char[]> m_sourceBytes;
    struct SWhole
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    std::unordered_map<FileRef, SWhole> m_whole;
    std::deque<FileRef> m_wholeOrder;
    std::size_t m_wholeTotal = 0;

    std::string m_path;
    std::unique_ptr<char[]> m_blockA;
    std::unique_ptr<char[]> m_blockB;
    HashState m_hash;
    HashState m_hashB;
    std::uint64_t m_opens = 0;
    std::uint64_t m_bytesRead = 0;
    std::size_t m_heldBytes = 0; // small classes' bytes kept for good
    // Founders' bytes kept for a while, oldest first, and their total.
    std::deque<std::int32_t> m_recentFounders;
    std::size_t m_recentBytes = 0;
};

} // namespace kin
