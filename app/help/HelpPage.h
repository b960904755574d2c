#pragma once

#include <QWidget>

class CHelpBrowser;

// The page side of the help window: the browser, and for screen readers the
// page's links as children of their own beside it (a text browser offers its
// text alone). A link is named by its text, has Press to follow it, and is
// told as focused when Tab moves the keyboard to it.
class CHelpPage : public QWidget
{
    Q_OBJECT

public:
    CHelpPage(CHelpBrowser* browser, QWidget* parent = nullptr);

    CHelpBrowser* Browser() const { return m_browser; }

private:
    CHelpBrowser* m_browser;
};
