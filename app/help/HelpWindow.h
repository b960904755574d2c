#pragma once

#include <QList>
#include <QMainWindow>
#include <QTextBrowser>

class QHelpContentWidget;
class QHelpEngine;
class QSplitter;

// A text browser that reads qthelp:// pages and their pictures from the help
// engine; any other scheme is handed to the desktop. Its colours follow the
// palette, dark ones included: the pages' own style sheet sets none.
class CHelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    CHelpBrowser(QHelpEngine& engine, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // A link of the page shown: where its text lies in the document, where
    // it leads, and its text.
    struct SLink
    {
        int start = 0;
        int end = 0;
        QString href;
        QString text;
    };
    const QList<SLink>& Links() const { return m_links; }
    // The link the keyboard is on (Tab moves from link to link), or -1.
    int FocusedLink() const;
    // Goes where a link leads, as a click on it does.
    void FollowLink(int link);
    // The link's text on screen, in global coordinates.
    QRect LinkRect(int link) const;

Q_SIGNALS:
    // The page's links were found again: a new page, or the same reloaded.
    void linksChanged();
    // The keyboard moved to a link.
    void linkFocused(int link);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ApplyPalette();
    void FindLinks();

    QHelpEngine& m_engine;
    QList<SLink> m_links;
};

// The help window: the table of contents beside the page. A main window of
// its own, so screen readers meet it as a window, not as a bare pane. A
// topic is shown when it is chosen in the contents by a click, Return or the
// arrow keys.
class CHelpWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CHelpWindow(QHelpEngine& engine, QWidget* parent = nullptr);

    void ShowPage(const QUrl& url);

    CHelpBrowser* Browser() const { return m_browser; }
    QHelpContentWidget* Contents() const { return m_contents; }

private:
    void SelectInContents(const QUrl& url);

    QHelpEngine& m_engine;
    QSplitter* m_splitter = nullptr;
    QHelpContentWidget* m_contents = nullptr;
    CHelpBrowser* m_browser = nullptr;
    // Set while the window itself moves the contents to the page shown.
    bool m_following = false;
};
