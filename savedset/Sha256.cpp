#include "savedset/Sha256.h"

#include "content/ReadErrors.h"
#include "platform/FileReader.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <new>

namespace kin {

namespace {

// Fetched once: an implicit fetch at every file would take a lock and a
// lookup per file, which a million small files would feel.
const EVP_MD* Algorithm()
{
    static const EVP_MD* const algorithm = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return algorithm;
}

// Large enough that a read costs little beside the digest of its bytes,
// small enough to stay in a core's second-level cache while it is digested.
constexpr std::size_t kReadPiece = 256 * 1024;

} // namespace

std::string HexOf(const SSha256& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

bool ParseHex(std::string_view text, SSha256& digest)
{
    // A million lines of a saved set each hold one: a table, not a test a digit.
    static constexpr auto kValues = [] {
        std::array<std::int8_t, 256> values{};
        values.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
        return values;
    }();
    if (text.size() != 2 * digest.size())
        return false;
    int bad = 0;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = kValues[static_cast<unsigned char>(text[2 * i])];
        const int low = kValues[static_cast<unsigned char>(text[2 * i + 1])];
        bad |= high | low;
        digest[i] = static_cast<std::uint8_t>((high << 4) | (low & 15));
    }
    return bad >= 0;
}

CSha256::CSha256() : m_context(EVP_MD_CTX_new())
{
    if (!m_context)
        throw std::bad_alloc();
    Reset();
}

CSha256::~CSha256()
{
    EVP_MD_CTX_free(m_context);
}

void CSha256::Reset()
{
    if (EVP_DigestInit_ex2(m_context, Algorithm(), nullptr) != 1)
        throw std::bad_alloc();
}

void CSha256::Update(const void* bytes, std::size_t length)
{
    if (length != 0)
        EVP_DigestUpdate(m_context, bytes, length);
}

SSha256 CSha256::Final()
{
    SSha256 digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, digest.data(), &length);
    return digest;
}

EDigestRead DigestFile(CFileReader& reader, SSha256& digest, int& error,
                       const std::function<bool()>& tick)
{
    // A buffer and a digest state a thread, kept for every file it reads.
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::unique_ptr<CSha256> sha;
    if (!buffer)
        buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
    if (!sha)
        sha = std::make_unique<CSha256>();
    sha->Reset();
    error = 0;
    std::uint64_t at = 0;
    for (;;) {
        const ssize_t got = reader.ReadAt(buffer.get(), kReadPiece, at);
        if (got < 0) {
            error = reader.Error() != 0 ? reader.Error() : EIO;
            return EDigestRead::Failed;
        }
        if (got == 0)
            break;
        sha->Update(buffer.get(), static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
        if (tick && !tick())
            return EDigestRead::Abandoned;
    }
    SFileFacts after;
    if (at != reader.Facts().size || !StatFd(reader.Fd(), after) ||
        !SameVersion(after, reader.Facts()))
        return EDigestRead::Changed;
    digest = sha->Final();
    return EDigestRead::Done;
}

int DigestAsListed(CFileReader& reader, const SFileFacts& listed, SSha256& digest)
{
    if (reader.Facts().device != listed.device || reader.Facts().inode != listed.inode)
        return kErrorReplaced;
    if (!SameVersion(reader.Facts(), listed))
        return kErrorChanged;
    int error = 0;
    switch (DigestFile(reader, digest, error)) {
    case EDigestRead::Done:
        return 0;
    case EDigestRead::Failed:
        return error;
    default:
        return kErrorChanged;
    }
}

} // namespace kin
