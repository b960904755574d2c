// The least a content comparison of whole trees costs: every byte of every
// regular file read once, on N threads that list folders and read files as
// they find them (the entry's type from the listing, no stat), hashing and
// writing nothing.
//   floor -j N DIR...
// Built by bench/backup/run.sh with the system's compiler.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 1 << 20;

class CFolders
{
public:
    explicit CFolders(std::vector<std::string> roots) : m_waiting(std::move(roots)) {}

    // The next folder to list, or false once none is left and no thread is
    // listing one (which could add more).
    bool Next(std::string& folder)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_waiting.empty() || m_busy == 0; });
        if (m_waiting.empty())
            return false;
        folder = std::move(m_waiting.back());
        m_waiting.pop_back();
        ++m_busy;
        return true;
    }

    void Add(std::vector<std::string>& found)
    {
        std::lock_guard lock(m_mutex);
        for (std::string& folder : found)
            m_waiting.push_back(std::move(folder));
        found.clear();
        m_ready.notify_all();
    }

    void Done()
    {
        std::lock_guard lock(m_mutex);
        --m_busy;
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::string> m_waiting;
    int m_busy = 0;
};

struct alignas(64) Totals
{
    unsigned long long files = 0;
    unsigned long long bytes = 0;
};

void ReadFile(int at, const char* name, char* buffer, Totals& totals)
{
    const int fd = ::openat(at, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    for (ssize_t n; (n = ::read(fd, buffer, kBuffer)) > 0;)
        totals.bytes += static_cast<unsigned long long>(n);
    ::close(fd);
    ++totals.files;
}

void Work(CFolders& folders, Totals& totals)
{
    const auto buffer = std::make_unique<char[]>(kBuffer);
    std::vector<std::string> found;
    for (std::string folder; folders.Next(folder);) {
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                unsigned char type = entry->d_type;
                if (type == DT_UNKNOWN) {
                    struct stat st
                    {
                    };
                    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
                }
                if (type == DT_DIR)
                    found.push_back(folder + "/" + entry->d_name);
                else if (type == DT_REG)
                    ReadFile(::dirfd(dir), entry->d_name, buffer.get(), totals);
                if (found.size() >= 16)
                    folders.Add(found);
            }
            ::closedir(dir);
        }
        folders.Add(found);
        folders.Done();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[1], "-j") != 0) {
        std::fprintf(stderr, "usage: floor -j N DIR...\n");
        return 2;
    }
    const int threads = std::max(1, std::atoi(argv[2]));
    const auto start = std::chrono::steady_clock::now();
    CFolders folders(std::vector<std::string>(argv + 3, argv + argc));
    std::vector<Totals> totals(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (Totals& mine : totals)
        pool.emplace_back([&folders, &mine] { Work(folders, mine); });
    Totals all;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        pool[i].join();
        all.files += totals[i].files;
        all.bytes += totals[i].bytes;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu files  %llu bytes  %.3f s\n", all.files, all.bytes, seconds);
    return 0;
}
