#include "FolderTreeAccessible.h"

#include "FolderTreeCtrl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

namespace {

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

// A row holds its item by a persistent index: it stays valid only while
// the item lives, so a row of a discarded level answers as invalid.
class CFolderRowAccessible final : public CFolderPartAccessible, public QAccessibleActionInterface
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
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_index.data(Qt::DisplayRole).toString();
        return {};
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
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    void doAction(const QString& name) override
    {
        if (name == toggleAction() && isValid())
            m_tree->ToggleCheck(Item());
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        return {};
    }

private:
    QTreeWidgetItem* Item() const { return m_tree->itemFromIndex(m_index); }

    QPersistentModelIndex m_index;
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

class CFolderTreeAccessible final : public QAccessibleWidget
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

    int childCount() const override { return 1 + ShownRowCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return Header();
        return index > 0 ? Row(ShownRow(index - 1)) : nullptr;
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
                return row->Index().isValid() ? 1 + ShownRowOf(row->Index()) : -1;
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

private:
    CFolderTreeCtrl* Tree() const { return static_cast<CFolderTreeCtrl*>(widget()); }

    QAccessibleInterface* Header() const
    {
        if (!m_header)
            m_header =
                QAccessible::registerAccessibleInterface(new CFolderHeaderAccessible(Tree()));
        return QAccessible::accessibleInterface(m_header);
    }

    // The rows as shown, counted from the top; a screen reader asks for a
    // few at a time, so walking to one is cheap enough.
    QModelIndex ShownRow(int row) const
    {
        const CFolderTreeCtrl* tree = Tree();
        QModelIndex at = tree->model()->index(0, 0);
        for (int i = 0; i < row && at.isValid(); ++i)
            at = tree->indexBelow(at);
        return at;
    }

    int ShownRowOf(const QModelIndex& index) const
    {
        int row = 0;
        for (QModelIndex at = Tree()->indexAbove(index); at.isValid(); at = Tree()->indexAbove(at))
            ++row;
        return row;
    }

    int ShownRowCount() const
    {
        int count = 0;
        for (QModelIndex at = Tree()->model()->index(0, 0); at.isValid();
             at = Tree()->indexBelow(at))
            ++count;
        return count;
    }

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

QAccessibleInterface* FolderTreeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CFolderTreeCtrl") && object && object->isWidgetType())
        return new CFolderTreeAccessible(static_cast<CFolderTreeCtrl*>(object));
    return nullptr;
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
