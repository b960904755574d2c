#include "platform/Threads.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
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

void NoteThreadRefused()
{
    g_refused.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kin
