#include "content/ContentComparer.h"

#include "platform/FileReader.h"

#include <cstring>
#include <utility>

namespace kin {

CDirectContentComparer::CDirectContentComparer(IFileOpener& opener, std::function<bool()> tick)
    : m_opener(opener), m_tick(std::move(tick))
{
}

int CDirectContentComparer::CompareContents(const CFileRecord& source, const CFileRecord& target)
{
    if (source.size != target.size)
        return 0;
    if (IsSameFile(source, target))
        return 1;

    CFileReader sourceFile;
    if (!m_opener.Open(sourceFile, source.location, source.fullPath))
        return 0;
    CFileReader targetFile;
    if (!m_opener.Open(targetFile, target.location, target.fullPath))
        return 0;
    // Records without an identity can still name one file twice.
    if (OneFile(sourceFile, targetFile))
        return 1;

    if (!m_sourceBlock) {
        m_sourceBlock = std::make_unique<char[]>(kDirectBlockSize);
        m_targetBlock = std::make_unique<char[]>(kDirectBlockSize);
    }
    for (;;) {
        const ssize_t n = sourceFile.Read(m_sourceBlock.get(), kDirectBlockSize);
        const ssize_t m = targetFile.Read(m_targetBlock.get(), kDirectBlockSize);
        // A read error is a pair that is not similar, not the end of the run.
        if (n < 0 || m < 0 || n != m)
            return 0;
        if (n == 0)
            return 1;
        if (std::memcmp(m_sourceBlock.get(), m_targetBlock.get(), static_cast<std::size_t>(n)) != 0)
            return 0;
        if (static_cast<std::size_t>(n) < kDirectBlockSize)
            return 1;
        if (m_tick && !m_tick())
            return 0;
    }
}

} // namespace kin
