#pragma once

#include <string>
#include <string_view>

// Paths are raw bytes from the listing to the comparison; a QString is made
// only to show one.
namespace kin {

// "/" + "a" gives "/a"; "/x" + "a" gives "/x/a". A path never ends with "/"
// except the root itself.
std::string JoinPath(std::string_view folder, std::string_view name);

// The part before the last "/"; "/" for an entry of the root; empty when the
// path holds no "/".
std::string_view FolderOf(std::string_view path);

// The part after the last "/" (the whole path when it holds none).
std::string_view NameOf(std::string_view path);

// The path without trailing "/" (the root stays "/").
std::string TrimTrailingSlashes(std::string_view path);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF). Hand-written rather than a QString round trip: it
// runs for every name compared and every path printed, and must not allocate.
bool IsValidUtf8(std::string_view bytes);

// The code point of the well-formed UTF-8 sequence that `bytes` begin with,
// and its length in bytes; a length of 0 where none begins there.
struct SUtf8Char
{
    char32_t cp;
    int length;
};
SUtf8Char DecodeUtf8(std::string_view bytes);

// `cp` (at most U+10FFFF, no surrogate) encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// `bytes` with every byte that begins no well-formed sequence replaced by
// U+FFFD, a byte at a time: the text a screen shows for a name that is not
// UTF-8 (as Qt decodes it), written as UTF-8 again.
void AppendReplacingInvalidUtf8(std::string& out, std::string_view bytes);

} // namespace kin
