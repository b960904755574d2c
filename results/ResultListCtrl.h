#pragma once

#include "results/ResultModel.h"
#include "widgets/LongTableView.h"

class QStandardItemModel;

// A report list of files over a CResultModel: four columns, rows in the
// order inserted (no sorting, the headers have no click action), several
// rows selectable. The three view options switch grid lines, selection of
// the whole row and whether the selection shows while the list has no focus.
class CResultListCtrl : public CLongTableView
{
    Q_OBJECT

public:
    CResultListCtrl(kin::ESide side, const kin::CMatchStore& store, QWidget* parent = nullptr);

    CResultModel& Model() { return *m_model; }
    const CResultModel& Model() const { return *m_model; }

    // Name 160, In Folder 220, Size 100 (right-aligned), Modified 140, each
    // widened in proportion for a font wider than the classic one, Size and
    // Modified at least as wide as their longest texts; Name and In Folder
    // narrowed so the four fit the list until the user sizes a column.
    void InsertColumns();
    // Shows the shared icon list's icons in the Name column.
    bool AttachSystemImageList();

    int GetItemCount() const { return m_model->rowCount(); }
    void DeleteAllItems() { m_model->Clear(); }

    void SetGrid(bool on);
    void SetFullRowSelect(bool on);
    void SetShowSelectedAlways(bool on);
    bool FullRowSelect() const { return m_fullRow; }
    bool ShowSelectedAlways() const { return m_showSelectedAlways; }
    // Whether a cell is painted as selected now: it is selected, the row is
    // highlighted in that column, and the list has the focus or shows its
    // selection always.
    bool PaintsSelected(const QModelIndex& index) const;
    // Whether a selected cell of `column` is painted as selected now.
    bool ShowsSelectionIn(int column) const;

    // The selected row with the lowest position, or -1.
    int FirstSelectedRow() const;

    // Selects one whole row and makes it current.
    void selectRow(int row);
    int RowHeight() const { return m_rowHeight; }

    // The view keeps no state per row: rows are all one height, the first
    // shown is the vertical scroll bar's value, and the vertical header,
    // which would hold a record for every row and walk them all after each
    // insertion, is given no rows. What QTableView would ask of it is
    // answered here.
    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CResultModel* m_model = nullptr;
    void FitColumns();
    // Rows that fit the viewport whole (at least 1), and the row at a
    // viewport y (before the first for a negative y), unclamped.
    int VisibleRows() const;
    qint64 RowAtY(int y) const;
    // Repaints the visible rows from `row` down, which an insertion there
    // moved: nothing when it lies below them, as while a run appends.
    void UpdateFromRow(int row);
    int RowCount() const { return m_model->rowCount(); }

    bool m_fullRow = false;
    int m_insertedWidths[CResultModel::ColumnCount] = {};
    bool m_columnsInserted = false;
    bool m_userSized = false;
    bool m_fitting = false;
    int m_rowHeight = 20;
    QStandardItemModel* m_noRows = nullptr;
    bool m_showSelectedAlways = false;
};
