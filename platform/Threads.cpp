#include "Threads.h"

#include <atomic>

namespace kin {

namespace {

std::atomic<int> g_refused{0};

} // namespace

int ThreadsRefused()
{
    return g_refused.load(std::memory_order_relaxed);
}

void NoteThreadRefused()
{
    g_refused.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kin
