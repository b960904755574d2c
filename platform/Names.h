#pragma once

#include <string>
#include <string_view>

namespace kin {

// Whether a name needed Unicode's caseless matching and ICU could not be
// loaded for it: such names were then compared by ASCII folding alone.
bool CaselessMatchingMissing();

// The key under which two names are equal "ignoring case". A name that is
// valid UTF-8 is matched canonically and caselessly: decomposed (NFD), fully
// case folded by the default rules, decomposed again, so that composed and
// decomposed spellings, "straße" and "STRASSE", final and other sigmas are
// equal. A name that is not UTF-8 is folded in its ASCII letters only. Two
// names are equal ignoring case exactly when their keys are equal (a valid
// and an invalid name never are).
std::string FoldCase(std::string_view name);

// Appends FoldCase(name) to `out`. True when that key is more than the name
// with its ASCII letters lowered, which it never is for a name that is plain
// ASCII or not UTF-8.
bool AppendFoldCase(std::string& out, std::string_view name);

bool EqualIgnoringCase(std::string_view a, std::string_view b);

inline bool HasNonAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

inline char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether `key`, the key of a name, is that of `name` where the key of
// `name` is its bytes with ASCII letters lowered.
inline bool EqualsAsciiLowered(std::string_view key, std::string_view name)
{
    if (key.size() != name.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (key[i] != AsciiLower(name[i]))
            return false;
    return true;
}

// The bytes equal with ASCII letters folded.
inline bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The folder tree's order: ASCII letters folded to lower case, then the bytes
// compared as unsigned values. Negative, zero or positive.
int CompareTreeOrder(std::string_view a, std::string_view b);

// A name that begins with "." is hidden.
inline bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace kin
