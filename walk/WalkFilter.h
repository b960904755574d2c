#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kin {

// What the walks of a run leave out, before anything is counted or compared:
// files outside a size range, entries whose name is hidden or matches an
// excluded pattern (a folder left out is not entered), folders on another
// file system than their set item, and the pairs of a source file with
// itself. A set item is taken as given; names and patterns apply to what is
// found below it. The defaults leave everything in.
class CWalkFilter
{
public:
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();
    bool noHidden = false;
    bool oneFileSystem = false;
    bool skipSameFile = false;

    // A shell pattern (fnmatch, on the raw bytes): matched against an
    // entry's name, or, when it holds a '/', against the entry's path below
    // its set item ("sub/name").
    void AddExclude(std::string pattern);

    bool IsDefault() const;
    bool ChecksSize() const
    {
        return minSize != 0 || maxSize != std::numeric_limits<std::uint64_t>::max();
    }
    bool AdmitsSize(std::uint64_t size) const { return size >= minSize && size <= maxSize; }
    // Whether a walk must know each folder's path below its set item.
    bool NeedsRelativePath() const { return m_pathPatterns; }
    bool ChecksNames() const { return noHidden || !m_excludes.empty(); }
    // An entry `name` of the folder at `relativeFolder` below the set item
    // (empty for the set item itself). Safe to call from several threads.
    bool AdmitsEntry(std::string_view relativeFolder, std::string_view name) const;

    // "123", "4K", "2M", "1G" (powers of 1024, either case); false when the
    // text is no such size or does not fit 64 bits.
    static bool ParseSize(std::string_view text, std::uint64_t& size);
    // Decimal digits alone (no sign, no space), within 64 bits.
    static bool ParseNumber(std::string_view text, std::uint64_t& value);

private:
    std::vector<std::string> m_excludes;
    bool m_pathPatterns = false;
};

} // namespace kin
