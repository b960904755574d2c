#pragma once

#include "content/ReadErrors.h"

#include <cstdint>
#include <string>
#include <string_view>

// Marks an English text the user reads for Qt's lupdate, which reads the
// sources and is told this name stands for QT_TRANSLATE_NOOP. The text stays
// English here; each host shows its translation, looked up by the context
// and the English text.
#define KIN_TRANSLATE_NOOP(context, text) text

namespace kin {

// What could not be read: a folder that could not be listed, or a file whose
// facts or bytes could not be had.
enum class EUnreadKind : std::uint8_t
{
    Folder,
    File
};

// The reason as a user reads it, as ISearchHost::ReportUnreadable hears of
// it: the system's text of an errno value, or one of the run's own
// (kErrorChanged, kErrorReplaced).
std::string UnreadReason(int error);

// Where the focus goes after a stop message.
enum class EFocusTarget : std::uint8_t
{
    NameOption,
    SourceTree,
    TargetTree
};

} // namespace kin
