#pragma once

#include "index/FileRecord.h"
#include "platform/Names.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kin {

// A name split at its last "." as the Name and Extension tests compare it.
// When `folded`, each part is its key (FoldCase); otherwise each part is the
// name's own bytes, whose key is those bytes with ASCII letters lowered, so
// that plain ASCII names, names that are not UTF-8 and names that folding
// changes in ASCII letters only are compared without a copy.
struct SNameKey
{
    std::string_view stem;
    std::string_view extension;
    bool folded = false;
};

// `text`, a name or (when `folded`) its key, split at its last ".". Folding
// makes no "." and takes none away, so a key splits where its name does.
inline SNameKey SplitNameKey(std::string_view text, bool folded)
{
    const auto dot = text.rfind('.');
    if (dot == std::string_view::npos)
        return {text, {}, folded};
    return {text.substr(0, dot), text.substr(dot), folded};
}

// How the key of a whole name, its part before the last "." and the rest
// each folded on its own, is held.
enum class ENameKey : std::uint8_t
{
    Lowered, // the name with its ASCII letters lowered (plain ASCII, not UTF-8...)
    Same,    // the name's own bytes
    Kept,    // neither: the key is written out
};

// The kind of the key of `name`; a Kept key is left in `key`, which is
// overwritten in any case.
ENameKey FoldName(std::string_view name, std::string& key);

// The parts' keys compared where their bytes alone do not tell.
bool SameNamePartByKeys(std::string_view a, bool aFolded, std::string_view b, bool bFolded);

// Two stems, or two extensions, equal ignoring case.
inline bool SameNamePart(std::string_view a, bool aFolded, std::string_view b, bool bFolded)
{
    // The names of a chain are most often the very same bytes.
    if (aFolded == bFolded && a == b) [[likely]]
        return true;
    return SameNamePartByKeys(a, aFolded, b, bFolded);
}

// A name split and folded once, for every pair it is compared in. It views
// the name it was given, which must outlive it.
struct SNameParts
{
    SNameParts() = default;
    explicit SNameParts(std::string_view name) { Set(name); }
    SNameParts(const SNameParts&) = delete;
    SNameParts& operator=(const SNameParts&) = delete;

    void Set(std::string_view name)
    {
        const ENameKey kind = HasNonAscii(name) ? FoldName(name, m_folded) : ENameKey::Lowered;
        key = SplitNameKey(kind == ENameKey::Kept ? std::string_view(m_folded) : name,
                           kind != ENameKey::Lowered);
    }

    SNameKey key;

private:
    std::string m_folded;
};

// The name of a record whose listing folded it (nameFolded).
inline SNameKey KeptNameKey(const CFileRecord& record)
{
    const bool folded = !record.foldedName.empty();
    return SplitNameKey(folded ? record.foldedName : record.Name(), folded);
}

} // namespace kin
