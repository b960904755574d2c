#include "ResultListCtrl.h"

#include "IconList.h"
#include "ResultFormat.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <limits>

#include <QHeaderView>
#include <QPen>
#include <QItemSelectionModel>
#include <QAbstractButton>
#include <QPaintEvent>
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
    connect(m_model, &QAbstractItemModel::rowsInserted, viewport(),
            qOverload<>(&QWidget::update));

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
    const int sizeText =
        fontMetrics().horizontalAdvance(QStringLiteral("9 999 999 999 bytes")) + padding;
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
// width of their texts, Name and In Folder give up width in proportion,
// down to a floor.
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
        const int floor = fontMetrics().averageCharWidth() * 8;
        const int room = std::max(2 * floor, available - fixed);
        const int name = std::max(floor, room * widths[CResultModel::ColumnName] / flexible);
        widths[CResultModel::ColumnName] = name;
        widths[CResultModel::ColumnFolder] = std::max(floor, room - name);
    }
    m_fitting = true;
    for (int column = 0; column < CResultModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    m_fitting = false;
}

void CResultListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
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
    QTableView::keyPressEvent(event);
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

void CResultListCtrl::selectRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

int CResultListCtrl::VisibleRows() const
{
    return std::max(1, viewport()->height() / m_rowHeight);
}

qint64 CResultListCtrl::RowAtY(int y) const
{
    const qint64 first = verticalScrollBar()->value();
    // Floor division: a y above the viewport is a row before the first.
    const qint64 offset = y >= 0 ? y / m_rowHeight : -((m_rowHeight - 1 - y) / m_rowHeight);
    return first + offset;
}

QModelIndex CResultListCtrl::indexAt(const QPoint& point) const
{
    if (point.y() < 0)
        return {};
    const qint64 row = RowAtY(point.y());
    const int column = horizontalHeader()->logicalIndexAt(point.x());
    if (row >= RowCount() || column < 0)
        return {};
    return m_model->index(int(row), column);
}

QRect CResultListCtrl::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model)
        return {};
    const qint64 offset = qint64(index.row()) - verticalScrollBar()->value();
    // Far rows are placed just outside the viewport, never at a wrapped y.
    const qint64 far = qint64(viewport()->height()) + 1000000;
    const qint64 y = std::clamp(offset * m_rowHeight, -far, far);
    return QRect(horizontalHeader()->sectionViewportPosition(index.column()), int(y),
                 horizontalHeader()->sectionSize(index.column()), m_rowHeight);
}

void CResultListCtrl::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const int row = index.row();
    const int visible = VisibleRows();
    QScrollBar* rows = verticalScrollBar();
    const int first = rows->value();
    switch (hint) {
    case PositionAtTop:
        rows->setValue(row);
        break;
    case PositionAtBottom:
        rows->setValue(row - visible + 1);
        break;
    case PositionAtCenter:
        rows->setValue(row - visible / 2);
        break;
    case EnsureVisible:
        if (row < first)
            rows->setValue(row);
        else if (row >= first + visible)
            rows->setValue(row - visible + 1);
        break;
    }
    QScrollBar* across = horizontalScrollBar();
    const int x = horizontalHeader()->sectionPosition(index.column());
    const int width = horizontalHeader()->sectionSize(index.column());
    if (x < across->value() || width > viewport()->width())
        across->setValue(x);
    else if (x + width > across->value() + viewport()->width())
        across->setValue(x + width - viewport()->width());
}

void CResultListCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const int rows = RowCount();
    const int first = verticalScrollBar()->value();
    const QRect area = event->rect();
    const int last = std::min<qint64>(rows - 1, RowAtY(area.bottom()));
    const QHeaderView* header = horizontalHeader();
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const int firstRow = std::max<qint64>(first, RowAtY(area.top()));
    for (int row = firstRow; row <= last && row >= 0; ++row) {
        const int y = (row - first) * m_rowHeight;
        for (int column = 0; column < m_model->columnCount(); ++column) {
            const int x = header->sectionViewportPosition(column);
            const int width = header->sectionSize(column);
            if (width <= 0 || x + width <= area.left() || x > area.right())
                continue;
            const QModelIndex index = m_model->index(row, column);
            QStyleOptionViewItem option = base;
            option.rect = QRect(x, y, width, m_rowHeight);
            if (selection->isSelected(index) && ShowsSelectionIn(column))
                option.state |= QStyle::State_Selected;
            if (index == current && focused)
                option.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    if (showGrid() && rows > 0) {
        const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, &base, this);
        painter.setPen(QPen(QColor::fromRgba(static_cast<QRgb>(gridHint)), 0, gridStyle()));
        const int bottom = std::min<qint64>(qint64(rows - first) * m_rowHeight,
                                            viewport()->height());
        for (int y = m_rowHeight - 1; y < bottom; y += m_rowHeight)
            painter.drawLine(area.left(), y, area.right(), y);
        for (int column = 0; column < m_model->columnCount(); ++column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
            painter.drawLine(x, 0, x, bottom - 1);
        }
    }
}

QModelIndex CResultListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = RowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m_model->index(0, 0);
    qint64 row = current.row();
    int column = current.column();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= VisibleRows();
        break;
    case MovePageDown:
        row += VisibleRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
        column = std::max(0, column - 1);
        break;
    case MoveRight:
        column = std::min(m_model->columnCount() - 1, column + 1);
        break;
    }
    return m_model->index(int(std::clamp<qint64>(row, 0, rows - 1)), column);
}

int CResultListCtrl::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int CResultListCtrl::verticalOffset() const
{
    // In pixels, as the base class mixes it with positions; held within an
    // int far down a long list.
    return int(std::min<qint64>(qint64(verticalScrollBar()->value()) * m_rowHeight,
                                std::numeric_limits<int>::max() / 2));
}

bool CResultListCtrl::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void CResultListCtrl::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    const QRect normal = rect.normalized();
    const int top = int(std::clamp<qint64>(RowAtY(normal.top()), 0, rows - 1));
    const int bottom = int(std::clamp<qint64>(RowAtY(normal.bottom()), 0, rows - 1));
    selectionModel()->select(QItemSelection(m_model->index(top, 0),
                                            m_model->index(bottom, m_model->columnCount() - 1)),
                             flags);
}

QRegion CResultListCtrl::visualRegionForSelection(const QItemSelection& selection) const
{
    const qint64 first = verticalScrollBar()->value();
    const qint64 last = first + VisibleRows();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const qint64 top = std::max<qint64>(range.top(), first);
        const qint64 bottom = std::min<qint64>(range.bottom(), last);
        if (top > bottom)
            continue;
        const int left = horizontalHeader()->sectionViewportPosition(range.left());
        const int right = horizontalHeader()->sectionViewportPosition(range.right()) +
                          horizontalHeader()->sectionSize(range.right());
        region += QRect(left, int((top - first) * m_rowHeight), right - left,
                        int((bottom - top + 1) * m_rowHeight));
    }
    return region;
}

void CResultListCtrl::updateGeometries()
{
    QHeaderView* header = horizontalHeader();
    const int height =
        header->isHidden()
            ? 0
            : std::clamp(header->sizeHint().height(), header->minimumHeight(),
                         header->maximumHeight());
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    header->setGeometry(area.left(), area.top() - height, area.width(), height);
    // The corner button belongs to the vertical header, which is not shown.
    for (QAbstractButton* corner : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        corner->hide();

    QScrollBar* rows = verticalScrollBar();
    const int visible = VisibleRows();
    rows->setSingleStep(1);
    rows->setPageStep(visible);
    rows->setRange(0, std::max(0, RowCount() - visible));

    QScrollBar* across = horizontalScrollBar();
    across->setSingleStep(20);
    across->setPageStep(area.width());
    across->setRange(0, std::max(0, header->length() - area.width()));

    QAbstractItemView::updateGeometries();
}

void CResultListCtrl::scrollContentsBy(int dx, int)
{
    if (dx != 0)
        horizontalHeader()->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

QSize CResultListCtrl::viewportSizeHint() const
{
    return QSize(horizontalHeader()->length(), std::min(RowCount(), 10) * m_rowHeight);
}
