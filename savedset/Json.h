#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kin {

// Reads one JSON text in place, member by member, for lines of a file that
// comes from outside: every number must be an integer that fits 64 bits,
// strings are decoded into the caller's buffer, and nesting is bounded.
// Any fault sets Failed() and every later call returns false.
class CJsonCursor
{
public:
    explicit CJsonCursor(std::string_view text) : m_text(text) {}

    bool Failed() const { return m_failed; }
    // What the fault was, for a message.
    const char* Fault() const { return m_fault; }

    bool BeginObject() { return Expect('{'); }
    // The next member's name (decoded into `key`); false at the object's
    // end, which it consumes, or on a fault.
    bool NextMember(std::string& key);
    bool BeginArray() { return Expect('['); }
    // Whether another element follows; false at the array's end (consumed).
    bool NextElement();

    bool String(std::string& out);
    bool Integer(std::int64_t& out);
    bool Boolean(bool& out);
    // Any value, up to `depth` levels of nesting.
    bool Skip(int depth = 4);
    // Nothing but white space is left.
    bool AtEnd();

private:
    bool Fail(const char* fault);
    void SkipSpace();
    bool Expect(char c);
    // After a member or an element: a comma, or the closing `close`.
    bool More(char close, bool& more);

    std::string_view m_text;
    std::size_t m_at = 0;
    bool m_failed = false;
    const char* m_fault = "";
    // Per open object or array: whether a member or an element has been read.
    std::uint32_t m_seenBits = 0;
    int m_depth = 0;
};

// Standard Base64 with padding.
void AppendBase64Text(std::string& out, std::string_view bytes);
// False for anything that is not exactly such a text.
bool DecodeBase64(std::string_view text, std::string& out);

} // namespace kin
