#include "selection/FolderTreeCtrl.h"

#include "selection/FolderTreeItem.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// One step of the branch expansion: long enough that the view lays its rows
// out again seldom, short enough that the window keeps answering.
constexpr qint64 kExpandStepNs = 20'000'000;

} // namespace

void CFolderTreeCtrl::ExpandBranch(QTreeWidgetItem* item)
{
    StopExpandingBranch();
    CFolderTreeItem* own = AsFolderItem(item);
    if (!m_inputEnabled || !own || own->Kind() == EItemKind::File ||
        own->Kind() == EItemKind::Placeholder)
        return;
    if (!item->isExpanded())
        item->setExpanded(true);
    if (!item->isExpanded() || own->Listing() == 0)
        return;
    m_expandStack.push_back({QPersistentModelIndex(indexFromItem(item, 0)), own->Listing(), 0});
    // Fitting the column to its contents measures the rows' texts on every
    // layout; while the branch grows it is fitted once, at the end.
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_expandTimer.start();
}

void CFolderTreeCtrl::StopExpandingBranch()
{
    const bool expanding = m_expandTimer.isActive();
    m_expandStack.clear();
    m_expandTimer.stop();
    if (expanding)
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// Depth first, one folder listed at a time, for about 20 ms per
// step: a level collapsed or listed again meanwhile is left where it is.
void CFolderTreeCtrl::ExpandBranchStep()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_expandStack.empty() && m_inputEnabled && clock.nsecsElapsed() < kExpandStepNs) {
        SExpandLevel& level = m_expandStack.back();
        QTreeWidgetItem* folder = level.folder.isValid() ? itemFromIndex(level.folder) : nullptr;
        const CFolderTreeItem* own = AsFolderItem(folder);
        if (!own || own->Listing() != level.listing || !folder->isExpanded() ||
            level.nextRow >= folder->childCount()) {
            m_expandStack.pop_back();
            continue;
        }
        QTreeWidgetItem* child = folder->child(level.nextRow++);
        CFolderTreeItem* next = AsFolderItem(child);
        if (!next || next->Kind() != EItemKind::Folder || child->childCount() == 0)
            continue;
        if (!child->isExpanded())
            child->setExpanded(true);
        if (child->isExpanded() && next->Listing() != 0)
            m_expandStack.push_back(
                {QPersistentModelIndex(indexFromItem(child, 0)), next->Listing(), 0});
    }
    if (m_expandStack.empty() || !m_inputEnabled)
        StopExpandingBranch();
}

// A left press on an item's check box toggles that item and goes no
// further (the item is not selected by it); true when it was one.
bool CFolderTreeCtrl::ToggleAtCheckBox(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    if (!item || IsPlaceholder(item) || !CheckBoxRect(item).contains(at))
        return false;
    Toggle(item);
    m_swallowRelease = true;
    event->accept();
    return true;
}

void CFolderTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    StopExpandingBranch();
    if (!ToggleAtCheckBox(event))
        QTreeWidget::mousePressEvent(event);
}

void CFolderTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_inputEnabled || m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    // The second click of a quick double click on a check box is one more
    // toggle, not an expansion.
    if (!ToggleAtCheckBox(event))
        QTreeWidget::mouseDoubleClickEvent(event);
}

void CFolderTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_inputEnabled || m_swallowRelease) {
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && IsExpandingBranch()) {
        StopExpandingBranch();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        Toggle(currentItem());
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Asterisk:
        if (event->modifiers() & Qt::KeypadModifier) {
            if (QTreeWidgetItem* item = currentItem()) {
                if (event->key() == Qt::Key_Plus)
                    item->setExpanded(true);
                else if (event->key() == Qt::Key_Minus)
                    item->setExpanded(false);
                else
                    ExpandBranch(item);
            }
            event->accept();
        } else {
            // A character typed on the main keyboard is part of a name
            // being typed: the tree view would collapse or expand on it.
            QAbstractItemView::keyPressEvent(event);
        }
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CFolderTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void CFolderTreeCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    QTreeWidget::inputMethodEvent(event);
}

void CFolderTreeCtrl::keyboardSearch(const QString& search)
{
    // A space never reaches the type-ahead search: it is the check key.
    if (!m_inputEnabled || search.trimmed().isEmpty())
        return;
    QTreeWidget::keyboardSearch(search);
}
