#include "cli/PairWriter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kin {

void WaitWritable(int fd)
{
    pollfd wanted{fd, POLLOUT, 0};
    while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {
    }
}

int WriteWhole(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Output another program set non-blocking: wait until it takes more.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitWritable(fd);
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(100);

std::uint32_t LoadWord(const char* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void StoreWord(char* at, std::uint32_t word)
{
    std::memcpy(at, &word, sizeof word);
}

} // namespace

// Whole chunks, so the copy of a short piece is a few vector moves without a
// call; both sides must have kChunk bytes to spare past `length`.
inline char* CPairWriter::CopyChunks(char* to, const char* from, std::size_t length)
{
    for (std::size_t at = 0; at < length; at += kChunk)
        std::memcpy(to + at, from + at, kChunk);
    return to + length;
}

CPairWriter::CPairWriter(int fd, EPairFormat format)
    : m_fd(fd), m_format(format), m_out(new char[kCapacity]),
      m_lastFlush(std::chrono::steady_clock::now())
{
}

CPairWriter::~CPairWriter()
{
    Flush();
}

void CPairWriter::Put(std::string_view bytes)
{
    if (m_broken)
        return;
    while (!bytes.empty()) {
        const std::size_t room = kFlushBytes > m_used ? kFlushBytes - m_used : 0;
        const std::size_t n = std::min(room, bytes.size());
        std::memcpy(m_out.get() + m_used, bytes.data(), n);
        m_used += n;
        bytes.remove_prefix(n);
        if (m_used >= kFlushBytes) {
            Flush();
            if (m_broken)
                return;
        }
    }
}

void CPairWriter::BeginPairs()
{
    if (m_format == EPairFormat::Csv)
        Put(kCsvPairHeader);
}

void CPairWriter::BeginFiles()
{
    if (m_format == EPairFormat::Csv)
        Put(kCsvFileHeader);
}

void CPairWriter::WriteFile(std::string_view path, std::uint64_t size, std::int64_t modified)
{
    if (m_broken)
        return;
    m_scratch.clear();
    switch (m_format) {
    case EPairFormat::Tab:
        m_scratch.append(path);
        m_scratch.push_back('\n');
        break;
    case EPairFormat::Null:
        m_scratch.append(path);
        m_scratch.push_back('\0');
        break;
    case EPairFormat::Json:
        AppendJsonFile(m_scratch, path, size, modified);
        break;
    case EPairFormat::Csv:
        AppendCsvFile(m_scratch, path, size, modified);
        break;
    }
    PutScratch();
}

void CPairWriter::SetSource(std::string_view source)
{
    switch (m_format) {
    case EPairFormat::Tab:
    case EPairFormat::Null:
        m_source.head.assign(source);
        m_source.head.push_back(m_format == EPairFormat::Null ? '\0' : '\t');
        m_source.tail.clear();
        break;
    case EPairFormat::Json:
        FormatJsonSource(source, m_source);
        break;
    case EPairFormat::Csv:
        FormatCsvSource(source, m_source);
        break;
    }
    m_headLength = m_source.head.size();
    m_tailLength = m_source.tail.size();
    m_head.assign(m_source.head).append(kChunk, '\0');
    m_tail.assign(m_source.tail).append(kChunk, '\0');
}

std::size_t CPairWriter::FormatLine(const IFileCatalog& catalog, std::uint32_t id, std::string& out)
{
    switch (m_format) {
    case EPairFormat::Tab:
    case EPairFormat::Null:
        catalog.AppendFullPath(id, out);
        out.push_back(m_format == EPairFormat::Null ? '\0' : '\n');
        return out.size();
    case EPairFormat::Json: {
        catalog.Load(id, m_target);
        AppendJsonTargetPart(out, m_target.fullPath, m_target.size, m_target.modified);
        const std::size_t split = out.size();
        AppendJsonTargetEnd(out, m_target.fullPath);
        if (!m_jsonNote.empty())
            out.insert(out.size() - 2, m_jsonNote);
        return split;
    }
    case EPairFormat::Csv:
        catalog.Load(id, m_target);
        AppendCsvTargetPart(out, m_target.fullPath, m_target.size, m_target.modified);
        return out.size();
    }
    return out.size();
}

void CPairWriter::UseCatalog(const IFileCatalog& catalog)
{
    if (&catalog != m_catalog) {
        m_catalog = &catalog;
        std::vector<std::uint32_t>().swap(m_slots);
        std::vector<char>().swap(m_lines);
        // Room for the lines of the targets met twice, bounded by the size
        // of the target set; past it, lines are formatted for every pair.
        constexpr std::size_t kBase = 4 << 20;
        constexpr std::size_t kPerTarget = 64;
        constexpr std::size_t kMost = std::size_t(1) << 30;
        m_linesLimit = std::min(kMost, kBase + kPerTarget * catalog.Count());
    }
    if (m_slots.empty() && catalog.Count() > 0)
        m_slots.assign(catalog.Count(), 0);
}

CPairWriter::SLine CPairWriter::LineOf(const IFileCatalog& catalog, std::uint32_t id)
{
    std::uint32_t* slot = id < m_slots.size() ? &m_slots[id] : nullptr;
    m_scratch.clear();
    const std::size_t split = FormatLine(catalog, id, m_scratch);
    const std::size_t length = m_scratch.size();
    if (slot && *slot == kMetOnce && length <= kLongest) {
        // The arena keeps kShort bytes of padding after its last entry.
        const std::size_t at = m_lines.empty() ? 8 : m_lines.size() - kShort;
        const std::size_t entry = 8 + ((length + 7) & ~std::size_t(7));
        if (at + entry + kShort <= m_linesLimit) {
            if (m_lines.capacity() < at + entry + kShort)
                m_lines.reserve(
                    std::min(m_linesLimit, std::max<std::size_t>(2 * m_lines.capacity(), 1 << 16)));
            m_lines.resize(at + entry + kShort);
            char* bytes = m_lines.data() + at;
            StoreWord(bytes, static_cast<std::uint32_t>(length));
            StoreWord(bytes + 4, static_cast<std::uint32_t>(split));
            std::memcpy(bytes + 8, m_scratch.data(), length);
            *slot = static_cast<std::uint32_t>(at);
            return {bytes + 8, length, split};
        }
    }
    if (slot)
        *slot = kMetOnce;
    m_scratch.append(kChunk, '\0');
    return {m_scratch.data(), length, split};
}

void CPairWriter::WriteSlowly(const SLine& line)
{
    Put(std::string_view(m_head.data(), m_headLength));
    Put(std::string_view(line.bytes, line.split));
    Put(std::string_view(m_tail.data(), m_tailLength));
    Put(std::string_view(line.bytes + line.split, line.length - line.split));
}

void CPairWriter::WriteTargets(const IFileCatalog& catalog, std::span<const std::uint32_t> ids)
{
    if (m_broken)
        return;
    UseCatalog(catalog);
    const bool longSource = m_headLength > kLongest || m_tailLength > kLongest;
    // The common case, a kept short line and a source without a tail, is
    // copied in a fixed number of chunks: line lengths that vary from pair
    // to pair then cost no mispredicted branch.
    const bool plain = !longSource && m_tailLength == 0;
    const std::uint32_t* slots = m_slots.data();
    const std::size_t slotCount = m_slots.size();
    const char* head = m_head.data();
    const std::size_t headLength = m_headLength;
    char* const start = m_out.get();
    char* const flushAt = start + kFlushBytes;
    char* out = start + m_used;
    // Targets' slots and lines lie anywhere: each is asked for a few pairs
    // ahead (a line once its slot is near), the first ones all at once, as
    // most runs of pairs are short.
    constexpr std::size_t kAhead = 8;
    const std::size_t n = ids.size();
    const auto prefetchSlot = [&](std::size_t k) {
        if (ids[k] < slotCount)
            __builtin_prefetch(slots + ids[k]);
    };
    const auto prefetchLine = [&](std::size_t k) {
        const std::uint32_t slot = ids[k] < slotCount ? slots[ids[k]] : 0;
        if (slot > kMetOnce)
            __builtin_prefetch(m_lines.data() + slot);
    };
    for (std::size_t k = 0; k < std::min(n, 2 * kAhead); ++k)
        prefetchSlot(k);
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k)
        prefetchLine(k);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * kAhead < n)
            prefetchSlot(i + 2 * kAhead);
        if (i + kAhead < n)
            prefetchLine(i + kAhead);
        const std::uint32_t id = ids[i];
        const std::uint32_t slot = id < slotCount ? slots[id] : 0;
        if (slot > kMetOnce && plain) [[likely]] {
            const char* entry = m_lines.data() + slot;
            const std::size_t length = LoadWord(entry);
            if (length <= kShort) [[likely]] {
                out = CopyChunks(out, head, headLength);
                std::memcpy(out, entry + 8, kShort);
                out += length;
                if (out >= flushAt) [[unlikely]] {
                    m_used = static_cast<std::size_t>(out - start);
                    Flush();
                    if (m_broken)
                        return;
                    out = start;
                }
                continue;
            }
        }
        m_used = static_cast<std::size_t>(out - start);
        WriteOne(catalog, id, longSource);
        if (m_broken)
            return;
        out = start + m_used;
    }
    m_used = static_cast<std::size_t>(out - start);
}

void CPairWriter::WriteOne(const IFileCatalog& catalog, std::uint32_t id, bool longSource)
{
    const std::uint32_t slot = id < m_slots.size() ? m_slots[id] : 0;
    SLine line;
    if (slot > kMetOnce) {
        const char* entry = m_lines.data() + slot;
        line = {entry + 8, LoadWord(entry), LoadWord(entry + 4)};
    } else {
        line = LineOf(catalog, id);
    }
    if (longSource || line.length > kLongest) {
        WriteSlowly(line);
        return;
    }
    char* out = m_out.get() + m_used;
    out = CopyChunks(out, m_head.data(), m_headLength);
    if (m_tailLength == 0) {
        out = CopyChunks(out, line.bytes, line.length);
    } else {
        out = CopyChunks(out, line.bytes, line.split);
        out = CopyChunks(out, m_tail.data(), m_tailLength);
        const std::size_t rest = line.length - line.split;
        out = CopyChunks(out, line.bytes + line.split, rest);
    }
    m_used = static_cast<std::size_t>(out - m_out.get());
    // The clock is left to FlushIfDue, which the host calls at every pump: a
    // clock read per pair was a fifth of the cost of a run of many pairs.
    if (m_used >= kFlushBytes)
        Flush();
}

void CPairWriter::Write(std::string_view target, std::uint64_t size, std::int64_t modified)
{
    if (m_broken)
        return;
    m_scratch.clear();
    switch (m_format) {
    case EPairFormat::Tab:
    case EPairFormat::Null:
        m_scratch.append(m_source.head);
        m_scratch.append(target);
        m_scratch.push_back(m_format == EPairFormat::Null ? '\0' : '\n');
        break;
    case EPairFormat::Json:
        AppendJsonPair(m_scratch, m_source, target, size, modified);
        if (!m_jsonNote.empty())
            m_scratch.insert(m_scratch.size() - 2, m_jsonNote);
        break;
    case EPairFormat::Csv:
        AppendCsvPair(m_scratch, m_source, target, size, modified);
        break;
    }
    PutScratch();
}

std::size_t CPairWriter::LinesMemory() const
{
    return m_slots.capacity() * sizeof(std::uint32_t) + m_lines.capacity();
}

void CPairWriter::FlushIfDue()
{
    if (m_used > 0 && std::chrono::steady_clock::now() - m_lastFlush >= kFlushInterval)
        Flush();
}

void CPairWriter::Flush()
{
    m_lastFlush = std::chrono::steady_clock::now();
    if (!m_broken) {
        const int error = WriteWhole(m_fd, std::string_view(m_out.get(), m_used));
        if (error != 0 && error != EPIPE)
            m_writeError = error;
        m_broken = error != 0;
    }
    m_used = 0;
}

} // namespace kin
