#pragma once

#include "index/FileRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kin {

// The listed target set as the match store sees it: a target record of a pair
// is an id into it, so a pair costs a few bytes. The search engine's target
// index implements it; tests may give a plain vector.
class IFileCatalog
{
public:
    virtual ~IFileCatalog() = default;
    virtual std::uint32_t Count() const = 0;
    // Fills every field of the record but relatedSourceIndex and index.
    virtual void Load(std::uint32_t id, CFileRecord& record) const = 0;
    // The same but for the path, which may be left empty: the facts and the
    // location, for a walk over many pairs.
    virtual void LoadWithoutPath(std::uint32_t id, CFileRecord& record) const { Load(id, record); }
    virtual std::string FullPath(std::uint32_t id) const = 0;
    // The same path appended to `out`, which keeps its capacity from pair to pair.
    virtual void AppendFullPath(std::uint32_t id, std::string& out) const
    {
        out.append(FullPath(id));
    }
    // For each of `ids` in turn: `before`, the file's path and `after`,
    // appended to `out`.
    virtual void AppendPathLines(std::span<const std::uint32_t> ids, std::string_view before,
                                 std::string_view after, std::string& out) const
    {
        for (const std::uint32_t id : ids) {
            out.append(before);
            AppendFullPath(id, out);
            out.append(after);
        }
    }
};

} // namespace kin
