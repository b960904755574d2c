#include "platform/CpuBudget.h"

#include "platform/MountTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kin {

namespace {

// The whole of a small file of /proc or /sys; empty when it cannot be read.
std::string ReadText(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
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

// This process's threads running or ready to run (their state R), which
// loadavg counts with the others; its idle threads (a window's, waiting
// for events) are not. Without the folder of its tasks, all its threads.
int OwnRunningThreads(const std::string& root)
{
    const std::string tasks = root + "/proc/self/task";
    DIR* const folder = ::opendir(tasks.c_str());
    if (!folder)
        return static_cast<int>(ValueAfter(ReadText(root + "/proc/self/status"), "Threads:", 1));
    int running = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        // "tid (name) state ...": the name may hold spaces and parentheses.
        const std::string stat = ReadText(tasks + "/" + entry->d_name + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'R')
            ++running;
    }
    ::closedir(folder);
    return running;
}

bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// The folder of cgroup `path` of one hierarchy within `base`, and the
// folder of the hierarchy's root (`top`); false when none is mounted.
bool CgroupFolder(const std::string& base, std::string path, bool v2,
                  const std::function<const std::vector<SMountEntry>&()>& mounts,
                  std::string& folder, std::string& top)
{
    if (path == "/")
        path.clear();
    // Where the hierarchy is mounted in the usual place the mount table is
    // not read: its reading takes most of the time spent here.
    static constexpr std::array<const char*, 2> kV2Places{"/sys/fs/cgroup",
                                                          "/sys/fs/cgroup/unified"};
    static constexpr std::array<const char*, 2> kV1Places{"/sys/fs/cgroup/cpu,cpuacct",
                                                          "/sys/fs/cgroup/cpu"};
    for (const char* place : v2 ? kV2Places : kV1Places) {
        if (Exists(base + place + path + "/cgroup.procs")) {
            top = base + place;
            folder = top + path;
            return true;
        }
    }
    // Elsewhere, or showing only part of the tree (a container's own).
    for (const SMountEntry& mount : mounts()) {
        if (v2 ? mount.fsType != "cgroup2"
               : mount.fsType != "cgroup" || !HasOption(mount.superOptions, "cpu"))
            continue;
        top = base + (mount.mountPoint == "/" ? "" : mount.mountPoint);
        if (mount.root != "/" && path.compare(0, mount.root.size(), mount.root) == 0)
            path.erase(0, mount.root.size());
        folder = top + path;
        return true;
    }
    if (!v2)
        return false;
    top = base + "/sys/fs/cgroup";
    folder = top + path;
    return true;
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
    std::string base = root;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::vector<SMountEntry> table;
    bool tableRead = false;
    const auto mounts = [&]() -> const std::vector<SMountEntry>& {
        if (!tableRead)
            table = ParseMountInfo(ReadText(base + "/proc/self/mountinfo"));
        tableRead = true;
        return table;
    };
    std::istringstream lines(ReadText(base + "/proc/self/cgroup"));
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
        std::string folder;
        std::string top;
        if (!CgroupFolder(base, line.substr(second + 1), v2, mounts, folder, top))
            continue;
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
    facts.ownThreads = OwnRunningThreads(root);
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
        // A moment's count may catch a burst: where no thread waited for a
        // CPU of late, the others left room for this process's CPUs. The
        // share is a ten-second average, still 3 % a second after 17 busy
        // threads start on 15 CPUs: only a share below 1 % passes for none.
        if (facts.waiting >= 0 && facts.waiting < 1)
            others = std::min(others, online - usable);
        // Other work takes CPUs outside this process's first; only what
        // the rest of the machine cannot hold competes for its own.
        free = usable - std::max(0, others - (online - usable));
    }
    return std::clamp(free, 1, std::max(1, most));
}

int MachineCpuBudget(int most)
{
    // One reading serves the parts of a run that start together (a reading
    // takes some 60 microseconds, 2 % of a tiny run), and keeps them
    // agreeing; a run a second later reads the machine again.
    static std::mutex mutex;
    static SCpuFacts facts;
    static std::chrono::steady_clock::time_point readAt;
    static bool read = false;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    if (!read || now - readAt > std::chrono::seconds(1)) {
        facts = ReadCpuFacts("/", AffinityCpus());
        readAt = now;
        read = true;
    }
    return CpuBudget(facts, most);
}

} // namespace kin
