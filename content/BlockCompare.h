#pragma once

#include "content/ReadSizes.h"
#include "platform/Threads.h"

#include <sys/types.h>
#include <xxhash.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kin {

// Reads large files block by block on several threads at once: the caller
// and a few helpers each take the next block of the file (or pair of files)
// until none is left. Each block is digested on its own, so the digest of a
// whole file is the same however its blocks were shared out. The helpers
// only read and compare the descriptors they are given; the caller keeps
// its pump running between its own blocks and while it waits for them.
//
// For files on a disk that seeks (`cachedOnly`), the disk keeps one reader: the
// caller, going through the file in order. The helpers then read only what
// the page cache holds, and a block it does not hold is handed back to the
// caller, which reads it in its turn. A file the cache does not hold beyond
// its first block is read by the caller alone.
class CBlockCompare
{
public:
    // `helpers` threads beside the caller.
    explicit CBlockCompare(int helpers);
    ~CBlockCompare();
    CBlockCompare(const CBlockCompare&) = delete;
    CBlockCompare& operator=(const CBlockCompare&) = delete;

    struct SFile
    {
        int fd = -1;
        int error = 0;       // a read failed with this
        bool short_ = false; // fewer bytes than `size`
        std::vector<XXH128_hash_t> blocks;
    };
    // Reads the first `size` bytes of `a` (and of `b`, when given) and
    // digests every block; `equal` says whether the two agree byte for byte.
    // The first difference or failure ends the reading, and the blocks'
    // digests are then not all known. `tick` is called between the caller's
    // blocks; false from it abandons the reading, and Run returns false.
    bool Run(SFile& a, SFile* b, std::uint64_t size, bool cachedOnly,
             const std::function<bool()>& tick, bool& equal);

    // Bytes the last Run read, of both files.
    std::uint64_t BytesRead() const { return m_read; }

    // How the page cache is asked on a disk that seeks. Tests put their own
    // in place of the system's.
    struct SCache
    {
        // Whether the cache holds the range for the most part (at least
        // half its pages); starts no read.
        std::function<bool(int fd, std::uint64_t offset, std::uint64_t length)> holds;
        // A read of the cache alone: the count (short where the cache stops
        // holding the bytes), or -1 with errno set (EAGAIN: none held).
        std::function<ssize_t(int fd, char* into, std::size_t length, std::uint64_t offset)> read;
    };
    void SetCache(SCache cache) { m_cache = std::move(cache); }
    static SCache SystemCache();

    // The largest single read a thread reading alone makes of the block at
    // `offset` of a file of `size` bytes: 0 (all at once) when the page
    // cache holds it for the most part or cannot be asked, or the file is
    // below kStreamFrom;
    // kDiskPiece when it comes from the disk.
    static constexpr std::uint64_t kStreamFrom = 4 * kDigestBlockSize;
    static std::size_t ReadPiece(int fd, std::uint64_t offset, std::uint64_t size);

    // The digest of a whole file from its blocks' digests.
    static XXH128_hash_t Whole(const std::vector<XXH128_hash_t>& blocks);
    // One block's part in that digest: how a reader going block after block
    // in one thread builds the same digest.
    static void AddBlock(XXH3_state_t* whole, const char* block, std::size_t length);

    std::size_t MemoryUsed() const;

private:
    // A block is read in pieces of this size: the bytes are still in the
    // processor's cache when they are digested and compared, and each
    // thread's buffers stay small.
    static constexpr std::size_t kPiece = 128 * 1024;
    // The disk's one reader reads smaller pieces: the kernel then asks the
    // disk for the next bytes while the current ones are still arriving,
    // where a larger read waits for all of it first (measured cold on
    // bigfiles: 16 KiB pieces about 1.8 GB/s, 1 MiB about 1 GB/s).
    static constexpr std::size_t kDiskPiece = 16 * 1024;
    struct SBuffers
    {
        std::unique_ptr<char[]> a;
        std::unique_ptr<char[]> b;
        std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> hash{nullptr, XXH3_freeState};
    };
    static void Allocate(SBuffers& buffers);
    enum class EBlock : std::uint8_t
    {
        Done,   // read, digested and compared
        Miss,   // the cache did not hold it: nothing recorded
        Failed, // a read failed, a file ended early, the two differ, or
                // the run was settled elsewhere
    };
    // Reads block `block` in pieces of `piece` bytes (at most kPiece),
    // digests and compares it; with `cached`, from the page cache alone.
    EBlock TakeBlock(SBuffers& buffers, std::size_t block, bool cached, std::size_t piece);
    // Takes blocks until none is left or the run is abandoned; the caller
    // also takes the blocks handed back, until every helper is done.
    void Share(SBuffers& buffers, bool caller, const std::function<bool()>* tick);
    // The caller's wait for a block handed back or for the helpers' end,
    // its pump kept running; false once the helpers are all done.
    bool AwaitHelpers(const std::function<bool()>* tick, bool stopping);
    // Whether the cache holds block `block` of the current run's files for
    // the most part.
    bool HeldForTheMostPart(std::size_t block) const;
    void Help(std::stop_token stop);

    bool m_cachedOnly = false; // of the run at hand, set before helpers start
    SCache m_cache;

    std::mutex m_mutex;
    std::condition_variable_any m_start;
    std::condition_variable m_done;
    std::uint64_t m_generation = 0;
    int m_busy = 0;                        // helpers still in the current run
    int m_helpers = 0;                     // helpers running, with their buffers
    int m_settled = 0;                     // helpers that have made their buffers, or failed to
    bool m_wanted = false;                 // the current run shares its blocks with the helpers
    std::vector<std::size_t> m_handedBack; // blocks the cache did not hold
    std::atomic<bool> m_anyHandedBack{false};

    // The current run.
    SFile* m_a = nullptr;
    SFile* m_b = nullptr;
    std::uint64_t m_size = 0;
    std::size_t m_blockCount = 0;
    std::size_t m_callerPiece = kPiece; // the caller's reads
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_differ{false};
    std::atomic<bool> m_failed{false};
    std::atomic<std::uint64_t> m_read{0};

    SBuffers m_own;
    // Last: stopped and joined before anything they use goes.
    CWorkers m_workers;
};

} // namespace kin
