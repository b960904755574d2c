#include "Names.h"

#include "KinPaths.h"

#include <algorithm>

namespace kin {

namespace {

inline unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool IsAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string AsciiFold(std::string_view s)
{
    std::string folded(s);
    for (char& c : folded)
        c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
    return folded;
}

struct SFold
{
    char32_t from;
    char32_t to;
};

// Every code point past ASCII whose simple case folding is another one, in
// increasing order.
constexpr SFold kFolds[] = {
#include "CaseFoldTable.inc"
};

char32_t Folded(char32_t cp)
{
    if (cp < 0x80)
        return AsciiLower(static_cast<unsigned char>(cp));
    const auto* const end = std::end(kFolds);
    const auto* const at =
        std::lower_bound(std::begin(kFolds), end, cp,
                         [](const SFold& fold, char32_t value) { return fold.from < value; });
    return at != end && at->from == cp ? at->to : cp;
}

} // namespace

std::string FoldCase(std::string_view name)
{
    if (IsAscii(name) || !IsValidUtf8(name))
        return AsciiFold(name);
    std::string folded;
    folded.reserve(name.size());
    while (!name.empty()) {
        const SUtf8Char c = DecodeUtf8(name);
        AppendUtf8(folded, Folded(c.cp));
        name.remove_prefix(static_cast<std::size_t>(c.length));
    }
    return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(static_cast<unsigned char>(a[i])) !=
                AsciiLower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    return FoldCase(a) == FoldCase(b);
}

int CompareTreeOrder(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = AsciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace kin
