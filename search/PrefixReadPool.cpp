#include "PrefixReadPool.h"

#include "FileReader.h"
#include "TargetIndex.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

namespace kin {

CPrefixReadPool::CPrefixReadPool(const CTargetIndex& index, int threads)
    : m_index(index), m_window(static_cast<std::size_t>(std::max(threads, 1)) * 8)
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

void CPrefixReadPool::Start(std::span<const std::uint32_t> ids)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_ids.assign(ids.begin(), ids.end());
        m_claimed = 0;
        m_taken = 0;
        m_holding = false;
        for (SSlot& slot : m_slots) {
            slot.ready = false;
            slot.job = ~0ull;
        }
    }
    m_work.notify_all();
}

void CPrefixReadPool::Cancel()
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_ids.clear();
    m_claimed = 0;
    m_taken = 0;
    m_holding = false;
}

std::uint32_t CPrefixReadPool::Next() const
{
    const std::lock_guard lock(m_mutex);
    return m_taken < m_ids.size() ? m_ids[m_taken] : kNone;
}

void CPrefixReadPool::Release()
{
    if (m_holding) {
        m_holding = false;
        if (m_idle != 0)
            m_work.notify_one();
    }
}

void CPrefixReadPool::Drop()
{
    {
        const std::lock_guard lock(m_mutex);
        Release();
        if (m_taken < m_ids.size())
            ++m_taken;
        m_claimed = std::max(m_claimed, m_taken);
    }
    m_work.notify_one();
}

const CPrefixReadPool::SResult* CPrefixReadPool::Take(const std::function<bool()>& wait)
{
    std::unique_lock lock(m_mutex);
    Release();
    if (m_taken >= m_ids.size())
        return nullptr;
    const std::size_t job = m_taken;
    SSlot& slot = m_slots[job % m_window];
    if (m_claimed <= job) {
        // No worker has it yet: reading it here beats waking one and waiting.
        m_claimed = job + 1;
        const std::uint32_t id = m_ids[job];
        lock.unlock();
        m_path.clear();
        m_index.AppendFullPath(id, m_path);
        ReadOne(m_path, m_index.Device(id), m_index.Inode(id), slot.buffer.get(), slot.result);
        lock.lock();
        slot.job = job;
        slot.ready = true;
    }
    while (!(slot.ready && slot.job == job)) {
        m_waiting = true;
        m_ready.wait_for(lock, std::chrono::milliseconds(5));
        m_waiting = false;
        if (slot.ready && slot.job == job)
            break;
        // The walk's pump and stop check run while the workers read.
        lock.unlock();
        const bool goOn = !wait || wait();
        lock.lock();
        if (!goOn || m_taken != job)
            return nullptr;
    }
    slot.ready = false;
    ++m_taken;
    m_holding = true;
    // A worker may take the next position that fits the window now.
    if (m_idle != 0)
        m_work.notify_one();
    return &slot.result;
}

void CPrefixReadPool::Work()
{
    const auto own = std::make_unique<char[]>(kPrefixSize);
    std::string path;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A slot is free once its previous result was taken and let go.
        const auto free = [this] {
            return m_claimed < m_ids.size() && m_claimed < m_taken + m_window - (m_holding ? 1 : 0);
        };
        if (!m_quit && !free()) {
            ++m_idle;
            m_work.wait(lock, [&] { return m_quit || free(); });
            --m_idle;
        }
        if (m_quit)
            return;
        const std::size_t job = m_claimed++;
        const std::uint64_t generation = m_generation;
        const std::uint32_t id = m_ids[job];
        lock.unlock();
        // Only the index's fixed tables are read here: it is not changed
        // while the walk runs.
        path.clear();
        m_index.AppendFullPath(id, path);
        SResult result;
        ReadOne(path, m_index.Device(id), m_index.Inode(id), own.get(), result);
        lock.lock();
        // Thrown away when the run ended or the walk passed over it.
        if (generation != m_generation || job < m_taken)
            continue;
        SSlot& slot = m_slots[job % m_window];
        slot.result = result;
        if (result.bytes) {
            std::memcpy(slot.buffer.get(), own.get(), result.length);
            slot.result.bytes = slot.buffer.get();
        }
        slot.job = job;
        slot.ready = true;
        if (m_waiting)
            m_ready.notify_one();
    }
}

void CPrefixReadPool::ReadOne(const std::string& path, std::uint64_t device, std::uint64_t inode,
                              char* buffer, SResult& result)
{
    result = SResult{};
    CFileReader reader;
    if (!reader.Open(path)) {
        result.outcome = EOutcome::OpenFailed;
        result.error = reader.Error();
        return;
    }
    result.facts = reader.Facts();
    if (result.facts.device != device || result.facts.inode != inode) {
        result.outcome = EOutcome::Elsewhere;
        return;
    }
    const std::size_t want =
        result.facts.size < kPrefixSize ? static_cast<std::size_t>(result.facts.size) : kPrefixSize;
    const ssize_t got = reader.Read(buffer, want);
    if (got < 0) {
        result.outcome = EOutcome::ReadFailed;
        result.error = reader.Error();
        return;
    }
    if (static_cast<std::size_t>(got) != want) {
        result.outcome = EOutcome::Changed;
        return;
    }
    result.prefix = XXH3_128bits(buffer, want);
    result.length = want;
    if (result.facts.size <= kPrefixSize) {
        SFileFacts after;
        if (!StatFd(reader.Fd(), after) || after.size != result.facts.size ||
            after.modified != result.facts.modified ||
            after.modifiedNanos != result.facts.modifiedNanos) {
            result.outcome = EOutcome::Changed;
            return;
        }
        result.bytes = buffer;
    }
    result.outcome = EOutcome::Read;
}

int ChooseReadThreads(int requested, std::uint64_t device)
{
    if (requested > 0)
        return requested;
    // Measured on 15 cores with the page cache warm, first blocks read by
    // workers cost more in hand-overs than they save (mixed and samesize,
    // 20,000 files: 4 workers 8-15 % slower than none); with the cache
    // cold they gain up to a fifth. Until more of the run is parallel, the
    // machine's choice is the walk reading alone.
    constexpr int kChosen = 1;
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
