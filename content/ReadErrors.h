#pragma once

namespace kin {

// Why a file could not be examined, beside the system's errno values (which
// are all positive), as the content cache reports it.
constexpr int kErrorChanged = -1;  // it changed while it was read
constexpr int kErrorReplaced = -2; // its name leads to another file since it was listed

} // namespace kin
