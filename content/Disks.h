#pragma once

#include <cstdint>
#include <functional>

// How reading is fitted to the machine.
namespace kin {

// Threads for reading: `requested` when positive; otherwise chosen for the
// machine.
int ChooseReadThreads(int requested);
// Whether the device holding a file system seeks (a rotational disk), where
// parallel reads from the disk only make it seek.
bool IsRotational(std::uint64_t device);
// Tests say which devices seek, whatever the machine's disks are; an empty
// function gives the decision back to the system.
void SetSeekingDevicesForTests(std::function<bool(std::uint64_t)> seeks);
// Where a file's first byte lies on its disk; false when the file system
// cannot tell (or the file has no data there yet).
bool PhysicalOffset(int fd, std::uint64_t& offset);

} // namespace kin
