#include "search/SearchTypes.h"

#include <cstring>

namespace kin {

std::string UnreadReason(int error)
{
    switch (error) {
    case kErrorChanged:
        return KIN_TRANSLATE_NOOP("SearchRun", "changed while it was read");
    case kErrorReplaced:
        return KIN_TRANSLATE_NOOP("SearchRun", "replaced since it was listed");
    default:
        return std::strerror(error);
    }
}

} // namespace kin
