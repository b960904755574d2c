#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize FitOnScreen(const QWidget* widget, QSize wanted)
{
    const QScreen* screen = nullptr;
    if (widget && widget->parentWidget())
        screen = widget->parentWidget()->screen();
    if (!screen && widget)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QSize available = screen->availableSize();
    return wanted.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
}
