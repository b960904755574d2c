// Writes the pair lines of many sources that each meet the same long run of
// targets (the empty files of a tree), in each output form, to /dev/null, and
// prints the time a pair and the bytes held for the targets' lines.
#include "cli/PairWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class CTreeCatalog final : public kin::IFileCatalog
{
public:
    explicit CTreeCatalog(std::uint32_t count) : m_count(count) {}
    std::uint32_t Count() const override { return m_count; }
    void Load(std::uint32_t id, kin::CFileRecord& record) const override
    {
        record.fullPath = FullPath(id);
        record.size = 0;
        record.modified = 1700000000 + id;
    }
    std::string FullPath(std::uint32_t id) const override
    {
        return "/tmp/kin-bench/manysmall-1000000-512M/target/d" + std::to_string(id / 800) + "/d" +
               std::to_string(id / 8 % 100) + "/f" + std::to_string(id);
    }

private:
    std::uint32_t m_count;
};

} // namespace

int main(int argc, char** argv)
{
    const std::uint32_t targets = argc > 1 ? std::uint32_t(std::atol(argv[1])) : 37000;
    const std::uint32_t sources = argc > 2 ? std::uint32_t(std::atol(argv[2])) : 2000;
    const CTreeCatalog catalog(targets);
    std::vector<std::uint32_t> ids(targets);
    for (std::uint32_t i = 0; i < targets; ++i)
        ids[i] = i;
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const struct
    {
        const char* name;
        kin::EPairFormat format;
    } forms[] = {{"tab", kin::EPairFormat::Tab},
                 {"print0", kin::EPairFormat::Null},
                 {"json", kin::EPairFormat::Json},
                 {"csv", kin::EPairFormat::Csv}};
    std::printf("%u sources x %u targets\n", sources, targets);
    for (const auto& form : forms) {
        kin::CPairWriter writer(fd, form.format);
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t s = 0; s < sources; ++s) {
            writer.SetSource("/tmp/kin-bench/manysmall-1000000-512M/source/d" +
                             std::to_string(s / 800) + "/d" + std::to_string(s / 8 % 100) + "/f" +
                             std::to_string(s));
            // In stretches, as the run hands them over.
            for (std::size_t at = 0; at < ids.size(); at += 1024)
                writer.WriteTargets(catalog, std::span<const std::uint32_t>(ids).subspan(
                                                 at, std::min<std::size_t>(1024, ids.size() - at)));
            writer.FlushIfDue();
        }
        writer.Flush();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-7s %6.2f ns a pair, %zu bytes of lines held\n", form.name,
                    seconds * 1e9 / (double(sources) * targets), writer.LinesMemory());
    }
    ::close(fd);
    return 0;
}
