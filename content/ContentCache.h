#pragma once

#include "content/ByteConfirmer.h"
#include "content/ContentComparer.h"
#include "content/FileClasses.h"
#include "content/FileDigests.h"
#include "content/FileStates.h"
#include "content/HeldBytes.h"
#include "content/ReadAheadPlan.h"
#include "index/FileRecord.h"
#include "index/SameFileTable.h"

#include <xxhash.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kin {

class CListing;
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
// The states of target files lie in one array in the target listing's order (one
// state per file, under its lowest id); the source at hand is looked up once.
// Its parts are in contentcache: the states, the classes, the bytes held,
// the reading and digests, the byte-for-byte comparison, the read-ahead.
class CContentCache final
{
public:
    // `tick` is called between blocks; false abandons the file at hand (its
    // comparison answers 0 and nothing about it is remembered).
    // `report` hears of each file that could not be opened or read.
    using ReportFn = contentcache::ReportFn;
    CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report = {});
    ~CContentCache();
    CContentCache(const CContentCache&) = delete;
    CContentCache& operator=(const CContentCache&) = delete;

    // The listed target set, kept by reference for the cache's life. With
    // `readThreads` above 1, SetSources may read first blocks ahead on that
    // many worker threads (files are then opened by path, not through the
    // opener).
    // With `diskAware`, files on a disk that seeks are read by one reader
    // at a time in the disk's order (the machine's own choice of threads).
    void SetTargets(const CListing& index, const CSameFileTable& same, int readThreads = 1,
                    bool diskAware = false);
    // The source files in the order the walk is expected to meet them, kept
    // by reference for the cache's life: the first blocks the walk will ask
    // for are read ahead in that order, sources and targets alike, for the
    // files that may be compared at all (a source and a target sharing a
    // key). `tick` is called now and then; false gives up the read-ahead.
    void SetSources(const CListing& sources, const std::function<bool()>& tick);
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
        const std::int32_t known = m_classes.Id(m_same->Canonical(id));
        const std::int32_t sourceClass = m_classes.Id(m_classes.SourceRef());
        if (known >= 0 && sourceClass >= 0)
            return sourceClass == known ? 1 : 0;
        return -1;
    }

    // The class of equal files the current source is known to be in, else
    // below 0.
    std::int32_t SourceClass() const { return m_classes.Id(m_classes.SourceRef()); }
    // Changes whenever a target file in a class leaves it: while it stays the
    // same, KnownAnswer gives a source of the same class, size and identity
    // the same answer for every target that was in a class (files joining
    // classes do not change it).
    std::uint64_t ClassGeneration() const { return m_classes.Generation(); }

    // Opens of every kind so far (digests and confirmations).
    std::uint64_t OpenCount() const { return m_digests.OpenCount(); }
    // Bytes read from files so far.
    std::uint64_t BytesRead() const { return m_digests.BytesRead(); }
    std::size_t MemoryUsed() const;

private:
    using FileRef = contentcache::FileRef;
    using EState = contentcache::EState;
    using EOutcome = contentcache::EOutcome;
    using SState = contentcache::SState;
    static constexpr FileRef kSource = contentcache::kSource;
    static constexpr std::uint32_t kNone = contentcache::kNone;
    static constexpr std::int32_t kNoClass = contentcache::kNoClass;
    static constexpr std::int32_t kAgain = contentcache::kAgain;

    bool PrefixDigest(FileRef ref);
    // What a worker read of the file, taken in as PrefixDigest would have read it.
    bool AdoptPrefix(FileRef ref, const CReadAheadPool::SResult& read);
    // A small file's state once its bytes are read, and its class from them.
    // `pool`, when a worker read the bytes: a class they found keeps them.
    void Digested(FileRef ref, const char* bytes, std::size_t length,
                  CReadAheadPool* pool = nullptr);
    // The class of equal files the file belongs to; kNoClass when it cannot
    // be told (or, for a source that is no target, it is in none), kAgain
    // when it changed and must be read afresh.
    std::int32_t ClassOf(FileRef ref);
    // A small file is read whole with its prefix, so its class is settled
    // from the bytes at hand without opening it again.
    void ClassOfSmall(FileRef ref, const char* bytes, CReadAheadPool* pool);
    // The bytes of a small class, from memory or read from a member; null
    // when no member can be read.
    const char* ClassBytes(std::int32_t classId, std::size_t size);

    IFileOpener& m_opener;
    std::function<bool()> m_tick;
    ReportFn m_report;
    const CListing* m_index = nullptr;
    const CSameFileTable* m_same = nullptr;
    const CFileRecord* m_sourceRecord = nullptr;
    int m_readThreads = 1;
    bool m_diskAware = false;
    contentcache::CFileStates m_states;
    contentcache::CFileClasses m_classes{m_states};
    contentcache::CHeldBytes m_held{m_classes};
    contentcache::CFileDigests m_digests{m_opener, m_tick, m_report, m_states, m_classes, m_held};
    contentcache::CByteConfirmer m_confirmer{m_tick, m_states, m_held, m_digests};
    contentcache::CReadAheadPlan m_plan;
    std::unique_ptr<CDirectContentComparer> m_direct;
};

} // namespace kin
