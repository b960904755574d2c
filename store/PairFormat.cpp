#include "store/PairFormat.h"

#include "platform/KinPaths.h"

#include <charconv>

namespace kin {

namespace {

template <typename T> void AppendNumber(std::string& out, T value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\' || c == 0x7F;
}

void AppendEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t plain = 0; // start of the run of bytes copied as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(u))
            continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (u) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            out.append("\\u00");
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

// Most paths are ASCII, which is valid UTF-8 without decoding.
bool IsUtf8(std::string_view bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return IsValidUtf8(bytes);
    }
    return true;
}

void AppendBase64(std::string& out, std::string_view bytes)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 3; p += 3, left -= 3) {
        const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        out.push_back(kDigits[v >> 18]);
        out.push_back(kDigits[(v >> 12) & 63]);
        out.push_back(kDigits[(v >> 6) & 63]);
        out.push_back(kDigits[v & 63]);
    }
    if (left == 0)
        return;
    const std::uint32_t v =
        (std::uint32_t{p[0]} << 16) | (left == 2 ? std::uint32_t{p[1]} << 8 : 0);
    out.push_back(kDigits[v >> 18]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(left == 2 ? kDigits[(v >> 6) & 63] : '=');
    out.push_back('=');
}

void AppendBase64Member(std::string& out, std::string_view name, std::string_view bytes)
{
    out.append(",\"");
    out.append(name);
    out.append("\":\"");
    AppendBase64(out, bytes);
    out.push_back('"');
}

void AppendCsvText(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendCsvSizeAndTime(std::string& out, std::uint64_t size, std::int64_t modified)
{
    out.push_back(',');
    AppendNumber(out, size);
    out.push_back(',');
    AppendNumber(out, modified);
    out.append("\r\n");
}

} // namespace

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    if (IsUtf8(bytes)) {
        AppendEscaped(out, bytes);
    } else {
        std::string text;
        AppendReplacingInvalidUtf8(text, bytes);
        AppendEscaped(out, text);
    }
    out.push_back('"');
}

void AppendBase64MemberIfNeeded(std::string& out, std::string_view name, std::string_view bytes)
{
    if (!IsUtf8(bytes))
        AppendBase64Member(out, name, bytes);
}

void FormatJsonSource(std::string_view source, SSourceRecordPart& part)
{
    part.head.assign("{\"source\":");
    AppendJsonString(part.head, source);
    part.head.append(",\"target\":");
    part.tail.clear();
    if (!IsUtf8(source))
        AppendBase64Member(part.tail, "source_base64", source);
}

void AppendJsonTargetPart(std::string& out, std::string_view target, std::uint64_t size,
                          std::int64_t modified)
{
    AppendJsonString(out, target);
    out.append(",\"size\":");
    AppendNumber(out, size);
    out.append(",\"modified\":");
    AppendNumber(out, modified);
}

void AppendJsonTargetEnd(std::string& out, std::string_view target)
{
    if (!IsUtf8(target))
        AppendBase64Member(out, "target_base64", target);
    out.append("}\n");
}

void AppendJsonPair(std::string& out, const SSourceRecordPart& part, std::string_view target,
                    std::uint64_t size, std::int64_t modified)
{
    out.append(part.head);
    AppendJsonTargetPart(out, target, size, modified);
    out.append(part.tail);
    AppendJsonTargetEnd(out, target);
}

void AppendJsonPair(std::string& out, std::string_view source, std::string_view target,
                    std::uint64_t size, std::int64_t modified)
{
    SSourceRecordPart part;
    FormatJsonSource(source, part);
    AppendJsonPair(out, part, target, size, modified);
}

void AppendJsonFile(std::string& out, std::string_view path, std::uint64_t size,
                    std::int64_t modified)
{
    out.append("{\"path\":");
    AppendJsonString(out, path);
    out.append(",\"size\":");
    AppendNumber(out, size);
    out.append(",\"modified\":");
    AppendNumber(out, modified);
    if (!IsUtf8(path))
        AppendBase64Member(out, "path_base64", path);
    out.append("}\n");
}

void AppendCsvField(std::string& out, std::string_view bytes)
{
    if (IsUtf8(bytes)) {
        AppendCsvText(out, bytes);
    } else {
        std::string text;
        AppendReplacingInvalidUtf8(text, bytes);
        AppendCsvText(out, text);
    }
}

void FormatCsvSource(std::string_view source, SSourceRecordPart& part)
{
    part.head.clear();
    AppendCsvField(part.head, source);
    part.head.push_back(',');
    part.tail.clear();
}

void AppendCsvTargetPart(std::string& out, std::string_view target, std::uint64_t size,
                         std::int64_t modified)
{
    AppendCsvField(out, target);
    AppendCsvSizeAndTime(out, size, modified);
}

void AppendCsvPair(std::string& out, const SSourceRecordPart& part, std::string_view target,
                   std::uint64_t size, std::int64_t modified)
{
    out.append(part.head);
    AppendCsvTargetPart(out, target, size, modified);
}

void AppendCsvPair(std::string& out, std::string_view source, std::string_view target,
                   std::uint64_t size, std::int64_t modified)
{
    AppendCsvField(out, source);
    out.push_back(',');
    AppendCsvField(out, target);
    AppendCsvSizeAndTime(out, size, modified);
}

void AppendCsvFile(std::string& out, std::string_view path, std::uint64_t size,
                   std::int64_t modified)
{
    AppendCsvField(out, path);
    AppendCsvSizeAndTime(out, size, modified);
}

void AppendJsonPathMember(std::string& out, std::string_view name, std::string_view path)
{
    out.push_back('"');
    out.append(name);
    out.append("\":");
    AppendJsonString(out, path);
    if (!IsUtf8(path))
        AppendBase64Member(out, std::string(name) + "_base64", path);
}

} // namespace kin
