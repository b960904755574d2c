#include "app/BoundedSplitterWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

CBoundedSplitterWnd::CBoundedSplitterWnd(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    m_bar = std::max(6, style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this));
    if (m_bar % 2)
        ++m_bar;
}

void CBoundedSplitterWnd::SetPane(int row, int column, QWidget* pane, QWidget* control)
{
    pane->setParent(this);
    m_panes[Slot(row, column)] = pane;
    m_controls[Slot(row, column)] = control;
    pane->show();
    RecalcLayout();
}

void CBoundedSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    m_rows[row].ideal = ideal;
    m_rows[row].minimum = minimum;
}

void CBoundedSplitterWnd::SetColumnInfo(int column, int ideal, int minimum)
{
    m_columns[column].ideal = ideal;
    m_columns[column].minimum = minimum;
}

// Within the space both panes had at the last layout, the first gives up
// what the second needs for its minimum, but never goes below its own.
void CBoundedSplitterWnd::BoundFirst(std::array<SRowCol, 2>& info)
{
    if (info[0].current >= 0) {
        const int excess = info[0].ideal + info[1].minimum - info[1].current - info[0].current;
        if (excess > 0)
            info[0].ideal -= excess;
    }
    info[0].ideal = std::max(info[0].ideal, info[0].minimum);
}

void CBoundedSplitterWnd::LayoutLine(std::array<SRowCol, 2>& info, int space, int bar)
{
    const int available = std::max(0, space - bar);
    info[0].current = std::clamp(info[0].ideal, 0, available);
    info[1].current = available - info[0].current;
}

void CBoundedSplitterWnd::RecalcLayout()
{
    // The first layout is the one at the size the splitter is shown at.
    if (!isVisible())
        return;
    BoundFirst(m_columns);
    BoundFirst(m_rows);
    LayoutLine(m_columns, width() - 2 * m_border, m_bar);
    LayoutLine(m_rows, height() - 2 * m_border, m_bar);

    const int x[2] = {m_border, m_border + m_columns[0].current + m_bar};
    const int y[2] = {m_border, m_border + m_rows[0].current + m_bar};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            if (QWidget* pane = m_panes[Slot(r, c)])
                pane->setGeometry(x[c], y[r], m_columns[c].current, m_rows[r].current);
        }
    }
    update();
}

void CBoundedSplitterWnd::ActivateNextPane(bool forward)
{
    int current = -1;
    for (int i = 0; i < 4; ++i) {
        if (m_panes[static_cast<std::size_t>(i)] &&
            m_panes[static_cast<std::size_t>(i)]->isAncestorOf(QApplication::focusWidget()))
            current = i;
    }
    for (int step = 1; step <= 4; ++step) {
        const int start = current < 0 ? (forward ? 3 : 0) : current;
        const int next = (start + (forward ? step : 4 - step)) % 4;
        QWidget* pane = m_panes[static_cast<std::size_t>(next)];
        if (!pane)
            continue;
        const auto reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
        if (QWidget* control = m_controls[static_cast<std::size_t>(next)];
            control && control->isVisible() && control->isEnabled()) {
            control->setFocus(reason);
            return;
        }
        for (QWidget* child : pane->findChildren<QWidget*>()) {
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisible() && child->isEnabled()) {
                child->setFocus(reason);
                return;
            }
        }
    }
}

void CBoundedSplitterWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RecalcLayout();
}

void CBoundedSplitterWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

int CBoundedSplitterWnd::HitTest(const QPoint& point) const
{
    int hit = HitNone;
    const int barX = m_border + m_columns[0].current;
    const int barY = m_border + m_rows[0].current;
    if (point.x() >= barX && point.x() < barX + m_bar)
        hit |= HitColumn;
    if (point.y() >= barY && point.y() < barY + m_bar)
        hit |= HitRow;
    return hit;
}

void CBoundedSplitterWnd::UpdateCursor(int hit)
{
    switch (hit) {
    case HitColumn:
        setCursor(Qt::SplitHCursor);
        break;
    case HitRow:
        setCursor(Qt::SplitVCursor);
        break;
    case HitBoth:
        setCursor(Qt::SizeAllCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void CBoundedSplitterWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    m_tracking = HitTest(point);
    if (m_tracking == HitNone)
        return;
    m_trackOffset = QPoint(m_border + m_columns[0].current, m_border + m_rows[0].current) - point;
    grabMouse();
}

void CBoundedSplitterWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint mouse = event->position().toPoint();
    if (m_tracking == HitNone) {
        UpdateCursor(HitTest(mouse));
        return;
    }
    const QPoint point = mouse + m_trackOffset;
    const int half = m_bar / 2;
    if (m_tracking & HitRow) {
        const int lower = m_border + m_rows[0].minimum + half - 2;
        const int upper = height() - m_border - m_rows[1].minimum - 2 * half;
        int y = std::max(point.y(), lower);
        y = std::min(y, upper);
        m_rows[0].ideal = y - m_border;
    }
    if (m_tracking & HitColumn) {
        const int lower = m_columns[0].minimum;
        const int upper = width() - m_border - m_columns[1].minimum - 2 * half;
        int x = std::max(point.x(), lower);
        x = std::min(x, upper);
        m_columns[0].ideal = x - m_border;
    }
    RecalcLayout();
}

void CBoundedSplitterWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_tracking == HitNone)
        return;
    m_tracking = HitNone;
    releaseMouse();
    RecalcLayout();
}

void CBoundedSplitterWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect columnBar(m_border + m_columns[0].current, 0, m_bar, height());
    const QRect rowBar(0, m_border + m_rows[0].current, width(), m_bar);
    painter.fillRect(columnBar, palette().window());
    painter.fillRect(rowBar, palette().window());
    option.state |= QStyle::State_Horizontal;
    option.rect = columnBar;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
    option.state &= ~QStyle::State_Horizontal;
    option.rect = rowBar;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}
