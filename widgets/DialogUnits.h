#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>

// Dialog units of a font, as a dialog template is laid out in them: a quarter
// of the average width of the 52 Latin letters across, an eighth of the line
// height down, so a layout keeps its proportions under any font.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFontMetrics& metrics)
        : m_baseX(metrics.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                  52),
          m_baseY(metrics.height())
    {
    }

    int X(int units) const { return (units * m_baseX + 2) / 4; }
    int Y(int units) const { return (units * m_baseY + 4) / 8; }
    QRect Rect(int left, int top, int width, int height) const
    {
        return QRect(X(left), Y(top), X(width), Y(height));
    }

private:
    int m_baseX;
    int m_baseY;
};
