#include "Names.h"

#include "KinPaths.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>

namespace kin {

namespace {

void AppendAsciiFolded(std::string& out, std::string_view s)
{
    const std::size_t at = out.size();
    out.append(s);
    for (std::size_t i = at; i < out.size(); ++i)
        out[i] = AsciiLower(out[i]);
}

// Runs one of ICU's conversions into `out`, which is grown once when the
// first guess of its length was short.
template <typename Step> bool Convert(std::u16string& out, std::size_t guess, Step step)
{
    out.resize(guess);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = step(out.data(), static_cast<std::int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(length));
        status = U_ZERO_ERROR;
        length = step(out.data(), length, status);
    }
    if (U_FAILURE(status))
        return false;
    out.resize(static_cast<std::size_t>(length));
    return true;
}

bool Decompose(const UNormalizer2* nfd, const std::u16string& from, std::u16string& to)
{
    return Convert(
        to, from.size() * 2 + 8, [&](char16_t* dest, std::int32_t capacity, UErrorCode& status) {
            return unorm2_normalize(nfd, from.data(), static_cast<std::int32_t>(from.size()), dest,
                                    capacity, &status);
        });
}

// NFD(full case folding(NFD(name))) of a name that is valid UTF-8, appended
// to `out`; false when ICU fails, which leaves `out` as it was.
bool AppendCaselessKey(std::string& out, std::string_view name)
{
    static const UNormalizer2* const nfd = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* instance = unorm2_getNFDInstance(&status);
        return U_SUCCESS(status) ? instance : nullptr;
    }();
    if (!nfd)
        return false;
    // Names are folded by the listing and by helper threads at once.
    thread_local std::u16string a;
    thread_local std::u16string b;
    if (!Convert(a, name.size(), [&](char16_t* dest, std::int32_t capacity, UErrorCode& status) {
            std::int32_t length = 0;
            u_strFromUTF8(dest, capacity, &length, name.data(),
                          static_cast<std::int32_t>(name.size()), &status);
            return length;
        }))
        return false;
    if (!Decompose(nfd, a, b))
        return false;
    if (!Convert(a, b.size() + 8, [&](char16_t* dest, std::int32_t capacity, UErrorCode& status) {
            return u_strFoldCase(dest, capacity, b.data(), static_cast<std::int32_t>(b.size()),
                                 U_FOLD_CASE_DEFAULT, &status);
        }))
        return false;
    if (!Decompose(nfd, a, b))
        return false;
    const std::size_t at = out.size();
    out.resize(at + b.size() * 3);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strToUTF8(out.data() + at, static_cast<std::int32_t>(b.size() * 3), &length, b.data(),
                static_cast<std::int32_t>(b.size()), &status);
    if (U_FAILURE(status)) {
        out.resize(at);
        return false;
    }
    out.resize(at + static_cast<std::size_t>(length));
    return true;
}

} // namespace

bool AppendFoldCase(std::string& out, std::string_view name)
{
    const std::size_t at = out.size();
    if (HasNonAscii(name) && IsValidUtf8(name) && AppendCaselessKey(out, name))
        return !EqualsAsciiLowered(std::string_view(out).substr(at), name);
    AppendAsciiFolded(out, name);
    return false;
}

std::string FoldCase(std::string_view name)
{
    std::string key;
    AppendFoldCase(key, name);
    return key;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (!HasNonAscii(a) && !HasNonAscii(b))
        return EqualAsciiIgnoringCase(a, b);
    return FoldCase(a) == FoldCase(b);
}

int CompareTreeOrder(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace kin
