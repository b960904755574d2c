#pragma once

#include <QString>

#include <string_view>

namespace kin {

// Text for the screen: invalid sequences become replacement characters.
QString DisplayText(std::string_view bytes);

// The text to show for a name or a path: its bytes decoded as UTF-8 (bytes
// that are not valid become replacement characters), with every character
// that would hide, break or reorder the text on screen written as a visible
// escape: "\n", "\r" and "\t", "\xHH" for the other C0 controls and DEL,
// "\uHHHH" for C1 controls, the bidirectional marks, embeddings, overrides
// and isolates, and the line and paragraph separators. So "\u202Eevil.txt"
// never shows as "txt.live", and "new\nline" never as "new". Only for
// showing: paths are opened, compared and printed by their bytes.
// `escaped`, when given, says whether any escape was made, so the caller can
// show such a text in a style of its own.
QString VisibleText(std::string_view bytes, bool* escaped = nullptr);

} // namespace kin
