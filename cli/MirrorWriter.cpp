#include "cli/MirrorWriter.h"

#include "store/PairFormat.h"

#include <unistd.h>

#include <cerrno>

namespace kin {

namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(100);

void AppendCsvRecord(std::string& out, std::string_view state, std::string_view source,
                     std::string_view target)
{
    out.append(state);
    out.push_back(',');
    AppendCsvField(out, source);
    out.push_back(',');
    AppendCsvField(out, target);
    out.append("\r\n");
}

void AppendJsonRecord(std::string& out, std::string_view state, std::string_view source,
                      std::string_view target, bool hasSource)
{
    out.append("{\"state\":\"");
    out.append(state);
    out.push_back('"');
    if (hasSource) {
        out.append(",\"source\":");
        AppendJsonString(out, source);
    }
    if (!target.empty()) {
        out.append(",\"target\":");
        AppendJsonString(out, target);
    }
    if (hasSource)
        AppendBase64MemberIfNeeded(out, "source_base64", source);
    if (!target.empty())
        AppendBase64MemberIfNeeded(out, "target_base64", target);
    out.append("}\n");
}

} // namespace

std::string_view MirrorStateWord(EMirrorState state)
{
    switch (state) {
    case EMirrorState::Same:
        return "same";
    case EMirrorState::Differs:
        return "differs";
    case EMirrorState::Moved:
        return "moved";
    case EMirrorState::Missing:
        return "missing";
    case EMirrorState::Extra:
        return "extra";
    }
    return {};
}

CMirrorWriter::CMirrorWriter(int fd, EPairFormat format)
    : m_fd(fd), m_format(format), m_lastFlush(std::chrono::steady_clock::now())
{
    m_out.reserve(kFlushBytes + 4096);
}

void CMirrorWriter::Begin()
{
    if (m_format == EPairFormat::Csv)
        m_out.append("state,source,target\r\n");
}

void CMirrorWriter::Write(EMirrorState state, std::string_view source, std::string_view target)
{
    if (m_broken)
        return;
    const std::string_view word = MirrorStateWord(state);
    const bool hasSource = state != EMirrorState::Extra;
    switch (m_format) {
    case EPairFormat::Tab:
    case EPairFormat::Null: {
        const char end = m_format == EPairFormat::Tab ? '\t' : '\0';
        m_out.append(word);
        m_out.push_back(end);
        if (hasSource) {
            m_out.append(source);
            if (!target.empty())
                m_out.push_back(end);
        }
        m_out.append(target);
        m_out.push_back(m_format == EPairFormat::Tab ? '\n' : '\0');
        break;
    }
    case EPairFormat::Json:
        AppendJsonRecord(m_out, word, source, target, hasSource);
        break;
    case EPairFormat::Csv:
        AppendCsvRecord(m_out, word, source, target);
        break;
    }
    if (m_out.size() >= kFlushBytes)
        Flush();
}

void CMirrorWriter::FlushIfDue()
{
    if (!m_out.empty() && std::chrono::steady_clock::now() - m_lastFlush >= kFlushInterval)
        Flush();
}

void CMirrorWriter::Flush()
{
    m_lastFlush = std::chrono::steady_clock::now();
    if (!m_broken) {
        const int error = WriteWhole(m_fd, m_out);
        if (error != 0 && error != EPIPE)
            m_writeError = error;
        m_broken = error != 0;
    }
    m_out.clear();
}

} // namespace kin
