#pragma once

#include <QMainWindow>
#include <QTextBrowser>

class QHelpContentWidget;
class QHelpEngine;
class QSplitter;

// A text browser that reads qthelp:// pages and their pictures from the help
// engine; any other scheme is handed to the desktop.
class CHelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    CHelpBrowser(QHelpEngine& engine, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    QHelpEngine& m_engine;
};

// The help window: the table of contents beside the page. A main window of
// its own, so screen readers meet it as a window, not as a bare pane.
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
};
