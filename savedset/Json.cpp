#include "savedset/Json.h"

#include "platform/KinPaths.h"

#include <limits>

namespace kin {

namespace {

constexpr int kMostDepth = 16;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool CJsonCursor::Fail(const char* fault)
{
    if (!m_failed)
        m_fault = fault;
    m_failed = true;
    return false;
}

void CJsonCursor::SkipSpace()
{
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                    m_text[m_at] == '\r' || m_text[m_at] == '\n'))
        ++m_at;
}

bool CJsonCursor::Expect(char c)
{
    if (m_failed)
        return false;
    SkipSpace();
    if (m_at >= m_text.size() || m_text[m_at] != c)
        return Fail(c == '{'   ? "an object was expected"
                    : c == '[' ? "an array was expected"
                               : "a ':' was expected");
    ++m_at;
    if (c == '{' || c == '[') {
        if (++m_depth > kMostDepth)
            return Fail("nested too deep");
        m_seenBits &= ~(1u << m_depth);
    }
    return true;
}

bool CJsonCursor::More(char close, bool& more)
{
    more = false;
    if (m_failed)
        return false;
    SkipSpace();
    if (m_at >= m_text.size())
        return Fail("the line ends inside a value");
    const bool seen = (m_seenBits >> m_depth) & 1u;
    if (m_text[m_at] == close) {
        ++m_at;
        --m_depth;
        return true;
    }
    if (seen) {
        if (m_text[m_at] != ',')
            return Fail("a ',' was expected");
        ++m_at;
    }
    m_seenBits |= 1u << m_depth;
    more = true;
    return true;
}

bool CJsonCursor::NextMember(std::string& key)
{
    bool more = false;
    if (!More('}', more) || !more)
        return false;
    return String(key) && Expect(':');
}

bool CJsonCursor::NextElement()
{
    bool more = false;
    return More(']', more) && more;
}

bool CJsonCursor::String(std::string& out)
{
    out.clear();
    if (m_failed)
        return false;
    SkipSpace();
    if (m_at >= m_text.size() || m_text[m_at] != '"')
        return Fail("a string was expected");
    ++m_at;
    for (;;) {
        // Plain bytes are copied in runs.
        std::size_t end = m_at;
        while (end < m_text.size() && m_text[end] != '"' && m_text[end] != '\\' &&
               static_cast<unsigned char>(m_text[end]) >= 0x20)
            ++end;
        out.append(m_text.substr(m_at, end - m_at));
        m_at = end;
        if (m_at >= m_text.size())
            return Fail("a string is not closed");
        const char c = m_text[m_at++];
        if (c == '"')
            break;
        if (c != '\\')
            return Fail("a control character inside a string");
        if (m_at >= m_text.size())
            return Fail("a string is not closed");
        const char e = m_text[m_at++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out.push_back(e);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            const auto unit = [this](std::uint32_t& value) {
                if (m_text.size() - m_at < 4)
                    return false;
                value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = HexDigit(m_text[m_at++]);
                    if (digit < 0)
                        return false;
                    value = value * 16 + static_cast<std::uint32_t>(digit);
                }
                return true;
            };
            std::uint32_t first = 0;
            if (!unit(first))
                return Fail("a bad \\u escape");
            if (first >= 0xDC00 && first <= 0xDFFF)
                return Fail("a lone surrogate");
            if (first >= 0xD800 && first <= 0xDBFF) {
                std::uint32_t second = 0;
                if (m_text.substr(m_at, 2) != "\\u")
                    return Fail("a lone surrogate");
                m_at += 2;
                if (!unit(second) || second < 0xDC00 || second > 0xDFFF)
                    return Fail("a lone surrogate");
                first = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
            }
            AppendUtf8(out, static_cast<char32_t>(first));
            break;
        }
        default:
            return Fail("a bad escape");
        }
    }
    return true;
}

bool CJsonCursor::Integer(std::int64_t& out)
{
    if (m_failed)
        return false;
    SkipSpace();
    bool negative = false;
    if (m_at < m_text.size() && m_text[m_at] == '-') {
        negative = true;
        ++m_at;
    }
    const std::size_t start = m_at;
    std::uint64_t value = 0;
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(m_text[m_at] - '0');
        if (value > (limit - digit) / 10)
            return Fail("a number out of range");
        value = value * 10 + digit;
        ++m_at;
    }
    if (m_at == start)
        return Fail("a number was expected");
    if (m_at - start > 1 && m_text[start] == '0')
        return Fail("a number with a leading zero");
    if (m_at < m_text.size() && (m_text[m_at] == '.' || m_text[m_at] == 'e' || m_text[m_at] == 'E'))
        return Fail("a number that is not a whole number");
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
}

bool CJsonCursor::Boolean(bool& out)
{
    if (m_failed)
        return false;
    SkipSpace();
    if (m_text.substr(m_at, 4) == "true") {
        out = true;
        m_at += 4;
        return true;
    }
    if (m_text.substr(m_at, 5) == "false") {
        out = false;
        m_at += 5;
        return true;
    }
    return Fail("true or false was expected");
}

bool CJsonCursor::Skip(int depth)
{
    if (m_failed)
        return false;
    SkipSpace();
    if (m_at >= m_text.size())
        return Fail("a value was expected");
    const char c = m_text[m_at];
    std::string scratch;
    if (c == '"')
        return String(scratch);
    if (c == '{' || c == '[') {
        if (depth <= 0)
            return Fail("nested too deep");
        if (c == '{') {
            BeginObject();
            while (NextMember(scratch))
                if (!Skip(depth - 1))
                    return false;
        } else {
            BeginArray();
            while (NextElement())
                if (!Skip(depth - 1))
                    return false;
        }
        return !m_failed;
    }
    if (c == 't' || c == 'f') {
        bool ignored = false;
        return Boolean(ignored);
    }
    if (m_text.substr(m_at, 4) == "null") {
        m_at += 4;
        return true;
    }
    std::int64_t number = 0;
    return Integer(number);
}

bool CJsonCursor::AtEnd()
{
    if (m_failed)
        return false;
    SkipSpace();
    return m_at == m_text.size() || Fail("more follows the object");
}

void AppendBase64Text(std::string& out, std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0)
        return;
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2)
        v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(left == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
}

bool DecodeBase64(std::string_view text, std::string& out)
{
    out.clear();
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int a = Base64Value(text[i]);
        const int b = Base64Value(text[i + 1]);
        const bool pad3 = last && text[i + 2] == '=' && text[i + 3] == '=';
        const bool pad4 = last && !pad3 && text[i + 3] == '=';
        const int c = pad3 ? 0 : Base64Value(text[i + 2]);
        const int d = pad3 || pad4 ? 0 : Base64Value(text[i + 3]);
        if (a < 0 || b < 0 || c < 0 || d < 0)
            return false;
        const std::uint32_t v =
            (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(b) << 12) |
            (static_cast<std::uint32_t>(c) << 6) | static_cast<std::uint32_t>(d);
        out.push_back(static_cast<char>(v >> 16));
        if (!pad3)
            out.push_back(static_cast<char>((v >> 8) & 255));
        if (!pad3 && !pad4)
            out.push_back(static_cast<char>(v & 255));
        // Bits the padding drops must be zero: one text, one set of bytes.
        if ((pad3 && (v & 0xFFFF) != 0) || (pad4 && (v & 0xFF) != 0))
            return false;
    }
    return true;
}

} // namespace kin
