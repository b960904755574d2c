#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kin {

// One JSON string with its quotes; bytes that are not valid UTF-8 become
// replacement characters.
void AppendJsonString(std::string& out, std::string_view bytes);
std::string Base64(std::string_view bytes);

// One pair as a JSON object and a line feed: source, target, size and
// modified (the target file's), and source_base64 / target_base64 with the
// exact bytes of a path that is not valid UTF-8.
void AppendJsonPair(std::string& out, std::string_view source, std::string_view target,
                    std::uint64_t size, std::int64_t modified);

// One CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF,
// with quotes doubled; a path that is not valid UTF-8 is written with
// replacement characters.
void AppendCsvField(std::string& out, std::string_view bytes);

} // namespace kin
