// Lists folder trees as the target counting pass does (every folder opened
// from its parent's descriptor, every file's facts taken) with several
// helper-thread counts, alternating them, and prints the median seconds of
// each. Figures only.
//   kin-bench-listing ROUNDS THREADS[,THREADS...] FOLDER...
// A thread count of 0 lists on the caller's thread alone (--threads 1).

#include "platform/FolderTable.h"
#include "platform/MountTable.h"
#include "walk/TreeWalker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ROUNDS THREADS[,THREADS...] FOLDER...\n", argv[0]);
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    std::vector<int> counts;
    std::stringstream list(argv[2]);
    for (std::string item; std::getline(list, item, ',');)
        counts.push_back(std::atoi(item.c_str()));
    const std::vector<std::string> folders(argv + 3, argv + argc);

    kin::CPseudoDevices pseudo;
    std::vector<std::vector<double>> seconds(counts.size());
    std::uint64_t files = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < counts.size(); ++c) {
            kin::CTreeWalker walker(pseudo, {});
            walker.SetListingThreads(counts[c], [] { return true; });
            kin::CFolderTable table;
            std::uint64_t seen = 0;
            std::uint64_t bytes = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& folder : folders) {
                walker.Walk(folder, table, nullptr,
                            [&](const kin::CFolderEntries& entries, std::size_t i, std::uint32_t) {
                                kin::SFileFacts facts;
                                if (entries.StatEntry(i, facts)) {
                                    ++seen;
                                    bytes += facts.size;
                                }
                                return true;
                            });
            }
            seconds[c].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            files = seen + (bytes == ~0ull ? 1 : 0);
        }
    }
    std::printf("files %llu\n", static_cast<unsigned long long>(files));
    for (std::size_t c = 0; c < counts.size(); ++c) {
        std::vector<double>& s = seconds[c];
        std::sort(s.begin(), s.end());
        std::printf("threads %d %.4f\n", counts[c] == 0 ? 1 : counts[c], s[s.size() / 2]);
    }
    return 0;
}
