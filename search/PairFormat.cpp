#include "PairFormat.h"

#include "KinPaths.h"

#include <cstdio>

namespace kin {

namespace {

std::string Utf8Text(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? std::string(bytes) : DisplayText(bytes).toUtf8().toStdString();
}

void AppendBase64Member(std::string& out, const char* name, std::string_view bytes)
{
    out.append(",\"");
    out.append(name);
    out.append("\":\"");
    out.append(Base64(bytes));
    out.push_back('"');
}

} // namespace

void AppendJsonString(std::string& out, std::string_view bytes)
{
    const std::string text = Utf8Text(bytes);
    out.push_back('"');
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
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out.append(escaped);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kDigits[v >> 18 & 63]);
        out.push_back(kDigits[v >> 12 & 63]);
        out.push_back(kDigits[v >> 6 & 63]);
        out.push_back(kDigits[v & 63]);
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kDigits[v >> 18 & 63]);
        out.push_back(kDigits[v >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

void AppendJsonPair(std::string& out, std::string_view source, std::string_view target,
                    std::uint64_t size, std::int64_t modified)
{
    out.append("{\"source\":");
    AppendJsonString(out, source);
    out.append(",\"target\":");
    AppendJsonString(out, target);
    out.append(",\"size\":");
    out.append(std::to_string(size));
    out.append(",\"modified\":");
    out.append(std::to_string(modified));
    if (!IsValidUtf8(source))
        AppendBase64Member(out, "source_base64", source);
    if (!IsValidUtf8(target))
        AppendBase64Member(out, "target_base64", target);
    out.append("}\n");
}

void AppendCsvField(std::string& out, std::string_view bytes)
{
    const std::string text = Utf8Text(bytes);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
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

} // namespace kin
