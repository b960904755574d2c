#pragma once

#include <QTableView>

// A table view that stays quick with millions of rows selected. QTableView
// tells screen readers of a selection change by listing every index it
// holds, and its column header asks, at every paint, whether each column is
// selected, row by row: Ctrl+A on a long list would hold the window for
// seconds. Here a change is told from its ranges alone (its first cell added
// and removed, as QTableView tells them, and one event for the whole), and
// the header, whose sections are never highlighted, keeps an empty selection
// of its own.
class CLongTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void KeepHeaderSelectionApart();
};
