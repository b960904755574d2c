#include "savedset/SavedSetFormat.h"

#include "platform/KinPaths.h"
#include "savedset/Json.h"
#include "store/PairFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kin {

namespace {

constexpr std::size_t kBufferBytes = 2 * kSavedSetMostLine;

// A path member as JSON: its text, or its exact bytes when not UTF-8.
void AppendPathMember(std::string& out, std::string_view name, std::string_view path)
{
    out.push_back('"');
    out.append(name);
    if (IsValidUtf8(path)) {
        out.append("\":");
        AppendJsonString(out, path);
    } else {
        out.append("_base64\":\"");
        AppendBase64Text(out, path);
        out.push_back('"');
    }
}

void AppendNumber(std::string& out, std::string_view name, std::int64_t value)
{
    out.append(",\"").append(name).append("\":").append(std::to_string(value));
}

std::string SystemText(int error)
{
    return std::strerror(error);
}

} // namespace

std::string SavedFilePath(const SSavedItem& item, std::string_view relative)
{
    std::string path = item.path;
    if (relative.empty())
        return path;
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(relative);
    return path;
}

std::string RelativeTo(const std::string& item, const std::string& path)
{
    if (path.size() <= item.size())
        return {};
    std::size_t at = item.size();
    while (at < path.size() && path[at] == '/')
        ++at;
    return path.substr(at);
}

bool IsSafeRelativePath(std::string_view relative)
{
    if (relative.empty() || relative.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view part = relative.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.size() > 255)
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

void AppendHeaderLine(std::string& out, const SSavedHeader& header)
{
    out.append("{\"kin_saved_set\":").append(std::to_string(header.version));
    out.append(",\"tool\":");
    AppendJsonString(out, header.tool);
    out.append(",\"created\":");
    AppendJsonString(out, header.created);
    out.append(",\"digest\":\"").append(kSavedSetDigest).append("\",\"items\":[");
    for (std::size_t i = 0; i < header.items.size(); ++i) {
        out.append(i == 0 ? "{" : ",{");
        AppendPathMember(out, "path", header.items[i].path);
        out.append(header.items[i].file ? ",\"kind\":\"file\"}" : ",\"kind\":\"folder\"}");
    }
    out.append("]}\n");
}

void AppendFileLine(std::string& out, const SSavedFile& file)
{
    out.append("{\"item\":").append(std::to_string(file.item)).push_back(',');
    AppendPathMember(out, "path", file.path);
    if (file.factsKnown) {
        out.append(",\"size\":").append(std::to_string(file.size));
        AppendNumber(out, "modified", file.modified);
        AppendNumber(out, "modified_ns", file.modifiedNanos);
        if (file.createdKnown)
            AppendNumber(out, "created", file.created);
    }
    if (file.error.empty()) {
        out.append(",\"sha256\":\"").append(HexOf(file.digest)).push_back('"');
    } else {
        out.append(",\"error\":");
        AppendJsonString(out, file.error);
    }
    out.append("}\n");
}

void AppendEndLine(std::string& out, std::uint64_t files)
{
    out.append("{\"end\":true,\"files\":").append(std::to_string(files)).append("}\n");
}

CSavedSetReader::CSavedSetReader() = default;

CSavedSetReader::~CSavedSetReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string CSavedSetReader::Where() const
{
    return m_path + ":" + std::to_string(m_line) + ": ";
}

bool CSavedSetReader::ReadLine(std::string_view& line, std::string& error)
{
    for (;;) {
        const char* start = m_buffer.get() + m_begin;
        const void* feed = std::memchr(start, '\n', m_end - m_begin);
        if (feed) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start);
            line = std::string_view(start, length);
            m_begin += length + 1;
            ++m_line;
            if (length > kSavedSetMostLine) {
                error = Where() + "the line is longer than " + std::to_string(kSavedSetMostLine) +
                        " bytes";
                return false;
            }
            return true;
        }
        if (m_end - m_begin > kSavedSetMostLine) {
            ++m_line;
            error =
                Where() + "the line is longer than " + std::to_string(kSavedSetMostLine) + " bytes";
            return false;
        }
        if (m_eof) {
            if (m_begin != m_end) {
                ++m_line;
                error = Where() + "the line has no end: the file is cut short";
            }
            return false;
        }
        if (m_begin != 0) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        ssize_t got = 0;
        do
            got = ::read(m_fd, m_buffer.get() + m_end, kBufferBytes - m_end);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            error = m_path + ": " + SystemText(errno);
            return false;
        }
        if (got == 0)
            m_eof = true;
        m_end += static_cast<std::size_t>(got);
    }
}

bool CSavedSetReader::Open(const std::string& path, std::string& error)
{
    m_path = path;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
        error = path + ": " + SystemText(errno);
        return false;
    }
    m_buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    std::string_view line;
    if (!ReadLine(line, error)) {
        if (error.empty())
            error = path + ": the file is empty: it is no saved set";
        return false;
    }
    return ParseHeader(line, error);
}

bool CSavedSetReader::ParseHeader(std::string_view line, std::string& error)
{
    CJsonCursor json(line);
    bool versionSeen = false;
    bool digestSeen = false;
    std::int64_t number = 0;
    const auto refuse = [&](const std::string& why) {
        error = Where() + why;
        return false;
    };
    if (json.BeginObject()) {
        while (json.NextMember(m_key)) {
            if (m_key == "kin_saved_set") {
                if (!json.Integer(number))
                    break;
                if (number > kSavedSetVersion)
                    return refuse("the saved set's format version " + std::to_string(number) +
                                  " is newer than this kin-search reads (" +
                                  std::to_string(kSavedSetVersion) + ")");
                if (number < 1)
                    return refuse("no saved set's format version");
                m_header.version = static_cast<int>(number);
                versionSeen = true;
            } else if (!versionSeen) {
                return refuse("not a saved set: its first line does not begin with its version");
            } else if (m_key == "tool") {
                json.String(m_header.tool);
            } else if (m_key == "created") {
                json.String(m_header.created);
            } else if (m_key == "digest") {
                if (json.String(m_text) && m_text != kSavedSetDigest)
                    return refuse("the digest '" + m_text + "' is not one this kin-search knows");
                digestSeen = true;
            } else if (m_key == "items") {
                json.BeginArray();
                while (json.NextElement()) {
                    if (m_header.items.size() >= kSavedSetMostItems)
                        return refuse("more than " + std::to_string(kSavedSetMostItems) +
                                      " set items");
                    SSavedItem& item = m_header.items.emplace_back();
                    bool pathSeen = false;
                    bool kindSeen = false;
                    json.BeginObject();
                    while (json.NextMember(m_key)) {
                        if (m_key == "path" || m_key == "path_base64") {
                            if (pathSeen)
                                return refuse("a set item has two paths");
                            pathSeen = true;
                            json.String(m_text);
                            if (m_key == "path")
                                item.path = m_text;
                            else if (!DecodeBase64(m_text, item.path))
                                return refuse("a set item's path_base64 is not Base64");
                        } else if (m_key == "kind") {
                            kindSeen = json.String(m_text);
                            if (m_text != "file" && m_text != "folder")
                                return refuse("a set item's kind is neither file nor folder");
                            item.file = m_text == "file";
                        } else {
                            json.Skip();
                        }
                    }
                    if (json.Failed())
                        break;
                    if (!pathSeen || !kindSeen || item.path.empty() || item.path[0] != '/' ||
                        item.path.find('\0') != std::string::npos)
                        return refuse("a set item without an absolute path and a kind");
                }
            } else {
                json.Skip();
            }
        }
    }
    if (json.Failed() || !json.AtEnd())
        return refuse(std::string("not a saved set's first line: ") + json.Fault());
    if (!versionSeen || !digestSeen)
        return refuse("not a saved set's first line: its version or digest is missing");
    return true;
}

int CSavedSetReader::Next(SSavedFile& file, std::string& error)
{
    std::string_view line;
    if (!ReadLine(line, error)) {
        if (error.empty())
            error = Where() + "the file ends before its last line: the saved set is incomplete";
        return -1;
    }
    // Its strings keep their buffers from line to line.
    file.item = 0;
    file.path.clear();
    file.factsKnown = false;
    file.size = 0;
    file.modified = 0;
    file.modifiedNanos = 0;
    file.createdKnown = false;
    file.created = 0;
    file.error.clear();
    CJsonCursor json(line);
    enum : unsigned
    {
        kItem = 1,
        kPath = 2,
        kSize = 4,
        kModified = 8,
        kNanos = 16,
        kCreated = 32,
        kDigest = 64,
        kError = 128,
        kEnd = 256,
        kFiles = 512,
    };
    unsigned seen = 0;
    std::int64_t number = 0;
    std::int64_t files = -1;
    const auto refuse = [&](const std::string& why) {
        error = Where() + why;
        return -1;
    };
    const auto once = [&](unsigned bit) {
        if (seen & bit)
            return false;
        seen |= bit;
        return true;
    };
    if (json.BeginObject()) {
        while (json.NextMember(m_key)) {
            const unsigned bit = m_key == "item"                             ? kItem
                                 : m_key == "path" || m_key == "path_base64" ? kPath
                                 : m_key == "size"                           ? kSize
                                 : m_key == "modified"                       ? kModified
                                 : m_key == "modified_ns"                    ? kNanos
                                 : m_key == "created"                        ? kCreated
                                 : m_key == "sha256"                         ? kDigest
                                 : m_key == "error"                          ? kError
                                 : m_key == "end"                            ? kEnd
                                 : m_key == "files"                          ? kFiles
                                                                             : 0u;
            if (bit == 0) {
                json.Skip();
                continue;
            }
            if (!once(bit))
                return refuse("the member '" + m_key + "' is given twice");
            if (bit == kPath) {
                json.String(m_text);
                if (m_key == "path")
                    file.path = m_text;
                else if (!DecodeBase64(m_text, file.path))
                    return refuse("a path_base64 that is not Base64");
            } else if (bit == kDigest) {
                if (json.String(m_text) && !ParseHex(m_text, file.digest))
                    return refuse("a sha256 that is not 64 hexadecimal digits");
            } else if (bit == kError) {
                json.String(file.error);
                if (file.error.empty())
                    file.error = "unknown error";
            } else if (bit == kEnd) {
                bool end = false;
                if (json.Boolean(end) && !end)
                    return refuse("an 'end' member that is not true");
            } else if (json.Integer(number)) {
                switch (bit) {
                case kItem:
                    if (number < 0 || static_cast<std::uint64_t>(number) >= m_header.items.size())
                        return refuse("a file of a set item the first line does not have");
                    file.item = static_cast<std::uint32_t>(number);
                    break;
                case kSize:
                    if (number < 0)
                        return refuse("a negative size");
                    file.size = static_cast<std::uint64_t>(number);
                    break;
                case kModified:
                    file.modified = number;
                    break;
                case kNanos:
                    if (number < 0 || number > 999999999)
                        return refuse("modified_ns out of range");
                    file.modifiedNanos = static_cast<std::uint32_t>(number);
                    break;
                case kCreated:
                    file.created = number;
                    file.createdKnown = true;
                    break;
                case kFiles:
                    files = number;
                    break;
                default:
                    break;
                }
            }
        }
    }
    if (json.Failed() || !json.AtEnd())
        return refuse(std::string("not a saved set's line: ") + json.Fault());
    if (seen & kEnd) {
        if (seen != (kEnd | kFiles))
            return refuse("a last line with more than its count");
        if (files < 0 || static_cast<std::uint64_t>(files) != m_files)
            return refuse("the last line counts " + std::to_string(files) + " files, the set has " +
                          std::to_string(m_files) + ": the saved set is incomplete");
        if (ReadLine(line, error) || !error.empty()) {
            if (error.empty())
                error = Where() + "lines after the last line";
            return -1;
        }
        return 0;
    }
    if ((seen & (kItem | kPath)) != (kItem | kPath))
        return refuse("a file's line without its item or its path");
    const unsigned facts = seen & (kSize | kModified | kNanos);
    if (facts != 0 && facts != (kSize | kModified | kNanos))
        return refuse("a file's line with part of its facts");
    if ((seen & kCreated) && !facts)
        return refuse("a file's line with a birth time but no other facts");
    file.factsKnown = facts != 0;
    if (seen & kError) {
        if (seen & kDigest)
            return refuse("a file's line with both an error and a digest");
    } else if (!(seen & kDigest) || !file.factsKnown) {
        return refuse("a file's line without its facts and digest, or an error");
    }
    const bool itemFile = m_header.items[file.item].file;
    // A folder item that could not be listed at all is kept by its own path.
    const bool itself = file.path.empty() && ((seen & kError) || itemFile);
    if (!itself && (itemFile || !IsSafeRelativePath(file.path)))
        return refuse(itemFile ? "a path below a set item that is a file"
                               : "a path that is not one below its set item");
    if (++m_files > kSavedSetMostFiles)
        return refuse("more files than a saved set may hold");
    return 1;
}

} // namespace kin
