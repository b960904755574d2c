#pragma once

#include <cstdint>

namespace kin {

// Which set or list: the upper (source) or the lower (target) one.
enum class ESide : std::uint8_t
{
    Source,
    Target
};

} // namespace kin
