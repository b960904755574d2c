// Runs a Content search over the given sets with a host that only times the
// gaps between two message pumps, and prints the longest one.
//   kin-bench-pumpgap SOURCE TARGET

#include "NullHost.h"
#include "SearchRun.h"

#include <chrono>
#include <cstdio>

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

    double LongestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }
    long Pumps() const { return m_pumps; }

private:
    Clock::time_point m_last{};
    Clock::duration m_longest{};
    long m_pumps = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kin-bench-pumpgap SOURCE TARGET\n");
        return 2;
    }
    kin::CSearchRun run;
    run.Options().content = 1;
    CTimingHost host({argv[1]}, {argv[2]});
    const auto start = Clock::now();
    run.RunSearch(host);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("pairs %llu  time %.2f s  pumps %ld  longest gap %.1f ms\n",
                static_cast<unsigned long long>(run.Store().TargetCount()), seconds, host.Pumps(),
                host.LongestMs());
    return 0;
}
