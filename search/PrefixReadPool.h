#pragma once

#include "FileFacts.h"

#include <xxhash.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kin {

class CTargetIndex;

// Reads the first blocks of the files a run will compare on worker threads,
// ahead of the walk, in the order the walk is expected to ask for them. The
// walk takes the results by position; a position it passes over is dropped
// and a file no worker has started is left to the walk itself. The workers
// open and read only: they never touch the host, the match store or the
// content cache, and each keeps to its own buffer until it hands a result
// over. Only a window of positions beyond the walk's is read ahead, so memory
// is bounded by (window + 4 x workers) first blocks whatever the run's length.
//
// Only a clean read is handed over. A file a worker cannot open or read, or
// finds changed or elsewhere, is left to the walk, which reads it again
// through its folder and reports what it finds there, as it would have alone.
class CPrefixReadPool
{
public:
    static constexpr std::size_t kPrefixSize = 16 * 1024;

    struct SJob
    {
        const CTargetIndex* list; // where the file is listed
        std::uint32_t id;
    };
    struct SResult
    {
        SFileFacts facts;
        XXH128_hash_t prefix{};
        // The bytes read, when they are the whole file.
        const char* bytes = nullptr;
        std::size_t length = 0;
    };

    CPrefixReadPool(std::vector<SJob> jobs, int threads);
    ~CPrefixReadPool();
    CPrefixReadPool(const CPrefixReadPool&) = delete;
    CPrefixReadPool& operator=(const CPrefixReadPool&) = delete;

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The result of the job at `position`, waiting while a worker reads it;
    // `wait` is called at least every few milliseconds meanwhile and returns
    // false to give up (`abandoned` is then set). Null when the walk is to
    // read the file itself. Earlier positions not yet taken are dropped. The
    // result holds until the next Take or Cancel.
    const SResult* Take(std::uint32_t position, const std::function<bool()>& wait, bool& abandoned);
    // Ends the read-ahead; results still being read are thrown away.
    void Cancel();

    std::size_t MemoryUsed() const;

private:
    enum class EOutcome : std::uint8_t
    {
        Read,
        LeftToWalk,
    };
    struct SSlot
    {
        std::uint32_t position = kNone; // the job it holds
        bool ready = false;
        EOutcome outcome = EOutcome::LeftToWalk;
        SResult result;
        std::unique_ptr<char[]> buffer;
    };
    // Positions a worker claims at once, for fewer hand-overs.
    static constexpr std::size_t kClaim = 4;
    bool RoomForWork() const;
    void Work();
    // One reading into `buffer`; false when it is left to the walk.
    static bool ReadOne(const std::string& path, const SJob& job, char* buffer, SResult& result);

    const std::vector<SJob> m_jobs;
    const std::size_t m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;  // for workers: a job may be claimed
    std::condition_variable m_ready; // for the walk: a result arrived
    std::size_t m_claimed = 0;       // next position a worker takes
    std::size_t m_taken = 0;         // positions below this are taken or dropped
    bool m_quit = false;
    bool m_waiting = false; // the walk waits for a result
    int m_idle = 0;         // workers waiting for a job
    std::vector<SSlot> m_slots;
    std::vector<std::thread> m_threads;
};

// Threads for reading: `requested` when positive; otherwise chosen for the
// machine (one on a rotational disk, where parallel reads only seek).
int ChooseReadThreads(int requested, std::uint64_t device);

} // namespace kin
