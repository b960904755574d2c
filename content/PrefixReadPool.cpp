#include "content/PrefixReadPool.h"

#include "platform/Threads.h"

#include "content/BlockCompare.h"
#include "index/TargetIndex.h"
#include "platform/FileReader.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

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

CPrefixReadPool::CPrefixReadPool(const CTargetIndex& first, const CTargetIndex* second,
                                 std::vector<SJob> jobs, int threads, bool oneDiskReader)
    : m_first(first), m_second(second), m_jobs(std::move(jobs)),
      m_window(std::max<std::size_t>(1024, static_cast<std::size_t>(std::max(threads, 1)) * 128)),
      m_oneDiskReader(oneDiskReader)
{
    m_slots.resize(m_window);
    if (m_oneDiskReader) {
        for (const SJob& job : m_jobs) {
            const std::uint64_t size = ListOf(job).Size(job.id);
            if (size >= kTailFrom)
                m_largeSizes.push_back(size);
        }
        std::sort(m_largeSizes.begin(), m_largeSizes.end());
        // The disk's reader first: the workers' first reads miss and wait for
        // it, so without it the walk reads everything.
        if (!StartThread(m_threads, [this] { ReadFromDisk(); }))
            return;
    }
    for (int i = 0; i < threads && StartThread(m_threads, [this] { Work(); }); ++i) {
    }
}

CPrefixReadPool::~CPrefixReadPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    m_diskWork.notify_all();
    m_diskDone.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CPrefixReadPool::Cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_taken = m_jobs.size();
        m_claimed = m_jobs.size();
        m_onDisk = m_jobs.size();
    }
    m_work.notify_all();
    m_diskDone.notify_all();
}

std::size_t CPrefixReadPool::MemoryUsed() const
{
    // The slots, the small files' bytes waiting in them, and each worker's
    // own first blocks.
    const std::lock_guard lock(m_mutex);
    return sizeof(*this) + m_jobs.capacity() * sizeof(SJob) + m_slots.size() * sizeof(SSlot) +
           m_heldBytes + m_threads.size() * kClaim * kPrefixSize;
}

const CPrefixReadPool::SResult*
CPrefixReadPool::Take(std::uint32_t position, const std::function<bool()>& wait, bool& abandoned)
{
    abandoned = false;
    std::unique_lock lock(m_mutex);
    // The result the walk held until now is done with.
    if (m_holding != ~std::size_t{0}) {
        SSlot& held = m_slots[m_holding % m_window];
        if (held.position == m_holding && !held.ready) {
            m_heldBytes -= held.held;
            held.held = 0;
            held.buffer.reset();
        }
        m_holding = ~std::size_t{0};
    }
    if (position < m_taken || position >= m_jobs.size())
        return nullptr;
    // Positions passed over are dropped: their files are the walk's now.
    m_taken = position;
    if (m_claimed <= position) {
        // No worker has it yet: reading it in the walk beats waiting for one.
        m_claimed = position + 1;
        m_taken = position + 1;
        if (m_idle != 0 && RoomForWork())
            m_work.notify_one();
        return nullptr;
    }
    SSlot& slot = m_slots[position % m_window];
    while (!(slot.ready && slot.position == position)) {
        m_waiting = true;
        m_ready.wait_for(lock, std::chrono::milliseconds(5));
        m_waiting = false;
        if (slot.ready && slot.position == position)
            break;
        // The walk's pump and stop check run while the workers read.
        lock.unlock();
        const bool goOn = !wait || wait();
        lock.lock();
        if (!goOn) {
            abandoned = true;
            return nullptr;
        }
    }
    slot.ready = false;
    m_taken = position + 1;
    m_holding = position;
    // One worker is woken; it wakes the next while there is room.
    if (m_idle != 0 && RoomForWork())
        m_work.notify_one();
    return slot.handedOver ? &slot.result : nullptr;
}

bool CPrefixReadPool::SlotFree() const
{
    // One slot stays with the result the walk holds.
    return m_claimed < m_jobs.size() && m_claimed + 1 < m_taken + m_window &&
           m_heldBytes < kHeldBudget;
}

bool CPrefixReadPool::RoomForWork() const
{
    if (!SlotFree())
        return false;
    // Workers wake for a batch of free slots, not for each one: a wake per
    // file costs more than the file takes to read.
    const std::size_t free = m_taken + m_window - 1 - m_claimed;
    return free >= std::min(m_window / 4, m_jobs.size() - m_claimed);
}

void CPrefixReadPool::Work()
{
    SBuffers own;
    SBuffers exact;
    std::array<SResult, kClaim> results;
    std::array<bool, kClaim> read{};
    std::string path;
    std::unique_lock lock(m_mutex);
    bool working = false;
    for (;;) {
        // Once working, a worker goes on while any slot is free.
        const bool room = working ? SlotFree() : RoomForWork();
        if (!m_quit && !room) {
            working = false;
            ++m_idle;
            m_work.wait(lock, [&] { return m_quit || RoomForWork(); });
            --m_idle;
        }
        if (m_quit)
            return;
        working = true;
        const std::size_t first = m_claimed;
        std::size_t last = std::min({m_jobs.size(), first + kClaim, m_taken + m_window - 1});
        // A large file's tail takes as long as many small files: it is
        // claimed alone, so that the results before it are not held back
        // for it, nor it for the files after.
        for (std::size_t position = first; position < last; ++position) {
            const SJob& job = m_jobs[position];
            if (ListOf(job).Size(job.id) >= kTailFrom) {
                last = position == first ? first + 1 : position;
                break;
            }
        }
        m_claimed = last;
        if (m_idle != 0 && RoomForWork())
            m_work.notify_one();
        lock.unlock();
        read.fill(false);
        for (SResult& result : results)
            result = SResult{};
        bool shortOfMemory = false;
        try {
            ReadClaimed(first, last, own, exact, results, read, path);
        } catch (const std::bad_alloc&) {
            // What was not read is left to the walk, and this worker stops.
            shortOfMemory = true;
        }
        lock.lock();
        for (std::size_t position = first; position < last; ++position) {
            // Thrown away when the walk passed over it.
            if (position < m_taken)
                continue;
            SSlot& slot = m_slots[position % m_window];
            slot.result = results[position - first];
            // The slot's previous bytes go back with the worker, freed outside the lock.
            m_heldBytes -= slot.held;
            std::swap(slot.buffer, exact[position - first]);
            slot.held = slot.buffer ? slot.result.length : 0;
            m_heldBytes += slot.held;
            slot.handedOver = read[position - first];
            slot.position = static_cast<std::uint32_t>(position);
            slot.ready = true;
        }
        if (m_waiting)
            m_ready.notify_one();
        if (shortOfMemory)
            return;
    }
}

void CPrefixReadPool::ReadClaimed(std::size_t first, std::size_t last, SBuffers& own,
                                  SBuffers& exact, std::array<SResult, kClaim>& results,
                                  std::array<bool, kClaim>& read, std::string& path)
{
    for (std::size_t position = first; position < last; ++position) {
        std::unique_ptr<char[]>& buffer = own[position - first];
        if (!buffer)
            buffer = std::make_unique_for_overwrite<char[]>(kPrefixSize);
        const SJob& job = m_jobs[position];
        // Only the listings' fixed tables are read here: they are not
        // changed while the walk runs.
        path.clear();
        ListOf(job).AppendFullPath(job.id, path);
        SResult& result = results[position - first];
        const bool clean = ReadFor(position, path, buffer.get(), result, exact[position - first]);
        // Copied out at its own length, before the lock is taken: a window
        // of small files holds no more than their bytes. A file read whole
        // beyond its first block has its own buffer already.
        static const char kEmpty = 0;
        if (exact[position - first]) {
            result.bytes = exact[position - first].get();
        } else if (result.bytes && result.length != 0) {
            exact[position - first] = std::make_unique_for_overwrite<char[]>(result.length);
            std::memcpy(exact[position - first].get(), result.bytes, result.length);
            result.bytes = exact[position - first].get();
        } else if (result.bytes) {
            result.bytes = &kEmpty;
        }
        // Handed over only once its bytes are its own.
        read[position - first] = clean;
    }
}

bool CPrefixReadPool::ReadFor(std::size_t position, const std::string& path, char* buffer,
                              SResult& result, std::unique_ptr<char[]>& whole)
{
    const SJob& job = m_jobs[position];
    const ERead read = ReadOne(path, job, buffer, result, whole, m_oneDiskReader);
    if (read != ERead::NotCached)
        return read == ERead::Read;
    {
        std::unique_lock lock(m_mutex);
        if (position >= m_onDisk) {
            m_missFirst = std::min(m_missFirst, position);
            m_missLast = m_missLast == kNoMiss ? position : std::max(m_missLast, position);
            m_diskWork.notify_one();
            m_diskDone.wait(lock, [&] { return m_quit || position < m_onDisk; });
        }
        // Passed over meanwhile: nobody wants it now.
        if (m_quit || position < m_taken)
            return false;
    }
    return ReadOne(path, job, buffer, result, whole, false) == ERead::Read;
}

std::unique_ptr<char[]> CPrefixReadPool::TakeBytes()
{
    const std::lock_guard lock(m_mutex);
    if (m_holding == ~std::size_t{0})
        return nullptr;
    SSlot& held = m_slots[m_holding % m_window];
    if (held.position != m_holding || held.held == 0)
        return nullptr;
    m_heldBytes -= held.held;
    held.held = 0;
    return std::move(held.buffer);
}

void CPrefixReadPool::ReadFromDisk()
{
    try {
        BringInFromDisk();
    } catch (const std::bad_alloc&) {
        // Short of memory: the workers no longer wait for it, and read what
        // they miss themselves.
        const std::lock_guard lock(m_mutex);
        m_onDisk = m_jobs.size();
        m_diskDone.notify_all();
    }
}

void CPrefixReadPool::BringInFromDisk()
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
    // stretch with their first blocks read, needs none brought in: the walk
    // reads one itself if it ever asks for it.
    const auto keepSharedTails = [this](std::vector<SPlace>& stretch) {
        for (SPlace& place : stretch) {
            if (!place.tail || !place.prefixRead)
                continue;
            const std::uint64_t size = place.reader.Facts().size;
            const auto [low, high] =
                std::equal_range(m_largeSizes.begin(), m_largeSizes.end(), size);
            std::ptrdiff_t here = 0;
            bool shared = false;
            for (const SPlace& other : stretch) {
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
    const auto scratch = std::make_unique_for_overwrite<char[]>(kPrefixSize);
    std::string path;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Stretch after stretch up to the last position a worker waits for.
        m_diskWork.wait(
            lock, [&] { return m_quit || (m_missLast != kNoMiss && m_missLast >= m_onDisk); });
        if (m_quit)
            return;
        std::size_t first = std::max(m_onDisk, m_taken);
        if (m_missFirst != kNoMiss)
            first = std::max(first, m_missFirst);
        const std::size_t last = std::min(m_jobs.size(), first + kStretch);
        m_missFirst = kNoMiss;
        lock.unlock();
        // The stretch is read in the order of its place on the disk; a file
        // whose place is unknown goes last, in the plan's order.
        places.clear();
        for (std::size_t position = first; position < last; ++position) {
            const SJob& job = m_jobs[position];
            path.clear();
            ListOf(job).AppendFullPath(job.id, path);
            // Opened as the workers open files: its access time stays.
            CFileReader reader;
            if (!reader.Open(path))
                continue;
            // Only the listed file is read, never what its name leads to now.
            const SFileFacts& facts = reader.Facts();
            const CTargetIndex& list = ListOf(job);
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
            ::posix_fadvise(place.reader.Fd(), 0, kPrefixSize, POSIX_FADV_WILLNEED);
        for (SPlace& place : places) {
            const ssize_t got = place.reader.ReadAt(scratch.get(), kPrefixSize, 0);
            if (place.reader.Facts().size >= kTailFrom) {
                place.tail = true;
                place.prefixRead = got == static_cast<ssize_t>(kPrefixSize);
                if (place.prefixRead)
                    place.prefix = XXH3_128bits(scratch.get(), kPrefixSize);
            }
        }
        keepSharedTails(places);
        for (SPlace& place : places) {
            const std::uint64_t size = place.reader.Facts().size;
            if (place.tail) {
                // A run stopped meanwhile waits for no more tails.
                const std::lock_guard quitting(m_mutex);
                if (m_quit)
                    return;
            }
            for (std::uint64_t at = place.tail ? size - kTailSize : size; at < size;
                 at += kPrefixSize) {
                if (place.reader.ReadAt(scratch.get(), kPrefixSize, at) <= 0)
                    break;
            }
            place.reader.Close();
        }
        lock.lock();
        m_onDisk = std::max(m_onDisk, last);
        m_diskDone.notify_all();
    }
}

CPrefixReadPool::ERead CPrefixReadPool::ReadOne(const std::string& path, const SJob& job,
                                                char* buffer, SResult& result,
                                                std::unique_ptr<char[]>& whole,
                                                bool cachedOnly) const
{
    result = SResult{};
    whole.reset();
    CFileReader reader;
    if (!reader.Open(path))
        return ERead::LeftToWalk;
    result.facts = reader.Facts();
    const CTargetIndex& list = ListOf(job);
    if (result.facts.device != list.Device(job.id) || result.facts.inode != list.Inode(job.id))
        return ERead::LeftToWalk;
    const std::size_t want =
        result.facts.size < kPrefixSize ? static_cast<std::size_t>(result.facts.size) : kPrefixSize;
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
    if (result.facts.size >= kTailFrom)
        ReadTail(reader, result);
    if (result.facts.size > kPrefixSize && result.facts.size <= kWholeUpTo)
        ReadRest(reader, buffer, result, whole, cachedOnly);
    if (result.facts.size <= kPrefixSize) {
        // Read whole: what was read must be the file as it was opened.
        if (!StillAsOpened(reader))
            return ERead::LeftToWalk;
        result.bytes = buffer;
    }
    return ERead::Read;
}

void CPrefixReadPool::ReadRest(CFileReader& reader, const char* buffer, SResult& result,
                               std::unique_ptr<char[]>& whole, bool cachedOnly) const
{
    const auto size = static_cast<std::size_t>(result.facts.size);
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(bytes.get(), buffer, kPrefixSize);
    for (std::size_t at = kPrefixSize; at < size;) {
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

void CPrefixReadPool::ReadTail(const CFileReader& reader, SResult& result) const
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
    const std::uint64_t from = result.facts.size - kTailSize;
    bool whole = true;
    for (std::uint64_t at = from; whole && at < result.facts.size;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, result.facts.size - at));
        ssize_t got;
        if (m_oneDiskReader) {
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

int ChooseReadThreads(int requested)
{
    if (requested > 0)
        return std::max(1, ThreadsWithinAddressSpace(requested));
    // Measured on 15 cores with the page cache warm (bench/search/run.sh):
    // first blocks read ahead gain up to 8 workers on small files and stop
    // gaining beyond, where the kernel's locks on path lookup take over.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::max(1, ThreadsWithinAddressSpace(static_cast<int>(std::clamp(cores, 1u, 8u))));
}

bool IsRotational(std::uint64_t device)
{
    // A partition's queue is its disk's, one folder up.
    const std::string block =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream in(block + queue);
        int rotational = 0;
        if (in >> rotational)
            return rotational != 0;
    }
    return false;
}

bool PhysicalOffset(int fd, std::uint64_t& offset)
{
    // The request and room for one extent after it, as the call lays them out.
    alignas(fiemap) unsigned char room[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* const map = reinterpret_cast<fiemap*>(room);
    map->fm_start = 0;
    map->fm_length = 1;
    map->fm_extent_count = 1;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
        return false;
    const fiemap_extent& extent = map->fm_extents[0];
    // Data still in memory, or packed with metadata, has no place of its own.
    if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                           FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED))
        return false;
    offset = extent.fe_physical;
    return true;
}

} // namespace kin
