#include "PairWriter.h"

#include "KinPaths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kin {

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr auto kFlushInterval = std::chrono::milliseconds(100);

} // namespace

CPairWriter::CPairWriter(int fd, EPairFormat format)
    : m_fd(fd), m_format(format), m_lastFlush(std::chrono::steady_clock::now())
{
    m_buffer.reserve(kFlushBytes + 8192);
}

CPairWriter::~CPairWriter()
{
    Flush();
}

void CPairWriter::AppendJsonString(std::string& out, std::string_view bytes)
{
    const std::string text =
        IsValidUtf8(bytes) ? std::string(bytes) : DisplayText(bytes).toUtf8().toStdString();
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

std::string CPairWriter::Base64(std::string_view bytes)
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

void CPairWriter::Write(std::string_view source, std::string_view target, std::uint64_t size,
                        std::int64_t modified)
{
    if (m_broken)
        return;
    switch (m_format) {
    case EPairFormat::Tab:
        m_buffer.append(source);
        m_buffer.push_back('\t');
        m_buffer.append(target);
        m_buffer.push_back('\n');
        break;
    case EPairFormat::Null:
        m_buffer.append(source);
        m_buffer.push_back('\0');
        m_buffer.append(target);
        m_buffer.push_back('\0');
        break;
    case EPairFormat::Json: {
        m_buffer.append("{\"source\":");
        AppendJsonString(m_buffer, source);
        m_buffer.append(",\"target\":");
        AppendJsonString(m_buffer, target);
        m_buffer.append(",\"size\":");
        m_buffer.append(std::to_string(size));
        m_buffer.append(",\"modified\":");
        m_buffer.append(std::to_string(modified));
        if (!IsValidUtf8(source)) {
            m_buffer.append(",\"source_base64\":\"");
            m_buffer.append(Base64(source));
            m_buffer.push_back('"');
        }
        if (!IsValidUtf8(target)) {
            m_buffer.append(",\"target_base64\":\"");
            m_buffer.append(Base64(target));
            m_buffer.push_back('"');
        }
        m_buffer.append("}\n");
        break;
    }
    }
    // The clock is left to FlushIfDue, which the host calls at every pump: a
    // clock read per pair was a fifth of the cost of a run of many pairs.
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

void CPairWriter::FlushIfDue()
{
    if (!m_buffer.empty() && std::chrono::steady_clock::now() - m_lastFlush >= kFlushInterval)
        Flush();
}

void CPairWriter::Flush()
{
    m_lastFlush = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < m_buffer.size() && !m_broken) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_broken = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

} // namespace kin
