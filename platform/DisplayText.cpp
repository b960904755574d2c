#include "DisplayText.h"

namespace kin {

namespace {

bool MustEscape(char16_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x061c || c == 0x200e ||
           c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

void AppendHex(QString& out, unsigned value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(QLatin1Char(kHex[(value >> shift) & 0xf]));
}

} // namespace

QString DisplayText(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString VisibleText(std::string_view bytes, bool* escaped)
{
    const QString decoded = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    qsizetype first = 0;
    while (first < decoded.size() && !MustEscape(decoded[first].unicode()))
        ++first;
    if (escaped)
        *escaped = first < decoded.size();
    if (first == decoded.size())
        return decoded;

    QString out = decoded.left(first);
    out.reserve(decoded.size() + 8);
    for (qsizetype i = first; i < decoded.size(); ++i) {
        const char16_t c = decoded[i].unicode();
        if (!MustEscape(c)) {
            out.append(decoded[i]);
        } else if (c == u'\n') {
            out.append(QLatin1String("\\n"));
        } else if (c == u'\r') {
            out.append(QLatin1String("\\r"));
        } else if (c == u'\t') {
            out.append(QLatin1String("\\t"));
        } else if (c < 0x80) {
            out.append(QLatin1String("\\x"));
            AppendHex(out, c, 2);
        } else {
            out.append(QLatin1String("\\u"));
            AppendHex(out, c, 4);
        }
    }
    return out;
}

} // namespace kin
