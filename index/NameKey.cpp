#include "index/NameKey.h"

namespace kin {

ENameKey FoldName(std::string_view name, std::string& key)
{
    key.clear();
    if (!HasNonAscii(name))
        return ENameKey::Lowered;
    const auto dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    // A part that is UTF-8 is matched as text even when the other is not.
    const bool stemBeyond = AppendFoldCase(key, stem);
    const bool extensionBeyond = AppendFoldCase(key, name.substr(stem.size()));
    if (stemBeyond || extensionBeyond)
        return ENameKey::Kept;
    // Decomposed names in lower case, as some systems write them, are their
    // own keys: such a name then meets a composed one without a slow compare.
    return key == name ? ENameKey::Same : ENameKey::Lowered;
}

bool SameNamePartByKeys(std::string_view a, bool aFolded, std::string_view b, bool bFolded)
{
    if (aFolded == bFolded)
        return aFolded ? a == b : EqualAsciiIgnoringCase(a, b);
    return aFolded ? EqualsAsciiLowered(a, b) : EqualsAsciiLowered(b, a);
}

} // namespace kin
