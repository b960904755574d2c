#include "app/MainFrame.h"

#include "app/BoundedSplitterWnd.h"
#include "app/CoverageWindow.h"
#include "app/ExportDialog.h"
#include "app/FrameSearchHost.h"
#include "app/MainFrameCommands.h"
#include "app/OptionBar.h"
#include "app/UnmatchedDialog.h"
#include "app/UnreadItemsDialog.h"
#include "results/KinRightView.h"
#include "results/RelationshipDisplay.h"
#include "results/ResultActions.h"
#include "results/ResultListCtrl.h"
#include "selection/FolderTreeCtrl.h"
#include "selection/KinLeftSourceView.h"
#include "selection/KinLeftTargetView.h"
#include "widgets/ComboHeight.h"
#include "widgets/WaitCursor.h"

#include "app/help/AboutDlg.h"
#include "app/help/HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Outside any namespace, as the resource's initialiser is declared there.
static void LoadPictures()
{
    Q_INIT_RESOURCE(kin);
}

namespace {

QSize InitialWindowSize()
{
    QSize size(960, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableSize();
        size = size.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
    }
    return size.expandedTo(QSize(500, 400));
}

} // namespace

CMainFrame::CMainFrame(const std::vector<kin::SVolume>* volumes, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_host(std::make_unique<CFrameSearchHost>(*this)),
      m_desktop(std::make_unique<CDesktopServices>())
{
    LoadPictures();
    const QSize client = InitialWindowSize();
    resize(client);
    setMinimumSize(500, 400);

    CreateClient(volumes, client);
    CreateActions();
    CreateMenus();
    // The menu bar belongs to the frame, not to its client area: the ideal
    // pane heights leave it out, now that its height is known.
    SetIdealPaneSizes(client - QSize(0, menuBar()->sizeHint().height()));
    CreateToolBar();
    CreateStatusBar();
    CreateOptionBar();
    m_comboHeight = MeasureComboHeight();
    setWindowTitle(QStringLiteral("Kinfinder"));
    setWindowIcon(KinApplicationIcon());

    auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { m_splitter->ActivateNextPane(true); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this, [this] { m_splitter->ActivateNextPane(false); });

    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        m_resultActions[int(side)] = new CResultActions(ResultList(side), m_desktop.get());
        m_resultActions[int(side)]->SetExport([this] { OnExport(); });
    }

    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        connect(&Tree(side), &CFolderTreeCtrl::checksChanged, this,
                &CMainFrame::UpdateCommandStates);
        connect(&SelectionView(side), &CKinLeftView::canGoUpChanged, this,
                &CMainFrame::UpdateCommandStates);
    }
    CResultModel& upper = ResultList(kin::ESide::Source).Model();
    connect(&upper, &QAbstractItemModel::rowsInserted, this, &CMainFrame::UpdateCommandStates);
    connect(&upper, &QAbstractItemModel::modelReset, this, &CMainFrame::UpdateCommandStates);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The panes' models and actions refer to the run's store and to the
    // desktop services, members that would otherwise go before them.
    delete takeCentralWidget();
    delete m_display;
}

kin::ISearchHost& CMainFrame::Host()
{
    return *m_host;
}

void CMainFrame::CreateClient(const std::vector<kin::SVolume>* volumes, QSize client)
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new CBoundedSplitterWnd(central);
    if (volumes) {
        m_sourceView = new CKinLeftSourceView(*volumes);
        m_targetView = new CKinLeftTargetView(*volumes);
    } else {
        m_sourceView = new CKinLeftSourceView;
        m_targetView = new CKinLeftTargetView;
    }
    m_resultSource = new CKinRightSourceView(m_run.Store());
    m_resultTarget = new CKinRightTargetView(m_run.Store());
    m_display = new CRelationshipDisplay(m_run.Store(), m_resultSource->List(),
                                         m_resultTarget->List(), this);
    connect(m_display, &CRelationshipDisplay::changed, this, &CMainFrame::UpdateCommandStates);
    // F6 lands on each pane's tree or list, as Tab reaches the drive list
    // first.
    m_splitter->SetPane(0, 0, m_sourceView, &m_sourceView->Tree());
    m_splitter->SetPane(0, 1, m_resultSource, &m_resultSource->List());
    m_splitter->SetPane(1, 0, m_targetView, &m_targetView->Tree());
    m_splitter->SetPane(1, 1, m_resultTarget, &m_resultTarget->List());

    SetIdealPaneSizes(client);
    layout->addWidget(m_splitter, 1);

    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_optionBar = new COptionBar(central);
    layout->addWidget(m_optionBar);
    setCentralWidget(central);
}

// A run that ends before its walk empties the lists but keeps the last run's
// store: what is exported must be what the lists show.
bool CMainFrame::CanExport() const
{
    return m_run.IsIdle() && m_resultSource->List().GetItemCount() > 0;
}

void CMainFrame::SetIdealPaneSizes(QSize client)
{
    const int t = fontMetrics().height();
    const int w = client.width();
    const int h = client.height();
    m_splitter->SetColumnInfo(0, w / 3, 100);
    m_splitter->SetColumnInfo(1, 2 * w / 3, 100);
    m_splitter->SetRowInfo(0, (h - (83 * t) / 8) / 2, 50);
    m_splitter->SetRowInfo(1, (h - (83 * t) / 8) / 2, 50);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    // The panes are read by their text; the description only says which
    // pane it is.
    m_pane0 = new QLabel(tr("Ready"), bar);
    m_pane0->setAccessibleDescription(tr("Status"));
    m_pane1 = new QLabel(QStringLiteral(" "), bar);
    m_pane1->setFixedWidth(200);
    m_pane1->setAccessibleDescription(tr("Progress of the search"));
    m_verdictPane = new QLabel(bar);
    m_verdictPane->setAccessibleDescription(tr("Source files without a match"));
    m_verdictPane->hide();
    // Sunken panes, so the bar reads as a status bar while both are empty
    // (after a run) under styles that draw no frame around its items.
    for (QLabel* pane : {m_pane0, m_verdictPane, m_pane1})
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(m_pane0, 1);
    bar->addWidget(m_verdictPane);
    bar->addPermanentWidget(m_pane1);
    m_pane0->installEventFilter(this);
    // When a prompt goes, pane 0 shows the idle message again.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty() && m_run.IsIdle())
            m_pane0->setText(IdleStatusText());
    });
}

void CMainFrame::CreateOptionBar()
{
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        connect(m_optionBar->Option(i), &QCheckBox::toggled, this,
                [this, i](bool checked) { OnOption(i, checked); });
    connect(m_optionBar->StartButton(), &QPushButton::clicked, this, &CMainFrame::OnStart);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane0 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PlaceProgressBar();
    return QMainWindow::eventFilter(watched, event);
}

QProgressBar& CMainFrame::MakeProgressBar()
{
    if (!m_progress) {
        m_progress = new QProgressBar(statusBar());
        m_progress->setRange(0, 1000);
        m_progress->setTextVisible(false);
        m_progress->setAccessibleName(tr("Progress"));
    }
    PlaceProgressBar();
    return *m_progress;
}

void CMainFrame::PlaceProgressBar()
{
    if (!m_progress)
        return;
    m_progress->setGeometry(m_pane0->geometry());
    m_progress->raise();
}

// glibc keeps the freed blocks of every thread's arena, the run's workers'
// included: a window that runs search after search would otherwise keep the
// largest run's memory on top of the results it shows.
void CMainFrame::ReturnFreedMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

CKinLeftView& CMainFrame::SelectionView(kin::ESide side)
{
    return side == kin::ESide::Source ? *m_sourceView : *m_targetView;
}

CFolderTreeCtrl& CMainFrame::Tree(kin::ESide side)
{
    return SelectionView(side).Tree();
}

CKinRightView& CMainFrame::ResultView(kin::ESide side)
{
    return side == kin::ESide::Source ? *m_resultSource : *m_resultTarget;
}

CResultListCtrl& CMainFrame::ResultList(kin::ESide side)
{
    return ResultView(side).List();
}

QLabel& CMainFrame::StatusPane(int pane)
{
    return pane == 0 ? *m_pane0 : *m_pane1;
}

QAction* CMainFrame::Action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QToolButton* CMainFrame::ToolButton(int id) const
{
    const auto found = m_toolButtons.find(id);
    return found == m_toolButtons.end() ? nullptr : found->second;
}

void CMainFrame::OnStartSearch()
{
    if (m_run.IsIdle() && m_optionBar->StartButton()->isEnabled())
        OnStart();
}

void CMainFrame::OnStopSearch()
{
    if (!m_run.IsIdle())
        OnStart();
}

void CMainFrame::OnOption(int option, bool checked)
{
    int& flag = COptionBar::Flag(m_run.Options(), option);
    if (flag == int(checked))
        return;
    flag = checked ? 1 : 0;
    UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!m_run.IsIdle()) {
        // The run holds the stack below us: end it, and close once
        // RunSearch has returned.
        m_closeAfterRun = true;
        m_run.RequestClose();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnReset()
{
    if (!m_run.IsResetAllowed())
        return;
    CWaitCursor wait;
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& tree = Tree(side);
        for (QTreeWidgetItem* item = tree.GetFirstCheckedItem(); item;
             item = tree.GetNextCheckedItem(item))
            tree.SetCheck(item, false);
    }
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target})
        ResultList(side).DeleteAllItems();
    m_run.Options() = kin::COptionSet{};
    m_run.Store().ClearMatches();
    m_host->ClearUnmatched();
    m_host->ClearCoverage();
    ShowVerdict();
    ReturnFreedMemory();
    m_display->ResetMode();
    if (!m_host->UnreadItems().empty() || m_host->SkippedLinks() > 0) {
        m_host->ClearUnreadItems();
        m_pane0->setText(IdleStatusText());
    }
    UpdateCommandStates();
}

void CMainFrame::OnUpSource()
{
    m_sourceView->OnUpOneLevel();
    UpdateCommandStates();
}

void CMainFrame::OnUpTarget()
{
    m_targetView->OnUpOneLevel();
    UpdateCommandStates();
}

void CMainFrame::OnHelpFinder()
{
    if (!m_helpViewer)
        m_helpViewer = new CHelpViewer(m_helpFilePath, this);
    m_helpViewer->ShowHelp(this, HelpContents);
}

void CMainFrame::SetDesktopServices(std::unique_ptr<IDesktopServices> services)
{
    m_desktop = std::move(services);
    for (CResultActions* actions : m_resultActions)
        actions->SetServices(m_desktop.get());
}

CResultActions& CMainFrame::ResultActions(kin::ESide side)
{
    return *m_resultActions[int(side)];
}

void CMainFrame::OnExport()
{
    if (!CanExport())
        return;
    CExportDialog::Run(this, m_run.Store());
}

void CMainFrame::OnExportUnmatched()
{
    if (m_run.IsIdle() && m_host->UnmatchedComplete())
        CExportDialog::RunUnmatched(this, *m_host);
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg::ShowAbout(this);
}

QString CMainFrame::IdleStatusText() const
{
    const QString unread = UnreadCountText(m_host->UnreadItems(), m_host->SkippedLinks());
    return unread.isEmpty() ? tr("Ready") : unread;
}

void CMainFrame::ShowVerdict()
{
    const bool known = m_run.IsIdle() && m_host->UnmatchedComplete();
    if (known)
        m_verdictPane->setText(UnmatchedCountText(m_host->UnmatchedCount()));
    else
        m_verdictPane->clear();
    m_verdictPane->setVisible(known);
}

void CMainFrame::OnShowUnread()
{
    if (!m_run.IsIdle() || m_host->UnreadItems().empty())
        return;
    CUnreadItemsDialog dialog(m_host->UnreadItems(), m_desktop.get(), this);
    dialog.exec();
}

void CMainFrame::OnShowCoverage()
{
    if (!m_run.IsIdle() || !m_host->CoverageComplete())
        return;
    CCoverageWindow window(m_host->Coverage(), m_desktop.get(), this);
    window.exec();
}

void CMainFrame::OnShowUnmatched()
{
    if (!m_run.IsIdle() || !m_host->UnmatchedComplete())
        return;
    CUnmatchedDialog dialog(*m_host, m_desktop.get(), this);
    dialog.exec();
}
