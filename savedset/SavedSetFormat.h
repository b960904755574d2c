#pragma once

#include "savedset/Sha256.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kin {

// A saved set is JSON Lines: a first line with the format's version, the
// tool's, the time it was made, the set items and the digest's name; one
// line a file; a last line with the count of files, so a file cut short is
// known as such. `resources/man/kin-search.1` describes it for users.
inline constexpr int kSavedSetVersion = 1;
inline constexpr std::string_view kSavedSetDigest = "sha256";
// Bounds on what a saved set may hold, as it is outside input.
inline constexpr std::size_t kSavedSetMostLine = 256 * 1024;
inline constexpr std::size_t kSavedSetMostItems = 65536;
inline constexpr std::uint64_t kSavedSetMostFiles = 0xFFFFFFF0u;

struct SSavedItem
{
    std::string path; // absolute
    bool file = false;
};

struct SSavedHeader
{
    int version = kSavedSetVersion;
    std::string tool;
    std::string created; // UTC, ISO 8601
    std::vector<SSavedItem> items;
};

struct SSavedFile
{
    std::uint32_t item = 0;
    // Below its item, "sub/name"; empty for an item that is a file.
    std::string path;
    bool factsKnown = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint32_t modifiedNanos = 0;
    bool createdKnown = false;
    std::int64_t created = 0;
    // Why its bytes could not be read when the set was saved; such a file
    // has no digest and never pairs.
    std::string error;
    SSha256 digest{};
};

// The path of a saved file as a run shows it: its item's and its own joined.
std::string SavedFilePath(const SSavedItem& item, std::string_view relative);
// The part of a walked `path` below its `item`.
std::string RelativeTo(const std::string& item, const std::string& path);
// Whether `relative` names a file below a folder item and nothing else:
// no leading '/', no empty, "." or ".." component, no NUL.
bool IsSafeRelativePath(std::string_view relative);

void AppendHeaderLine(std::string& out, const SSavedHeader& header);
void AppendFileLine(std::string& out, const SSavedFile& file);
void AppendEndLine(std::string& out, std::uint64_t files);

// Reads a saved set line by line, each checked before it is handed on.
class CSavedSetReader
{
public:
    CSavedSetReader();
    ~CSavedSetReader();
    CSavedSetReader(const CSavedSetReader&) = delete;
    CSavedSetReader& operator=(const CSavedSetReader&) = delete;

    // Opens `path` and reads its first line; false with a message naming
    // the file (and the line) otherwise.
    bool Open(const std::string& path, std::string& error);
    const SSavedHeader& Header() const { return m_header; }
    // 1 with the next file, 0 at the last line (its count checked, nothing
    // after it), -1 with a message.
    int Next(SSavedFile& file, std::string& error);

private:
    // The next line without its line feed; false at the end of the file or
    // on a fault (then `error` is set).
    bool ReadLine(std::string_view& line, std::string& error);
    std::string Where() const;
    bool ParseHeader(std::string_view line, std::string& error);

    std::string m_path;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    std::uint64_t m_line = 0;
    std::uint64_t m_files = 0;
    SSavedHeader m_header;
    std::string m_key;
    std::string m_text;
    std::string m_decoded;
};

} // namespace kin
