#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

#include <cstdint>
#include <string>
#include <string_view>

enum class EItemKind : std::uint8_t
{
    Root,
    Folder,
    File,
    Placeholder
};

// An item keeps its raw name (a root: its mount path) and an index into the
// shared icon list; the icon itself is fetched only when painted. It also
// knows its row, because a level can hold 100,000 siblings and Qt finds a
// child's row by a linear search. Rows stay right because a level is only
// ever added whole and discarded whole.
//
// However its check changes (the tree's toggles, SetCheck, the model), the
// item tells its tree, which keeps the count of checked items; a
// placeholder refuses a check.
class CFolderTreeItem final : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    CFolderTreeItem(EItemKind kind, std::string_view rawName, int icon, int row);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    EItemKind Kind() const { return m_kind; }
    const std::string& Raw() const { return m_raw; }
    int Row() const { return m_row; }
    // Which listing of this folder its children come from; 0 when unlisted.
    std::uint32_t Listing() const { return m_listing; }
    void SetListing(std::uint32_t listing) { m_listing = listing; }
    // Its placeholder is a provisional marker, still to be decided.
    bool Unsettled() const { return m_unsettled; }
    void SetUnsettled(bool unsettled) { m_unsettled = unsettled; }

private:
    std::string m_raw;
    int m_icon;
    int m_row;
    std::uint32_t m_listing = 0;
    EItemKind m_kind;
    bool m_unsettled = false;
};

inline const CFolderTreeItem* AsFolderItem(const QTreeWidgetItem* item)
{
    return item && item->type() == CFolderTreeItem::kType
               ? static_cast<const CFolderTreeItem*>(item)
               : nullptr;
}

inline CFolderTreeItem* AsFolderItem(QTreeWidgetItem* item)
{
    return item && item->type() == CFolderTreeItem::kType ? static_cast<CFolderTreeItem*>(item)
                                                          : nullptr;
}

// The row of an item among its siblings, cheaply when the item is ours.
int RowOf(const QTreeWidgetItem* item, const QTreeWidgetItem* parent, const QTreeWidget* tree);

// The checked items of a branch, the item itself included.
int CountChecked(const QTreeWidgetItem* item);

// Draws the check boxes but never changes them: the tree toggles checks
// itself so that a toggle touches exactly one item.
class CCheckBoxDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        return false;
    }

    // Where the check box of `index` is drawn within the option's rectangle.
    QRect CheckRect(QStyleOptionViewItem option, const QModelIndex& index) const;
};
