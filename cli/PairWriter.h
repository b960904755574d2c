#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kin {

enum class EPairFormat : std::uint8_t { Tab, Null, Json };

// Writes pairs to a descriptor in big buffered chunks, and at least every
// ~100 ms while pairs keep coming, so a consumer sees the first ones at once.
class CPairWriter
{
public:
    CPairWriter(int fd, EPairFormat format);
    ~CPairWriter();

    // size and modified are the target file's.
    void Write(std::string_view source, std::string_view target, std::uint64_t size,
               std::int64_t modified);
    // Writes what is buffered if it has waited long enough.
    void FlushIfDue();
    void Flush();
    // The reader went away (a closed pipe): nothing more can be written.
    bool Broken() const { return m_broken; }

private:
    int m_fd;
    EPairFormat m_format;
    std::string m_buffer;
    bool m_broken = false;
    std::chrono::steady_clock::time_point m_lastFlush;
};

} // namespace kin
