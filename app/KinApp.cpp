#include "KinApp.h"

#include "MainFrame.h"

#ifdef KIN_HAVE_HELP
#include "HelpViewer.h"
#endif

#include "FolderTreeCtrl.h"

#include <QSocketNotifier>
#include <QTimer>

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

    // A hidden start-up hook for the screenshot script, the window tests and
    // the load benchmark: with both KIN_SHOT_SOURCE and KIN_SHOT_TARGET set
    // to folders, the trees show just those two as roots, both checked, and
    // a search starts once the window is up. KIN_SHOT_OPTIONS, a comma list
    // of name, extension, size, created, modified and content, picks the
    // options (Name alone when unset). With either folder unset the program
    // starts as always.
    const QByteArray shotSource = qgetenv("KIN_SHOT_SOURCE");
    const QByteArray shotTarget = qgetenv("KIN_SHOT_TARGET");
    const bool shot = !shotSource.isEmpty() && !shotTarget.isEmpty();
    std::vector<kin::SVolume> shotRoots;
    if (shot) {
        shotRoots = {{"Source", shotSource.toStdString(), kin::EVolumeType::Fixed},
                     {"Target", shotTarget.toStdString(), kin::EVolumeType::Fixed}};
    }
    m_mainFrame = std::make_unique<CMainFrame>(shot ? &shotRoots : nullptr);

#ifdef KIN_HAVE_HELP
    m_helpFilePath = ::FindHelpCollection(applicationFilePath());
#else
    m_helpFilePath = applicationFilePath() + QStringLiteral(".qhc");
#endif
    m_mainFrame->SetHelpFilePath(m_helpFilePath);

    m_mainFrame->show();
    m_mainFrame->activateWindow();
    m_mainFrame->raise();
    if (shot)
        StartShotSearch(shotRoots, qgetenv("KIN_SHOT_OPTIONS"));
    return true;
}

void CKinApp::StartShotSearch(const std::vector<kin::SVolume>& roots, const QByteArray& options)
{
    CMainFrame& frame = *m_mainFrame;
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& tree = frame.Tree(side);
        QTreeWidgetItem* root = tree.RootItem(roots[side == kin::ESide::Source ? 0 : 1].mountPath);
        tree.SetCheck(root, true);
        tree.expandItem(root);
    }
    kin::COptionSet& set = frame.Run().Options();
    if (options.isEmpty()) {
        set.name = 1;
    } else {
        for (const QByteArray& word : options.split(',')) {
            const QByteArray option = word.trimmed().toLower();
            if (int* flag = set.FlagNamed(std::string_view(option.constData(), option.size())))
                *flag = 1;
        }
    }
    frame.UpdateCommandStates();
    QTimer::singleShot(700, &frame, &CMainFrame::OnStart);
}
