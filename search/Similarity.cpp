#include "search/Similarity.h"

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

bool SameNamesFolding(const COptionSet& options, const SNameKey& source, std::string_view target)
{
    const SNameParts folded(target);
    return SameNameKeys(options, source, folded.key);
}

int IsSimilar(const COptionSet& options, const CFileRecord& source, const CFileRecord& target,
              IContentComparer& contents)
{
    const bool names = options.name || options.extension;
    const SNameParts sourceName(names ? source.Name() : std::string_view());
    return IsSimilarWith(options, source, sourceName.key, target, contents);
}

} // namespace kin
