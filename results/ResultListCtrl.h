#pragma once

#include "ResultModel.h"

#include <QTableView>

// A report list of files over a CResultModel: four columns, rows in the
// order inserted (no sorting, the headers have no click action), several
// rows selectable. The three view options switch grid lines, selection of
// the whole row and whether the selection shows while the list has no focus.
class CResultListCtrl : public QTableView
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

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CResultModel* m_model = nullptr;
    void FitColumns();

    bool m_fullRow = false;
    int m_insertedWidths[CResultModel::ColumnCount] = {};
    bool m_columnsInserted = false;
    bool m_userSized = false;
    bool m_fitting = false;
    bool m_showSelectedAlways = false;
};
