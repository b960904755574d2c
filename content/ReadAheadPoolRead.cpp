// The read-ahead pool's reading of one file: its first block, the rest of a
// small one, a large one's tail.
#include "content/ReadAheadPool.h"

#include "content/PageCache.h"
#include "index/Listing.h"
#include "platform/FileReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kin {

namespace {

// Whether the open file still has the facts it was opened with: what was
// read of it since is then the file as it was opened.
bool StillAsOpened(const CFileReader& reader)
{
    SFileFacts after;
    const SFileFacts& opened = reader.Facts();
    return StatFd(reader.Fd(), after) && SameVersion(after, opened);
}

} // namespace

CReadAheadPool::ERead CReadAheadPool::ReadOne(const SWhere& where, const SJob& job, char* buffer,
                                              SResult& result, std::unique_ptr<char[]>& whole,
                                              bool cachedOnly) const
{
    result = SResult{};
    whole.reset();
    CFileReader reader;
    if (!Open(reader, where))
        return ERead::LeftToWalk;
    result.facts = reader.Facts();
    const CListing& list = ListOf(job);
    if (result.facts.device != list.Device(job.id) || result.facts.inode != list.Inode(job.id))
        return ERead::LeftToWalk;
    const std::size_t want = result.facts.size < kFirstBlockSize
                                 ? static_cast<std::size_t>(result.facts.size)
                                 : kFirstBlockSize;
    ssize_t got;
    if (cachedOnly && want != 0) {
        got = ReadFromCache(reader.Fd(), buffer, want, 0);
        if (got < 0 ? errno == EAGAIN : static_cast<std::size_t>(got) != want)
            return ERead::NotCached;
    } else {
        got = reader.Read(buffer, want);
    }
    if (got < 0 || static_cast<std::size_t>(got) != want)
        return ERead::LeftToWalk;
    result.prefix = XXH3_128bits(buffer, want);
    result.length = want;
    if (result.facts.size >= kLargeFileFrom)
        ReadTail(reader, result, cachedOnly);
    if (result.facts.size > kFirstBlockSize && result.facts.size <= kReadWholeUpTo)
        ReadRest(reader, buffer, result, whole, cachedOnly);
    if (result.facts.size <= kFirstBlockSize) {
        if (m_afterRead)
            m_afterRead(job);
        // Read whole: what was read must be the file as it was opened.
        if (!StillAsOpened(reader))
            return ERead::LeftToWalk;
        result.bytes = buffer;
    }
    return ERead::Read;
}

void CReadAheadPool::ReadRest(CFileReader& reader, const char* buffer, SResult& result,
                              std::unique_ptr<char[]>& whole, bool cachedOnly) const
{
    const auto size = static_cast<std::size_t>(result.facts.size);
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(bytes.get(), buffer, kFirstBlockSize);
    for (std::size_t at = kFirstBlockSize; at < size;) {
        // The disk keeps its one reader: a file it would have to bring in
        // is compared by the walk as before.
        const ssize_t got = cachedOnly ? ReadFromCache(reader.Fd(), bytes.get() + at, size - at, at)
                                       : reader.ReadAt(bytes.get() + at, size - at, at);
        if (got <= 0)
            return;
        at += static_cast<std::size_t>(got);
    }
    // Whole only as the file was when it was opened.
    if (!StillAsOpened(reader))
        return;
    whole = std::move(bytes);
    result.bytes = whole.get();
    result.length = size;
}

void CReadAheadPool::ReadTail(const CFileReader& reader, SResult& result, bool cachedOnly) const
{
    XXH3_state_t* const hash = XXH3_createState();
    if (!hash)
        return;
    // Read in pieces larger than a first block: fewer calls, the bytes still
    // in the processor's cache when they are digested.
    constexpr std::size_t kPiece = 128 * 1024;
    const auto room = std::make_unique_for_overwrite<char[]>(kPiece);
    char* const buffer = room.get();
    XXH3_64bits_reset(hash);
    const std::uint64_t from = result.facts.size - kLastBlockSize;
    bool whole = true;
    for (std::uint64_t at = from; whole && at < result.facts.size;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, result.facts.size - at));
        ssize_t got;
        if (cachedOnly) {
            // The disk keeps its one reader: a tail not in the cache is the walk's.
            got = ReadFromCache(reader.Fd(), buffer, want, at);
            // Unless the cache holds the rest for the most part, as where it
            // let go of a page or two.
            if (got < 0 && errno == EAGAIN &&
                CacheStatHolds(reader.Fd(), at, result.facts.size - at, EHeld::Most) == 1)
                got = ::pread(reader.Fd(), buffer, want, static_cast<off_t>(at));
        } else {
            got = ::pread(reader.Fd(), buffer, want, static_cast<off_t>(at));
        }
        if (got <= 0) {
            whole = got < 0 && errno == EINTR;
            continue;
        }
        XXH3_64bits_update(hash, buffer, static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
    }
    // Known only of the file as it was opened, as the walk's own reading.
    if (whole && StillAsOpened(reader)) {
        result.tail = XXH3_64bits_digest(hash);
        result.tailKnown = true;
    }
    XXH3_freeState(hash);
}

} // namespace kin
