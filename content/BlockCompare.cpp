#include "content/BlockCompare.h"

#include "content/PageCache.h"
#include "platform/Threads.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace kin {

namespace {

bool CacheHolds(int fd, std::uint64_t offset, std::uint64_t length)
{
    if (length == 0)
        return true;
    const int held = CacheStatHolds(fd, offset, length, EHeld::Most);
    if (held >= 0)
        return held == 1;
    // Without the call, a read from the cache alone of a piece past the
    // first block (which the first-block digest may have brought in alone).
    // A miss there starts the read-ahead only of bytes the caller reads next.
    char probe[4096];
    const std::uint64_t at =
        std::min<std::uint64_t>(offset + length - 1, offset + kDigestBlockSize);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof probe, offset + length - at));
    return ReadFromCache(fd, probe, want, at) == static_cast<ssize_t>(want);
}

// The helpers' wait is short: they never wait for the disk.
constexpr auto kTickInterval = std::chrono::milliseconds(5);

} // namespace

CBlockCompare::SCache CBlockCompare::SystemCache()
{
    return SCache{CacheHolds, ReadFromCache};
}

CBlockCompare::CBlockCompare(int helpers) : m_cache(SystemCache())
{
    // Most runs hand back no more than a block a helper.
    m_handedBack.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    const int started = m_workers.Start(helpers, [this](std::stop_token stop) { Help(stop); });
    // Each helper says whether it could make its buffers before the first
    // run counts the helpers it may share with.
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_settled == started; });
}

CBlockCompare::~CBlockCompare()
{
    m_workers.Stop();
}

std::size_t CBlockCompare::ReadPiece(int fd, std::uint64_t offset, std::uint64_t size)
{
    // A smaller file comes in one request or a few when read a block at a
    // time, where small pieces would make the read-ahead grow to it step by
    // step. Without the call, reads stay whole: a probe read could itself
    // start the disk's read-ahead at the wrong size.
    if (size < kStreamFrom)
        return 0;
    const std::uint64_t length =
        std::min<std::uint64_t>(kDigestBlockSize, size - std::min(size, offset));
    return length > kDiskPiece && CacheStatHolds(fd, offset, length, EHeld::Most) == 0 ? kDiskPiece
                                                                                       : 0;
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
    // Two pieces for each thread that reads, the caller's included.
    return sizeof(*this) + static_cast<std::size_t>(m_workers.Count() + 1) * 2 * kPiece;
}

bool CBlockCompare::Run(SFile& a, SFile* b, std::uint64_t size, bool cachedOnly,
                        const std::function<bool()>& tick, bool& equal)
{
    const std::size_t count =
        static_cast<std::size_t>((size + kDigestBlockSize - 1) / kDigestBlockSize);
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
        m_cachedOnly = cachedOnly;
        m_blockCount = count;
        m_next = 0;
        m_read = 0;
        m_abandoned = false;
        m_differ = false;
        m_failed = false;
        m_handedBack.clear();
        m_anyHandedBack = false;
    }
    // Helpers are woken only for a file of more than one block.
    int helpers = 0;
    {
        const std::lock_guard lock(m_mutex);
        helpers = m_helpers;
    }
    bool share = count > 1 && helpers > 0;
    // A file whose second block the cache does not hold is read by the
    // caller alone, from the start, as the disk's one reader: its first and
    // last blocks may have been read ahead of any comparison, and say
    // nothing of the rest. One held beyond that is shared, as one an earlier
    // run stopped reading at a difference is held up to there; what the
    // cache does not hold is handed back to the caller.
    if (share && m_cachedOnly)
        share = HeldForTheMostPart(1);
    m_callerPiece = m_cachedOnly && !share ? kDiskPiece : kPiece;
    if (share) {
        {
            const std::lock_guard lock(m_mutex);
            m_wanted = true;
            m_busy = m_helpers;
            ++m_generation;
        }
        m_start.notify_all();
    }
    Share(m_own, true, &tick);
    // Stopped early: the helpers finish the piece they hold.
    AwaitHelpers(&tick, true);
    {
        const std::lock_guard lock(m_mutex);
        m_wanted = false;
        m_a = nullptr;
        m_b = nullptr;
    }
    equal = !m_differ && !m_failed;
    return !m_abandoned;
}

void CBlockCompare::Allocate(SBuffers& buffers)
{
    buffers.a = std::make_unique_for_overwrite<char[]>(kPiece);
    buffers.b = std::make_unique_for_overwrite<char[]>(kPiece);
    buffers.hash.reset(XXH3_createState());
    if (!buffers.hash)
        throw std::bad_alloc();
}

CBlockCompare::EBlock CBlockCompare::TakeBlock(SBuffers& buffers, std::size_t block, bool cached,
                                               std::size_t pieceSize)
{
    if (!buffers.a)
        Allocate(buffers);
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * kDigestBlockSize;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kDigestBlockSize, m_size - offset));
    XXH3_128bits_reset(buffers.hash.get());
    for (std::size_t done = 0; done < length;) {
        // Settled elsewhere meanwhile: the rest is not read.
        if (m_abandoned || m_failed || m_differ)
            return EBlock::Failed;
        const std::size_t piece = std::min(pieceSize, length - done);
        const std::uint64_t at = offset + done;
        if (cached) {
            // Whatever the cache does not give in full, the caller reads
            // again and judges (errors and early ends included).
            for (const auto& [file, into] :
                 {std::pair{m_a, buffers.a.get()}, std::pair{m_b, buffers.b.get()}}) {
                if (!file)
                    continue;
                std::size_t got = 0;
                while (got < piece) {
                    const ssize_t n = m_cache.read(file->fd, into + got, piece - got, at + got);
                    if (n <= 0)
                        return EBlock::Miss;
                    got += static_cast<std::size_t>(n);
                }
            }
        } else {
            const ssize_t gotA = ReadFully(m_a->fd, buffers.a.get(), piece, at);
            const int errorA = gotA < 0 ? errno : 0;
            ssize_t gotB = static_cast<ssize_t>(piece);
            int errorB = 0;
            if (m_b) {
                gotB = ReadFully(m_b->fd, buffers.b.get(), piece, at);
                errorB = gotB < 0 ? errno : 0;
            }
            if (gotA != static_cast<ssize_t>(piece) || gotB != static_cast<ssize_t>(piece)) {
                const std::lock_guard lock(m_mutex);
                if (gotA < 0)
                    m_a->error = errorA;
                else if (gotA != static_cast<ssize_t>(piece))
                    m_a->short_ = true;
                if (m_b && gotB < 0)
                    m_b->error = errorB;
                else if (m_b && gotB != static_cast<ssize_t>(piece))
                    m_b->short_ = true;
                m_failed = true;
                return EBlock::Failed;
            }
        }
        // Bytes found equal are the bytes of both files: one digest serves both.
        if (m_b && std::memcmp(buffers.a.get(), buffers.b.get(), piece) != 0) {
            m_differ = true;
            return EBlock::Failed;
        }
        XXH3_128bits_update(buffers.hash.get(), buffers.a.get(), piece);
        done += piece;
    }
    m_a->blocks[block] = XXH3_128bits_digest(buffers.hash.get());
    if (m_b)
        m_b->blocks[block] = m_a->blocks[block];
    m_read += m_b ? 2 * length : length;
    return EBlock::Done;
}

void CBlockCompare::Share(SBuffers& buffers, bool caller, const std::function<bool()>* tick)
{
    constexpr std::size_t kNoBlock = ~std::size_t{0};
    for (;;) {
        // A difference settles it: the rest is not read.
        if (m_abandoned || m_failed || m_differ)
            return;
        std::size_t block = kNoBlock;
        bool handedBack = false;
        if (caller && m_anyHandedBack) {
            // The lowest first: the disk is read in order.
            const std::lock_guard lock(m_mutex);
            const auto lowest = std::min_element(m_handedBack.begin(), m_handedBack.end());
            if (lowest != m_handedBack.end()) {
                block = *lowest;
                handedBack = true;
                m_handedBack.erase(lowest);
            }
            m_anyHandedBack = !m_handedBack.empty();
        }
        if (block == kNoBlock)
            block = m_next.fetch_add(1);
        if (block >= m_blockCount) {
            // The caller stays while a helper may still hand a block back.
            if (!caller || !AwaitHelpers(tick, false))
                return;
            continue;
        }
        // A block handed back comes from the disk in part, or whole when
        // the cache has let go of most of it.
        std::size_t piece = caller ? m_callerPiece : kPiece;
        if (handedBack && !HeldForTheMostPart(block))
            piece = kDiskPiece;
        const EBlock taken = TakeBlock(buffers, block, !caller && m_cachedOnly, piece);
        if (taken == EBlock::Miss) {
            {
                const std::lock_guard lock(m_mutex);
                m_handedBack.push_back(block);
                m_anyHandedBack = true;
            }
            m_done.notify_all();
            // This helper goes on while the cache holds the next block for
            // the most part: it lost a few pages of this one, not the file.
            const std::size_t next = m_next.load();
            if (next < m_blockCount && HeldForTheMostPart(next))
                continue;
            return;
        }
        if (taken == EBlock::Failed)
            return;
        if (caller && tick && *tick && !(*tick)()) {
            m_abandoned = true;
            return;
        }
    }
}

bool CBlockCompare::HeldForTheMostPart(std::size_t block) const
{
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * kDigestBlockSize;
    const std::uint64_t length = std::min<std::uint64_t>(kDigestBlockSize, m_size - offset);
    return m_cache.holds(m_a->fd, offset, length) &&
           (!m_b || m_cache.holds(m_b->fd, offset, length));
}

bool CBlockCompare::AwaitHelpers(const std::function<bool()>* tick, bool stopping)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!stopping && !m_handedBack.empty())
            return true;
        if (m_busy == 0)
            return false;
        if (m_done.wait_for(lock, kTickInterval) == std::cv_status::no_timeout)
            continue;
        // The pump goes on while the helpers read.
        lock.unlock();
        if (tick && *tick && !(*tick)())
            m_abandoned = true;
        lock.lock();
    }
}

void CBlockCompare::Help(std::stop_token stop)
{
    SBuffers buffers;
    bool made = true;
    try {
        Allocate(buffers);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    std::unique_lock lock(m_mutex);
    ++m_settled;
    m_done.notify_all();
    // No room for a helper's buffers: the others do without it.
    if (!made)
        return;
    // Counted from now on, in the runs that begin from now on only: a run
    // begun without it waits for exactly the helpers it counted.
    ++m_helpers;
    std::uint64_t seen = m_generation;
    for (;;) {
        if (!m_start.wait(lock, stop, [&] { return m_wanted && m_generation != seen; }))
            return;
        seen = m_generation;
        lock.unlock();
        try {
            Share(buffers, false, nullptr);
        } catch (const std::bad_alloc&) {
            // A block taken and not compared must not pass for equal.
            const std::lock_guard failing(m_mutex);
            if (m_a->error == 0)
                m_a->error = ENOMEM;
            m_failed = true;
        }
        lock.lock();
        if (--m_busy == 0)
            m_done.notify_all();
    }
}

} // namespace kin
