#include "BlockCompare.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kin {

namespace {

// The bytes of one block at `offset`, retrying short reads; the count read
// (less only at the end of the file), or -1 with errno set.
ssize_t ReadBlock(int fd, char* into, std::size_t length, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

CBlockCompare::CBlockCompare(int helpers)
{
    for (int i = 0; i < helpers; ++i)
        m_threads.emplace_back([this] { Help(); });
}

CBlockCompare::~CBlockCompare()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_start.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

XXH128_hash_t CBlockCompare::Whole(const std::vector<XXH128_hash_t>& blocks)
{
    return XXH3_128bits(blocks.data(), blocks.size() * sizeof(XXH128_hash_t));
}

void CBlockCompare::AddBlock(XXH3_state_t* whole, const char* block, std::size_t length)
{
    const XXH128_hash_t digest = XXH3_128bits(block, length);
    XXH3_128bits_update(whole, &digest, sizeof digest);
}

std::size_t CBlockCompare::MemoryUsed() const
{
    // Two blocks for each thread that reads, the caller's included.
    return sizeof(*this) + (m_threads.size() + 1) * 2 * kBlockSize;
}

bool CBlockCompare::Run(SFile& a, SFile* b, std::uint64_t size, const std::function<bool()>& tick,
                        bool& equal)
{
    const std::size_t count = static_cast<std::size_t>((size + kBlockSize - 1) / kBlockSize);
    a.error = 0;
    a.short_ = false;
    a.blocks.assign(count, XXH128_hash_t{});
    if (b) {
        b->error = 0;
        b->short_ = false;
        b->blocks.assign(count, XXH128_hash_t{});
    }
    {
        const std::lock_guard lock(m_mutex);
        m_a = &a;
        m_b = b;
        m_size = size;
        m_blockCount = count;
        m_next = 0;
        m_read = 0;
        m_abandoned = false;
        m_differ = false;
        m_failed = false;
        // Helpers are woken only for a file of more than one block.
        m_wanted = count > 1 && !m_threads.empty();
        m_busy = m_wanted ? static_cast<int>(m_threads.size()) : 0;
        ++m_generation;
    }
    if (m_wanted)
        m_start.notify_all();
    Share(m_own, &tick);
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_wanted = false;
        m_a = nullptr;
        m_b = nullptr;
    }
    equal = !m_differ && !m_failed;
    return !m_abandoned;
}

void CBlockCompare::Share(SBuffers& buffers, const std::function<bool()>* tick)
{
    if (!buffers.a) {
        buffers.a = std::make_unique_for_overwrite<char[]>(kBlockSize);
        buffers.b = std::make_unique_for_overwrite<char[]>(kBlockSize);
    }
    for (;;) {
        // A difference settles it: the rest is not read.
        if (m_abandoned || m_failed || m_differ)
            return;
        const std::size_t block = m_next.fetch_add(1);
        if (block >= m_blockCount)
            return;
        const std::uint64_t offset = static_cast<std::uint64_t>(block) * kBlockSize;
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, m_size - offset));
        const ssize_t gotA = ReadBlock(m_a->fd, buffers.a.get(), length, offset);
        const int errorA = gotA < 0 ? errno : 0;
        ssize_t gotB = static_cast<ssize_t>(length);
        int errorB = 0;
        if (m_b) {
            gotB = ReadBlock(m_b->fd, buffers.b.get(), length, offset);
            errorB = gotB < 0 ? errno : 0;
        }
        if (gotA != static_cast<ssize_t>(length) || gotB != static_cast<ssize_t>(length)) {
            const std::lock_guard lock(m_mutex);
            if (gotA < 0)
                m_a->error = errorA;
            else if (gotA != static_cast<ssize_t>(length))
                m_a->short_ = true;
            if (m_b && gotB < 0)
                m_b->error = errorB;
            else if (m_b && gotB != static_cast<ssize_t>(length))
                m_b->short_ = true;
            m_failed = true;
            return;
        }
        m_read += m_b ? 2 * length : length;
        m_a->blocks[block] = XXH3_128bits(buffers.a.get(), length);
        if (m_b) {
            m_b->blocks[block] = XXH3_128bits(buffers.b.get(), length);
            if (std::memcmp(buffers.a.get(), buffers.b.get(), length) != 0)
                m_differ = true;
        }
        if (tick && *tick && !(*tick)()) {
            m_abandoned = true;
            return;
        }
    }
}

void CBlockCompare::Help()
{
    SBuffers buffers;
    std::uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_quit || (m_wanted && m_generation != seen); });
        if (m_quit)
            return;
        seen = m_generation;
        lock.unlock();
        Share(buffers, nullptr);
        lock.lock();
        if (--m_busy == 0)
            m_done.notify_all();
    }
}

} // namespace kin
