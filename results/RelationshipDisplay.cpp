#include "results/RelationshipDisplay.h"

#include "results/ResultListCtrl.h"
#include "widgets/WaitCursor.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QScrollBar>

CRelationshipDisplay::CRelationshipDisplay(const kin::CMatchStore& store, CResultListCtrl& upper,
                                           CResultListCtrl& lower, QObject* parent)
    : QObject(parent), m_store(store), m_upper(upper), m_lower(lower)
{
    // The row that receives the focus drives the display; so does a change
    // of selection that leaves the focus where it was, on a row the change
    // touched (a control-click that deselects the focused row). Changes to
    // rows that do not hold the focus are ignored.
    QItemSelectionModel* selection = upper.selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    OnSourceRowFocused(current.row());
            });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this, selection](const QItemSelection& selected, const QItemSelection& deselected) {
                const QModelIndex current = selection->currentIndex();
                if (!current.isValid())
                    return;
                const auto touches = [&current](const QItemSelection& ranges) {
                    for (const QItemSelectionRange& range : ranges) {
                        if (range.top() <= current.row() && current.row() <= range.bottom())
                            return true;
                    }
                    return false;
                };
                if (touches(selected) || touches(deselected))
                    OnSourceRowFocused(current.row());
            });
}

void CRelationshipDisplay::ResetMode()
{
    m_mode = ShowAll;
    Q_EMIT changed();
}

void CRelationshipDisplay::ClearLowerSelection()
{
    m_lower.selectionModel()->clearSelection();
}

void CRelationshipDisplay::ShowRelatedTargets(int sourceRow)
{
    CWaitCursor wait;
    m_lower.Model().ShowRelated(sourceRow);
}

void CRelationshipDisplay::SelectRelatedTargets(int sourceRow)
{
    if (sourceRow < 0)
        return;
    if (!m_showSelectedAlways)
        OnShowSelectedAlways();
    const kin::CMatchStore::SRelation relation = m_store.RelationList(sourceRow);
    CResultModel& model = m_lower.Model();
    const int first = relation.count == 0 ? -1 : model.RowOfPosition(relation.first);
    if (first < 0) {
        ClearLowerSelection();
        return;
    }
    // In this mode the lower list shows every match, so a relation list is
    // one block of rows. During a run the block's last rows may not be in
    // the list yet; what is there is selected. The old selection goes in
    // the same change.
    const std::uint64_t lastPosition = relation.first + relation.count - 1;
    int last = model.RowOfPosition(lastPosition);
    if (last < 0)
        last = model.rowCount() - 1;
    m_lower.selectionModel()->select(
        QItemSelection(model.index(first, 0), model.index(last, CResultModel::ColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    // Only the rows scroll; the columns stay where the user put them.
    QScrollBar* columns = m_lower.horizontalScrollBar();
    const int across = columns->value();
    m_lower.scrollTo(model.index(last, 0), QAbstractItemView::EnsureVisible);
    columns->setValue(across);
}

void CRelationshipDisplay::OnShowAll()
{
    if (m_mode == ShowAll) {
        Q_EMIT changed();
        return;
    }
    if (m_mode == SelectRelated) {
        ClearLowerSelection();
        m_mode = ShowAll;
    } else {
        m_mode = ShowAll;
        CWaitCursor wait;
        m_lower.Model().ShowAll();
    }
    Q_EMIT changed();
}

void CRelationshipDisplay::OnShowRelated()
{
    if (m_mode == ShowRelated) {
        Q_EMIT changed();
        return;
    }
    const int row = m_upper.FirstSelectedRow();
    m_mode = ShowRelated;
    ShowRelatedTargets(row);
    Q_EMIT changed();
}

void CRelationshipDisplay::OnSelectRelated()
{
    if (m_mode == SelectRelated) {
        Q_EMIT changed();
        return;
    }
    if (!m_showSelectedAlways)
        OnShowSelectedAlways();
    const int row = m_upper.FirstSelectedRow();
    if (m_mode == ShowRelated) {
        CWaitCursor wait;
        m_lower.Model().ShowAll();
    }
    m_mode = SelectRelated;
    SelectRelatedTargets(row);
    Q_EMIT changed();
}

void CRelationshipDisplay::OnSourceRowFocused(int row)
{
    if (m_mode == ShowRelated)
        ShowRelatedTargets(row);
    else if (m_mode == SelectRelated)
        SelectRelatedTargets(row);
}

void CRelationshipDisplay::OnShowGrid()
{
    m_upper.SetGrid(!m_grid);
    m_lower.SetGrid(!m_grid);
    m_grid = m_grid ? 0 : 1;
    Q_EMIT changed();
}

void CRelationshipDisplay::OnSelectFullRow()
{
    m_upper.SetFullRowSelect(!m_fullRow);
    m_lower.SetFullRowSelect(!m_fullRow);
    m_fullRow = m_fullRow ? 0 : 1;
    Q_EMIT changed();
}

void CRelationshipDisplay::OnShowSelectedAlways()
{
    m_upper.SetShowSelectedAlways(!m_showSelectedAlways);
    m_lower.SetShowSelectedAlways(!m_showSelectedAlways);
    m_showSelectedAlways = m_showSelectedAlways ? 0 : 1;
    Q_EMIT changed();
}
