#include "PairFormat.h"

#include "KinPaths.h"

#include <QByteArray>

#include <charconv>

namespace kin {

namespace {

template <typename T>
void AppendNumber(std::string& out, T value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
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
            if (u < 0x20 || u == 0x7F) {
                out.append("\\u00");
                out.push_back(kHex[u >> 4]);
                out.push_back(kHex[u & 15]);
            } else {
                out.push_back(c);
            }
        }
    }
}

void AppendBase64Member(std::string& out, std::string_view name, std::string_view bytes)
{
    out.append(",\"");
    out.append(name);
    out.append("\":\"");
    const QByteArray encoded =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    out.append(encoded.constData(), static_cast<std::size_t>(encoded.size()));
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
    if (IsValidUtf8(bytes)) {
        AppendEscaped(out, bytes);
    } else {
        const QByteArray text = DisplayText(bytes).toUtf8();
        AppendEscaped(out, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    out.push_back('"');
}

void AppendJsonPair(std::string& out, std::string_view source, std::string_view target,
                    std::uint64_t size, std::int64_t modified)
{
    out.append("{\"source\":");
    AppendJsonString(out, source);
    out.append(",\"target\":");
    AppendJsonString(out, target);
    out.append(",\"size\":");
    AppendNumber(out, size);
    out.append(",\"modified\":");
    AppendNumber(out, modified);
    if (!IsValidUtf8(source))
        AppendBase64Member(out, "source_base64", source);
    if (!IsValidUtf8(target))
        AppendBase64Member(out, "target_base64", target);
    out.append("}\n");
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
    if (!IsValidUtf8(path))
        AppendBase64Member(out, "path_base64", path);
    out.append("}\n");
}

void AppendCsvField(std::string& out, std::string_view bytes)
{
    if (IsValidUtf8(bytes)) {
        AppendCsvText(out, bytes);
    } else {
        const QByteArray text = DisplayText(bytes).toUtf8();
        AppendCsvText(out, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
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

} // namespace kin
