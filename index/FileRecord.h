#pragma once

#include "platform/FileFacts.h"
#include "platform/FolderTable.h"
#include "platform/KinPaths.h"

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
    // to be itself without reading it (see IsSameFile).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t modifiedNanos = 0;
    std::uint64_t changed = 0; // the change time, as SFileFacts keeps it
    // Its name was found leading elsewhere, or to the file changed, since it
    // was listed: it is no proof of being the same file as another record.
    bool unproven = false;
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
    // The same device and inode: one file reached twice, or a number the
    // file system gave again to another file since one of them was listed.
    bool SameInodeAs(const CFileRecord& other) const
    {
        return inode != 0 && device == other.device && inode == other.inode;
    }
};

// Whether two records are provably one file: the same device and inode, and
// the same version of it (size, modification and change times to the
// nanosecond, birth time), so that a number given again to another file is
// never taken for the first. A file that changed between its two listings
// is no proof either: it is compared like any other pair.
inline bool IsSameFile(const CFileRecord& a, const CFileRecord& b)
{
    return a.SameInodeAs(b) && !a.unproven && !b.unproven && a.size == b.size &&
           a.modified == b.modified && a.modifiedNanos == b.modifiedNanos &&
           a.changed == b.changed && a.createdKnown == b.createdKnown && a.created == b.created;
}

// The facts a record keeps, as SFileFacts (kind File).
inline SFileFacts FactsOf(const CFileRecord& record)
{
    SFileFacts facts;
    facts.kind = EEntryKind::File;
    facts.size = record.size;
    facts.modified = record.modified;
    facts.modifiedNanos = record.modifiedNanos;
    facts.changed = record.changed;
    facts.created = record.created;
    facts.createdKnown = record.createdKnown;
    facts.device = record.device;
    facts.inode = record.inode;
    return facts;
}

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
    record.changed = facts.changed;
    record.unproven = false;
    record.created = facts.created;
    record.createdKnown = facts.createdKnown;
    record.device = facts.device;
    record.inode = facts.inode;
    record.folder = 0;
    record.relatedSourceIndex = -1;
    record.index = 0;
}

} // namespace kin
