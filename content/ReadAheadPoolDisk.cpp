// The read-ahead pool's one reader of a disk that seeks.
#include "content/ReadAheadPool.h"

#include "content/Disks.h"
#include "index/Listing.h"
#include "platform/FileReader.h"

#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kin {

void CReadAheadPool::ReadFromDisk(const std::stop_token& stop)
{
    try {
        BringInFromDisk(stop);
    } catch (const std::bad_alloc&) {
        // Short of memory: the workers no longer wait for it, and read what
        // they miss themselves.
        const std::lock_guard lock(m_mutex);
        m_onDisk = m_jobs.size();
        m_diskDone.notify_all();
    }
}

void CReadAheadPool::BringInFromDisk(const std::stop_token& stop)
{
    struct SPlace
    {
        std::uint64_t offset;
        CFileReader reader;
        XXH128_hash_t prefix{};
        bool prefixRead = false;
        bool tail = false; // a large file whose tail is brought in
    };
    // A tail tells apart large files of one size and first block. A file
    // whose first block no other job of its size shares, all of them in the
    // sweep with their first blocks read, needs none brought in: the walk
    // reads one itself if it ever asks for it.
    const auto keepSharedTails = [this](std::vector<SPlace>& sweep) {
        for (SPlace& place : sweep) {
            if (!place.tail || !place.prefixRead)
                continue;
            const std::uint64_t size = place.reader.Facts().size;
            const auto [low, high] =
                std::equal_range(m_largeSizes.begin(), m_largeSizes.end(), size);
            std::ptrdiff_t here = 0;
            bool shared = false;
            for (const SPlace& other : sweep) {
                if (other.reader.Facts().size != size)
                    continue;
                ++here;
                if (&other != &place &&
                    (!other.prefixRead || XXH128_isEqual(other.prefix, place.prefix)))
                    shared = true;
            }
            place.tail = shared || here != high - low;
        }
    };
    std::vector<SPlace> places;
    const auto scratch = std::make_unique_for_overwrite<char[]>(kFirstBlockSize);
    SWhere where;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sweep after sweep up to the last position a worker waits for.
        if (!m_diskWork.wait(lock, stop,
                             [&] { return m_missLast != kNoMiss && m_missLast >= m_onDisk; }))
            return;
        std::size_t first = std::max(m_onDisk, m_taken);
        if (m_missFirst != kNoMiss)
            first = std::max(first, m_missFirst);
        const std::size_t last = std::min(m_jobs.size(), first + kPositionsPerSweep);
        m_missFirst = kNoMiss;
        lock.unlock();
        // A sweep reads in the order of the files' places on the disk; a file
        // whose place is unknown goes last, in the plan's order.
        places.clear();
        for (std::size_t position = first; position < last && !stop.stop_requested(); ++position) {
            // Only the files of a disk that seeks are its reader's.
            if (!m_seeks[position])
                continue;
            const SJob& job = m_jobs[position];
            WhereOf(job, where);
            // Opened as the workers open files: never through a link, its
            // access time kept.
            CFileReader reader;
            if (!Open(reader, where))
                continue;
            // Only the listed file is read, never what its name leads to now.
            const SFileFacts& facts = reader.Facts();
            const CListing& list = ListOf(job);
            if (facts.device != list.Device(job.id) || facts.inode != list.Inode(job.id))
                continue;
            std::uint64_t offset = ~0ull;
            if (!PhysicalOffset(reader.Fd(), offset))
                offset = ~0ull;
            places.push_back({offset, std::move(reader)});
        }
        std::stable_sort(places.begin(), places.end(),
                         [](const SPlace& a, const SPlace& b) { return a.offset < b.offset; });
        // First blocks are asked for all at once in that order, so that the
        // disk can take them in one sweep; then waited for, one by one. A
        // large file's tail is read after its first block, in small pieces,
        // for the workers to find in the cache: the kernel's read-ahead then
        // follows the reads, where a tail asked for in one piece is served
        // as one large request (measured cold on bigfiles: 28 tails in
        // 16 KiB reads 23 ms, asked for whole 45-54 ms).
        for (const SPlace& place : places)
            ::posix_fadvise(place.reader.Fd(), 0, kFirstBlockSize, POSIX_FADV_WILLNEED);
        for (SPlace& place : places) {
            if (stop.stop_requested())
                return;
            const ssize_t got = place.reader.ReadAt(scratch.get(), kFirstBlockSize, 0);
            if (place.reader.Facts().size >= kLargeFileFrom) {
                place.tail = true;
                place.prefixRead = got == static_cast<ssize_t>(kFirstBlockSize);
                if (place.prefixRead)
                    place.prefix = XXH3_128bits(scratch.get(), kFirstBlockSize);
            }
        }
        keepSharedTails(places);
        for (SPlace& place : places) {
            const std::uint64_t size = place.reader.Facts().size;
            // A run stopped meanwhile waits for no more reads.
            if (stop.stop_requested())
                return;
            for (std::uint64_t at = place.tail ? size - kLastBlockSize : size; at < size;
                 at += kFirstBlockSize) {
                if (place.reader.ReadAt(scratch.get(), kFirstBlockSize, at) <= 0)
                    break;
            }
            place.reader.Close();
        }
        lock.lock();
        m_onDisk = std::max(m_onDisk, last);
        m_diskDone.notify_all();
    }
}

} // namespace kin
