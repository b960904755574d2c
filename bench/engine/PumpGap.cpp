// Runs a Content search over the given sets with a host that only times the
// gaps between two message pumps, and prints the longest one
// and the bytes it read.
//   kin-bench-pumpgap SOURCE TARGET [THREADS]

#include "search/NullHost.h"
#include "search/SearchRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class CTimingHost final : public kin::CNullHost
{
public:
    using CNullHost::CNullHost;

    void PumpMessages() override
    {
        const auto now = Clock::now();
        if (m_pumps++ > 0 && now - m_last > m_longest)
            m_longest = now - m_last;
        m_last = now;
    }
    void ShowSummary(const std::string&) override { PumpMessages(); }

    double LongestMs() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }
    long Pumps() const { return m_pumps; }

private:
    Clock::time_point m_last{};
    Clock::duration m_longest{};
    long m_pumps = 0;
};

// Bytes this process has read so far, from the kernel's count (0 when none).
unsigned long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kin-bench-pumpgap SOURCE TARGET [THREADS]\n");
        return 2;
    }
    kin::CSearchRun run;
    run.Options().content = 1;
    if (argc == 4)
        run.SetThreadCount(std::atoi(argv[3]));
    const unsigned long long readBefore = BytesRead();
    CTimingHost host({argv[1]}, {argv[2]});
    const auto start = Clock::now();
    run.RunSearch(host);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("pairs %llu  time %.2f s  pumps %ld  longest gap %.1f ms  read %.1f MiB\n",
                static_cast<unsigned long long>(run.Store().TargetCount()), seconds, host.Pumps(),
                host.LongestMs(), double(BytesRead() - readBefore) / (1 << 20));
    return 0;
}
