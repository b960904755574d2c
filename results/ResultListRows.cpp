// The list's rows all have one height, so where a row lies is worked out
// from its number: nothing is kept per row, and neither memory nor the cost
// of painting grows with the row count.
#include "results/ResultListCtrl.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <limits>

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

void CResultListCtrl::UpdateFromRow(int row)
{
    QWidget* area = viewport();
    if (row > RowAtY(area->height() - 1))
        return;
    const int y = int(std::max<qint64>(0, row - verticalScrollBar()->value()) * m_rowHeight);
    area->update(0, y, area->width(), area->height() - y);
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
        const int bottom =
            std::min<qint64>(qint64(rows - first) * m_rowHeight, viewport()->height());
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
    selectionModel()->select(
        QItemSelection(m_model->index(top, 0), m_model->index(bottom, m_model->columnCount() - 1)),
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
    const int height = header->isHidden()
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
