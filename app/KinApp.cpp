#include "app/KinApp.h"

#include "app/MainFrame.h"
#include "app/StartupSearch.h"
#include "app/help/HelpViewer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end, write end.
int g_signalPipe[2] = {-1, -1};

extern "C" void WriteSignalByte(int signo)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signo);
    // When the pipe is full a close is already waiting; the byte may go.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

CKinApp::CKinApp(int& argc, char** argv) : QApplication(argc, argv)
{
    CatchTerminationSignals();
}

CKinApp::~CKinApp()
{
    // Back to the default actions before the pipe goes, so a late signal
    // finds no closed descriptor.
    if (m_signalNotifier) {
        for (int signo : kTerminationSignals)
            std::signal(signo, SIG_DFL);
        delete m_signalNotifier;
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

void CKinApp::CatchTerminationSignals()
{
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signo : kTerminationSignals)
        sigaddset(&action.sa_mask, signo);
    for (int signo : kTerminationSignals)
        sigaction(signo, &action, nullptr);
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &CKinApp::OnTerminationSignal);
}

void CKinApp::OnTerminationSignal()
{
    unsigned char bytes[64];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // A second signal while the window is closing just waits for it.
    if (m_closeAsked || !m_mainFrame)
        return;
    m_closeAsked = true;
    // A run in progress takes the close as its end: no question, no
    // summary, and the window closes once the run has returned.
    m_mainFrame->close();
    // A run waiting in one of its message boxes reaches its next stop
    // check only when the box is gone; the same holds for any other box.
    while (QWidget* modal = activeModalWidget()) {
        if (!modal->isVisible() || !modal->close())
            break;
    }
}

bool CKinApp::InitInstance()
{
    // Nothing is ever written there; the key only names where settings
    // would live.
    setOrganizationName(QStringLiteral("Velmora Lab"));
    setApplicationName(QStringLiteral("Kin"));
    // No display name: the platform would append it to every window title.
    setApplicationVersion(QStringLiteral("1.0"));
    setDesktopFileName(QStringLiteral("org.velmoralab.Kin"));

    // A test facility (see StartupSearch.h); none in ordinary use.
    const std::optional<SStartupSearch> startup = StartupSearchFrom(
        qgetenv("KIN_SHOT_SOURCE"), qgetenv("KIN_SHOT_TARGET"), qgetenv("KIN_SHOT_OPTIONS"));
    std::vector<kin::SVolume> startupRoots;
    if (startup)
        startupRoots = startup->Roots();
    m_mainFrame = std::make_unique<CMainFrame>(startup ? &startupRoots : nullptr);

    m_helpFilePath = ::FindHelpCollection(applicationFilePath());
    m_mainFrame->SetHelpFilePath(m_helpFilePath);

    m_mainFrame->show();
    m_mainFrame->activateWindow();
    m_mainFrame->raise();
    if (startup)
        BeginStartupSearch(*m_mainFrame, *startup);
    return true;
}
