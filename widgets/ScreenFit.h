#pragma once

#include <QSize>

class QWidget;

// A window's first size: `wanted`, made no larger than nine tenths of the
// screen it will show on (its parent's, else the primary screen), so a
// window sized in characters still fits at 200 % scaling.
QSize FitOnScreen(const QWidget* widget, QSize wanted);
