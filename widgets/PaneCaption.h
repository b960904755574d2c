#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

// Paints a raised strip in the button colours, optionally with a title on
// it. Used in the order Begin, FillStrip, DrawTitle, all within one paint.
class CPaneCaption
{
public:
    static constexpr int kTop = 1;
    static constexpr int kBottom = 0;

    virtual ~CPaneCaption() = default;

    // The painter must outlive the calls that follow within this paint.
    void Begin(QPainter& painter, const QRect& rect, const QPalette& palette);
    void Begin(QPainter& painter, const QRect& rect); // the application palette
    // Side kTop keeps a strip of `height` at the top of the rectangle, any
    // other side one at the bottom; nothing is clamped to the rectangle.
    void FillStrip(int height, int side);
    // One line, vertically centred, `indent` pixels from the left edge,
    // cut at the strip's right edge.
    void DrawTitle(QString text, int indent);

    const QRect& Rect() const { return m_rect; }

private:
    QColor m_face;
    QColor m_shadow;
    QColor m_highlight;
    QColor m_text;
    QRect m_rect;
    QPainter* m_painter = nullptr;
};
