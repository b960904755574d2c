#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Marks an English text the user reads for Qt's lupdate, which reads the
// sources and is told this name stands for QT_TRANSLATE_NOOP. The text stays
// English here; each host shows its translation, looked up by the context
// and the English text.
#define KIN_TRANSLATE_NOOP(context, text) text

namespace kin {

// Which set or list: the upper (source) or the lower (target) one.
enum class ESide : std::uint8_t
{
    Source,
    Target
};

// What could not be read: a folder that could not be listed, or a file whose
// facts or bytes could not be had.
enum class EUnreadKind : std::uint8_t
{
    Folder,
    File
};

// Why a file could not be examined, beside the system's errno values (which
// are all positive), as ISearchHost::ReportUnreadable hears of it.
constexpr int kErrorChanged = -1;  // it changed while it was read
constexpr int kErrorReplaced = -2; // its name leads to another file since it was listed

// The reason as a user reads it: the system's text of an errno value, or
// one of the run's own above.
std::string UnreadReason(int error);

// Where the focus goes after a stop message.
enum class EFocusTarget : std::uint8_t
{
    NameOption,
    SourceTree,
    TargetTree
};

// The six options of similarity, each 0 or 1, in their declared order.
struct COptionSet
{
    int content = 0;
    int modified = 0;
    int created = 0;
    int size = 0;
    int extension = 0;
    int name = 0;

    bool Any() const { return content || modified || created || size || extension || name; }
    // The flag of an option by its lower-case name ("name", "extension",
    // "size", "created", "modified", "content"); null for any other word.
    int* FlagNamed(std::string_view option)
    {
        return option == "name"        ? &name
               : option == "extension" ? &extension
               : option == "size"      ? &size
               : option == "created"   ? &created
               : option == "modified"  ? &modified
               : option == "content"   ? &content
                                       : nullptr;
    }
    bool operator==(const COptionSet&) const = default;
};

} // namespace kin
