#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

// The texts of a result row, made when a row is painted.
namespace kin {

// "1 234 567 bytes": a space between groups of three digits from the right.
QString SizeText(std::uint64_t size);
// A count as Qt's translations take it to choose a plural form: itself while
// it fits an int, else one above 10^9 with its last nine digits, which every
// plural rule reads alike. Shown as %n only where the count fits (the lists
// count their rows in int).
int TextCount(std::uint64_t count);
// The folder of a full path; "/" for a file in the root.
QString FolderText(std::string_view fullPath);
// The modification time in local time, "%x %X" in the process locale.
QString ModifiedText(std::int64_t seconds);

} // namespace kin
