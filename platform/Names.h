#pragma once

#include <string>
#include <string_view>

namespace kin {

// The key under which two names are equal "ignoring case": Unicode simple
// case folding of the decoded name when it is valid UTF-8, otherwise ASCII
// folding of the bytes. Two names are equal ignoring case exactly when their
// keys are equal (a valid and an invalid name never are).
std::string FoldCase(std::string_view name);

bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The folder tree's order: ASCII letters folded to lower case, then the bytes
// compared as unsigned values. Negative, zero or positive.
int CompareTreeOrder(std::string_view a, std::string_view b);

// A name that begins with "." is hidden.
inline bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace kin
