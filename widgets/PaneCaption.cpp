#include "widgets/PaneCaption.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

void CPaneCaption::Begin(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    m_painter = &painter;
    m_rect = rect;
    m_face = palette.color(QPalette::Button);
    m_shadow = palette.color(QPalette::Dark);
    m_highlight = palette.color(QPalette::Light);
    m_text = palette.color(QPalette::ButtonText);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(QApplication::font());
}

void CPaneCaption::Begin(QPainter& painter, const QRect& rect)
{
    Begin(painter, rect, QApplication::palette());
}

void CPaneCaption::FillStrip(int height, int side)
{
    if (side == kTop)
        m_rect.setBottom(m_rect.top() + height - 1);
    else
        m_rect.setTop(m_rect.bottom() - height + 1);
    if (!m_painter || height <= 0)
        return;
    QPainter& p = *m_painter;
    p.fillRect(m_rect, m_face);
    const QRect& r = m_rect;
    p.setPen(m_highlight);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(m_shadow);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void CPaneCaption::DrawTitle(QString text, int indent)
{
    if (!m_painter)
        return;
    QRect area = m_rect;
    area.setLeft(m_rect.left() + indent);
    m_painter->setPen(m_text);
    m_painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
