#pragma once

#include "cli/PairWriter.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kin {

// What the target holds of one source file, or a target file no source file
// accounts for.
enum class EMirrorState : std::uint8_t
{
    Same,
    Differs,
    Moved,
    Missing,
    Extra
};

// The word a line of --mirror begins with.
std::string_view MirrorStateWord(EMirrorState state);

// Writes the lines of --mirror to a descriptor, buffered and flushed at
// least every ~100 ms while lines keep coming. A line is the state, the
// source file's path and, for Moved, the target file's; an Extra line has
// the target file's path alone.
class CMirrorWriter
{
public:
    CMirrorWriter(int fd, EPairFormat format);

    // A CSV header; nothing for the other forms.
    void Begin();
    // `source` is empty for Extra, `target` empty but for Moved and Extra.
    void Write(EMirrorState state, std::string_view source, std::string_view target);
    void FlushIfDue();
    void Flush();
    bool Broken() const { return m_broken; }
    // The errno of a failed write other than a closed pipe, else 0.
    int WriteError() const { return m_writeError; }
    bool ReaderGone() const { return m_broken && m_writeError == 0; }

private:
    static constexpr std::size_t kFlushBytes = 256 * 1024;

    int m_fd;
    EPairFormat m_format;
    std::string m_out;
    bool m_broken = false;
    int m_writeError = 0;
    std::chrono::steady_clock::time_point m_lastFlush;
};

} // namespace kin
