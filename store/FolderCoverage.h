#pragma once

#include "index/FileCatalog.h"
#include "index/FileRecord.h"
#include "platform/FolderTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kin {

// How much of each source folder a run found copies of: its own files and
// bytes, those with a similar target file that is another file, the same
// for its whole subtree, and the target folders that hold the copies.
//
// The host feeds it as the run goes (the targets it is shown, then the end
// of each source file) and it keeps a few counters a source folder and one
// entry a pair of source and target folders, never a file; Finish turns
// them into figures once the run's source folders are known. Under Content
// every empty source file, under Size every file of a common size, meets the
// same long list of targets again, millions of pairs over: the target
// folders of a list met lately are kept with it, so meeting it again costs a
// comparison of its ids, not a look at each target.
//
// A folder is covered only when every file of its subtree has a copy and
// nothing in it went uncompared (an entry unread, a symbolic link), so the
// answer is never a "covered" that a deletion would prove wrong. A folder
// that holds nothing at all is covered: nothing of it lacks a copy.
class CFolderCoverage
{
public:
    struct STarget
    {
        std::string_view folder; // valid while the coverage is
        std::uint64_t files = 0; // of the source folder's own files
    };
    struct SFolder
    {
        std::string path;
        // Its parent's place in Folders(), or kNoParent for a set item.
        std::uint32_t parent = 0;
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        std::uint64_t coveredFiles = 0;
        std::uint64_t coveredBytes = 0;
        // Its entries (and the folder itself) that could not be read, and
        // its symbolic links, which are not followed: neither was compared.
        std::uint64_t unread = 0;
        std::uint64_t links = 0;
        std::uint64_t treeFiles = 0;
        std::uint64_t treeBytes = 0;
        std::uint64_t treeCoveredFiles = 0;
        std::uint64_t treeCoveredBytes = 0;
        std::uint64_t treeUnread = 0;
        std::uint64_t treeLinks = 0;

        bool Covered() const
        {
            return treeCoveredFiles == treeFiles && treeUnread == 0 && treeLinks == 0;
        }
        // Tenths of a percent of the subtree's files that are covered,
        // rounded down and never 1000 unless Covered(); -1 without files.
        int PercentTenths() const;
    };
    static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

    void Clear();

    // Target records shown for the source file at hand.
    void NoteTargets(const IFileCatalog& catalog, std::span<const std::uint32_t> ids);
    // The source file's comparisons are done; `copied` as ISearchHost::EndSource.
    void EndSource(const CFileRecord& source, bool copied);
    // A folder or a file reported as not read or not examined.
    void NoteUnread(std::string_view path);
    // A symbolic link met inside a folder.
    void NoteLink(std::string_view path);

    // The figures, from the run's source folders (in their order), which the
    // source records named.
    void Finish(const CFolderTable& sourceFolders);
    bool IsFinished() const { return m_finished; }
    const std::vector<SFolder>& Folders() const { return m_folders; }
    // The target folders holding copies of the own files of Folders()[i],
    // most files first, then by path; worked out when asked, since a folder
    // of empty files can have copies in every target folder.
    std::vector<STarget> Targets(std::size_t i) const;
    // The first of them; no folder and no files when there is none.
    STarget MainTarget(std::size_t i) const;
    // Every folder covered, every source file given as a set item copied and
    // nothing unread outside the folders.
    bool AllCovered() const;

private:
    struct SCounts
    {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        std::uint64_t coveredFiles = 0;
        std::uint64_t coveredBytes = 0;
    };
    const CFolderTable* m_sourceTable = nullptr;
    std::vector<SCounts> m_counts; // by source folder id
    // (source folder id << 32 | target folder id) -> source files.
    std::unordered_map<std::uint64_t, std::uint64_t> m_copies;
    const CFolderTable* m_targetTable = nullptr;
    const IFileCatalog* m_catalog = nullptr;
    std::vector<std::uint32_t> m_pending; // target ids of the source at hand
    std::vector<std::uint32_t> m_targetFolders;
    CFileRecord m_target;
    // A long list of targets met lately: its ids, the identities (device,
    // inode) of its files, sorted, and its target folders' place in m_lists.
    struct SKnownList
    {
        std::vector<std::uint32_t> ids;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> identities;
        std::uint32_t list = 0;
        std::uint64_t lastUse = 0;
    };
    // The distinct target folders of the pending list, skipping the files
    // that are `self` (when given); its files' identities too when asked.
    void LoadFolders(const CFileRecord* self,
                     std::vector<std::pair<std::uint64_t, std::uint64_t>>* identities);
    std::uint32_t KnownFolders(const CFileRecord& source);
    std::vector<SKnownList> m_known;
    std::uint64_t m_uses = 0;
    // Target folder lists, each sorted, and how many files of a source folder
    // had each: (source folder id << 32 | list) -> files.
    std::vector<std::vector<std::uint32_t>> m_lists;
    std::unordered_map<std::uint64_t, std::uint64_t> m_listFiles;
    // Once finished: the target folders met, by a number of their own, with
    // their paths and their places in the order of paths; the lists in
    // those numbers; for each folder shown, the lists of its files and the
    // copies of those met one by one (target folder, files).
    std::vector<std::string> m_targetPaths;
    std::vector<std::uint32_t> m_targetRank;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint64_t>>> m_folderLists;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint64_t>>> m_folderCopies;
    // Files of each target folder while one folder's targets are summed.
    mutable std::vector<std::uint64_t> m_sum;
    mutable std::vector<std::uint32_t> m_touched;
    void SumTargets(std::size_t i) const;
    std::vector<std::string> m_unread;
    std::vector<std::string> m_links;
    std::uint64_t m_itemFiles = 0;
    std::uint64_t m_itemFilesCopied = 0;
    std::uint64_t m_unreadOutside = 0;
    std::vector<SFolder> m_folders;
    bool m_finished = false;
};

} // namespace kin
