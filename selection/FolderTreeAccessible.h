#pragma once

class CFolderTreeCtrl;
class QAccessibleInterface;
class QTreeWidgetItem;

// The folder trees as a screen reader meets them: what Qt gives its own
// trees (a table of the rows as shown, each row a cell with its row number
// and column header, expandable and expanded states), except that a row's
// Toggle checks it as the space bar does (Qt's selects it). A row also has
// Expand and Collapse actions, and tells its nesting level and its parent
// folder's row. Children follow the numbering of the view's own
// accessibility events: the header first, then the rows as shown.
// Installed once, by the first tree made.
void InstallFolderTreeAccessibility();

// What a folder tree's row tells beyond Qt's interfaces.
class IFolderRowAccessible
{
public:
    virtual ~IFolderRowAccessible() = default;
    // 1 for a root, 2 for what is listed under it, and so on.
    virtual int Level() const = 0;
    // The row of the folder it is listed in; null for a root.
    virtual QAccessibleInterface* ParentRow() const = 0;
};

// The row interface of an interface that is one; null for any other.
IFolderRowAccessible* AsFolderRow(QAccessibleInterface* iface);

// Tells screen readers that the item's check, or whether it is expanded,
// changed (as Qt's check boxes tell of theirs).
void NotifyCheckChanged(CFolderTreeCtrl& tree, QTreeWidgetItem* item);
void NotifyExpandedChanged(CFolderTreeCtrl& tree, QTreeWidgetItem* item);
