#include "PairWriter.h"

#include "PairFormat.h"

#include <unistd.h>

#include <algorithm>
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

const CPairWriter::SCachedRun* CPairWriter::CachedRun(const ITargetCatalog& catalog,
                                                      std::span<const std::uint32_t> ids)
{
    // Short runs cost little to build; long ones would hold much memory.
    constexpr std::size_t kFewest = 32;
    constexpr std::size_t kMost = 4096;
    constexpr std::size_t kRuns = 16;
    if (ids.size() < kFewest || ids.size() > kMost)
        return nullptr;
    for (const SCachedRun& run : m_runs) {
        if (run.catalog == &catalog && run.ids.size() == ids.size() &&
            std::equal(ids.begin(), ids.end(), run.ids.begin()))
            return &run;
    }
    // A signature tells runs apart well enough: a false match only caches a
    // run in vain.
    const std::uint64_t signature = (std::uint64_t(ids.size()) << 40) ^
                                    (std::uint64_t(ids.front()) << 20) ^ ids[ids.size() / 2] ^
                                    (std::uint64_t(ids.back()) << 8);
    if (std::find(m_seen.begin(), m_seen.end(), signature) == m_seen.end()) {
        if (m_seen.size() < kRuns)
            m_seen.push_back(signature);
        else
            m_seen[m_nextSeen++ % kRuns] = signature;
        return nullptr;
    }
    if (m_runs.size() < kRuns)
        m_runs.emplace_back();
    else
        std::swap(m_runs[m_nextRun++ % kRuns], m_runs.back());
    SCachedRun& run = m_runs.back();
    run.catalog = &catalog;
    run.ids.assign(ids.begin(), ids.end());
    run.lines.clear();
    run.ends.clear();
    const bool nul = m_format == EPairFormat::Null;
    for (const std::uint32_t id : ids) {
        catalog.AppendFullPath(id, run.lines);
        run.lines.push_back(nul ? '\0' : '\n');
        run.ends.push_back(static_cast<std::uint32_t>(run.lines.size()));
    }
    return &run;
}

void CPairWriter::WriteSeparatedRun(const ITargetCatalog& catalog,
                                    std::span<const std::uint32_t> ids)
{
    if (const SCachedRun* run = CachedRun(catalog, ids)) {
        std::uint32_t start = 0;
        for (std::size_t i = 0; i < ids.size() && !m_broken; ++i) {
            const std::uint32_t end = run->ends[i];
            m_buffer.append(m_lead);
            m_buffer.append(run->lines, start, end - start);
            start = end;
            if (m_buffer.size() >= kFlushBytes)
                Flush();
        }
        return;
    }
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
