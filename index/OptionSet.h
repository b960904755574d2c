#pragma once

#include <string_view>

namespace kin {

// The six options of similarity, each 0 or 1, in their declared order.
struct COptionSet
{
    int content = 0;
    int modified = 0;
    int created = 0;
    int size = 0;
    int extension = 0;
    int name = 0;

    bool Any() const { return content || modified || created || size || extension || name; }
    // The flag of an option by its lower-case name ("name", "extension",
    // "size", "created", "modified", "content"); null for any other word.
    int* FlagNamed(std::string_view option)
    {
        return option == "name"        ? &name
               : option == "extension" ? &extension
               : option == "size"      ? &size
               : option == "created"   ? &created
               : option == "modified"  ? &modified
               : option == "content"   ? &content
                                       : nullptr;
    }
    bool operator==(const COptionSet&) const = default;
};

} // namespace kin
