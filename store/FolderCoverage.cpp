#include "store/FolderCoverage.h"

#include <algorithm>

namespace kin {

namespace {

// A file given as a target set item lies in an item folder kept as given,
// slash included ("dir/", or nothing for a name alone).
std::string FolderName(const CFolderTable& table, std::uint32_t id)
{
    std::string_view path = table.Path(id);
    if (!table.IsItemFolder(id))
        return std::string(path);
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path.empty() ? std::string(".") : std::string(path);
}

std::string_view ParentPath(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos)
        return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

} // namespace

int CFolderCoverage::SFolder::PercentTenths() const
{
    if (treeFiles == 0)
        return -1;
    // By long division, a digit at a time: no product overflows.
    int tenths = 0;
    std::uint64_t rest = treeCoveredFiles;
    for (int digit = 0; digit < 3; ++digit) {
        rest *= 10;
        tenths = tenths * 10 + static_cast<int>(rest / treeFiles);
        rest %= treeFiles;
    }
    return tenths == 1000 && !Covered() ? 999 : tenths;
}

void CFolderCoverage::Clear()
{
    m_sourceTable = nullptr;
    m_counts.clear();
    m_copies.clear();
    m_targetTable = nullptr;
    m_catalog = nullptr;
    m_pending.clear();
    m_unread.clear();
    m_links.clear();
    m_itemFiles = 0;
    m_itemFilesCopied = 0;
    m_unreadOutside = 0;
    m_folders.clear();
    m_finished = false;
}

void CFolderCoverage::NoteTargets(const IFileCatalog& catalog, std::span<const std::uint32_t> ids)
{
    m_catalog = &catalog;
    m_pending.insert(m_pending.end(), ids.begin(), ids.end());
}

void CFolderCoverage::EndSource(const CFileRecord& source, bool copied)
{
    const SFileLocation& where = source.location;
    if (!where.folders) {
        ++m_itemFiles;
        m_itemFilesCopied += copied ? 1 : 0;
        m_pending.clear();
        return;
    }
    m_sourceTable = where.folders;
    if (where.folder >= m_counts.size())
        m_counts.resize(std::max<std::size_t>(where.folder + 1, m_counts.size() * 2));
    SCounts& counts = m_counts[where.folder];
    ++counts.files;
    counts.bytes += source.size;
    if (copied) {
        ++counts.coveredFiles;
        counts.coveredBytes += source.size;
    }
    if (m_pending.empty() || !m_catalog)
        return;
    // A source file with several copies in one folder counts once for it;
    // the file itself, reached through the target set, is no copy.
    m_targetFolders.clear();
    for (const std::uint32_t id : m_pending) {
        m_catalog->LoadWithoutPath(id, m_target);
        if (source.SameInodeAs(m_target) || !m_target.location.folders)
            continue;
        m_targetTable = m_target.location.folders;
        m_targetFolders.push_back(m_target.location.folder);
    }
    m_pending.clear();
    std::sort(m_targetFolders.begin(), m_targetFolders.end());
    m_targetFolders.erase(std::unique(m_targetFolders.begin(), m_targetFolders.end()),
                          m_targetFolders.end());
    const std::uint64_t high = std::uint64_t{where.folder} << 32;
    for (const std::uint32_t folder : m_targetFolders)
        ++m_copies[high | folder];
}

void CFolderCoverage::NoteUnread(std::string_view path)
{
    m_unread.emplace_back(path);
}

void CFolderCoverage::NoteLink(std::string_view path)
{
    m_links.emplace_back(path);
}

void CFolderCoverage::Finish(const CFolderTable& sourceFolders)
{
    m_folders.clear();
    const std::uint32_t count = sourceFolders.Count();
    // A table other than the one the records named holds none of their folders.
    if (m_sourceTable && m_sourceTable != &sourceFolders)
        m_counts.clear();
    m_counts.resize(std::max<std::size_t>(m_counts.size(), count));
    // Where each folder of the table is shown; item folders are not.
    std::vector<std::uint32_t> place(count, kNoParent);
    std::unordered_map<std::string_view, std::uint32_t> byPath;
    for (std::uint32_t id = 0; id < count; ++id) {
        if (sourceFolders.IsItemFolder(id))
            continue;
        place[id] = static_cast<std::uint32_t>(m_folders.size());
        SFolder& folder = m_folders.emplace_back();
        folder.path = std::string(sourceFolders.Path(id));
        const std::uint32_t parent = sourceFolders.Parent(id);
        folder.parent = parent < count ? place[parent] : kNoParent;
        const SCounts& counts = m_counts[id];
        folder.files = counts.files;
        folder.bytes = counts.bytes;
        folder.coveredFiles = counts.coveredFiles;
        folder.coveredBytes = counts.coveredBytes;
    }
    for (const SFolder& folder : m_folders)
        byPath.emplace(folder.path, static_cast<std::uint32_t>(&folder - m_folders.data()));
    // An entry that could not be read leaves its folder incomplete; a folder
    // that could not be entered is not in the table, so its parent is.
    for (const std::string& path : m_unread) {
        auto found = byPath.find(path);
        if (found == byPath.end())
            found = byPath.find(ParentPath(path));
        if (found == byPath.end())
            ++m_unreadOutside;
        else
            ++m_folders[found->second].unread;
    }
    for (const std::string& path : m_links) {
        const auto found = byPath.find(ParentPath(path));
        if (found != byPath.end())
            ++m_folders[found->second].links;
    }
    for (const auto& [key, files] : m_copies) {
        const auto id = static_cast<std::uint32_t>(key >> 32);
        if (id >= count || place[id] == kNoParent || !m_targetTable)
            continue;
        m_folders[place[id]].targets.push_back(
            {FolderName(*m_targetTable, static_cast<std::uint32_t>(key)), files});
    }
    // Parents come before their children: one pass from the end adds every
    // subtree into its parent.
    for (SFolder& folder : m_folders) {
        folder.treeFiles += folder.files;
        folder.treeBytes += folder.bytes;
        folder.treeCoveredFiles += folder.coveredFiles;
        folder.treeCoveredBytes += folder.coveredBytes;
        folder.treeUnread += folder.unread;
        folder.treeLinks += folder.links;
        std::sort(folder.targets.begin(), folder.targets.end(),
                  [](const STarget& a, const STarget& b) {
                      return a.files != b.files ? a.files > b.files : a.folder < b.folder;
                  });
    }
    for (std::size_t i = m_folders.size(); i-- > 0;) {
        const SFolder& folder = m_folders[i];
        if (folder.parent == kNoParent)
            continue;
        SFolder& parent = m_folders[folder.parent];
        parent.treeFiles += folder.treeFiles;
        parent.treeBytes += folder.treeBytes;
        parent.treeCoveredFiles += folder.treeCoveredFiles;
        parent.treeCoveredBytes += folder.treeCoveredBytes;
        parent.treeUnread += folder.treeUnread;
        parent.treeLinks += folder.treeLinks;
    }
    m_copies.clear();
    m_counts.clear();
    m_finished = true;
}

bool CFolderCoverage::AllCovered() const
{
    if (!m_finished || m_unreadOutside != 0 || m_itemFilesCopied != m_itemFiles)
        return false;
    for (const SFolder& folder : m_folders)
        if (!folder.Covered())
            return false;
    return true;
}

} // namespace kin
