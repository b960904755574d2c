#pragma once

#include "index/FileCatalog.h"
#include "index/FileRecord.h"
#include "store/PairFormat.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kin {

// Waits until a descriptor set non-blocking by another program takes more.
void WaitWritable(int fd);
// Writes all of `bytes`, through interrupted calls and a descriptor set
// non-blocking; 0 once all is written, otherwise the error of the write that
// failed (EPIPE: the reader is gone).
int WriteWhole(int fd, std::string_view bytes);

enum class EPairFormat : std::uint8_t
{
    Tab,
    Null,
    Json,
    Csv
};

// Writes pairs to a descriptor in big buffered chunks, and at least every
// ~100 ms while pairs keep coming, so a consumer sees the first ones at once.
//
// A record is the source's part, formatted once per source, and the target's
// line: under Content every empty source, under Size every file of a common
// size, meets the same targets again, millions of times over, so the line of
// a target met a second time is kept (up to a bound on their bytes) and every
// later pair is two copies.
class CPairWriter
{
public:
    CPairWriter(int fd, EPairFormat format);
    ~CPairWriter();
    CPairWriter(const CPairWriter&) = delete;
    CPairWriter& operator=(const CPairWriter&) = delete;

    // Members added to the end of every JSON pair (",\"by\":\"digest\"").
    void SetJsonNote(std::string note) { m_jsonNote = std::move(note); }
    // A CSV header before the first record; nothing for the other forms.
    void BeginPairs();
    void BeginFiles();
    // The source of the pairs written next: its part of every record is
    // formatted here, once.
    void SetSource(std::string_view source);
    // Pairs of the current source with each of `ids`, in that order.
    void WriteTargets(const IFileCatalog& catalog, std::span<const std::uint32_t> ids);
    // A pair of the current source with a target known by its facts alone.
    void Write(std::string_view target, std::uint64_t size, std::int64_t modified);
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
    // The reader went away: nothing failed, but not everything was written.
    bool ReaderGone() const { return m_broken && m_writeError == 0; }
    // Heap bytes held for the targets' lines.
    std::size_t LinesMemory() const;

    // Writes go out in blocks of about this size (and at least every 100 ms):
    // a block and the lines copied into it stay in a core's second-level cache.
    static constexpr std::size_t kFlushBytes = 512 * 1024;

private:
    // Pieces are copied in whole chunks of this size: every piece is
    // followed by at least this much readable memory, and the output block
    // has room for it past its end.
    static constexpr std::size_t kChunk = 32;
    // Kept lines up to this long are copied in that many bytes whatever
    // their length: the arena ends in this much padding.
    static constexpr std::size_t kShort = 4 * kChunk;
    // Parts longer than this are appended the ordinary way.
    static constexpr std::size_t kLongest = 64 * 1024;
    static constexpr std::size_t kCapacity = kFlushBytes + 4 * (kLongest + kChunk);

    struct SLine
    {
        const char* bytes;
        std::size_t length;
        std::size_t split; // where the source's tail goes, if it has one
    };
    static char* CopyChunks(char* to, const char* from, std::size_t length);
    void UseCatalog(const IFileCatalog& catalog);
    // The line of a target not kept yet (kept now if met before).
    SLine LineOf(const IFileCatalog& catalog, std::uint32_t id);
    // The target's line of a record; returns where its end begins.
    std::size_t FormatLine(const IFileCatalog& catalog, std::uint32_t id, std::string& out);
    // One pair, whatever its lengths.
    void WriteOne(const IFileCatalog& catalog, std::uint32_t id, bool longSource);
    void WriteSlowly(const SLine& line);
    void Put(std::string_view bytes);
    void PutScratch() { Put(m_scratch); }

    int m_fd;
    EPairFormat m_format;
    std::unique_ptr<char[]> m_out;
    std::size_t m_used = 0;
    SSourceRecordPart m_source;
    // The source's head and tail, each followed by kChunk bytes of padding.
    std::string m_head;
    std::string m_tail;
    std::size_t m_headLength = 0;
    std::size_t m_tailLength = 0;

    // The kept lines of the targets of m_catalog: for each id, 0 when never
    // met, kMetOnce, or where its line lies in m_lines (length, split, bytes;
    // every entry 8-aligned, the arena ending in kShort bytes of padding).
    static constexpr std::uint32_t kMetOnce = 1;
    const IFileCatalog* m_catalog = nullptr;
    std::vector<std::uint32_t> m_slots;
    std::vector<char> m_lines;
    std::size_t m_linesLimit = 0;
    std::string m_scratch;
    std::string m_jsonNote;
    CFileRecord m_target;

    bool m_broken = false;
    int m_writeError = 0;
    std::chrono::steady_clock::time_point m_lastFlush;
};

} // namespace kin
