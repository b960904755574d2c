#include "selection/FolderTreeCtrl.h"

#include "platform/KinPaths.h"
#include "selection/FolderDropPaths.h"
#include "selection/FolderTreeItem.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

QTreeWidgetItem* CFolderTreeCtrl::RootOfPath(const std::string& path) const
{
    QTreeWidgetItem* best = nullptr;
    std::size_t bestLength = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const CFolderTreeItem* root = AsFolderItem(topLevelItem(i));
        if (!root)
            continue;
        const std::string mount = kin::TrimTrailingSlashes(root->Raw());
        if (IsAtOrBelow(path, mount) && (!best || mount.size() > bestLength)) {
            best = topLevelItem(i);
            bestLength = mount.size();
        }
    }
    return best;
}

bool CFolderTreeCtrl::CanTakePath(const std::string& path) const
{
    const QTreeWidgetItem* root = RootOfPath(path);
    if (!root)
        return false;
    // A root is taken as mounted, links followed; below it the tree lists
    // no links, so one dropped is refused.
    const bool isRoot = path == kin::TrimTrailingSlashes(AsFolderItem(root)->Raw());
    struct stat facts
    {
    };
    if ((isRoot ? ::stat(path.c_str(), &facts) : ::lstat(path.c_str(), &facts)) != 0)
        return false;
    return S_ISDIR(facts.st_mode) || (m_showFiles && S_ISREG(facts.st_mode));
}

std::vector<std::string> CFolderTreeCtrl::DroppablePaths(const QMimeData* mime) const
{
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        std::optional<std::string> path = LocalPathOfUrl(url);
        if (path && CanTakePath(*path))
            paths.push_back(std::move(*path));
    }
    return paths;
}

bool CFolderTreeCtrl::CheckDroppedPath(const std::string& path)
{
    if (!m_inputEnabled || !CanTakePath(path))
        return false;
    QTreeWidgetItem* item = RootOfPath(path);
    const std::string mount = kin::TrimTrailingSlashes(AsFolderItem(item)->Raw());
    std::string_view rest = std::string_view(path).substr(mount == "/" ? 0 : mount.size());
    while (!rest.empty()) {
        rest.remove_prefix(1); // the "/" before the next name
        const std::size_t end = rest.find('/');
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // Expanding lists a level that was never listed; an open level is
        // kept as it is, with its checks.
        if (!item->isExpanded())
            item->setExpanded(true);
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < item->childCount() && !found; ++i) {
            const CFolderTreeItem* child = AsFolderItem(item->child(i));
            if (child && child->Kind() != EItemKind::Placeholder && child->Raw() == name)
                found = item->child(i);
        }
        if (!found)
            return false;
        item = found;
    }
    SetCheck(item, true);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

void CFolderTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragAcceptable = m_inputEnabled && !DroppablePaths(event->mimeData()).empty();
    if (m_dragAcceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CFolderTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_dragAcceptable && m_inputEnabled) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CFolderTreeCtrl::dropEvent(QDropEvent* event)
{
    m_dragAcceptable = false;
    bool taken = false;
    if (m_inputEnabled) {
        for (const std::string& path : DroppablePaths(event->mimeData()))
            taken = CheckDroppedPath(path) || taken;
    }
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
