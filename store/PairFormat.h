#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Records of kin-search's output and of the window's exports, appended to a
// buffer the caller reuses. Written by hand rather than through a JSON or CSV
// library: tens of millions of records are streamed, and a document object
// per record would cost an allocation each and could not carry a path's
// exact bytes.
namespace kin {

// One JSON string with its quotes; bytes that are not valid UTF-8 become
// replacement characters, control characters are escaped.
void AppendJsonString(std::string& out, std::string_view bytes);

// One pair as a JSON object and a line feed: source, target, size and
// modified (the target file's), and source_base64 / target_base64 with the
// exact bytes of a path that is not valid UTF-8.
void AppendJsonPair(std::string& out, std::string_view source, std::string_view target,
                    std::uint64_t size, std::int64_t modified);

// The part of a pair's record that depends on its source only, formatted
// once for all the pairs of that source.
struct SSourceRecordPart
{
    std::string head; // what comes before the target
    std::string tail; // what comes after the target's size and time
};
void FormatJsonSource(std::string_view source, SSourceRecordPart& part);
// The same object as AppendJsonPair, for the source of `part`.
void AppendJsonPair(std::string& out, const SSourceRecordPart& part, std::string_view target,
                    std::uint64_t size, std::int64_t modified);

// A pair's record is the source's head, the target's part, the source's
// tail and the target's end, so the parts of a target met by many sources
// can be formatted once. For JSON the target's part is its string, size and
// modified; its end is its target_base64 member, if any, and the object's end.
void AppendJsonTargetPart(std::string& out, std::string_view target, std::uint64_t size,
                          std::int64_t modified);
void AppendJsonTargetEnd(std::string& out, std::string_view target);

// One file as a JSON object and a line feed: path, size, modified, and
// path_base64 when the path is not valid UTF-8.
void AppendJsonFile(std::string& out, std::string_view path, std::uint64_t size,
                    std::int64_t modified);

// `"name":` and the path as a JSON string, then `,"name_base64":` with its
// exact bytes when it is not valid UTF-8.
void AppendJsonPathMember(std::string& out, std::string_view name, std::string_view path);

// One CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF,
// with quotes doubled; a path that is not valid UTF-8 is written with
// replacement characters.
void AppendCsvField(std::string& out, std::string_view bytes);

// `,"name":"..."` with the exact bytes of a path in base64 when the path is
// not valid UTF-8 (its JSON string then holds replacement characters);
// nothing when it is.
void AppendBase64MemberIfNeeded(std::string& out, std::string_view name, std::string_view bytes);

// CSV records end with CR LF and follow a header line.
inline constexpr std::string_view kCsvPairHeader = "source,target,size,modified\r\n";
inline constexpr std::string_view kCsvFileHeader = "path,size,modified\r\n";

// One pair as a CSV record: source, target, and the target file's size and
// modification time.
void AppendCsvPair(std::string& out, std::string_view source, std::string_view target,
                   std::uint64_t size, std::int64_t modified);
void FormatCsvSource(std::string_view source, SSourceRecordPart& part);
void AppendCsvPair(std::string& out, const SSourceRecordPart& part, std::string_view target,
                   std::uint64_t size, std::int64_t modified);
// For CSV the target's part is the rest of the record; source parts have
// no tail.
void AppendCsvTargetPart(std::string& out, std::string_view target, std::uint64_t size,
                         std::int64_t modified);
// One file as a CSV record: path, size, modification time.
void AppendCsvFile(std::string& out, std::string_view path, std::uint64_t size,
                   std::int64_t modified);

} // namespace kin
