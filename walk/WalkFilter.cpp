#include "walk/WalkFilter.h"

#include "platform/KinPaths.h"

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

bool CWalkFilter::ParseNumber(std::string_view text, std::uint64_t& value)
{
    value = 0;
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool CWalkFilter::ParseSize(std::string_view text, std::uint64_t& size)
{
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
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
            break;
        }
    }
    std::uint64_t value = 0;
    if (!ParseNumber(shift != 0 ? text.substr(0, text.size() - 1) : text, value))
        return false;
    if (shift != 0 && value > std::numeric_limits<std::uint64_t>::max() >> shift)
        return false;
    size = value << shift;
    return true;
}

} // namespace kin
