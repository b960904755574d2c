#pragma once

#include "app/CommandIds.h"
#include "platform/Volumes.h"
#include "search/SearchRun.h"

#include <QMainWindow>

#include <initializer_list>

#include <map>
#include <memory>
#include <vector>

class CBoundedSplitterWnd;
class CFolderTreeCtrl;
class CFrameSearchHost;
class CHelpViewer;
class CResultActions;
class IDesktopServices;
class CKinLeftView;
class CKinRightView;
class CRelationshipDisplay;
class CResultListCtrl;
class COptionBar;
class QLabel;
class QMenu;
class QProgressBar;
class QShortcut;
class QToolBar;
class QToolButton;

// The program's window: tool bar, the four panes in a bounded two-by-two
// splitter, the option bar and the status bar. It is the target of every
// command and owns the search run (options, run state, match store) and the
// relationship display (the mode and the view options).
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // With volumes given, both trees show those as their roots instead of
    // the mounted file systems.
    explicit CMainFrame(const std::vector<kin::SVolume>* volumes = nullptr,
                        QWidget* parent = nullptr);
    ~CMainFrame() override;

    kin::CSearchRun& Run() { return m_run; }
    kin::ISearchHost& Host();

    CBoundedSplitterWnd& Splitter() { return *m_splitter; }
    CKinLeftView& SelectionView(kin::ESide side);
    CFolderTreeCtrl& Tree(kin::ESide side);
    CKinRightView& ResultView(kin::ESide side);
    CResultListCtrl& ResultList(kin::ESide side);
    COptionBar& OptionBar() { return *m_optionBar; }
    QToolBar& ToolBar() { return *m_toolBar; }
    QLabel& StatusPane(int pane);
    // The pane between the two that says, after a completed run, how many
    // source files have no similar target file; hidden otherwise.
    QLabel& VerdictPane() { return *m_verdictPane; }
    // Shows the last run's verdict, or hides the pane when there is none.
    void ShowVerdict();
    // Null until the first run reaches its walk.
    QProgressBar* ProgressBar() const { return m_progress; }

    // The action of a command id, shared by its menu item and its tool bar
    // button; for 101 and 102 the tool bar's drop-down actions.
    QAction* Action(int id) const;
    // The tool bar button of a command id (32778, 32779, 32771, 101, 102).
    QToolButton* ToolButton(int id) const;

    int ComboHeight() const { return m_comboHeight; }
    // The relationship mode and the view options.
    CRelationshipDisplay& Display() { return *m_display; }

    // The enabled, checked and text states of every command, brought up to
    // date from the state they follow.
    void UpdateCommandStates();

    // What Open, Open Containing Folder and Copy Path of the result lists
    // ask of the desktop.
    void SetDesktopServices(std::unique_ptr<IDesktopServices> services);
    CResultActions& ResultActions(kin::ESide side);

    void SetHelpFilePath(const QString& path) { m_helpFilePath = path; }
    const QString& HelpFilePath() const { return m_helpFilePath; }

    void OnStart();
    void OnOption(int option, bool checked);
    void OnReset();
    void OnUpSource();
    void OnUpTarget();
    void OnHelpFinder();
    void OnAppAbout();
    void OnAppExit() { close(); }
    void OnExport();
    void OnExportUnmatched();
    void OnShowUnread();
    void OnShowUnmatched();
    void OnShowCoverage();
    // The menu commands of the option bar's button.
    void OnStartSearch();
    void OnStopSearch();

    // The bar over status pane 0 that shows a run's progress, made at the
    // first call and placed over the pane.
    QProgressBar& MakeProgressBar();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateClient(const std::vector<kin::SVolume>* volumes, QSize client);
    void CreateActions();
    void CreateMenus();
    QMenu* AddMenu(QMenu* parent, const QString& title, std::initializer_list<int> ids);
    void CreateToolBar();
    void CreateStatusBar();
    void CreateOptionBar();
    void SetIdealPaneSizes(QSize client);
    bool CanExport() const;
    // Pane 0 while no run is going and no prompt shows.
    QString IdleStatusText() const;
    QToolButton* AddToolButton(int id, QMenu* dropDown = nullptr);
    void PlaceProgressBar();
    // What a run or a Reset freed goes back to the system.
    static void ReturnFreedMemory();

    kin::CSearchRun m_run;
    std::unique_ptr<CFrameSearchHost> m_host;

    CBoundedSplitterWnd* m_splitter = nullptr;
    CKinLeftView* m_sourceView = nullptr;
    CKinRightView* m_resultSource = nullptr;
    CKinLeftView* m_targetView = nullptr;
    CKinRightView* m_resultTarget = nullptr;
    CRelationshipDisplay* m_display = nullptr;
    QToolBar* m_toolBar = nullptr;
    COptionBar* m_optionBar = nullptr;
    QLabel* m_pane0 = nullptr;
    QLabel* m_pane1 = nullptr;
    QLabel* m_verdictPane = nullptr;
    QProgressBar* m_progress = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, QToolButton*> m_toolButtons;

    int m_comboHeight = 0;
    bool m_closeAfterRun = false;

    QString m_helpFilePath;
    CHelpViewer* m_helpViewer = nullptr; // made at the first Help Topics

    std::unique_ptr<IDesktopServices> m_desktop;
    CResultActions* m_resultActions[2] = {};
};
