#include "ResultListCtrl.h"

#include "IconList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

// Without full-row selection a selected row is highlighted in its Name
// column only, as a report list does; the whole row is still selected.
// Without Show Selected Always the selection is not painted while the list
// lacks the focus.
class CResultItemDelegate : public QStyledItemDelegate
{
public:
    explicit CResultItemDelegate(CResultListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    bool fullRow = false;

    void Prepare(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        initStyleOption(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool hidden = !m_list->ShowSelectedAlways() && !m_list->hasFocus();
        if (hidden || (!fullRow && index.column() != CResultModel::ColumnName))
            option->state &= ~QStyle::State_Selected;
    }

private:
    const CResultListCtrl* m_list;
};

CResultListCtrl::CResultListCtrl(kin::ESide side, const kin::CMatchStore& store, QWidget* parent)
    : QTableView(parent), m_model(new CResultModel(side, store, this)),
      m_delegate(new CResultItemDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setShowGrid(false);
    setIconSize(QSize(16, 16));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Fixed row heights keep the vertical header a single span however many
    // rows there are.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 4);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setSortIndicatorShown(false);
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Interactive);

}

// The widths are pixels at a font whose average character is 6 pixels wide;
// a wider font widens them alike.
void CResultListCtrl::InsertColumns()
{
    static constexpr int Widths[CResultModel::ColumnCount] = {160, 220, 100, 140};
    const double scale = std::max(1.0, fontMetrics().averageCharWidth() / 6.0);
    for (int column = 0; column < CResultModel::ColumnCount; ++column)
        setColumnWidth(column, static_cast<int>(Widths[column] * scale + 0.5));
    // A size of ten digits, a file of some gigabytes, is shown whole.
    const int sizeText = fontMetrics().horizontalAdvance(QStringLiteral("9 999 999 999 bytes")) + 12;
    setColumnWidth(CResultModel::ColumnSize, std::max(columnWidth(CResultModel::ColumnSize), sizeText));
}

void CResultListCtrl::SetGrid(bool on)
{
    setShowGrid(on);
    viewport()->update();
}

void CResultListCtrl::SetFullRowSelect(bool on)
{
    m_delegate->fullRow = on;
    viewport()->update();
}

bool CResultListCtrl::FullRowSelect() const
{
    return m_delegate->fullRow;
}

void CResultListCtrl::SetShowSelectedAlways(bool on)
{
    m_showSelectedAlways = on;
    viewport()->update();
}

bool CResultListCtrl::PaintsSelected(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    if (selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    m_delegate->Prepare(&option, index);
    return option.state.testFlag(QStyle::State_Selected);
}

void CResultListCtrl::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void CResultListCtrl::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

int CResultListCtrl::FirstSelectedRow() const
{
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

bool CResultListCtrl::AttachSystemImageList()
{
    CIconList& icons = CIconList::Shared();
    m_model->SetIcons([&icons](std::string_view name) { return icons.FileIcon(name); },
                      [&icons](int index) { return QVariant(icons.Icon(index)); });
    return true;
}
