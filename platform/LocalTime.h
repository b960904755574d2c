#pragma once

#include <cstdint>
#include <string>

namespace kin {

// Local time in the locale's date and time forms ("%x %X"). The program calls
// setlocale(LC_ALL, "") once at start.
std::string FormatLocalTime(std::int64_t seconds);

} // namespace kin
