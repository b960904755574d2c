#pragma once

#include "platform/FileFacts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace kin {

class CFileReader;

// The SHA-256 of a file's bytes, as a saved set keeps it.
using SSha256 = std::array<std::uint8_t, 32>;

// Lower-case hexadecimal, 64 digits.
std::string HexOf(const SSha256& digest);
// 64 hexadecimal digits of either case; false for anything else.
bool ParseHex(std::string_view text, SSha256& digest);

// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA
// instructions where it has them. One object per thread.
class CSha256
{
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Reset();
    void Update(const void* bytes, std::size_t length);
    SSha256 Final();

private:
    evp_md_ctx_st* m_context;
};

// How the digest of a file went.
enum class EDigestRead : std::uint8_t
{
    Done,
    Failed,    // a read failed: its errno is given
    Changed,   // its facts changed while it was read
    Abandoned, // the tick asked to stop
};

// Digests an open file's bytes from its first to its last, then checks it
// still has the facts it was opened with (size, modification and change
// times): only then are the bytes read those of one version of the file.
// `tick`, when given, is called between blocks; false abandons the file.
EDigestRead DigestFile(CFileReader& reader, SSha256& digest, int& error,
                       const std::function<bool()>& tick = {});
// The open file's digest, only when it is still the file listed with
// `listed`, as listed: 0, kErrorReplaced (another file), kErrorChanged, or
// the error of a read that failed.
int DigestAsListed(CFileReader& reader, const SFileFacts& listed, SSha256& digest);

} // namespace kin
