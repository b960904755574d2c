#include "WalkFilter.h"

#include "KinPaths.h"

#include <fnmatch.h>

#include <cstring>

namespace kin {

void CWalkFilter::AddExclude(std::string pattern)
{
    m_pathPatterns = m_pathPatterns || pattern.find('/') != std::string::npos;
    m_excludes.push_back(std::move(pattern));
}

bool CWalkFilter::IsDefault() const
{
    return !ChecksSize() && !ChecksNames() && !oneFileSystem && !skipSameFile;
}

bool CWalkFilter::AdmitsEntry(std::string_view relativeFolder, std::string_view name) const
{
    if (noHidden && !name.empty() && name.front() == '.')
        return false;
    if (m_excludes.empty())
        return true;
    // A name is at most 255 bytes; fnmatch wants it NUL-terminated.
    char plain[256];
    if (name.size() >= sizeof plain)
        return true;
    std::memcpy(plain, name.data(), name.size());
    plain[name.size()] = '\0';
    std::string relative;
    if (m_pathPatterns)
        relative = relativeFolder.empty() ? std::string(name) : JoinPath(relativeFolder, name);
    for (const std::string& pattern : m_excludes) {
        const bool path = pattern.find('/') != std::string::npos;
        if (::fnmatch(pattern.c_str(), path ? relative.c_str() : plain, 0) == 0)
            return false;
    }
    return true;
}

bool CWalkFilter::ParseSize(std::string_view text, std::uint64_t& size)
{
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    if (i == 0)
        return false;
    int shift = 0;
    if (i + 1 == text.size()) {
        switch (text[i]) {
        case 'k':
        case 'K':
            shift = 10;
            break;
        case 'm':
        case 'M':
            shift = 20;
            break;
        case 'g':
        case 'G':
            shift = 30;
            break;
        default:
            return false;
        }
    } else if (i != text.size()) {
        return false;
    }
    if (shift != 0 && value > std::numeric_limits<std::uint64_t>::max() >> shift)
        return false;
    size = value << shift;
    return true;
}

} // namespace kin
