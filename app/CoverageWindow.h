#pragma once

#include <QDialog>

class IDesktopServices;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTreeView;

namespace kin {
class CFolderCoverage;
}

// "4 of 6 source folders are wholly covered by the target."
QString CoverageCountText(const kin::CFolderCoverage& coverage);

// Actions > Show Folder Coverage...: the source folders of the last completed
// run as a tree, each with the share of its subtree's files that have a copy
// in the target, its covered files and bytes of all, and the target folder
// holding most of its own files' copies. Made from what the run gathered,
// nothing searched again. Any column sorts it (siblings among themselves);
// until one is chosen the folders keep the walk's order. Copy puts what
// kin-search --coverage --csv writes on the clipboard; Export writes it, or
// its --json form, to a file.
class CCoverageWindow : public QDialog
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColumnFolder,
        ColumnPercent,
        ColumnFiles,
        ColumnBytes,
        ColumnTarget,
        ColumnCount
    };
    // What each cell sorts by.
    static constexpr int kSortRole = Qt::UserRole + 1;

    CCoverageWindow(const kin::CFolderCoverage& coverage, IDesktopServices* desktop,
                    QWidget* parent = nullptr);

    QTreeView* Tree() const { return m_tree; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* ExportButton() const { return m_export; }

private:
    void Fill();
    void Copy();
    void Export();

    const kin::CFolderCoverage& m_coverage;
    IDesktopServices* m_desktop;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    QTreeView* m_tree = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_note = nullptr;
};
