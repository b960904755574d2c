#include "platform/Threads.h"

#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace kin {

namespace {

std::atomic<int> g_refused{0};

} // namespace

int ThreadsRefused()
{
    return g_refused.load(std::memory_order_relaxed);
}

int ThreadsWithinAddressSpace(int wanted)
{
    struct rlimit space
    {
    };
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return wanted;
    struct rlimit stack
    {
    };
    std::uint64_t stackBytes = 8u << 20;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        stackBytes = stack.rlim_cur;
    const std::uint64_t each = stackBytes + (64u << 20);
    const std::uint64_t fit = static_cast<std::uint64_t>(space.rlim_cur) / 4 / each;
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), fit));
}

void CWorkers::Stop()
{
    for (std::jthread& thread : m_threads)
        thread.request_stop();
    m_threads.clear();
}

// A std::atomic of 32 bits is the word itself (checked below), which is what
// the kernel's futex waits on.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

bool WaitWhile(const std::atomic<std::uint32_t>& word, std::uint32_t old,
               std::chrono::milliseconds timeout)
{
    if (word.load(std::memory_order_acquire) != old)
        return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    timespec relative{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
    const long result = ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word),
                                  FUTEX_WAIT_PRIVATE, old, &relative, nullptr, 0);
    return result == 0 || errno != ETIMEDOUT;
}

void Wake(const std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE,
              INT32_MAX, nullptr, nullptr, 0);
}

void NoteThreadRefused()
{
    g_refused.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kin
