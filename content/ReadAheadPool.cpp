#include "content/ReadAheadPool.h"

#include "index/Listing.h"
#include "platform/Threads.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace kin {

CReadAheadPool::CReadAheadPool(const CListing& first, const CListing* second,
                               std::vector<SJob> jobs, int threads, bool oneDiskReader)
    : m_first(first), m_second(second), m_jobs(std::move(jobs)),
      m_window(std::max<std::size_t>(1024, static_cast<std::size_t>(std::max(threads, 1)) * 128)),
      m_oneDiskReader(oneDiskReader)
{
    m_slots.resize(m_window);
    if (m_oneDiskReader) {
        for (const SJob& job : m_jobs) {
            const std::uint64_t size = ListOf(job).Size(job.id);
            if (size >= kLargeFileFrom)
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

CReadAheadPool::~CReadAheadPool()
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

std::size_t CReadAheadPool::MemoryUsed() const
{
    // The slots, the small files' bytes waiting in them, and each worker's
    // own first blocks.
    const std::lock_guard lock(m_mutex);
    return sizeof(*this) + m_jobs.capacity() * sizeof(SJob) + m_slots.size() * sizeof(SReadSlot) +
           m_heldBytes + m_threads.size() * kClaim * kFirstBlockSize;
}

const CReadAheadPool::SResult*
CReadAheadPool::TakeRead(std::uint32_t position, const std::function<bool()>& wait, bool& abandoned)
{
    abandoned = false;
    std::unique_lock lock(m_mutex);
    // The result the walk held until now is done with.
    if (m_holding != ~std::size_t{0}) {
        SReadSlot& held = m_slots[m_holding % m_window];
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
    SReadSlot& slot = m_slots[position % m_window];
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

bool CReadAheadPool::SlotFree() const
{
    // One slot stays with the result the walk holds.
    return m_claimed < m_jobs.size() && m_claimed + 1 < m_taken + m_window &&
           m_heldBytes < kHeldBudget;
}

bool CReadAheadPool::RoomForWork() const
{
    if (!SlotFree())
        return false;
    // Workers wake for a batch of free slots, not for each one: a wake per
    // file costs more than the file takes to read.
    const std::size_t free = m_taken + m_window - 1 - m_claimed;
    return free >= std::min(m_window / 4, m_jobs.size() - m_claimed);
}

void CReadAheadPool::Work()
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
            if (ListOf(job).Size(job.id) >= kLargeFileFrom) {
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
            SReadSlot& slot = m_slots[position % m_window];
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

void CReadAheadPool::ReadClaimed(std::size_t first, std::size_t last, SBuffers& own,
                                 SBuffers& exact, std::array<SResult, kClaim>& results,
                                 std::array<bool, kClaim>& read, std::string& path)
{
    for (std::size_t position = first; position < last; ++position) {
        std::unique_ptr<char[]>& buffer = own[position - first];
        if (!buffer)
            buffer = std::make_unique_for_overwrite<char[]>(kFirstBlockSize);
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

bool CReadAheadPool::ReadFor(std::size_t position, const std::string& path, char* buffer,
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

std::unique_ptr<char[]> CReadAheadPool::TakeBytes()
{
    const std::lock_guard lock(m_mutex);
    if (m_holding == ~std::size_t{0})
        return nullptr;
    SReadSlot& held = m_slots[m_holding % m_window];
    if (held.position != m_holding || held.held == 0)
        return nullptr;
    m_heldBytes -= held.held;
    held.held = 0;
    return std::move(held.buffer);
}

} // namespace kin
