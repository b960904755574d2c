// Records many similar pairs into the match store through a host that shows
// nothing, and prints what the store and the process hold afterwards.
#include "search/NullHost.h"
#include "search/SearchHost.h"
#include "store/MatchStore.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class CNumberedCatalog final : public kin::IFileCatalog
{
public:
    explicit CNumberedCatalog(std::uint32_t count) : m_count(count) {}
    std::uint32_t Count() const override { return m_count; }
    void Load(std::uint32_t id, kin::CFileRecord& record) const override
    {
        record.fullPath = FullPath(id);
        record.size = 4096;
    }
    std::string FullPath(std::uint32_t id) const override
    {
        return "/target/file-" + std::to_string(id);
    }

private:
    std::uint32_t m_count;
};

long PeakRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t pairs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50'000'000;
    const std::uint32_t targets = 1000;
    const long rssBefore = PeakRssKiB();

    kin::CMatchStore store;
    store.SetTargetCatalog(std::make_shared<CNumberedCatalog>(targets));
    kin::CNullHost host;
    kin::CFileRecord source;
    source.size = 4096;
    std::uint64_t done = 0;
    for (std::uint64_t s = 0; done < pairs; ++s) {
        source.fullPath = "/source/some/folder/file-" + std::to_string(s);
        source.inode = s + 1;
        int newSource = 1;
        for (std::uint32_t t = 0; t < targets && done < pairs; ++t, ++done)
            store.RecordMatch(source, t, newSource, host);
    }

    const long rss = PeakRssKiB();
    const double perPair = double(store.MemoryUsed()) / double(store.TargetCount());
    std::printf("pairs            %llu\n", static_cast<unsigned long long>(store.TargetCount()));
    std::printf("source records   %llu\n", static_cast<unsigned long long>(store.SourceCount()));
    std::printf("MemoryUsed       %.1f MiB\n", double(store.MemoryUsed()) / (1024.0 * 1024.0));
    std::printf("bytes per pair   %.2f\n", perPair);
    std::printf("peak RSS         %.1f MiB (%.1f MiB before filling)\n", double(rss) / 1024.0,
                double(rssBefore) / 1024.0);
    std::printf("peak RSS / pair  %.2f bytes\n",
                double(rss - rssBefore) * 1024.0 / double(store.TargetCount()));
    return double(rss) * 1024.0 < 1024.0 * 1024.0 * 1024.0 ? 0 : 1;
}
