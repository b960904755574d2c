#include "RelationshipDisplay.h"

#include "ResultListCtrl.h"

#include <QApplication>
#include <QItemSelectionModel>

namespace {

// A wait cursor for the length of a rebuild.
class CWaitCursor
{
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace

CRelationshipDisplay::CRelationshipDisplay(const kin::CMatchStore& store, CResultListCtrl& upper,
                                           CResultListCtrl& lower, QObject* parent)
    : QObject(parent), m_store(store), m_upper(upper), m_lower(lower)
{
    connect(upper.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    OnSourceRowFocused(current.row());
            });
    // A click on the row that already has the focus refreshes its display.
    connect(&upper, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { OnSourceRowFocused(index.row()); });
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
    ClearLowerSelection();
    const kin::CMatchStore::SRelation relation = m_store.RelationList(sourceRow);
    if (relation.count == 0)
        return;
    // In this mode the lower list shows every match, so a relation list is
    // one block of rows.
    CResultModel& model = m_lower.Model();
    const int first = model.RowOfPosition(relation.first);
    const int last = model.RowOfPosition(relation.first + relation.count - 1);
    if (first < 0 || last < 0)
        return;
    m_lower.selectionModel()->select(
        QItemSelection(model.index(first, 0), model.index(last, CResultModel::ColumnCount - 1)),
        QItemSelectionModel::Select);
    m_lower.scrollTo(model.index(last, 0), QAbstractItemView::EnsureVisible);
}

void CRelationshipDisplay::OnShowAll()
{
    if (m_mode == ShowAll)
        return;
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
    if (m_mode == ShowRelated)
        return;
    const int row = m_upper.FirstSelectedRow();
    m_mode = ShowRelated;
    ShowRelatedTargets(row);
    Q_EMIT changed();
}

void CRelationshipDisplay::OnSelectRelated()
{
    if (m_mode == SelectRelated)
        return;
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
