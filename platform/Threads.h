#pragma once

#include <new>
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

// Starts a thread running `body` at the end of `threads`; false, counted,
// when the system refuses it. Every caller goes on with the threads it has:
// none at all leaves the work to the caller's own thread.
template <typename Body> bool StartThread(std::vector<std::thread>& threads, Body&& body)
{
    try {
        threads.emplace_back(std::forward<Body>(body));
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    NoteThreadRefused();
    return false;
}

} // namespace kin
