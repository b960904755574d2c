#include "search/SearchTypes.h"

#include <cstring>

namespace kin {

std::string UnreadReason(int error)
{
    switch (error) {
    case kErrorChanged:
        return "changed while it was read";
    case kErrorReplaced:
        return "replaced since it was listed";
    default:
        return std::strerror(error);
    }
}

} // namespace kin
