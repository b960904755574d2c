// The digest's own speed: SHA-256 through CSha256 over a buffer in memory,
// in the pieces DigestFile hands it, on one thread. Figures only.
//   kin-bench-sha256 [MIB]      (default 2048)

#include "savedset/Sha256.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
    constexpr std::size_t kPiece = 256 * 1024;
    auto buffer = std::make_unique<unsigned char[]>(kPiece);
    for (std::size_t i = 0; i < kPiece; ++i)
        buffer[i] = static_cast<unsigned char>(i * 131 + 7);
    kin::CSha256 sha;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < mib * 1024 * 1024; done += kPiece)
        sha.Update(buffer.get(), kPiece);
    const kin::SSha256 digest = sha.Final();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sha256 (CSha256, one thread): %zu MiB in %.3f s, %.0f MiB/s (%s...)\n", mib,
                seconds, static_cast<double>(mib) / seconds,
                kin::HexOf(digest).substr(0, 8).c_str());
    return 0;
}
