#pragma once

#include "platform/Volumes.h"

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCheckBoxDelegate;
class CFolderTreeItem;
class CMarkerSettler;

// A lazily listed tree of the mounted volumes with a check box on every
// item. Items are the opaque item references of the walks: one stays valid
// until its branch is collapsed or listed again. Each item keeps its raw
// name beside the shown text, so GetItemPath gives the exact bytes.
//
// Checks are independent per item and change only by a click on the check
// box, the space bar, a screen reader's Toggle, or SetCheck; Qt's own check
// handling is not used. Only the keypad's "+", "-" and "*" and the arrows
// open and close branches; typed characters go to the type-ahead search.
//
// A large level is shown before every subfolder's expand marker is decided:
// the undecided ones get a provisional marker (a placeholder), which the
// tree's marker settler decides later (see CMarkerSettler).
//
// The tree lists and takes input here (FolderTreeCtrl.cpp, FolderTreeInput.cpp);
// its items are CFolderTreeItem, and drops are taken in FolderTreeDrop.cpp.
class CFolderTreeCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CFolderTreeCtrl(QWidget* parent = nullptr);
    ~CFolderTreeCtrl() override;

    // Removes all items and inserts the mounted volumes as roots. False,
    // with the tree left empty, when no volume can be found.
    bool Fill(bool showFiles);
    // The same with given roots (a root's mount path is listed as is).
    bool Fill(bool showFiles, std::vector<kin::SVolume> roots);

    // A root's text: its label with its mount path in parentheses.
    static QString RootText(const kin::SVolume& volume);

    bool ShowsFiles() const { return m_showFiles; }
    const std::vector<kin::SVolume>& Roots() const { return m_roots; }
    // The root item whose mount path is `mountPath`; null when none.
    QTreeWidgetItem* RootItem(const std::string& mountPath) const;

    // A root gives its mount path; any other item the root's path and the
    // raw names joined by "/".
    std::string GetItemPath(const QTreeWidgetItem* item) const;

    bool IsItemChecked(const QTreeWidgetItem* item) const;
    // As the space bar does: toggles the item's check, and does nothing
    // while input is disabled or for a placeholder. False when nothing changed.
    bool ToggleCheck(QTreeWidgetItem* item);
    bool GetCheck(const QTreeWidgetItem* item) const { return IsItemChecked(item); }
    // Emits checksChanged when the check changes. Placeholders stay unchecked.
    void SetCheck(QTreeWidgetItem* item, bool check);

    // Walks in pre-order over the loaded items (placeholders count as children).
    QTreeWidgetItem* GetFirstCheckedItem() const;
    QTreeWidgetItem* GetNextCheckedItem(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetNextCheckedAfterBranch(const QTreeWidgetItem* item) const;
    // Kept as checks change and levels go, not counted afresh.
    int GetCheckedCount() const;

    // While disabled the tree takes no mouse press, double-click or key, and
    // no branch is expanded, collapsed or listed again by any path.
    void EnableInput(bool enable);
    bool IsInputEnabled() const { return m_inputEnabled; }

    // The selected item (the caret); null when none.
    QTreeWidgetItem* SelectedItem() const { return currentItem(); }
    void SelectItem(QTreeWidgetItem* item);

    // Selects the root and lists its first level afresh (checks below it are
    // lost, its own check stays); a root without an expand marker that was
    // never expanded is only selected. Does nothing while input is disabled;
    // false when nothing was done.
    bool ChooseRoot(QTreeWidgetItem* root);

    // A folder or file dropped from a file manager: expands the tree down to
    // its item (under the root with the longest matching mount path) and
    // checks it. Refused, with nothing changed, while input is disabled, for
    // a path below no root, for a file when the tree shows folders only, and
    // for an entry the tree does not list (a link, a pipe). False when
    // refused.
    bool CheckDroppedPath(const std::string& path);

    // The keypad's "*": expands the item's branch one folder at a time
    // from the idle loop, so the window keeps answering; Escape, a click, a
    // run or a re-listing of the branch stops it.
    void ExpandBranch(QTreeWidgetItem* item);
    void StopExpandingBranch();
    bool IsExpandingBranch() const { return !m_expandStack.empty(); }

    bool IsPlaceholder(const QTreeWidgetItem* item) const;
    // The rows as shown, every open branch's rows included, numbered from 0
    // at the top, as a screen reader counts them. All rows have one height,
    // so a row is found from its number without walking the rows above it.
    int ShownRowCount() const;
    QModelIndex ShownRow(int row) const;
    // -1 for an item inside a closed branch.
    int ShownRowOf(const QModelIndex& index) const;
    // Whether every listed folder's expand marker is decided.
    bool AreMarkersSettled() const;
    // Where the item's check box is drawn, in viewport coordinates.
    QRect CheckBoxRect(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    // A check changed: by the user, by SetCheck, or by a collapse or
    // re-listing that discarded checked items.
    void checksChanged();
    // The last provisional expand marker was decided (or its level discarded).
    void markersSettled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CFolderTreeItem;
    // Called by an item of this tree whose check changed, however.
    void OnCheckChanged(QTreeWidgetItem* item, bool checked);

    bool ToggleAtCheckBox(QMouseEvent* event);

    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void ListFolder(QTreeWidgetItem* item, const std::string& path);
    void DiscardChildren(QTreeWidgetItem* item);
    void AddPlaceholder(QTreeWidgetItem* item);
    void Toggle(QTreeWidgetItem* item);
    static QTreeWidgetItem* PreOrderSuccessor(const QTreeWidgetItem* item, bool enterChildren);
    QTreeWidgetItem* FirstCheckedFrom(QTreeWidgetItem* item) const;
    // The raw local paths of the file URLs a drag carries that this tree
    // could check.
    std::vector<std::string> DroppablePaths(const QMimeData* mime) const;
    bool CanTakePath(const std::string& path) const;
    QTreeWidgetItem* RootOfPath(const std::string& path) const;
    void ExpandBranchStep();

    bool m_inputEnabled = true;
    bool m_showFiles = false;
    bool m_swallowRelease = false;
    bool m_dragAcceptable = false;
    std::vector<kin::SVolume> m_roots;
    CCheckBoxDelegate* m_delegate = nullptr;
    int m_checkedCount = 0;
    std::unique_ptr<CMarkerSettler> m_settler;
    std::uint32_t m_lastListing = 0;
    // The levels the branch expansion is inside, outermost first: a listed
    // folder and the next of its rows to look at.
    struct SExpandLevel
    {
        QPersistentModelIndex folder;
        std::uint32_t listing = 0;
        int nextRow = 0;
    };
    std::vector<SExpandLevel> m_expandStack;
    QTimer m_expandTimer;
};
