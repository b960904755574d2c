#pragma once

#include "content/ContentComparer.h"
#include "index/FileRecord.h"
#include "index/NameKey.h"
#include "index/OptionSet.h"

#include <string_view>

namespace kin {

// The name up to its last "."; the whole name when it holds none.
std::string_view NameWithoutExtension(std::string_view name);
// The name from its last "." (dot included); empty when it holds none.
std::string_view ExtensionOf(std::string_view name);

// The tests in their fixed order (Name, Extension, Size, Created, Modified,
// Content), each only when its option is on, ending at the first that fails.
// Non-zero when similar.
int IsSimilar(const COptionSet& options, const CFileRecord& source, const CFileRecord& target,
              IContentComparer& contents);

// The Name and Extension tests, those chosen, of two names as keys. These
// two run for every candidate pair: left to itself the compiler calls them
// from the loops over candidates, which costs as much as the tests.
[[gnu::always_inline]] inline bool SameNameKeys(const COptionSet& options, const SNameKey& a,
                                                const SNameKey& b)
{
    return (!options.name || SameNamePart(a.stem, a.folded, b.stem, b.folded)) &&
           (!options.extension || SameNamePart(a.extension, a.folded, b.extension, b.folded));
}

// The same with the target's name folded here, for a record no listing folded.
bool SameNamesFolding(const COptionSet& options, const SNameKey& source, std::string_view target);

[[gnu::always_inline]] inline bool SameNames(const COptionSet& options, const SNameKey& source,
                                             const CFileRecord& target)
{
    if (!target.nameFolded) [[unlikely]]
        return SameNamesFolding(options, source, target.Name());
    return SameNameKeys(options, source, KeptNameKey(target));
}

// The same tests with the source's name split and folded once (the key of
// its SNameParts) and a comparer of a type known here, so a long run of
// candidates calls no function for a pair.
template <typename Comparer>
int IsSimilarWith(const COptionSet& options, const CFileRecord& source, const SNameKey& sourceName,
                  const CFileRecord& target, Comparer& contents)
{
    // Names are found only when a test reads them: most option sets never do,
    // and this runs once for every candidate pair.
    if ((options.name || options.extension) && !SameNames(options, sourceName, target))
        return 0;
    // A file proven to be met twice passes every test: it is itself.
    const bool itself = IsSameFile(source, target);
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
