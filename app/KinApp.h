#pragma once

#include "platform/Volumes.h"

#include <QApplication>

#include <memory>
#include <vector>

class CMainFrame;
class QSocketNotifier;

// The application: start-up in a fixed order, then the event loop until the
// main window closes.
class CKinApp : public QApplication
{
    Q_OBJECT

public:
    CKinApp(int& argc, char** argv);
    ~CKinApp() override;

    // The settings key, the main window with its bars and panes, the help
    // path, and the window shown (main() has set the locale before the
    // application is made). False when the window could not be made.
    bool InitInstance();

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    const QString& HelpFilePath() const { return m_helpFilePath; }

private:
    // SIGINT, SIGTERM and SIGHUP end the program as a close of the window
    // does; the handler only writes to a pipe the event loop watches.
    void CatchTerminationSignals();
    void OnTerminationSignal();

    std::unique_ptr<CMainFrame> m_mainFrame;
    QString m_helpFilePath;
    QSocketNotifier* m_signalNotifier = nullptr;
    bool m_closeAsked = false;
};
