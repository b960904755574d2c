#include "widgets/LongTableView.h"

#include "widgets/AccessibleEvents.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>

void CLongTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    KeepHeaderSelectionApart();
}

void CLongTableView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    KeepHeaderSelectionApart();
}

void CLongTableView::KeepHeaderSelectionApart()
{
    QHeaderView* columns = horizontalHeader();
    if (!model() || !columns || columns->selectionModel() != selectionModel())
        return;
    columns->setSelectionModel(new QItemSelectionModel(model(), columns));
}

void CLongTableView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected)
{
    // Past QTableView's own, which would list the indexes.
    QAbstractItemView::selectionChanged(selected, deselected);
    if ((selected.isEmpty() && deselected.isEmpty()) || !AccessibilityListens())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    const auto tell = [cells](const QItemSelection& change, QAccessible::Event type) {
        if (change.isEmpty() || !cells)
            return;
        const QModelIndex first = change.first().topLeft();
        if (QAccessibleInterface* cell = cells->cellAt(first.row(), first.column())) {
            QAccessibleEvent event(cell, type);
            SendAccessibleEvent(event);
        }
    };
    tell(selected, QAccessible::SelectionAdd);
    tell(deselected, QAccessible::SelectionRemove);
    QAccessibleEvent within(this, QAccessible::SelectionWithin);
    SendAccessibleEvent(within);
}
