#pragma once

#include "content/ReadSizes.h"
#include "platform/FileFacts.h"
#include "platform/Threads.h"

#include <xxhash.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kin {

class CFileReader;
class CListing;

// Reads the first blocks of the files a run will compare on worker threads,
// ahead of the walk, in the order the walk is expected to ask for them. The
// walk takes the results by position; a position it passes over is dropped
// and a file no worker has started is left to the walk itself. The workers
// open and read only: they never touch the host, the match store or the
// content cache, and each keeps to its own buffer until it hands a result
// over. Only a window of positions beyond the walk's is read ahead, and the
// bytes of files read whole waiting in it are bounded (16 MiB), so memory is
// bounded whatever the run's length.
//
// Only a clean read is handed over. A file a worker cannot open or read, or
// finds changed or elsewhere, is left to the walk, which reads it again
// through its folder and reports what it finds there, as it would have alone.
class CReadAheadPool
{
public:
    // A file of one of the two listings the pool reads from.
    struct SJob
    {
        std::uint32_t id;
        bool second; // of the second listing
    };
    struct SResult
    {
        SFileFacts facts;
        XXH128_hash_t prefix{};
        // The bytes read, when they are the whole file: a file of up to
        // kFirstBlockSize bytes, or one of up to kReadWholeUpTo bytes that the
        // cache held whole or that is read from a disk that does not seek.
        // `length` is the count read.
        const char* bytes = nullptr;
        std::size_t length = 0;
        // The digest of the last kLastBlockSize bytes of a large file
        // (kLargeFileFrom), when they were read too (on a disk that seeks,
        // only when the page cache held them).
        bool tailKnown = false;
        std::uint64_t tail = 0;
    };

    // With `diskAware`, the files on a disk that seeks are read so that the
    // disk keeps one reader: the workers take only what the page cache holds
    // of them, and when they miss, a single reader brings the files of the
    // next positions of the plan from there into the cache, in one sweep in
    // the order of their place on the disk. Decided disk by disk.
    // Made on the walk's thread: it opens the listings' set items, below
    // which the workers open files.
    // `afterRead`, for tests, is called on the reading thread with each file
    // of up to a first block read whole, before it is checked as unchanged.
    using ReadHook = std::function<void(const SJob&)>;
    CReadAheadPool(const CListing& first, const CListing* second, std::vector<SJob> jobs,
                   int threads, bool diskAware = false, ReadHook afterRead = {});
    ~CReadAheadPool();
    CReadAheadPool(const CReadAheadPool&) = delete;
    CReadAheadPool& operator=(const CReadAheadPool&) = delete;

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The result of the job at `position`, waiting while a worker reads it;
    // `wait` is called at least every few milliseconds meanwhile and returns
    // false to give up (`abandoned` is then set). Null when the walk is to
    // read the file itself. Earlier positions not yet taken are dropped. The
    // result holds until the next TakeRead.
    const SResult* TakeRead(std::uint32_t position, const std::function<bool()>& wait,
                            bool& abandoned);
    // The bytes of the result the walk holds, for it to keep: the window's
    // bound no longer counts them. Null when it holds none of its own.
    std::unique_ptr<char[]> TakeBytes();

    std::size_t MemoryUsed() const;
    // Bytes of files read whole that the pool holds or has claimed.
    std::size_t HeldBytes() const;

private:
    // Of a set item's folder: none opened for it (a file given as a set
    // item is opened by its path), or it could not be opened.
    static constexpr int kNoRoot = -1;
    static constexpr int kLostRoot = -2;
    // Bytes counted against the pool's bound while they are held: returned
    // when the token goes, so no path can keep them counted. Changed and
    // dropped under the pool's mutex only.
    class CHeldToken
    {
    public:
        CHeldToken() = default;
        CHeldToken(std::size_t& total, std::size_t bytes) : m_total(&total), m_bytes(bytes)
        {
            total += bytes;
        }
        CHeldToken(CHeldToken&& other) noexcept
            : m_total(std::exchange(other.m_total, nullptr)), m_bytes(other.m_bytes)
        {
        }
        CHeldToken& operator=(CHeldToken&& other) noexcept
        {
            Release();
            m_total = std::exchange(other.m_total, nullptr);
            m_bytes = other.m_bytes;
            return *this;
        }
        ~CHeldToken() { Release(); }
        void Release()
        {
            if (m_total)
                *m_total -= m_bytes;
            m_total = nullptr;
        }

    private:
        std::size_t* m_total = nullptr;
        std::size_t m_bytes = 0;
    };
    struct SReadSlot
    {
        std::uint32_t position = kNone; // the job it holds
        bool ready = false;
        bool handedOver = false; // a clean read; otherwise the file is the walk's
        SResult result;
        std::unique_ptr<char[]> buffer;
        CHeldToken held; // for the bytes of a file read whole in `buffer`
        // Empties it: what it held no longer counts.
        void Drop()
        {
            ready = false;
            held.Release();
            buffer.reset();
        }
    };
    // Where a worker opens a job's file: below its set item's folder, or by
    // the path given (a set item that is a file).
    struct SWhere
    {
        int root = -1;
        std::string path;
    };
    void WhereOf(const SJob& job, SWhere& where) const;
    // Positions a worker claims at once, for fewer hand-overs.
    static constexpr std::size_t kClaim = 4;
    // Positions the disk reader brings in at once, in one sweep of the disk.
    static constexpr std::size_t kPositionsPerSweep = 64;
    // A slot a worker may fill now; room enough to wake a worker for.
    bool SlotFree() const;
    bool RoomForWork() const;
    void Work(const std::stop_token& stop);
    // A worker's reading of the positions [first, last) it claimed; a
    // position is marked read only once its result holds bytes of its own.
    using SBuffers = std::array<std::unique_ptr<char[]>, kClaim>;
    void ReadClaimed(std::size_t first, std::size_t last, SBuffers& own, SBuffers& exact,
                     std::array<SResult, kClaim>& results, std::array<bool, kClaim>& read,
                     SWhere& where, const std::stop_token& stop);
    // The bytes a claim of `position` is expected to hold once read.
    std::size_t ExpectedHeld(std::size_t position) const;
    void ReadFromDisk(const std::stop_token& stop);
    void BringInFromDisk(const std::stop_token& stop);
    enum class ERead : std::uint8_t
    {
        Read,
        LeftToWalk,
        NotCached,
    };
    // One reading into `buffer`, from the page cache alone when `cachedOnly`.
    // The tail of a large file is read too, while the walk is elsewhere:
    // the walk asks for it the first time the file has a candidate.
    // A file read whole beyond its first block goes into `whole`.
    ERead ReadOne(const SWhere& where, const SJob& job, char* buffer, SResult& result,
                  std::unique_ptr<char[]>& whole, bool cachedOnly) const;
    bool Open(CFileReader& reader, const SWhere& where) const;
    // The rest of a file beyond its first block, into `whole`; left empty
    // when it is not read whole (not in the cache, changed, or unreadable),
    // which leaves its first block to stand on its own.
    void ReadRest(CFileReader& reader, const char* buffer, SResult& result,
                  std::unique_ptr<char[]>& whole, bool cachedOnly) const;
    // The tail's digest, read piece by piece.
    void ReadTail(const CFileReader& reader, SResult& result, bool cachedOnly) const;
    const CListing& ListOf(const SJob& job) const { return job.second ? *m_second : m_first; }
    // A worker's reading: on a miss in the cache, it waits for the disk reader.
    bool ReadFor(std::size_t position, const SWhere& where, char* buffer, SResult& result,
                 std::unique_ptr<char[]>& whole, const std::stop_token& stop);

    const CListing& m_first;
    const CListing* const m_second;
    const std::vector<SJob> m_jobs;
    const ReadHook m_afterRead;
    const std::size_t m_window;
    // By position: the file lies on a disk that seeks.
    std::vector<bool> m_seeks;
    bool m_anySeeks = false;
    // The set items' folders of both listings, by the folder table's id,
    // opened for the workers (a copy each of the walk's descriptor).
    std::vector<int> m_roots[2];
    // For the disk reader: the sizes of the large files among the jobs, in
    // order, one entry a job.
    std::vector<std::uint64_t> m_largeSizes;
    static constexpr std::size_t kNoMiss = ~std::size_t{0};
    std::size_t m_onDisk = 0; // positions below this were brought in by the disk reader
    // The positions the workers missed beyond that and wait for: the first
    // not yet seen by the disk reader, and the last.
    std::size_t m_missFirst = kNoMiss;
    std::size_t m_missLast = kNoMiss;
    std::condition_variable_any m_diskWork; // for the disk reader: a miss
    std::condition_variable_any m_diskDone; // for workers: a sweep was brought in
    mutable std::mutex m_mutex;
    std::condition_variable_any m_work; // for workers: a job may be claimed
    std::condition_variable m_ready;    // for the walk: a result arrived
    std::size_t m_claimed = 0;          // next position a worker takes
    std::size_t m_taken = 0;            // positions below this are taken or dropped
    // Bytes of files read whole that wait in the window or are being read
    // into it (expected from their listed sizes when claimed), and the bound
    // on them; the position whose result the walk holds.
    static constexpr std::size_t kHeldBudget = 16u << 20;
    std::size_t m_heldBytes = 0;
    std::size_t m_holding = ~std::size_t{0};
    bool m_waiting = false; // the walk waits for a result
    int m_idle = 0;         // workers waiting for a job
    std::vector<SReadSlot> m_slots;
    std::atomic<bool> m_stopping{false};
    // Last: stopped and joined before anything they use goes.
    CWorkers m_workers;
};

} // namespace kin
