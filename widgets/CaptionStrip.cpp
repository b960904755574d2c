#include "widgets/CaptionStrip.h"

#include <QPainter>

CCaptionStrip::CCaptionStrip(const QString& title, QWidget* parent) : QLabel(title, parent)
{
    setAccessibleName(title);
}

void CCaptionStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.Begin(painter, rect(), palette());
    m_painter.FillStrip(height(), CPaneCaption::kTop);
    m_painter.DrawTitle(text(), kTitleIndent);
}
