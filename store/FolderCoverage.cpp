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
    m_known.clear();
    m_lists.clear();
    m_listFiles.clear();
    m_targetPaths.clear();
    m_targetRank.clear();
    m_folderLists.clear();
    m_folderCopies.clear();
    m_sum.clear();
    m_touched.clear();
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
    if (m_pending.empty() || !m_catalog || !copied) {
        m_pending.clear();
        return;
    }
    const std::uint64_t high = std::uint64_t{where.folder} << 32;
    // Lists shorter than this are looked at target by target.
    constexpr std::size_t kKeptFrom = 64;
    if (m_pending.size() >= kKeptFrom) {
        ++m_listFiles[high | KnownFolders(source)];
    } else {
        LoadFolders(&source, nullptr);
        for (const std::uint32_t folder : m_targetFolders)
            ++m_copies[high | folder];
    }
    m_pending.clear();
}

void CFolderCoverage::LoadFolders(const CFileRecord* self,
                                  std::vector<std::pair<std::uint64_t, std::uint64_t>>* identities)
{
    // A source file with several copies in one folder counts once for it;
    // the file itself, reached through the target set, is no copy.
    m_targetFolders.clear();
    for (const std::uint32_t id : m_pending) {
        m_catalog->LoadWithoutPath(id, m_target);
        if (identities && m_target.inode != 0)
            identities->emplace_back(m_target.device, m_target.inode);
        if ((self && self->SameInodeAs(m_target)) || !m_target.location.folders)
            continue;
        m_targetTable = m_target.location.folders;
        m_targetFolders.push_back(m_target.location.folder);
    }
    std::sort(m_targetFolders.begin(), m_targetFolders.end());
    m_targetFolders.erase(std::unique(m_targetFolders.begin(), m_targetFolders.end()),
                          m_targetFolders.end());
}

std::uint32_t CFolderCoverage::KnownFolders(const CFileRecord& source)
{
    SKnownList* known = nullptr;
    for (SKnownList& list : m_known) {
        if (list.ids.size() == m_pending.size() && list.ids.front() == m_pending.front() &&
            std::equal(list.ids.begin(), list.ids.end(), m_pending.begin())) {
            known = &list;
            break;
        }
    }
    const auto isSelf = [&source](const SKnownList& list) {
        return source.inode != 0 &&
               std::binary_search(list.identities.begin(), list.identities.end(),
                                  std::make_pair(source.device, source.inode));
    };
    if (!known) {
        constexpr std::size_t kKept = 8;
        if (m_known.size() < kKept) {
            known = &m_known.emplace_back();
        } else {
            known = &*std::min_element(
                m_known.begin(), m_known.end(),
                [](const SKnownList& a, const SKnownList& b) { return a.lastUse < b.lastUse; });
        }
        known->ids = m_pending;
        known->identities.clear();
        LoadFolders(nullptr, &known->identities);
        std::sort(known->identities.begin(), known->identities.end());
        known->list = static_cast<std::uint32_t>(m_lists.size());
        m_lists.push_back(m_targetFolders);
    }
    known->lastUse = ++m_uses;
    if (!isSelf(*known))
        return known->list;
    // The list holds the source file itself: its folders without it are a
    // list of their own.
    LoadFolders(&source, nullptr);
    m_lists.push_back(m_targetFolders);
    return static_cast<std::uint32_t>(m_lists.size() - 1);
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
    // The target folders met get numbers of their own, in the order of
    // their paths for the ties of Targets().
    std::unordered_map<std::uint32_t, std::uint32_t> dense;
    const auto number = [&](std::uint32_t folder) {
        const auto [at, added] = dense.emplace(folder, static_cast<std::uint32_t>(dense.size()));
        if (added)
            m_targetPaths.push_back(FolderName(*m_targetTable, folder));
        return at->second;
    };
    m_folderLists.assign(m_folders.size(), {});
    m_folderCopies.assign(m_folders.size(), {});
    if (m_targetTable) {
        for (std::vector<std::uint32_t>& list : m_lists)
            for (std::uint32_t& folder : list)
                folder = number(folder);
        for (const auto& [key, files] : m_listFiles) {
            const auto id = static_cast<std::uint32_t>(key >> 32);
            if (id < count && place[id] != kNoParent)
                m_folderLists[place[id]].emplace_back(static_cast<std::uint32_t>(key), files);
        }
        for (const auto& [key, files] : m_copies) {
            const auto id = static_cast<std::uint32_t>(key >> 32);
            if (id < count && place[id] != kNoParent)
                m_folderCopies[place[id]].emplace_back(number(static_cast<std::uint32_t>(key)),
                                                       files);
        }
    }
    std::vector<std::uint32_t> byName(m_targetPaths.size());
    for (std::uint32_t t = 0; t < byName.size(); ++t)
        byName[t] = t;
    std::sort(byName.begin(), byName.end(), [this](std::uint32_t a, std::uint32_t b) {
        return m_targetPaths[a] < m_targetPaths[b];
    });
    m_targetRank.assign(byName.size(), 0);
    for (std::uint32_t r = 0; r < byName.size(); ++r)
        m_targetRank[byName[r]] = r;
    m_sum.assign(m_targetPaths.size(), 0);
    // Parents come before their children: one pass from the end adds every
    // subtree into its parent.
    for (SFolder& folder : m_folders) {
        folder.treeFiles += folder.files;
        folder.treeBytes += folder.bytes;
        folder.treeCoveredFiles += folder.coveredFiles;
        folder.treeCoveredBytes += folder.coveredBytes;
        folder.treeUnread += folder.unread;
        folder.treeLinks += folder.links;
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
    m_known.clear();
    m_listFiles.clear();
    m_finished = true;
}

void CFolderCoverage::SumTargets(std::size_t i) const
{
    m_touched.clear();
    const auto add = [this](std::uint32_t target, std::uint64_t files) {
        if (m_sum[target] == 0)
            m_touched.push_back(target);
        m_sum[target] += files;
    };
    for (const auto& [list, files] : m_folderLists[i])
        for (const std::uint32_t target : m_lists[list])
            add(target, files);
    for (const auto& [target, files] : m_folderCopies[i])
        add(target, files);
}

std::vector<CFolderCoverage::STarget> CFolderCoverage::Targets(std::size_t i) const
{
    if (!m_finished || i >= m_folderLists.size())
        return {};
    SumTargets(i);
    std::sort(m_touched.begin(), m_touched.end(), [this](std::uint32_t a, std::uint32_t b) {
        return m_sum[a] != m_sum[b] ? m_sum[a] > m_sum[b] : m_targetRank[a] < m_targetRank[b];
    });
    std::vector<STarget> targets;
    targets.reserve(m_touched.size());
    for (const std::uint32_t target : m_touched) {
        targets.push_back({m_targetPaths[target], m_sum[target]});
        m_sum[target] = 0;
    }
    return targets;
}

CFolderCoverage::STarget CFolderCoverage::MainTarget(std::size_t i) const
{
    if (!m_finished || i >= m_folderLists.size())
        return {};
    SumTargets(i);
    std::uint32_t best = 0;
    bool any = false;
    for (const std::uint32_t target : m_touched) {
        if (!any || m_sum[target] > m_sum[best] ||
            (m_sum[target] == m_sum[best] && m_targetRank[target] < m_targetRank[best]))
            best = target;
        any = true;
    }
    STarget main;
    if (any)
        main = {m_targetPaths[best], m_sum[best]};
    for (const std::uint32_t target : m_touched)
        m_sum[target] = 0;
    return main;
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
