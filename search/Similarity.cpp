#include "Similarity.h"

#include "FileReader.h"
#include "Names.h"

#include <cstring>
#include <utility>

namespace kin {

std::string_view NameWithoutExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string_view ExtensionOf(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

CDirectContentComparer::CDirectContentComparer(IFileOpener& opener, std::function<bool()> tick)
    : m_opener(opener), m_tick(std::move(tick))
{
}

int CDirectContentComparer::CompareContents(const CFileRecord& source, const CFileRecord& target)
{
    if (source.SameFileAs(target))
        return 1;
    if (source.size != target.size)
        return 0;

    CFileReader sourceFile;
    if (!m_opener.Open(sourceFile, source.location, source.fullPath))
        return 0;
    CFileReader targetFile;
    if (!m_opener.Open(targetFile, target.location, target.fullPath))
        return 0;
    // Records without an identity can still name one file twice.
    const SFileFacts& a = sourceFile.Facts();
    const SFileFacts& b = targetFile.Facts();
    if (a.inode != 0 && a.device == b.device && a.inode == b.inode)
        return 1;

    if (!m_sourceBlock) {
        m_sourceBlock = std::make_unique<char[]>(kBlockSize);
        m_targetBlock = std::make_unique<char[]>(kBlockSize);
    }
    for (;;) {
        const ssize_t n = sourceFile.Read(m_sourceBlock.get(), kBlockSize);
        const ssize_t m = targetFile.Read(m_targetBlock.get(), kBlockSize);
        // A read error is a pair that is not similar, not the end of the run.
        if (n < 0 || m < 0 || n != m)
            return 0;
        if (n == 0)
            return 1;
        if (std::memcmp(m_sourceBlock.get(), m_targetBlock.get(), static_cast<std::size_t>(n)) != 0)
            return 0;
        if (static_cast<std::size_t>(n) < kBlockSize)
            return 1;
        if (m_tick && !m_tick())
            return 0;
    }
}

int IsSimilar(const COptionSet& options, const CFileRecord& source, const CFileRecord& target,
              IContentComparer& contents)
{
    // Names are found only when a test reads them: most option sets never do,
    // and this runs once for every candidate pair.
    if (options.name || options.extension) {
        const std::string_view sourceName = source.Name();
        const std::string_view targetName = target.Name();
        if (options.name &&
            !EqualIgnoringCase(NameWithoutExtension(targetName), NameWithoutExtension(sourceName)))
            return 0;
        if (options.extension &&
            !EqualIgnoringCase(ExtensionOf(targetName), ExtensionOf(sourceName)))
            return 0;
    }
    // A file met twice is itself whatever changed in between: its facts are
    // compared only with other files'.
    const bool itself = source.SameFileAs(target);
    if (options.size && source.size != target.size && !itself)
        return 0;
    if (options.created) {
        // An unknown birth time equals nothing, except the same file's own.
        const bool bothKnown = source.createdKnown && target.createdKnown;
        if (bothKnown ? source.created != target.created && !itself : !itself)
            return 0;
    }
    if (options.modified && source.modified != target.modified && !itself)
        return 0;
    if (options.content && contents.CompareContents(source, target) != 1)
        return 0;
    return 1;
}

} // namespace kin
