#include "platform/DisplayText.h"

#include <cstddef>

namespace kin {

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[at] and its code point;
// 0 when the byte there begins none (a stray continuation, an overlong
// form, a surrogate, a code point past U+10FFFF, a sequence cut short).
std::size_t DecodeOne(std::string_view bytes, std::size_t at, char32_t* code)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    const unsigned char second = byte(at + 1);
    if (second < low || second > high)
        return 0;
    char32_t value = lead & (0xff >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(at + i)))
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3f);
    }
    *code = value;
    return length;
}

// What would hide, break or reorder a text on screen.
bool HidesOnScreen(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x061c || c == 0x200e ||
           c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// What one line of copied text cannot carry: the controls, which break the
// line or act when pasted into a terminal, and the separators.
bool BreaksLine(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

void AppendHex(QString& out, unsigned value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(QLatin1Char(kHex[(value >> shift) & 0xf]));
}

void AppendEscape(QString& out, char32_t c)
{
    if (c == U'\n') {
        out.append(QLatin1String("\\n"));
    } else if (c == U'\r') {
        out.append(QLatin1String("\\r"));
    } else if (c == U'\t') {
        out.append(QLatin1String("\\t"));
    } else if (c < 0x80) {
        out.append(QLatin1String("\\x"));
        AppendHex(out, c, 2);
    } else {
        out.append(QLatin1String("\\u"));
        AppendHex(out, c, 4);
    }
}

void AppendCode(QString& out, char32_t c)
{
    if (c < 0x10000) {
        out.append(QChar(static_cast<char16_t>(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10))));
        out.append(QChar(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff))));
    }
}

template <typename Escapes> QString Decode(std::string_view bytes, bool* escaped, Escapes escapes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    bool any = false;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = DecodeOne(bytes, at, &code);
        if (length == 0) {
            out.append(QLatin1String("\\x"));
            AppendHex(out, static_cast<unsigned char>(bytes[at]), 2);
            any = true;
            ++at;
            continue;
        }
        if (escapes(code)) {
            AppendEscape(out, code);
            any = true;
        } else {
            AppendCode(out, code);
        }
        at += length;
    }
    if (escaped)
        *escaped = any;
    return out;
}

} // namespace

QString VisibleText(std::string_view bytes, bool* escaped)
{
    return Decode(bytes, escaped, HidesOnScreen);
}

QString CopyText(std::string_view bytes, bool* escaped)
{
    return Decode(bytes, escaped, BreaksLine);
}

} // namespace kin
