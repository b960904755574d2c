#include "selection/FolderTreeAccessible.h"

#include "selection/FolderTreeCtrl.h"
#include "widgets/AccessibleEvents.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

namespace {

const QString& ExpandAction()
{
    static const QString name = QStringLiteral("Expand");
    return name;
}

const QString& CollapseAction()
{
    static const QString name = QStringLiteral("Collapse");
    return name;
}

// What a row and the header share: a part of the tree with no children of
// its own, whose window and parent are the tree's.
class CFolderPartAccessible : public QAccessibleInterface
{
public:
    explicit CFolderPartAccessible(CFolderTreeCtrl* tree) : m_tree(tree) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tree ? m_tree->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_tree ? QAccessible::queryAccessibleInterface(m_tree.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    QPointer<CFolderTreeCtrl> m_tree;
};

class CFolderHeaderAccessible final : public CFolderPartAccessible
{
public:
    explicit CFolderHeaderAccessible(CFolderTreeCtrl* tree) : CFolderPartAccessible(tree) {}

    bool isValid() const override { return bool(m_tree); }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text t) const override
    {
        if (!m_tree || t != QAccessible::Name)
            return {};
        return m_tree->headerItem()->text(0);
    }

    QRect rect() const override
    {
        if (!m_tree || m_tree->header()->isHidden())
            return {};
        const QHeaderView* header = m_tree->header();
        return QRect(header->mapToGlobal(QPoint(0, 0)), header->size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        st.invisible = !m_tree || m_tree->header()->isHidden();
        return st;
    }
};

class CFolderTreeAccessible;

// A row holds its item by a persistent index: it stays valid only while
// the item lives, so a row of a discarded level answers as invalid.
class CFolderRowAccessible final : public CFolderPartAccessible,
                                   public QAccessibleTableCellInterface,
                                   public QAccessibleActionInterface,
                                   public IFolderRowAccessible
{
public:
    CFolderRowAccessible(CFolderTreeCtrl* tree, const QModelIndex& index)
        : CFolderPartAccessible(tree), m_index(index)
    {
    }

    const QPersistentModelIndex& Index() const { return m_index; }

    bool isValid() const override { return m_tree && m_index.isValid(); }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_index.data(Qt::DisplayRole).toString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect r = m_tree->visualRect(m_index);
        if (r.isNull())
            return {};
        r.moveTopLeft(m_tree->viewport()->mapToGlobal(r.topLeft()));
        return r;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        const QTreeWidgetItem* item = Item();
        st.selectable = true;
        st.focusable = true;
        st.selected = m_tree->selectionModel()->isSelected(m_index);
        st.focused = m_tree->currentIndex() == m_index;
        st.checkable = !m_tree->IsPlaceholder(item);
        st.checked = m_tree->IsItemChecked(item);
        st.expandable = item->childCount() > 0;
        st.expanded = item->isExpanded();
        st.invisible = !m_tree->viewport()->rect().intersects(m_tree->visualRect(m_index));
        st.disabled = !m_tree->IsInputEnabled();
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // The cell: one column, and the row as shown.
    bool isSelected() const override
    {
        return isValid() && m_tree->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return isValid() ? m_tree->ShownRowOf(m_index) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override
    {
        QStringList names{toggleAction()};
        if (!isValid())
            return names;
        const QTreeWidgetItem* item = Item();
        if (item->isExpanded())
            names << CollapseAction();
        else if (item->childCount() > 0)
            names << ExpandAction();
        return names;
    }

    void doAction(const QString& name) override
    {
        if (!isValid() || !m_tree->IsInputEnabled())
            return;
        QTreeWidgetItem* item = Item();
        if (name == toggleAction())
            m_tree->ToggleCheck(item);
        else if (name == ExpandAction())
            item->setExpanded(true);
        else if (name == CollapseAction())
            item->setExpanded(false);
    }

    // The names above are the same in every language, as Qt's are; these
    // are what a screen reader says.
    QString localizedActionName(const QString& name) const override
    {
        if (name == ExpandAction())
            return CFolderTreeCtrl::tr("Expand");
        if (name == CollapseAction())
            return CFolderTreeCtrl::tr("Collapse");
        return QAccessibleActionInterface::localizedActionName(name);
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == ExpandAction())
            return {QStringLiteral("Right")};
        if (name == CollapseAction())
            return {QStringLiteral("Left")};
        return {};
    }

    int Level() const override
    {
        int level = 0;
        for (QModelIndex at = m_index; at.isValid(); at = at.parent())
            ++level;
        return level;
    }

    QAccessibleInterface* ParentRow() const override;

private:
    QTreeWidgetItem* Item() const { return m_tree->itemFromIndex(m_index); }

    QPersistentModelIndex m_index;
};

class CFolderTreeAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CFolderTreeAccessible(CFolderTreeCtrl* tree)
        : QAccessibleWidget(tree, QAccessible::Tree)
    {
    }

    ~CFolderTreeAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
        if (m_header)
            QAccessible::deleteAccessibleInterface(m_header);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return 1 + Tree()->ShownRowCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return Header();
        return index > 0 ? Row(Tree()->ShownRow(index - 1)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->role() == QAccessible::ColumnHeader)
            return child == Header() ? 0 : -1;
        for (auto at = m_rows.cbegin(); at != m_rows.cend(); ++at)
            if (QAccessible::accessibleInterface(at.value()) == child) {
                const auto* row = static_cast<const CFolderRowAccessible*>(child);
                const int shown = row->Index().isValid() ? Tree()->ShownRowOf(row->Index()) : -1;
                return shown < 0 ? -1 : 1 + shown;
            }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const CFolderTreeCtrl* tree = Tree();
        const QPoint at = tree->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = tree->indexAt(at);
        return index.isValid() ? Row(index) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = Tree()->currentIndex();
        return current.isValid() ? Row(current) : nullptr;
    }

    // The table: one column, the rows as shown.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return column == 0 ? Row(Tree()->ShownRow(row)) : nullptr;
    }
    int selectedCellCount() const override { return int(SelectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : SelectedIndexes())
            if (QAccessibleInterface* row = Row(index))
                cells << row;
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return column == 0 ? Tree()->headerItem()->text(0) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return Tree()->ShownRowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex& index : SelectedIndexes())
            rows << Tree()->ShownRowOf(index);
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        const QModelIndex index = Tree()->ShownRow(row);
        return index.isValid() && Tree()->selectionModel()->isSelected(index);
    }
    // One row is selected at a time: selecting one is moving the caret.
    bool selectRow(int row) override
    {
        const QModelIndex index = Tree()->ShownRow(row);
        if (!index.isValid())
            return false;
        Tree()->setCurrentIndex(index);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { PurgeGoneRows(); }

    QAccessibleInterface* Row(const QModelIndex& index) const
    {
        if (!index.isValid())
            return nullptr;
        const void* key = index.internalPointer();
        const auto found = m_rows.constFind(key);
        if (found != m_rows.cend()) {
            auto* row =
                static_cast<CFolderRowAccessible*>(QAccessible::accessibleInterface(*found));
            if (row && row->Index() == index)
                return row;
            // The item it stood for is gone and its address taken again.
            QAccessible::deleteAccessibleInterface(*found);
            m_rows.erase(found);
        }
        if (m_rows.size() >= kPurgeAt)
            PurgeGoneRows();
        const QAccessible::Id id =
            QAccessible::registerAccessibleInterface(new CFolderRowAccessible(Tree(), index));
        m_rows.insert(key, id);
        return QAccessible::accessibleInterface(id);
    }

    QAccessibleInterface* Header() const
    {
        if (!m_header)
            m_header =
                QAccessible::registerAccessibleInterface(new CFolderHeaderAccessible(Tree()));
        return QAccessible::accessibleInterface(m_header);
    }

private:
    CFolderTreeCtrl* Tree() const { return static_cast<CFolderTreeCtrl*>(widget()); }

    QModelIndexList SelectedIndexes() const { return Tree()->selectionModel()->selectedIndexes(); }

    void PurgeGoneRows() const
    {
        for (auto at = m_rows.begin(); at != m_rows.end();) {
            const auto* row =
                static_cast<CFolderRowAccessible*>(QAccessible::accessibleInterface(*at));
            if (!row || !row->Index().isValid()) {
                QAccessible::deleteAccessibleInterface(*at);
                at = m_rows.erase(at);
            } else {
                ++at;
            }
        }
    }

    static constexpr qsizetype kPurgeAt = 512;
    mutable QAccessible::Id m_header = 0;
    mutable QHash<const void*, QAccessible::Id> m_rows;
};

CFolderTreeAccessible* TreeInterface(CFolderTreeCtrl* tree)
{
    return tree ? dynamic_cast<CFolderTreeAccessible*>(QAccessible::queryAccessibleInterface(tree))
                : nullptr;
}

QList<QAccessibleInterface*> CFolderRowAccessible::columnHeaderCells() const
{
    CFolderTreeAccessible* tree = TreeInterface(m_tree);
    return tree ? QList<QAccessibleInterface*>{tree->Header()} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* CFolderRowAccessible::ParentRow() const
{
    CFolderTreeAccessible* tree = isValid() ? TreeInterface(m_tree) : nullptr;
    return tree ? tree->Row(m_index.parent()) : nullptr;
}

QAccessibleInterface* FolderTreeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CFolderTreeCtrl") && object && object->isWidgetType())
        return new CFolderTreeAccessible(static_cast<CFolderTreeCtrl*>(object));
    return nullptr;
}

void NotifyStateChanged(CFolderTreeCtrl& tree, QTreeWidgetItem* item, QAccessible::State changed)
{
    if (!item || !AccessibilityListens())
        return;
    CFolderTreeAccessible* iface = TreeInterface(&tree);
    QAccessibleInterface* row = iface ? iface->Row(tree.indexFromItem(item, 0)) : nullptr;
    if (!row)
        return;
    QAccessibleStateChangeEvent event(row, changed);
    SendAccessibleEvent(event);
}

} // namespace

void InstallFolderTreeAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(FolderTreeFactory);
        return true;
    }();
    (void)installed;
}

IFolderRowAccessible* AsFolderRow(QAccessibleInterface* iface)
{
    return dynamic_cast<CFolderRowAccessible*>(iface);
}

void NotifyCheckChanged(CFolderTreeCtrl& tree, QTreeWidgetItem* item)
{
    QAccessible::State changed;
    changed.checked = true;
    NotifyStateChanged(tree, item, changed);
}

void NotifyExpandedChanged(CFolderTreeCtrl& tree, QTreeWidgetItem* item)
{
    QAccessible::State changed;
    changed.expanded = true;
    NotifyStateChanged(tree, item, changed);
}
