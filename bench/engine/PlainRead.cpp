// The floor a content search stands on: lists the given trees and reads
// every byte of every regular file once, on N threads, hashing nothing.
//   kin-bench-plainread [-j N] DIR...

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void List(const std::string& folder, std::vector<std::string>& files)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            List(path, files);
        else if (S_ISREG(st.st_mode))
            files.push_back(path);
    }
    ::closedir(dir);
}

} // namespace

int main(int argc, char** argv)
{
    int threads = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        threads = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: kin-bench-plainread [-j N] DIR...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> files;
    for (int i = first; i < argc; ++i)
        List(argv[i], files);
    std::atomic<std::size_t> next = 0;
    std::atomic<unsigned long long> bytes = 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            const auto buffer = std::make_unique<char[]>(1 << 20);
            for (std::size_t i; (i = next++) < files.size();) {
                const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                for (ssize_t n; (n = ::read(fd, buffer.get(), 1 << 20)) > 0;)
                    bytes += static_cast<unsigned long long>(n);
                ::close(fd);
            }
        });
    }
    for (std::thread& thread : pool)
        thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu files  %llu bytes  %.3f s\n", files.size(), bytes.load(), seconds);
    return 0;
}
