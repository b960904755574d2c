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
