#include "ResultListCtrl.h"

#include "IconList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProxyStyle>
#include <QStyleOptionViewItem>

// Without full-row selection a selected row is highlighted in its Name
// column only, as a report list does; the whole row is still selected.
// Without Show Selected Always the selection is not painted while the list
// lacks the focus. The view marks a selected cell in its style option and
// paints the row's panel before the delegate runs, so the state is taken
// off the option where the style paints it: the row panel, the cell panel
// and the item itself all pass through here.
class CResultListStyle : public QProxyStyle
{
public:
    explicit CResultListStyle(CResultListCtrl* list) : m_list(list) { setParent(list); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelItemViewRow || element == PE_PanelItemViewItem) {
            if (const QStyleOptionViewItem* cleared = Cleared(option, widget)) {
                QProxyStyle::drawPrimitive(element, cleared, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const QStyleOptionViewItem* cleared = Cleared(option, widget)) {
                QProxyStyle::drawControl(element, cleared, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // A copy of a selected cell's option without the selected state when the
    // list does not paint that cell as selected; null to paint as given.
    const QStyleOptionViewItem* Cleared(const QStyleOption* option, const QWidget* widget) const
    {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        if (!item || !item->state.testFlag(State_Selected) || widget != m_list ||
            m_list->ShowsSelectionIn(item->index.column()))
            return nullptr;
        m_cleared = *item;
        m_cleared.state &= ~State_Selected;
        return &m_cleared;
    }

    const CResultListCtrl* m_list;
    mutable QStyleOptionViewItem m_cleared;
};

CResultListCtrl::CResultListCtrl(kin::ESide side, const kin::CMatchStore& store, QWidget* parent)
    : QTableView(parent), m_model(new CResultModel(side, store, this))
{
    setModel(m_model);
    setStyle(new CResultListStyle(this));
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
    m_fullRow = on;
    viewport()->update();
}

void CResultListCtrl::SetShowSelectedAlways(bool on)
{
    m_showSelectedAlways = on;
    viewport()->update();
}

bool CResultListCtrl::ShowsSelectionIn(int column) const
{
    if (!m_showSelectedAlways && !hasFocus())
        return false;
    return m_fullRow || column == CResultModel::ColumnName;
}

bool CResultListCtrl::PaintsSelected(const QModelIndex& index) const
{
    return selectionModel()->isSelected(index) && ShowsSelectionIn(index.column());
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
