#include "selection/FolderTreeItem.h"

#include "selection/FolderTreeCtrl.h"
#include "widgets/IconList.h"

#include <QApplication>

CFolderTreeItem::CFolderTreeItem(EItemKind kind, std::string_view rawName, int icon, int row)
    : QTreeWidgetItem(kType), m_raw(rawName), m_icon(icon), m_row(row), m_kind(kind)
{
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    setCheckState(0, Qt::Unchecked);
}

QVariant CFolderTreeItem::data(int column, int role) const
{
    if (role == Qt::DecorationRole && column == 0) {
        if (m_icon < 0)
            return {};
        return CIconList::Shared().Icon(m_icon);
    }
    return QTreeWidgetItem::data(column, role);
}

void CFolderTreeItem::setData(int column, int role, const QVariant& value)
{
    if (role != Qt::CheckStateRole || column != 0) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    const bool was = checkState(0) == Qt::Checked;
    const bool now = value.toInt() == Qt::Checked;
    if (now && m_kind == EItemKind::Placeholder)
        return;
    QTreeWidgetItem::setData(column, role, now ? Qt::Checked : Qt::Unchecked);
    if (was != now)
        if (auto* tree = qobject_cast<CFolderTreeCtrl*>(treeWidget()))
            tree->OnCheckChanged(this, now);
}

int RowOf(const QTreeWidgetItem* item, const QTreeWidgetItem* parent, const QTreeWidget* tree)
{
    if (const CFolderTreeItem* own = AsFolderItem(item)) {
        const int row = own->Row();
        const QTreeWidgetItem* at = parent ? parent->child(row) : tree->topLevelItem(row);
        if (at == item)
            return row;
    }
    QTreeWidgetItem* mutableItem = const_cast<QTreeWidgetItem*>(item);
    return parent ? parent->indexOfChild(mutableItem) : tree->indexOfTopLevelItem(mutableItem);
}

int CountChecked(const QTreeWidgetItem* item)
{
    int count = item->checkState(0) == Qt::Checked ? 1 : 0;
    const int children = item->childCount();
    for (int i = 0; i < children; ++i)
        count += CountChecked(item->child(i));
    return count;
}

QRect CCheckBoxDelegate::CheckRect(QStyleOptionViewItem option, const QModelIndex& index) const
{
    initStyleOption(&option, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
}
