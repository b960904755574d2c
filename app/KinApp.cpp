#include "KinApp.h"

#include "MainFrame.h"

#ifdef KIN_HAVE_HELP
#include "HelpViewer.h"
#endif

#include "FolderTreeCtrl.h"

#include <QTimer>

#include <clocale>

CKinApp::CKinApp(int& argc, char** argv) : QApplication(argc, argv)
{
}

CKinApp::~CKinApp() = default;

bool CKinApp::InitInstance()
{
    // The result lists' dates and times follow the user's locale.
    std::setlocale(LC_ALL, "");

    // Nothing is ever written there; the key only names where settings
    // would live.
    setOrganizationName(QStringLiteral("Velmora Lab"));
    setApplicationName(QStringLiteral("Kin"));
    setApplicationDisplayName(QStringLiteral("Kin"));
    setApplicationVersion(QStringLiteral("1.0"));
    setDesktopFileName(QStringLiteral("org.velmoralab.Kin"));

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
    m_helpFilePath = ::HelpFilePath(applicationFilePath());
#else
    m_helpFilePath = applicationFilePath() + QStringLiteral(".qhc");
#endif
    m_mainFrame->SetHelpFilePath(m_helpFilePath);

    m_mainFrame->show();
    m_mainFrame->activateWindow();
    m_mainFrame->raise();
    if (shot)
        StartShotSearch(shotRoots);
    return true;
}

// For the screenshot script only: both given folders checked, Name ticked,
// and a search started once the window is up.
void CKinApp::StartShotSearch(const std::vector<kin::SVolume>& roots)
{
    CMainFrame& frame = *m_mainFrame;
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& tree = frame.Tree(side);
        QTreeWidgetItem* root = tree.RootItem(roots[side == kin::ESide::Source ? 0 : 1].mountPath);
        tree.SetCheck(root, true);
        tree.expandItem(root);
    }
    frame.Run().Options().name = 1;
    frame.UpdateCommandStates();
    QTimer::singleShot(700, &frame, &CMainFrame::OnStart);
}
