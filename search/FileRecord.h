#pragma once

#include "FileFacts.h"
#include "FolderTable.h"
#include "KinPaths.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kin {

// The record of one file: what the similarity test and the result lists read.
// Sizes and times are 64-bit; the name is the last component of the path.
struct CFileRecord
{
    std::int64_t created = 0;
    bool createdKnown = false;
    std::int64_t modified = 0;
    int folder = 0;
    std::uint64_t size = 0;
    std::string fullPath;
    std::int64_t relatedSourceIndex = -1;
    std::int64_t index = 0;
    // Identity of the file, so a file reached through both sets is known
    // to be itself without reading it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t modifiedNanos = 0;
    // Where the file is opened to read it, valid while the run that listed
    // it lasts; empty for a file known by its path only.
    SFileLocation location;
    // The name, for a record loaded without its path (which is then empty):
    // it views the listing's own copy.
    std::string_view listedName;
    // Set for a record loaded from a listing that folded its names as it
    // listed them: foldedName is then the key of the name (see FoldName),
    // or empty where that is the name with its ASCII letters lowered. Other
    // records' names are folded where they are compared.
    std::string_view foldedName;
    bool nameFolded = false;

    std::string_view Name() const { return fullPath.empty() ? listedName : NameOf(fullPath); }
    bool SameFileAs(const CFileRecord& other) const
    {
        return inode != 0 && device == other.device && inode == other.inode;
    }
};

// A record of the file at `path` from its facts, as a listing reports them.
inline void LoadFileRecord(CFileRecord& record, std::string path, const SFileFacts& facts,
                           const SFileLocation& location = {})
{
    record.location = location;
    record.listedName = {};
    record.foldedName = {};
    record.nameFolded = false;
    record.fullPath = std::move(path);
    record.size = facts.size;
    record.modified = facts.modified;
    record.modifiedNanos = facts.modifiedNanos;
    record.created = facts.created;
    record.createdKnown = facts.createdKnown;
    record.device = facts.device;
    record.inode = facts.inode;
    record.folder = 0;
    record.relatedSourceIndex = -1;
    record.index = 0;
}

} // namespace kin
