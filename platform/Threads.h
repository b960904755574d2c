#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kin {

// How many threads the system refused the program so far (no memory for a
// stack, a limit of processes or of address space reached).
int ThreadsRefused();
void NoteThreadRefused();

// At most `wanted` threads, fewer where the address space is limited: each
// reserves a stack and, once it allocates, an arena of the C library's own
// (64 MiB), and the threads of one part of a run are kept within a quarter
// of the limit. May be 0.
int ThreadsWithinAddressSpace(int wanted);

// The helper threads of one part of a run. Each runs `body(stop)`, and every
// wait of a body is one that a stop ends: a condition variable waited on
// with the token (std::condition_variable_any), or WaitWhile below; a body
// that works looks at the token between files and every few thousand
// entries. So a stop reaches a helper within milliseconds, whatever it is
// doing. A thread the system refuses is one fewer, counted (ThreadsRefused);
// the caller's own thread does what no helper takes. Stopped and joined when
// destroyed (or by Stop).
class CWorkers
{
public:
    CWorkers() = default;
    ~CWorkers() { Stop(); }
    CWorkers(const CWorkers&) = delete;
    CWorkers& operator=(const CWorkers&) = delete;

    // Starts up to `count` more helpers running `body(std::stop_token)`;
    // the number started.
    template <typename Body> int Start(int count, const Body& body)
    {
        int started = 0;
        for (; started < count; ++started) {
            try {
                m_threads.emplace_back([body](std::stop_token stop) { body(stop); });
            } catch (const std::system_error&) {
                NoteThreadRefused();
                break;
            } catch (const std::bad_alloc&) {
                NoteThreadRefused();
                break;
            }
        }
        return started;
    }
    // Asks every helper to stop and waits for each.
    void Stop();
    int Count() const { return static_cast<int>(m_threads.size()); }

private:
    std::vector<std::jthread> m_threads;
};

// Waits while `word` holds `old`, at most `timeout`, woken by Wake on the
// same word: a wait in the kernel, no spin. False when the time ran out.
bool WaitWhile(const std::atomic<std::uint32_t>& word, std::uint32_t old,
               std::chrono::milliseconds timeout);
// Wakes every thread waiting on `word`.
void Wake(const std::atomic<std::uint32_t>& word);

} // namespace kin
