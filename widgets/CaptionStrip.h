#pragma once

#include "widgets/PaneCaption.h"

#include <QLabel>

// A pane's title strip: a label, so screen readers read the title, painted
// as a raised caption.
class CCaptionStrip : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kTitleIndent = 10;

    explicit CCaptionStrip(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CPaneCaption m_painter;
};
