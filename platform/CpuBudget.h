#pragma once

#include <string>

// How many threads the machine has room for: the CPUs this process may run
// on, as its affinity and its cgroup's quota allow, less those other work
// keeps busy.
namespace kin {

struct SCpuFacts
{
    int allowed = 1;     // CPUs in the process's affinity mask
    double quota = 0;    // CPUs the cgroup's quota amounts to; 0 when unlimited
    int online = 0;      // CPUs of the machine; 0 when unknown
    int runnable = -1;   // threads ready to run on the whole machine; -1 when unknown
    int ownThreads = 0;  // threads of this process, counted in `runnable` when they run
    double waiting = -1; // share (percent) of the last 10 s in which some thread
                         // waited for a CPU; -1 when unknown
};

// The CPUs in this process's affinity mask (at least 1).
int AffinityCpus();

// The facts found under `root` ("/" for the machine's own /proc and /sys),
// with `allowed` as the affinity; what cannot be read stays unknown.
SCpuFacts ReadCpuFacts(const std::string& root, int allowed);

// The CPUs the quota of this process's cgroup, and of every cgroup above it,
// amounts to (cgroup v2 `cpu.max`, v1 `cpu.cfs_quota_us`); 0 when unlimited.
double CgroupCpuQuota(const std::string& root);

// The CPUs the process may use: its affinity, within its quota (rounded up,
// for a quota of 1.5 CPUs still lets two threads share it).
int UsableCpus(const SCpuFacts& facts);

// Threads worth running for work that gains up to `most` of them: the usable
// CPUs less the share other work keeps busy, at least 1 and at most `most`.
int CpuBudget(const SCpuFacts& facts, int most);

// CpuBudget for this machine as it is now.
int MachineCpuBudget(int most);

} // namespace kin
