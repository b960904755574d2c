#pragma once

#include <QString>

#include <string_view>

namespace kin {

// The text to show for a name or a path: its bytes decoded as UTF-8, with
// every byte that is not part of a valid sequence written as "\xHH", and
// every character that would hide, break or reorder the text on screen
// written as a visible escape: "\n", "\r" and "\t", "\xHH" for the other C0
// controls and DEL, "\uHHHH" for C1 controls, the bidirectional marks,
// embeddings, overrides and isolates, and the line and paragraph
// separators. So "\u202Eevil.txt" never shows as "txt.live", "new\nline"
// never as "new", and two names that differ only in bytes that are not
// UTF-8 never look alike. Only for showing: paths are opened, compared and
// printed by their bytes. `escaped`, when given, says whether any escape
// was made, so the caller can show such a text in a style of its own.
QString VisibleText(std::string_view bytes, bool* escaped = nullptr);

// The text to copy for a path, one line of it: the characters themselves
// wherever the bytes are valid UTF-8, so what is pasted names the file; the
// escapes of VisibleText only for bytes that are not UTF-8 and for the
// controls and separators that would break the line or act in a terminal.
// `escaped` says whether any was needed: such a text no longer names the
// file, and the caller says so.
QString CopyText(std::string_view bytes, bool* escaped = nullptr);

} // namespace kin
