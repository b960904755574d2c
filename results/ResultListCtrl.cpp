#include "results/ResultListCtrl.h"

#include "results/ResultFormat.h"
#include "widgets/IconList.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <limits>

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPen>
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
    : CLongTableView(parent), m_model(new CResultModel(side, store, this))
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

    // One height for every row, and a vertical header with no rows of its
    // own: see the class comment.
    m_rowHeight = std::max(fontMetrics().height(), 16) + 4;
    QHeaderView* rows = verticalHeader();
    rows->hide();
    m_noRows = new QStandardItemModel(0, 0, this);
    rows->setModel(m_noRows);
    for (const char* signal :
         {SIGNAL(rowsInserted(QModelIndex, int, int)), SIGNAL(rowsRemoved(QModelIndex, int, int)),
          SIGNAL(modelReset()), SIGNAL(layoutChanged())})
        connect(m_model, signal, this, SLOT(updateGeometries()));
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { UpdateFromRow(first); });

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setSortIndicatorShown(false);
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    connect(columns, &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_userSized = true;
    });
}

// The widths are pixels at a font whose average character is 6 pixels wide;
// a wider font widens them alike.
void CResultListCtrl::InsertColumns()
{
    static constexpr int kWidths[CResultModel::ColumnCount] = {160, 220, 100, 140};
    const double scale = std::max(1.0, fontMetrics().averageCharWidth() / 6.0);
    for (int column = 0; column < CResultModel::ColumnCount; ++column)
        m_insertedWidths[column] = static_cast<int>(kWidths[column] * scale + 0.5);
    // A size of ten digits, a file of some gigabytes, and a time with its
    // seconds are shown whole.
    const int padding = 12;
    const int sizeText = fontMetrics().horizontalAdvance(kin::SizeText(9'999'999'999)) + padding;
    const int timeText = fontMetrics().horizontalAdvance(kin::ModifiedText(1700000000)) + padding;
    m_insertedWidths[CResultModel::ColumnSize] =
        std::max(m_insertedWidths[CResultModel::ColumnSize], sizeText);
    m_insertedWidths[CResultModel::ColumnModified] =
        std::max(m_insertedWidths[CResultModel::ColumnModified], timeText);
    m_columnsInserted = true;
    m_userSized = false;
    FitColumns();
}

// Until the user sizes a column, the four columns fit the list's width, less
// a vertical scroll bar it may come to need: Size and Modified keep the
// width of their texts, In Folder gives up width first (its tool tip shows
// it whole), then Name, each down to a floor: Name keeps its icon and ten
// characters however narrow the list, as at 200 % on a small screen, where
// the list then scrolls across.
void CResultListCtrl::FitColumns()
{
    if (!m_columnsInserted || m_userSized)
        return;
    int widths[CResultModel::ColumnCount];
    std::copy(std::begin(m_insertedWidths), std::end(m_insertedWidths), widths);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int available = width() - 2 * frameWidth() - bar;
    const int fixed = widths[CResultModel::ColumnSize] + widths[CResultModel::ColumnModified];
    const int flexible = widths[CResultModel::ColumnName] + widths[CResultModel::ColumnFolder];
    if (available > 0 && fixed + flexible > available) {
        const int em = fontMetrics().averageCharWidth();
        const int nameFloor = iconSize().width() + 12 + 10 * em;
        const int folderFloor = std::max(4 * em, horizontalHeader()->minimumSectionSize());
        const int room = available - fixed;
        const int name =
            std::max(nameFloor, std::min(widths[CResultModel::ColumnName], room - folderFloor));
        widths[CResultModel::ColumnName] = name;
        widths[CResultModel::ColumnFolder] = std::max(folderFloor, room - name);
    }
    m_fitting = true;
    for (int column = 0; column < CResultModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    m_fitting = false;
}

void CResultListCtrl::resizeEvent(QResizeEvent* event)
{
    CLongTableView::resizeEvent(event);
    FitColumns();
}

void CResultListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the context-menu key of keyboards without a Menu key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QModelIndex current = currentIndex();
        QPoint at = current.isValid() ? visualRect(current).center() : QPoint(8, 8);
        at = viewport()->rect().contains(at) ? at : QPoint(8, 8);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, viewport()->mapTo(this, at),
                               viewport()->mapToGlobal(at), event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    CLongTableView::keyPressEvent(event);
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
    CLongTableView::focusInEvent(event);
    viewport()->update();
}

void CResultListCtrl::focusOutEvent(QFocusEvent* event)
{
    CLongTableView::focusOutEvent(event);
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
