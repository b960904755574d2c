#pragma once

#include "PairFormat.h"
#include "TargetCatalog.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kin {

enum class EPairFormat : std::uint8_t
{
    Tab,
    Null,
    Json,
    Csv
};

// Writes pairs to a descriptor in big buffered chunks, and at least every
// ~100 ms while pairs keep coming, so a consumer sees the first ones at once.
class CPairWriter
{
public:
    CPairWriter(int fd, EPairFormat format);
    ~CPairWriter();

    // A CSV header before the first record; nothing for the other forms.
    void BeginPairs();
    void BeginFiles();
    // The source of the pairs written next: its part of every record is
    // formatted here, once.
    void SetSource(std::string_view source);
    // A pair of the current source in the JSON or CSV form; size and
    // modified are the target file's.
    void Write(std::string_view target, std::uint64_t size, std::int64_t modified);
    // A pair of the current source in the tab or NUL form, the target's path
    // appended straight into the output by `appendTarget(std::string&)`.
    template <typename AppendTarget> void WriteSeparated(const AppendTarget& appendTarget)
    {
        if (m_broken)
            return;
        const bool nul = m_format == EPairFormat::Null;
        m_buffer.append(m_source.head);
        m_buffer.push_back(nul ? '\0' : '\t');
        appendTarget(m_buffer);
        m_buffer.push_back(nul ? '\0' : '\n');
        if (m_buffer.size() >= kFlushBytes)
            Flush();
    }
    // Pairs of the current source with each of `ids` in the tab or NUL form.
    void WriteSeparatedRun(const ITargetCatalog& catalog, std::span<const std::uint32_t> ids);
    // One file, not a pair (a source file with no similar target file).
    void WriteFile(std::string_view path, std::uint64_t size, std::int64_t modified);
    // Writes what is buffered if it has waited long enough.
    void FlushIfDue();
    void Flush();
    // Nothing more can be written: the reader went away (a closed pipe) or a
    // write failed.
    bool Broken() const { return m_broken; }
    // The errno of a failed write other than a closed pipe, else 0. A reader
    // that leaves is its own choice; a full disk or a closed descriptor is a
    // failure the caller must report.
    int WriteError() const { return m_writeError; }

private:
    // Writes go out in blocks of about this size (and at least every 100 ms).
    static constexpr std::size_t kFlushBytes = 256 * 1024;

    // The target lines of a run of pairs met before: under Content every
    // empty source, under Size every file of a common size, meets the same
    // long runs of targets again, so their paths are built once.
    struct SCachedRun
    {
        const ITargetCatalog* catalog = nullptr;
        std::vector<std::uint32_t> ids;
        std::string lines;               // each target's path and its end
        std::vector<std::uint32_t> ends; // where each line ends in `lines`
    };
    const SCachedRun* CachedRun(const ITargetCatalog& catalog, std::span<const std::uint32_t> ids);

    int m_fd;
    EPairFormat m_format;
    std::vector<SCachedRun> m_runs;
    std::size_t m_nextRun = 0;
    // Signatures of runs seen once: only a run seen again is cached.
    std::vector<std::uint64_t> m_seen;
    std::size_t m_nextSeen = 0;
    std::string m_buffer;
    SSourceRecordPart m_source; // the raw path in the tab and NUL forms
    std::string m_lead;         // there, the path and its separator
    bool m_broken = false;
    int m_writeError = 0;
    std::chrono::steady_clock::time_point m_lastFlush;
};

} // namespace kin
