#include "KinApp.h"

#include "MainFrame.h"

#ifdef KIN_HAVE_HELP
#include "HelpViewer.h"
#endif

#include <QSettings>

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

    m_mainFrame = std::make_unique<CMainFrame>();

#ifdef KIN_HAVE_HELP
    m_helpFilePath = ::HelpFilePath(applicationFilePath());
#else
    m_helpFilePath = applicationFilePath() + QStringLiteral(".qhc");
#endif
    m_mainFrame->SetHelpFilePath(m_helpFilePath);

    m_mainFrame->show();
    m_mainFrame->activateWindow();
    m_mainFrame->raise();
    return true;
}
