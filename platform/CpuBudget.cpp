#include "platform/CpuBudget.h"

#include "platform/MountTable.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace kin {

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The CPUs a list such as "0-3,8,10-11" names.
int CountCpuList(std::string_view list)
{
    int count = 0;
    std::istringstream in{std::string(list)};
    std::string range;
    while (std::getline(in, range, ',')) {
        int first = 0;
        int last = 0;
        char dash = 0;
        std::istringstream part(range);
        if (!(part >> first))
            continue;
        if (part >> dash >> last && dash == '-' && last >= first)
            count += last - first + 1;
        else
            ++count;
    }
    return count;
}

// The number after `key` on the line that starts with it, or `fallback`.
double ValueAfter(const std::string& text, std::string_view key, double fallback)
{
    const std::size_t at = text.find(key);
    if (at == std::string::npos || (at != 0 && text[at - 1] != '\n' && text[at - 1] != ' '))
        return fallback;
    std::istringstream in(text.substr(at + key.size()));
    double value = 0;
    return in >> value ? value : fallback;
}

// The quota of one cgroup folder in CPUs; 0 when it sets none.
double FolderQuota(const std::string& folder, bool v2)
{
    if (v2) {
        std::istringstream in(ReadText(folder + "/cpu.max"));
        std::string quota;
        double period = 0;
        if (!(in >> quota >> period) || quota == "max" || period <= 0)
            return 0;
        const double value = std::strtod(quota.c_str(), nullptr);
        return value > 0 ? value / period : 0;
    }
    std::istringstream quotaIn(ReadText(folder + "/cpu.cfs_quota_us"));
    std::istringstream periodIn(ReadText(folder + "/cpu.cfs_period_us"));
    double quota = 0;
    double period = 0;
    if (!(quotaIn >> quota) || !(periodIn >> period) || quota <= 0 || period <= 0)
        return 0;
    return quota / period;
}

// The smallest quota from `folder` up to `top`, the cgroup hierarchy's root.
double SmallestQuotaUp(std::string folder, const std::string& top, bool v2)
{
    double smallest = 0;
    while (true) {
        const double quota = FolderQuota(folder, v2);
        if (quota > 0 && (smallest == 0 || quota < smallest))
            smallest = quota;
        if (folder.size() <= top.size())
            break;
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash < top.size())
            break;
        folder.resize(std::max(slash, top.size()));
    }
    return smallest;
}

bool HasOption(std::string_view options, std::string_view name)
{
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t comma = std::min(options.find(',', start), options.size());
        if (options.substr(start, comma - start) == name)
            return true;
        start = comma + 1;
    }
    return false;
}

// The folder of cgroup `path` under the mount of the hierarchy, within
// `root`: the mount may show only part of the tree (a container's own).
std::string CgroupFolder(const std::string& root, const SMountEntry* mount, std::string path,
                         std::string& top)
{
    std::string base = root;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (!mount) {
        top = base + "/sys/fs/cgroup";
        return top + (path == "/" ? "" : path);
    }
    top = base + (mount->mountPoint == "/" ? "" : mount->mountPoint);
    if (mount->root != "/" && path.compare(0, mount->root.size(), mount->root) == 0)
        path.erase(0, mount->root.size());
    return top + (path == "/" ? "" : path);
}

} // namespace

int AffinityCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

double CgroupCpuQuota(const std::string& root)
{
    const std::vector<SMountEntry> mounts = ParseMountInfo(ReadText(root + "/proc/self/mountinfo"));
    std::istringstream lines(ReadText(root + "/proc/self/cgroup"));
    std::string line;
    double smallest = 0;
    while (std::getline(lines, line)) {
        // hierarchy:controllers:path; v2 has hierarchy 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!v2 && !HasOption(controllers, "cpu"))
            continue;
        const SMountEntry* mount = nullptr;
        for (const SMountEntry& entry : mounts) {
            if (v2 ? entry.fsType == "cgroup2"
                   : entry.fsType == "cgroup" && HasOption(entry.superOptions, "cpu")) {
                mount = &entry;
                break;
            }
        }
        if (!v2 && !mount)
            continue;
        std::string top;
        const std::string folder = CgroupFolder(root, mount, line.substr(second + 1), top);
        const double quota = SmallestQuotaUp(folder, top, v2);
        if (quota > 0 && (smallest == 0 || quota < smallest))
            smallest = quota;
    }
    return smallest;
}

SCpuFacts ReadCpuFacts(const std::string& root, int allowed)
{
    SCpuFacts facts;
    facts.allowed = std::max(1, allowed);
    facts.quota = CgroupCpuQuota(root);
    facts.online = CountCpuList(ReadText(root + "/sys/devices/system/cpu/online"));
    // The fourth field of loadavg, "running/total", counts the threads
    // running or ready to run at this moment, the reader among them.
    std::istringstream load(ReadText(root + "/proc/loadavg"));
    double average = 0;
    int running = 0;
    char slash = 0;
    if (load >> average >> average >> average >> running >> slash && slash == '/')
        facts.runnable = running;
    facts.ownThreads =
        static_cast<int>(ValueAfter(ReadText(root + "/proc/self/status"), "Threads:", 1));
    facts.waiting = ValueAfter(ReadText(root + "/proc/pressure/cpu"), "some avg10=", -1);
    return facts;
}

int UsableCpus(const SCpuFacts& facts)
{
    int usable = std::max(1, facts.allowed);
    if (facts.quota > 0)
        usable = std::min(usable, std::max(1, static_cast<int>(std::ceil(facts.quota - 0.01))));
    return usable;
}

int CpuBudget(const SCpuFacts& facts, int most)
{
    const int usable = UsableCpus(facts);
    const int online = std::max(facts.online, usable);
    int free = usable;
    if (facts.runnable >= 0) {
        // Threads of this process may be running already; they are its own
        // work, not the load it makes room beside.
        int others = std::max(0, facts.runnable - std::max(1, facts.ownThreads));
        // A moment's count may catch a burst: where hardly any thread waited
        // for a CPU of late, the others left room for this process's CPUs.
        if (facts.waiting >= 0 && facts.waiting < 10)
            others = std::min(others, online - usable);
        // Other work takes CPUs outside this process's first; only what
        // the rest of the machine cannot hold competes for its own.
        free = usable - std::max(0, others - (online - usable));
    }
    return std::clamp(free, 1, std::max(1, most));
}

int MachineCpuBudget(int most)
{
    return CpuBudget(ReadCpuFacts("/", AffinityCpus()), most);
}

} // namespace kin
