#include "PairWriter.h"

#include "PairFormat.h"

#include <unistd.h>

#include <cerrno>

namespace kin {

namespace {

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

void CPairWriter::BeginPairs()
{
    if (m_format == EPairFormat::Csv)
        m_buffer.append(kCsvPairHeader);
}

void CPairWriter::BeginFiles()
{
    if (m_format == EPairFormat::Csv)
        m_buffer.append(kCsvFileHeader);
}

void CPairWriter::WriteFile(std::string_view path, std::uint64_t size, std::int64_t modified)
{
    if (m_broken)
        return;
    switch (m_format) {
    case EPairFormat::Tab:
        m_buffer.append(path);
        m_buffer.push_back('\n');
        break;
    case EPairFormat::Null:
        m_buffer.append(path);
        m_buffer.push_back('\0');
        break;
    case EPairFormat::Json:
        AppendJsonFile(m_buffer, path, size, modified);
        break;
    case EPairFormat::Csv:
        AppendCsvFile(m_buffer, path, size, modified);
        break;
    }
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

void CPairWriter::SetSource(std::string_view source)
{
    switch (m_format) {
    case EPairFormat::Tab:
    case EPairFormat::Null:
        m_source.head.assign(source);
        m_lead.assign(source);
        m_lead.push_back(m_format == EPairFormat::Null ? '\0' : '\t');
        break;
    case EPairFormat::Json:
        FormatJsonSource(source, m_source);
        break;
    case EPairFormat::Csv:
        FormatCsvSource(source, m_source);
        break;
    }
}

void CPairWriter::WriteSeparatedRun(const ITargetCatalog& catalog,
                                    std::span<const std::uint32_t> ids)
{
    const bool nul = m_format == EPairFormat::Null;
    const std::string_view end = nul ? std::string_view("\0", 1) : std::string_view("\n");
    // Slices keep the buffer near its flushing size.
    constexpr std::size_t kSlice = 256;
    while (!ids.empty() && !m_broken) {
        const std::span<const std::uint32_t> slice = ids.first(std::min(kSlice, ids.size()));
        catalog.AppendPathLines(slice, m_lead, end, m_buffer);
        ids = ids.subspan(slice.size());
        if (m_buffer.size() >= kFlushBytes)
            Flush();
    }
}

void CPairWriter::Write(std::string_view target, std::uint64_t size, std::int64_t modified)
{
    if (m_broken)
        return;
    if (m_format == EPairFormat::Csv)
        AppendCsvPair(m_buffer, m_source, target, size, modified);
    else
        AppendJsonPair(m_buffer, m_source, target, size, modified);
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
            if (errno != EPIPE)
                m_writeError = errno;
            m_broken = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

} // namespace kin
