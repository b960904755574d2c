#pragma once

#include "FileFacts.h"

#include <xxhash.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kin {

class CTargetIndex;

// Reads the first blocks of a run of target files on worker threads, ahead
// of the walk, which takes the results one by one in the run's order. The
// workers open and read only: they never touch the host, the match store or
// the content cache, and each keeps to its own buffer until it hands a
// result over. At most a window of results waits to be taken, so memory is
// bounded by (window + workers) first blocks whatever the run's length.
class CPrefixReadPool
{
public:
    static constexpr std::size_t kPrefixSize = 16 * 1024;

    enum class EOutcome : std::uint8_t
    {
        Read,       // facts, digest (and, for a file no larger, its bytes)
        OpenFailed, // `error` says why
        Elsewhere,  // the name leads to another file by now
        ReadFailed, // `error` says why
        Changed,    // shorter than its facts said, or changed while read whole
    };
    struct SResult
    {
        EOutcome outcome = EOutcome::OpenFailed;
        int error = 0;
        SFileFacts facts;
        XXH128_hash_t prefix{};
        // The bytes read, when they are the whole file.
        const char* bytes = nullptr;
        std::size_t length = 0;
    };

    CPrefixReadPool(const CTargetIndex& index, int threads);
    ~CPrefixReadPool();
    CPrefixReadPool(const CPrefixReadPool&) = delete;
    CPrefixReadPool& operator=(const CPrefixReadPool&) = delete;

    // Starts on these ids (the previous run's results are dropped).
    void Start(std::span<const std::uint32_t> ids);
    // The id whose result Take gives next; kNone when the run is over.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t Next() const;
    // The next result, waiting for it; `wait` is called at least every few
    // milliseconds meanwhile and returns false to give up (null then). The
    // result holds until the next Take, Drop, Start or Cancel.
    const SResult* Take(const std::function<bool()>& wait);
    // Passes over the next id without its result.
    void Drop();
    // Ends the run; results still being read are thrown away.
    void Cancel();

    // One reading, as a worker does it (used for a single file as well).
    static void ReadOne(const std::string& path, std::uint64_t device, std::uint64_t inode,
                        char* buffer, SResult& result);

private:
    struct SSlot
    {
        std::uint64_t job = ~0ull; // the position in the run it holds
        bool ready = false;
        SResult result;
        std::unique_ptr<char[]> buffer;
    };
    void Work();
    void Release();

    const CTargetIndex& m_index;
    const std::size_t m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;  // for workers: a job may be claimed
    std::condition_variable m_ready; // for the walk: a result arrived
    std::vector<std::uint32_t> m_ids;
    std::uint64_t m_generation = 0;
    std::size_t m_claimed = 0; // next position a worker takes
    std::size_t m_taken = 0;   // next position the walk takes
    bool m_holding = false;    // the slot of m_taken - 1 is still read by the walk
    bool m_quit = false;
    bool m_waiting = false; // the walk waits for a result
    int m_idle = 0;         // workers waiting for a job
    std::string m_path;     // the walk's, for a file it reads itself
    std::vector<SSlot> m_slots;
    std::vector<std::thread> m_threads;
};

// Threads for reading: `requested` when positive; otherwise chosen for the
// machine (one on a rotational disk, where parallel reads only seek).
int ChooseReadThreads(int requested, std::uint64_t device);

} // namespace kin
