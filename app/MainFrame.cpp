#include "MainFrame.h"

#include "BoundedSplitterWnd.h"
#include "ComboHeight.h"
#include "ExportDialog.h"
#include "WaitCursor.h"
#include "FolderTreeCtrl.h"
#include "FrameSearchHost.h"
#include "KinLeftSourceView.h"
#include "KinLeftTargetView.h"
#include "KinRightView.h"
#include "OptionBar.h"
#include "RelationshipDisplay.h"
#include "ResultActions.h"
#include "ResultListCtrl.h"

#ifdef KIN_HAVE_HELP
#include "AboutDlg.h"
#include "HelpViewer.h"
#endif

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

// Outside any namespace, as the resource's initialiser is declared there.
static void LoadPictures()
{
    Q_INIT_RESOURCE(kin);
}

namespace {

int& OptionFlag(kin::COptionSet& options, int option)
{
    switch (option) {
    case COptionBar::Name:
        return options.name;
    case COptionBar::Extension:
        return options.extension;
    case COptionBar::Size:
        return options.size;
    case COptionBar::Created:
        return options.created;
    case COptionBar::Modified:
        return options.modified;
    default:
        return options.content;
    }
}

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
    setWindowTitle(QStringLiteral("Kin"));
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
#ifdef KIN_HAVE_HELP
    setWindowIcon(KinApplicationIcon());
#endif

    auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { m_splitter->ActivateNextPane(true); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this,
            [this] { m_splitter->ActivateNextPane(false); });

    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target})
        m_resultActions[int(side)] = new CResultActions(ResultList(side), m_desktop.get());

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

CMainFrame::~CMainFrame() = default;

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
    m_splitter->SetPane(0, 0, m_sourceView);
    m_splitter->SetPane(0, 1, m_resultSource);
    m_splitter->SetPane(1, 0, m_targetView);
    m_splitter->SetPane(1, 1, m_resultTarget);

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

QAction* CMainFrame::MakeAction(int id, const QString& text, const QString& prompt,
                                const QString& tip)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setStatusTip(prompt);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    m_actions[id] = action;
    return action;
}

void CMainFrame::CreateActions()
{
    connect(MakeAction(ID_APP_EXIT, QStringLiteral("E&xit"), QStringLiteral("Quit the application"),
                       QStringLiteral("Exit")),
            &QAction::triggered, this, &QWidget::close);
    connect(MakeAction(ID_FILE_EXPORT, QStringLiteral("&Export Results..."),
                       QStringLiteral("Save the similar pairs to a CSV or JSON Lines file"),
                       QStringLiteral("Export results")),
            &QAction::triggered, this, &CMainFrame::OnExport);
    connect(MakeAction(ID_RESET, QStringLiteral("&Reset"),
                       QStringLiteral("Reset settings for comparison"),
                       QStringLiteral("Reset settings")),
            &QAction::triggered, this, &CMainFrame::OnReset);
    connect(MakeAction(ID_SHOW_GRID, QStringLiteral("Show &Grid"),
                       QStringLiteral("Show or hide gridlines around list items"),
                       QStringLiteral("Toggle grid")),
            &QAction::triggered, this, &CMainFrame::OnShowGrid);
    connect(MakeAction(ID_SELECT_FULL_ROW, QStringLiteral("Select &Full Row"),
                       QStringLiteral("Highlight list item and its subitems"),
                       QStringLiteral("Highlight the full row of the list")),
            &QAction::triggered, this, &CMainFrame::OnSelectFullRow);
    connect(MakeAction(ID_SHOW_SELECTED_ALWAYS, QStringLiteral("Show Selected &Always"),
                       QStringLiteral(
                           "Always show the selected item, even if it does not have the focus"),
                       QStringLiteral("Always show the selected item")),
            &QAction::triggered, this, &CMainFrame::OnShowSelectedAlways);
    connect(MakeAction(ID_SHOW_ALL, QStringLiteral("Show &All"),
                       QStringLiteral("Show all items of the target list"),
                       QStringLiteral("Show all items")),
            &QAction::triggered, this, &CMainFrame::OnShowAll);
    connect(MakeAction(ID_SHOW_RELATED, QStringLiteral("Show &Related"),
                       QStringLiteral("Show only related items of the target list"),
                       QStringLiteral("Show only related items")),
            &QAction::triggered, this, &CMainFrame::OnShowRelated);
    connect(MakeAction(ID_SELECT_RELATED, QStringLiteral("&Select Related"),
                       QStringLiteral("Highlight related items of the target list"),
                       QStringLiteral("Highlight related items")),
            &QAction::triggered, this, &CMainFrame::OnSelectRelated);
    connect(MakeAction(ID_UP_SOURCE, QStringLiteral("Up One Level &Source"),
                       QStringLiteral("Go up one level in the source tree"),
                       QStringLiteral("Go up one level in the source tree")),
            &QAction::triggered, this, &CMainFrame::OnUpSource);
    connect(MakeAction(ID_UP_TARGET, QStringLiteral("Up One Level &Target"),
                       QStringLiteral("Go up one level in the target tree"),
                       QStringLiteral("Go up one level in the target tree")),
            &QAction::triggered, this, &CMainFrame::OnUpTarget);
    connect(MakeAction(ID_HELP_FINDER, QStringLiteral("&Help Topics"),
                       QStringLiteral("List Help topics"), QStringLiteral("Help Topics")),
            &QAction::triggered, this, &CMainFrame::OnHelpFinder);
    connect(MakeAction(ID_APP_ABOUT, QStringLiteral("&About Kin..."),
                       QStringLiteral("Display program information, version number and copyright"),
                       QStringLiteral("About")),
            &QAction::triggered, this, &CMainFrame::OnAppAbout);

    // The option bar's button as menu commands, so their keys show: Start only
    // when the button could be pressed, Stop only during a run (Escape stays
    // with dialogs, menus and the panes otherwise).
    connect(MakeAction(ID_START_SEARCH, QStringLiteral("S&tart"),
                       QStringLiteral("Start the search for similar files"),
                       QStringLiteral("Start")),
            &QAction::triggered, this, [this] {
                if (m_run.IsIdle() && m_optionBar->StartButton()->isEnabled())
                    OnStart();
            });
    connect(MakeAction(ID_STOP_SEARCH, QStringLiteral("St&op"),
                       QStringLiteral("Interrupt the search"), QStringLiteral("Stop")),
            &QAction::triggered, this, [this] {
                if (!m_run.IsIdle())
                    OnStart();
            });
    Action(ID_START_SEARCH)->setShortcuts({QKeySequence(Qt::Key_F5),
                                           QKeySequence(Qt::CTRL | Qt::Key_Return),
                                           QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    Action(ID_STOP_SEARCH)->setShortcut(QKeySequence(Qt::Key_Escape));
    Action(ID_STOP_SEARCH)->setEnabled(false);

    Action(ID_APP_EXIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Action(ID_FILE_EXPORT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Action(ID_HELP_FINDER)->setShortcut(QKeySequence(Qt::Key_F1));

    // A check mark each, not a radio bullet: none of them is exclusive here.
    for (int id : {ID_SELECT_FULL_ROW, ID_SHOW_SELECTED_ALWAYS, ID_SHOW_ALL, ID_SHOW_RELATED,
                   ID_SELECT_RELATED})
        m_actions[id]->setCheckable(true);
}

void CMainFrame::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(Action(ID_FILE_EXPORT));
    file->addSeparator();
    file->addAction(Action(ID_APP_EXIT));

    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    actions->addAction(Action(ID_RESET));
    actions->addSeparator();
    actions->addAction(Action(ID_START_SEARCH));
    actions->addAction(Action(ID_STOP_SEARCH));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(Action(ID_SHOW_GRID));
    view->addAction(Action(ID_SELECT_FULL_ROW));
    view->addAction(Action(ID_SHOW_SELECTED_ALWAYS));
    view->addSeparator();
    QMenu* relationship = view->addMenu(QStringLiteral("&Relationship"));
    relationship->addAction(Action(ID_SHOW_ALL));
    relationship->addAction(Action(ID_SHOW_RELATED));
    relationship->addAction(Action(ID_SELECT_RELATED));
    view->addSeparator();
    QMenu* goTo = view->addMenu(QStringLiteral("Go &To"));
    goTo->addAction(Action(ID_UP_SOURCE));
    goTo->addAction(Action(ID_UP_TARGET));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action(ID_HELP_FINDER));
    help->addSeparator();
    help->addAction(Action(ID_APP_ABOUT));

    for (QMenu* menu : {file, actions, view, relationship, goTo, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

QToolButton* CMainFrame::AddToolButton(QAction* action, bool dropDown)
{
    m_toolBar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
    if (button) {
        button->setMinimumWidth(50);
        button->setMaximumWidth(100);
        if (dropDown)
            button->setPopupMode(QToolButton::MenuButtonPopup);
        m_toolButtons[action->data().toInt()] = button;
    }
    return button;
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Tool bar"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(42, 35));
    m_toolBar->toggleViewAction()->setEnabled(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    auto toolAction = [this](int id, const char* picture, const QString& text, const QString& tip,
                             const QString& prompt) {
        auto* action = new QAction(QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(picture))),
                                   text, this);
        action->setData(id);
        action->setToolTip(tip);
        action->setStatusTip(prompt);
        return action;
    };

    QAction* upSource = toolAction(ID_UP_SOURCE, "up_source", QStringLiteral("Up Source"),
                                   QStringLiteral("Go up one level in the source tree"),
                                   QStringLiteral("Go up one level in the source tree"));
    connect(upSource, &QAction::triggered, this, &CMainFrame::OnUpSource);
    AddToolButton(upSource, false);
    QAction* upTarget = toolAction(ID_UP_TARGET, "up_target", QStringLiteral("Up Target"),
                                   QStringLiteral("Go up one level in the target tree"),
                                   QStringLiteral("Go up one level in the target tree"));
    connect(upTarget, &QAction::triggered, this, &CMainFrame::OnUpTarget);
    AddToolButton(upTarget, false);
    m_toolBar->addSeparator();
    QAction* reset = toolAction(ID_RESET, "reset", QStringLiteral("Reset"),
                                QStringLiteral("Reset settings"),
                                QStringLiteral("Reset settings for comparison"));
    connect(reset, &QAction::triggered, this, &CMainFrame::OnReset);
    AddToolButton(reset, false);
    m_toolBar->addSeparator();

    // The faces of the two drop-down buttons do nothing; their arrows open
    // the menus.
    QAction* view = toolAction(ID_VIEW_MENU_BUTTON, "view", QStringLiteral("View"),
                               QStringLiteral("Views of lists"),
                               QStringLiteral("Set mode of view of lists"));
    auto* viewMenu = new QMenu(QStringLiteral("View"), this);
    viewMenu->addAction(Action(ID_SHOW_GRID));
    viewMenu->addAction(Action(ID_SELECT_FULL_ROW));
    viewMenu->addAction(Action(ID_SHOW_SELECTED_ALWAYS));
    connect(viewMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    view->setMenu(viewMenu);
    m_actions[ID_VIEW_MENU_BUTTON] = view;
    AddToolButton(view, true);
    m_toolBar->addSeparator();

    QAction* relationship =
        toolAction(ID_RELATIONSHIP_MENU_BUTTON, "relationship", QStringLiteral("Relationship"),
                   QStringLiteral("Show relationship"),
                   QStringLiteral("Show relationship between items of the lists"));
    auto* relationshipMenu = new QMenu(QStringLiteral("Relationship"), this);
    relationshipMenu->addAction(Action(ID_SHOW_ALL));
    relationshipMenu->addAction(Action(ID_SHOW_RELATED));
    relationshipMenu->addAction(Action(ID_SELECT_RELATED));
    connect(relationshipMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    relationship->setMenu(relationshipMenu);
    m_actions[ID_RELATIONSHIP_MENU_BUTTON] = relationship;
    AddToolButton(relationship, true);

    m_toolActions[ID_UP_SOURCE] = upSource;
    m_toolActions[ID_UP_TARGET] = upTarget;
    m_toolActions[ID_RESET] = reset;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_pane0 = new QLabel(QStringLiteral("Ready"), bar);
    m_pane0->setAccessibleName(QStringLiteral("Status"));
    m_pane1 = new QLabel(QStringLiteral(" "), bar);
    m_pane1->setFixedWidth(200);
    m_pane1->setAccessibleName(QStringLiteral("Progress of the search"));
    // Sunken panes, so the bar reads as a status bar while both are empty
    // (after a run) under styles that draw no frame around its items.
    for (QLabel* pane : {m_pane0, m_pane1})
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(m_pane0, 1);
    bar->addPermanentWidget(m_pane1);
    m_pane0->installEventFilter(this);
    // When a prompt goes, pane 0 shows the idle message again.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty() && m_run.IsIdle())
            m_pane0->setText(QStringLiteral("Ready"));
    });
}

void CMainFrame::CreateOptionBar()
{
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        connect(m_optionBar->Option(i), &QCheckBox::clicked, this, [this, i] { OnOption(i); });
    connect(m_optionBar->StartButton(), &QPushButton::clicked, this, &CMainFrame::OnStart);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane0 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PlaceProgressBar();
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::PlaceProgressBar()
{
    if (!m_progress)
        return;
    m_progress->setGeometry(m_pane0->geometry());
    m_progress->raise();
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

void CMainFrame::UpdateCommandStates()
{
    const int sourceChecks = Tree(kin::ESide::Source).GetCheckedCount();
    const int targetChecks = Tree(kin::ESide::Target).GetCheckedCount();

    m_optionBar->StartButton()->setEnabled(sourceChecks > 0 && targetChecks > 0);
    kin::COptionSet& options = m_run.Options();
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        m_optionBar->Option(i)->setChecked(OptionFlag(options, i) != 0);

    const bool resetEnabled = (sourceChecks > 0 || targetChecks > 0) && m_run.IsResetAllowed();
    Action(ID_RESET)->setEnabled(resetEnabled);
    m_toolActions[ID_RESET]->setEnabled(resetEnabled);

    Action(ID_SHOW_GRID)->setText(m_display->Grid() ? QStringLiteral("Hide &Grid")
                                                    : QStringLiteral("Show &Grid"));
    Action(ID_SELECT_FULL_ROW)->setChecked(m_display->FullRow());
    Action(ID_SHOW_SELECTED_ALWAYS)->setChecked(m_display->ShowSelectedAlways());

    const bool haveSources = ResultList(kin::ESide::Source).GetItemCount() > 0;
    const int modes[] = {ID_SHOW_ALL, ID_SHOW_RELATED, ID_SELECT_RELATED};
    for (int i = 0; i < 3; ++i) {
        Action(modes[i])->setEnabled(haveSources);
        Action(modes[i])->setChecked(m_display->Mode() == i + 1);
    }

    Action(ID_FILE_EXPORT)->setEnabled(CanExport());
    Action(ID_START_SEARCH)->setEnabled(m_run.IsIdle() && sourceChecks > 0 && targetChecks > 0);
    Action(ID_STOP_SEARCH)->setEnabled(!m_run.IsIdle());

    const bool upSource = m_sourceView->CanGoUp();
    const bool upTarget = m_targetView->CanGoUp();
    Action(ID_UP_SOURCE)->setEnabled(upSource);
    m_toolActions[ID_UP_SOURCE]->setEnabled(upSource);
    Action(ID_UP_TARGET)->setEnabled(upTarget);
    m_toolActions[ID_UP_TARGET]->setEnabled(upTarget);
}

void CMainFrame::OnStart()
{
    if (!m_run.IsIdle()) {
        m_run.RequestStop();
        return;
    }
    m_run.RunSearch(*m_host);
    UpdateCommandStates();
    if (m_closeAfterRun)
        close();
}

void CMainFrame::OnOption(int option)
{
    int& flag = OptionFlag(m_run.Options(), option);
    flag = flag ? 0 : 1;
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

void CMainFrame::OnShowGrid()
{
    m_display->OnShowGrid();
}

void CMainFrame::OnSelectFullRow()
{
    m_display->OnSelectFullRow();
}

void CMainFrame::OnShowSelectedAlways()
{
    m_display->OnShowSelectedAlways();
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
    m_run.Options() = kin::COptionSet {};
    m_run.Store().ClearMatches();
    m_display->ResetMode();
    UpdateCommandStates();
}

void CMainFrame::OnShowAll()
{
    m_display->OnShowAll();
}

void CMainFrame::OnShowRelated()
{
    m_display->OnShowRelated();
}

void CMainFrame::OnSelectRelated()
{
    m_display->OnSelectRelated();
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
#ifdef KIN_HAVE_HELP
    if (!m_helpViewer)
        m_helpViewer = new CHelpViewer(m_helpFilePath, this);
    m_helpViewer->ShowHelp(this, HelpContents);
#endif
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

void CMainFrame::OnAppAbout()
{
#ifdef KIN_HAVE_HELP
    CAboutDlg::ShowAbout(this);
#endif
}
