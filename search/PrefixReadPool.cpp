#include "PrefixReadPool.h"

#include "FileReader.h"
#include "TargetIndex.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

namespace kin {

CPrefixReadPool::CPrefixReadPool(std::vector<SJob> jobs, int threads)
    : m_jobs(std::move(jobs)),
      m_window(std::max<std::size_t>(256, static_cast<std::size_t>(std::max(threads, 1)) * 64))
{
    m_slots.resize(m_window);
    for (SSlot& slot : m_slots)
        slot.buffer = std::make_unique<char[]>(kPrefixSize);
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

CPrefixReadPool::~CPrefixReadPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CPrefixReadPool::Cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_taken = m_jobs.size();
        m_claimed = m_jobs.size();
    }
    m_work.notify_all();
}

std::size_t CPrefixReadPool::MemoryUsed() const
{
    return sizeof(*this) + m_jobs.capacity() * sizeof(SJob) +
           (m_slots.size() + m_threads.size() * kClaim) * (sizeof(SSlot) + kPrefixSize);
}

const CPrefixReadPool::SResult*
CPrefixReadPool::Take(std::uint32_t position, const std::function<bool()>& wait, bool& abandoned)
{
    abandoned = false;
    std::unique_lock lock(m_mutex);
    if (position < m_taken || position >= m_jobs.size())
        return nullptr;
    // Positions passed over are dropped: their files are the walk's now.
    m_taken = position;
    if (m_claimed <= position) {
        // No worker has it yet: reading it in the walk beats waiting for one.
        m_claimed = position + 1;
        m_taken = position + 1;
        if (m_idle != 0 && RoomForWork())
            m_work.notify_all();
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
    if (m_idle != 0 && RoomForWork())
        m_work.notify_all();
    return slot.outcome == EOutcome::Read ? &slot.result : nullptr;
}

bool CPrefixReadPool::RoomForWork() const
{
    if (m_claimed >= m_jobs.size())
        return false;
    // One slot stays with the result the walk holds. Workers wake for a
    // batch of free slots, not for each one: a wake per file costs more than
    // the file takes to read.
    const std::size_t free = m_taken + m_window - 1 - m_claimed;
    return free >= std::min(m_window / 4, m_jobs.size() - m_claimed) && free > 0 &&
           m_claimed + 1 < m_taken + m_window;
}

void CPrefixReadPool::Work()
{
    std::array<std::unique_ptr<char[]>, kClaim> own;
    for (auto& buffer : own)
        buffer = std::make_unique<char[]>(kPrefixSize);
    std::array<SResult, kClaim> results;
    std::array<bool, kClaim> read{};
    std::string path;
    std::unique_lock lock(m_mutex);
    bool working = false;
    for (;;) {
        // Once working, a worker goes on while any slot is free.
        const bool room = working ? m_claimed < m_jobs.size() && m_claimed + 1 < m_taken + m_window
                                  : RoomForWork();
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
        const std::size_t last = std::min({m_jobs.size(), first + kClaim, m_taken + m_window - 1});
        m_claimed = last;
        lock.unlock();
        for (std::size_t position = first; position < last; ++position) {
            const SJob& job = m_jobs[position];
            // Only the listings' fixed tables are read here: they are not
            // changed while the walk runs.
            path.clear();
            job.list->AppendFullPath(job.id, path);
            read[position - first] =
                ReadOne(path, job, own[position - first].get(), results[position - first]);
        }
        lock.lock();
        for (std::size_t position = first; position < last; ++position) {
            // Thrown away when the walk passed over it.
            if (position < m_taken)
                continue;
            const SResult& result = results[position - first];
            SSlot& slot = m_slots[position % m_window];
            slot.result = result;
            if (result.bytes) {
                std::swap(slot.buffer, own[position - first]);
                slot.result.bytes = slot.buffer.get();
            }
            slot.outcome = read[position - first] ? EOutcome::Read : EOutcome::LeftToWalk;
            slot.position = static_cast<std::uint32_t>(position);
            slot.ready = true;
        }
        if (m_waiting)
            m_ready.notify_one();
    }
}

bool CPrefixReadPool::ReadOne(const std::string& path, const SJob& job, char* buffer,
                              SResult& result)
{
    result = SResult{};
    CFileReader reader;
    if (!reader.Open(path))
        return false;
    result.facts = reader.Facts();
    if (result.facts.device != job.list->Device(job.id) ||
        result.facts.inode != job.list->Inode(job.id))
        return false;
    const std::size_t want =
        result.facts.size < kPrefixSize ? static_cast<std::size_t>(result.facts.size) : kPrefixSize;
    const ssize_t got = reader.Read(buffer, want);
    if (got < 0 || static_cast<std::size_t>(got) != want)
        return false;
    result.prefix = XXH3_128bits(buffer, want);
    result.length = want;
    if (result.facts.size <= kPrefixSize) {
        // Read whole: what was read must be the file as it was opened.
        SFileFacts after;
        if (!StatFd(reader.Fd(), after) || after.size != result.facts.size ||
            after.modified != result.facts.modified ||
            after.modifiedNanos != result.facts.modifiedNanos)
            return false;
        result.bytes = buffer;
    }
    return true;
}

int ChooseReadThreads(int requested, std::uint64_t device)
{
    if (requested > 0)
        return requested;
    // Measured on 15 cores with the page cache warm (bench/search/run.sh):
    // first blocks read ahead gain up to 8 workers on small files and stop
    // gaining beyond, where the kernel's locks on path lookup take over.
    const unsigned cores = std::thread::hardware_concurrency();
    const int kChosen = static_cast<int>(std::clamp(cores, 1u, 8u));
    // A partition's queue is its disk's, one folder up.
    const std::string block =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream in(block + queue);
        int rotational = 0;
        // On a spinning disk parallel reads only seek: one reader.
        if (in >> rotational)
            return rotational ? 1 : kChosen;
    }
    return kChosen;
}

} // namespace kin
