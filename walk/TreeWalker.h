#pragma once

#include "platform/FolderEntries.h"
#include "platform/FolderTable.h"
#include "platform/MountTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace kin {

class CWalkFilter;

// Depth-first walk of the regular files below one folder, entries in the
// order the file system lists them, a subfolder walked as soon as it is met.
// It keeps its own stack, so depth costs heap, not call frames. Every folder
// is entered in a table of folders and reached through its parent's
// descriptor, so no full path is handed to the kernel and a folder swapped
// for a link while the walk is below it is not followed. It never follows a
// link inside the tree, never enters a pseudo file system and never enters
// a folder that is already on its own path. Written here rather than over
// std::filesystem or fts: those hand full paths to the kernel and follow the
// rules above only in part.
class CTreeWalker
{
public:
    // Called with each folder as it is entered; what it returns is handed back
    // with every file of that folder.
    using EnterFn = std::function<std::uint32_t(const CFolderEntries& folder)>;
    // Called with each regular file; false ends the whole walk. The folder's
    // TableId() is its id in the walk's table.
    using FileFn =
        std::function<bool(const CFolderEntries& folder, std::size_t index, std::uint32_t tag)>;
    // A folder that could not be listed (wholly or in part).
    using ReportFn = std::function<void(const std::string& path, int error)>;

    // An entry of a folder entered that is left out and that a user should
    // hear of: a symbolic link (error 0) or an entry whose kind could not be
    // told (the error). Called on the walk's thread, once the folder is entered.
    using LeftOutFn = std::function<void(const std::string& path, int error)>;

    CTreeWalker(const CPseudoDevices& pseudo, ReportFn report);
    void SetLeftOutReport(LeftOutFn report) { m_leftOut = std::move(report); }

    // Entries the filter does not admit are neither handed on nor entered.
    void SetFilter(const CWalkFilter* filter) { m_filter = filter; }

    // Folders listed ahead by this many threads beside the caller's (the
    // entries' facts taken with them); 0 lists everything on the caller's
    // thread, as it is met. The order of everything handed on is the same.
    // While it waits for a listing, the walk calls `wait` every few
    // milliseconds; false from it ends the walk.
    void SetListingThreads(int threads, std::function<bool()> wait);
    // The one rule of which folders a walk enters, followed by the walk and
    // by every helper before it lists anything of a folder: never a folder
    // found below the set item, open as `fd` with `facts`, that is on a
    // pseudo file system, on another file system under the filter's rule, or
    // already on the walk's path (`onPath` of its identity).
    template <typename OnPath>
    bool Refused(int fd, const SFileFacts& facts, std::uint64_t parentDevice,
                 std::uint64_t rootDevice, const OnPath& onPath) const
    {
        // A folder on its parent's device lies on its parent's file system.
        if (facts.device != parentDevice && m_pseudo.Refuses(fd, facts.device))
            return true;
        if (OnOtherFileSystem(facts, rootDevice))
            return true;
        return onPath(IdentityOf(facts));
    }
    // Folders the last walk had helpers list (the rest, its own thread).
    std::size_t ListedAhead() const { return m_listedAhead; }
    // Whether `file` takes the entries' facts (StatEntry); when it does not,
    // folders listed ahead leave them untaken. On by default.
    void SetFileFactsWanted(bool wanted) { m_factsWanted = wanted; }

    // Returns false when `file` ended the walk. The folders walked are added
    // to `folders`, which keeps them reachable after the walk.
    bool Walk(const std::string& folderPath, CFolderTable& folders, const EnterFn& enter,
              const FileFn& file);
    // The same with a table of the walk's own.
    bool Walk(const std::string& folderPath, const EnterFn& enter, const FileFn& file);

private:
    // The set item's folder, opened as given (links followed) with its facts
    // in `facts`; -1 when it is not a folder that can be walked, reported
    // unless it lies on a pseudo file system.
    int OpenRoot(const std::string& folderPath, SFileFacts& facts) const;
    void Report(const std::string& path, int error) const;
    // What a folder just entered left out, told to the caller.
    void ReportLeftOut(const CFolderEntries& folder) const;
    bool OnOtherFileSystem(const SFileFacts& facts, std::uint64_t rootDevice) const;
    using SOnPath = std::unordered_set<SDeviceInode, SDeviceInodeHash>;
    // Enters the folder `index` of `parent` from the parent's descriptor in
    // the table, as the walk's own thread does: the folder opened without
    // following a link, judged, added to the table and listed into `child`,
    // what it left out told. False when it is not entered (reported where a
    // user should hear of it).
    bool EnterHere(CFolderTable& folders, const CFolderEntries& parent, std::size_t index,
                   std::uint64_t rootDevice, SOnPath& onPath, CFolderEntries& child) const;
    bool WalkAhead(const std::string& folderPath, CFolderTable& folders, const EnterFn& enter,
                   const FileFn& file);
    // Whether the open-file limit leaves room for folders listed ahead, each
    // of which may hold a descriptor; below it the walk lists as it goes.
    static bool RoomToListAhead();

    const CPseudoDevices& m_pseudo;
    ReportFn m_report;
    LeftOutFn m_leftOut;
    const CWalkFilter* m_filter = nullptr;
    int m_threads = 0;
    bool m_factsWanted = true;
    std::function<bool()> m_wait;
    std::size_t m_listedAhead = 0;
};

} // namespace kin
