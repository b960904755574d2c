#include "content/ReadAheadPool.h"

#include "content/Disks.h"
#include "index/Listing.h"
#include "platform/FileReader.h"
#include "platform/Threads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kin {

CReadAheadPool::CReadAheadPool(const CListing& first, const CListing* second,
                               std::vector<SJob> jobs, int threads, bool diskAware,
                               ReadHook afterRead)
    : m_first(first), m_second(second), m_jobs(std::move(jobs)), m_afterRead(std::move(afterRead)),
      m_window(std::max<std::size_t>(1024, static_cast<std::size_t>(std::max(threads, 1)) * 128))
{
    m_slots.resize(m_window);
    m_seeks.assign(m_jobs.size(), false);
    std::unordered_map<std::uint64_t, bool> seeking; // by device
    for (std::size_t position = 0; position < m_jobs.size(); ++position) {
        const SJob& job = m_jobs[position];
        const CListing& list = ListOf(job);
        if (diskAware) {
            const std::uint64_t device = list.Device(job.id);
            const auto known = seeking.find(device);
            const bool seeks =
                known != seeking.end() ? known->second : (seeking[device] = IsRotational(device));
            m_seeks[position] = seeks;
            m_anySeeks = m_anySeeks || seeks;
        }
        // The set item's folder, opened once for every worker to open files
        // below it.
        const CFolderTable& folders = list.Folders();
        const std::uint32_t folder = list.Location(job.id).folder;
        if (folders.IsItemFolder(folder))
            continue;
        std::vector<int>& roots = m_roots[job.second ? 1 : 0];
        const std::uint32_t root = folders.RootOf(folder);
        if (roots.size() <= root)
            roots.resize(root + 1, kNoRoot);
        if (roots[root] != kNoRoot)
            continue;
        int error = 0;
        const int fd = folders.Descriptor(root, error);
        roots[root] = fd < 0 ? kLostRoot : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (roots[root] < 0)
            roots[root] = kLostRoot;
    }
    if (m_anySeeks) {
        for (const SJob& job : m_jobs) {
            const std::uint64_t size = ListOf(job).Size(job.id);
            if (size >= kLargeFileFrom)
                m_largeSizes.push_back(size);
        }
        std::sort(m_largeSizes.begin(), m_largeSizes.end());
        // The disk's reader first: the workers' first reads miss and wait for
        // it, so without it the walk reads everything.
        if (m_workers.Start(1, [this](std::stop_token stop) { ReadFromDisk(stop); }) == 0)
            return;
    }
    m_workers.Start(threads, [this](std::stop_token stop) { Work(stop); });
}

CReadAheadPool::~CReadAheadPool()
{
    m_stopping = true;
    m_workers.Stop();
    for (const std::vector<int>& roots : m_roots)
        for (const int fd : roots)
            if (fd >= 0)
                ::close(fd);
}

std::size_t CReadAheadPool::MemoryUsed() const
{
    // The slots, the small files' bytes waiting in them, and each worker's
    // own first blocks.
    const std::lock_guard lock(m_mutex);
    return sizeof(*this) + m_jobs.capacity() * sizeof(SJob) + m_slots.size() * sizeof(SReadSlot) +
           m_heldBytes + static_cast<std::size_t>(m_workers.Count()) * kClaim * kFirstBlockSize;
}

std::size_t CReadAheadPool::HeldBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_heldBytes;
}

void CReadAheadPool::WhereOf(const SJob& job, SWhere& where) const
{
    const CListing& list = ListOf(job);
    where.path.clear();
    list.AppendFullPath(job.id, where.path);
    const CFolderTable& folders = list.Folders();
    const std::uint32_t folder = list.Location(job.id).folder;
    if (folders.IsItemFolder(folder)) {
        where.root = kNoRoot;
        return;
    }
    const std::uint32_t root = folders.RootOf(folder);
    const std::vector<int>& roots = m_roots[job.second ? 1 : 0];
    where.root = root < roots.size() ? roots[root] : kLostRoot;
    // The path below the set item: the item's own path and its separator off.
    const std::string_view item = folders.Path(root);
    where.path.erase(0, item.size() + (item.empty() || item.back() == '/' ? 0 : 1));
}

bool CReadAheadPool::Open(CFileReader& reader, const SWhere& where) const
{
    if (where.root >= 0)
        return reader.OpenBeneath(where.root, where.path.c_str());
    // A set item given as a file is taken as given, links followed.
    return where.root == kNoRoot && reader.Open(where.path);
}

const CReadAheadPool::SResult*
CReadAheadPool::TakeRead(std::uint32_t position, const std::function<bool()>& wait, bool& abandoned)
{
    abandoned = false;
    std::unique_lock lock(m_mutex);
    // The result the walk held until now is done with.
    if (m_holding != ~std::size_t{0}) {
        SReadSlot& held = m_slots[m_holding % m_window];
        if (held.position == m_holding && !held.ready)
            held.Drop();
        m_holding = ~std::size_t{0};
    }
    if (position < m_taken || position >= m_jobs.size())
        return nullptr;
    // Positions passed over are dropped, their bytes given back at once:
    // their files are the walk's now.
    for (std::size_t passed = m_taken; passed < std::min<std::size_t>(position, m_claimed);
         ++passed) {
        SReadSlot& slot = m_slots[passed % m_window];
        if (slot.position == passed && slot.ready)
            slot.Drop();
    }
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

std::size_t CReadAheadPool::ExpectedHeld(std::size_t position) const
{
    const SJob& job = m_jobs[position];
    const std::uint64_t size = ListOf(job).Size(job.id);
    return size <= kReadWholeUpTo ? static_cast<std::size_t>(size) : 0;
}

bool CReadAheadPool::SlotFree() const
{
    // One slot stays with the result the walk holds; a file is claimed only
    // while its bytes fit the bound, or while nothing is held at all.
    return m_claimed < m_jobs.size() && m_claimed + 1 < m_taken + m_window &&
           (m_heldBytes == 0 || m_heldBytes + ExpectedHeld(m_claimed) <= kHeldBudget);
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

void CReadAheadPool::Work(const std::stop_token& stop)
{
    SBuffers own;
    SBuffers exact;
    std::array<SResult, kClaim> results;
    std::array<bool, kClaim> read{};
    std::array<CHeldToken, kClaim> reserved;
    SWhere where;
    std::unique_lock lock(m_mutex);
    bool working = false;
    for (;;) {
        // Once working, a worker goes on while any slot is free.
        if (!(working ? SlotFree() : RoomForWork())) {
            working = false;
            ++m_idle;
            const bool goOn = m_work.wait(lock, stop, [&] { return RoomForWork(); });
            --m_idle;
            if (!goOn)
                return;
        }
        if (stop.stop_requested())
            return;
        working = true;
        const std::size_t first = m_claimed;
        std::size_t last = std::min({m_jobs.size(), first + kClaim, m_taken + m_window - 1});
        for (std::size_t position = first; position < last; ++position) {
            // A large file's tail takes as long as many small files: it is
            // claimed alone, so that the results before it are not held back
            // for it, nor it for the files after.
            const SJob& job = m_jobs[position];
            if (ListOf(job).Size(job.id) >= kLargeFileFrom) {
                last = position == first ? first + 1 : position;
                break;
            }
            // The bytes of each file read whole count as it is claimed.
            const std::size_t expected = ExpectedHeld(position);
            if (position > first && m_heldBytes + expected > kHeldBudget) {
                last = position;
                break;
            }
            reserved[position - first] = CHeldToken(m_heldBytes, expected);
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
            ReadClaimed(first, last, own, exact, results, read, where, stop);
        } catch (const std::bad_alloc&) {
            // What was not read is left to the walk, and this worker stops.
            shortOfMemory = true;
        }
        lock.lock();
        for (std::size_t position = first; position < last; ++position) {
            reserved[position - first].Release();
            // Thrown away when the walk passed over it.
            if (position < m_taken)
                continue;
            SReadSlot& slot = m_slots[position % m_window];
            slot.result = results[position - first];
            // The slot's previous bytes go back with the worker, freed outside the lock.
            std::swap(slot.buffer, exact[position - first]);
            slot.held = CHeldToken(m_heldBytes, slot.buffer ? slot.result.length : 0);
            slot.handedOver = read[position - first];
            slot.position = static_cast<std::uint32_t>(position);
            slot.ready = true;
        }
        if (m_waiting)
            m_ready.notify_one();
        if (shortOfMemory)
            return;
        // Bytes of slots passed over meanwhile were freed: room for others.
        if (m_idle != 0 && RoomForWork())
            m_work.notify_one();
    }
}

void CReadAheadPool::ReadClaimed(std::size_t first, std::size_t last, SBuffers& own,
                                 SBuffers& exact, std::array<SResult, kClaim>& results,
                                 std::array<bool, kClaim>& read, SWhere& where,
                                 const std::stop_token& stop)
{
    for (std::size_t position = first; position < last && !stop.stop_requested(); ++position) {
        std::unique_ptr<char[]>& buffer = own[position - first];
        if (!buffer)
            buffer = std::make_unique_for_overwrite<char[]>(kFirstBlockSize);
        // Only the listings' fixed tables are read here: they are not
        // changed while the walk runs.
        WhereOf(m_jobs[position], where);
        SResult& result = results[position - first];
        const bool clean =
            ReadFor(position, where, buffer.get(), result, exact[position - first], stop);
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

bool CReadAheadPool::ReadFor(std::size_t position, const SWhere& where, char* buffer,
                             SResult& result, std::unique_ptr<char[]>& whole,
                             const std::stop_token& stop)
{
    const SJob& job = m_jobs[position];
    const bool cachedOnly = m_seeks[position];
    const ERead read = ReadOne(where, job, buffer, result, whole, cachedOnly);
    if (read != ERead::NotCached)
        return read == ERead::Read;
    {
        std::unique_lock lock(m_mutex);
        if (position >= m_onDisk) {
            m_missFirst = std::min(m_missFirst, position);
            m_missLast = m_missLast == kNoMiss ? position : std::max(m_missLast, position);
            m_diskWork.notify_one();
            if (!m_diskDone.wait(lock, stop, [&] { return position < m_onDisk; }))
                return false;
        }
        // Passed over meanwhile: nobody wants it now.
        if (position < m_taken)
            return false;
    }
    return ReadOne(where, job, buffer, result, whole, false) == ERead::Read;
}

std::unique_ptr<char[]> CReadAheadPool::TakeBytes()
{
    const std::lock_guard lock(m_mutex);
    if (m_holding == ~std::size_t{0})
        return nullptr;
    SReadSlot& held = m_slots[m_holding % m_window];
    if (held.position != m_holding || !held.buffer)
        return nullptr;
    held.held.Release();
    return std::move(held.buffer);
}

} // namespace kin
