#include "app/MainFrameCommands.h"

#include "app/FrameSearchHost.h"
#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "results/KinRightView.h"
#include "results/RelationshipDisplay.h"
#include "results/ResultListCtrl.h"
#include "selection/FolderTreeCtrl.h"
#include "selection/KinLeftView.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

using F = CMainFrame;
using D = CRelationshipDisplay;

constexpr SCommand kCommands[] = {
    {ID_FILE_EXPORT, QT_TRANSLATE_NOOP("CMainFrame", "&Export Results..."),
     QT_TRANSLATE_NOOP("CMainFrame", "Save the similar pairs to a CSV or JSON Lines file"),
     QT_TRANSLATE_NOOP("CMainFrame", "Export results"), nullptr, nullptr, "Ctrl+E", false,
     &F::OnExport, nullptr},
    {ID_FILE_EXPORT_UNMATCHED, QT_TRANSLATE_NOOP("CMainFrame", "Export &Unmatched Source Files..."),
     QT_TRANSLATE_NOOP(
         "CMainFrame",
         "Save the source files similar to no target file to a CSV or JSON Lines file"),
     QT_TRANSLATE_NOOP("CMainFrame", "Export unmatched source files"), nullptr, nullptr, nullptr,
     false, &F::OnExportUnmatched, nullptr},
    {ID_APP_EXIT, QT_TRANSLATE_NOOP("CMainFrame", "E&xit"),
     QT_TRANSLATE_NOOP("CMainFrame", "Quit the application"),
     QT_TRANSLATE_NOOP("CMainFrame", "Exit"), nullptr, nullptr, "Ctrl+Q", false, &F::OnAppExit,
     nullptr},
    {ID_RESET, QT_TRANSLATE_NOOP("CMainFrame", "&Reset"),
     QT_TRANSLATE_NOOP("CMainFrame", "Reset settings for comparison"),
     QT_TRANSLATE_NOOP("CMainFrame", "Reset settings"), QT_TRANSLATE_NOOP("CMainFrame", "Reset"),
     "reset", nullptr, false, &F::OnReset, nullptr},
    // The option bar's button as menu commands, so their keys show.
    {ID_START_SEARCH, QT_TRANSLATE_NOOP("CMainFrame", "S&tart"),
     QT_TRANSLATE_NOOP("CMainFrame", "Start the search for similar files"),
     QT_TRANSLATE_NOOP("CMainFrame", "Start"), nullptr, nullptr, "F5; Ctrl+Return; Ctrl+Enter",
     false, &F::OnStartSearch, nullptr},
    {ID_STOP_SEARCH, QT_TRANSLATE_NOOP("CMainFrame", "St&op"),
     QT_TRANSLATE_NOOP("CMainFrame", "Interrupt the search"),
     QT_TRANSLATE_NOOP("CMainFrame", "Stop"), nullptr, nullptr, "Esc", false, &F::OnStopSearch,
     nullptr},
    {ID_SHOW_UNREAD, QT_TRANSLATE_NOOP("CMainFrame", "Show &Unread Items..."),
     QT_TRANSLATE_NOOP("CMainFrame", "List the folders and files the last search could not read"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show unread items"), nullptr, nullptr, nullptr, false,
     &F::OnShowUnread, nullptr},
    {ID_SHOW_UNMATCHED, QT_TRANSLATE_NOOP("CMainFrame", "Show Unmatched Source &Files..."),
     QT_TRANSLATE_NOOP("CMainFrame",
                       "List the source files the last search found no similar target file for"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show unmatched source files"), nullptr, nullptr, nullptr,
     false, &F::OnShowUnmatched, nullptr},
    {ID_SHOW_COVERAGE, QT_TRANSLATE_NOOP("CMainFrame", "Show Folder &Coverage..."),
     QT_TRANSLATE_NOOP("CMainFrame",
                       "Show how much of each source folder the last search found copies of"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show folder coverage"), nullptr, nullptr, nullptr, false,
     &F::OnShowCoverage, nullptr},
    {ID_SHOW_GRID, QT_TRANSLATE_NOOP("CMainFrame", "Show &Grid"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show or hide gridlines around list items"),
     QT_TRANSLATE_NOOP("CMainFrame", "Toggle grid"), nullptr, nullptr, nullptr, false, nullptr,
     &D::OnShowGrid},
    {ID_SELECT_FULL_ROW, QT_TRANSLATE_NOOP("CMainFrame", "Select &Full Row"),
     QT_TRANSLATE_NOOP("CMainFrame", "Highlight list item and its subitems"),
     QT_TRANSLATE_NOOP("CMainFrame", "Highlight the full row of the list"), nullptr, nullptr,
     nullptr, true, nullptr, &D::OnSelectFullRow},
    {ID_SHOW_SELECTED_ALWAYS, QT_TRANSLATE_NOOP("CMainFrame", "Show Selected &Always"),
     QT_TRANSLATE_NOOP("CMainFrame",
                       "Always show the selected item, even if it does not have the focus"),
     QT_TRANSLATE_NOOP("CMainFrame", "Always show the selected item"), nullptr, nullptr, nullptr,
     true, nullptr, &D::OnShowSelectedAlways},
    // A check mark each, not a radio bullet: none of the modes is exclusive here.
    {ID_SHOW_ALL, QT_TRANSLATE_NOOP("CMainFrame", "Show &All"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show all items of the target list"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show all items"), nullptr, nullptr, nullptr, true, nullptr,
     &D::OnShowAll},
    {ID_SHOW_RELATED, QT_TRANSLATE_NOOP("CMainFrame", "Show &Related"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show only related items of the target list"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show only related items"), nullptr, nullptr, nullptr, true,
     nullptr, &D::OnShowRelated},
    {ID_SELECT_RELATED, QT_TRANSLATE_NOOP("CMainFrame", "&Select Related"),
     QT_TRANSLATE_NOOP("CMainFrame", "Highlight related items of the target list"),
     QT_TRANSLATE_NOOP("CMainFrame", "Highlight related items"), nullptr, nullptr, nullptr, true,
     nullptr, &D::OnSelectRelated},
    {ID_UP_SOURCE, QT_TRANSLATE_NOOP("CMainFrame", "Up One Level &Source"),
     QT_TRANSLATE_NOOP("CMainFrame", "Go up one level in the source tree"),
     QT_TRANSLATE_NOOP("CMainFrame", "Go up one level in the source tree"),
     QT_TRANSLATE_NOOP("CMainFrame", "Up Source"), "up_source", nullptr, false, &F::OnUpSource,
     nullptr},
    {ID_UP_TARGET, QT_TRANSLATE_NOOP("CMainFrame", "Up One Level &Target"),
     QT_TRANSLATE_NOOP("CMainFrame", "Go up one level in the target tree"),
     QT_TRANSLATE_NOOP("CMainFrame", "Go up one level in the target tree"),
     QT_TRANSLATE_NOOP("CMainFrame", "Up Target"), "up_target", nullptr, false, &F::OnUpTarget,
     nullptr},
    // The faces of the two drop-down buttons do nothing; their arrows open
    // the menus.
    {ID_VIEW_MENU_BUTTON, QT_TRANSLATE_NOOP("CMainFrame", "View"),
     QT_TRANSLATE_NOOP("CMainFrame", "Set mode of view of lists"),
     QT_TRANSLATE_NOOP("CMainFrame", "Views of lists"), nullptr, "view", nullptr, false, nullptr,
     nullptr},
    {ID_RELATIONSHIP_MENU_BUTTON, QT_TRANSLATE_NOOP("CMainFrame", "Relationship"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show relationship between items of the lists"),
     QT_TRANSLATE_NOOP("CMainFrame", "Show relationship"), nullptr, "relationship", nullptr, false,
     nullptr, nullptr},
    {ID_HELP_FINDER, QT_TRANSLATE_NOOP("CMainFrame", "&Help Topics"),
     QT_TRANSLATE_NOOP("CMainFrame", "List Help topics"),
     QT_TRANSLATE_NOOP("CMainFrame", "Help Topics"), nullptr, nullptr, "F1", false,
     &F::OnHelpFinder, nullptr},
    {ID_APP_ABOUT, QT_TRANSLATE_NOOP("CMainFrame", "&About Kin..."),
     QT_TRANSLATE_NOOP("CMainFrame", "Display program information, version number and copyright"),
     QT_TRANSLATE_NOOP("CMainFrame", "About"), nullptr, nullptr, nullptr, false, &F::OnAppAbout,
     nullptr},
};

} // namespace

std::span<const SCommand> FrameCommands()
{
    return kCommands;
}

SCommandStates CommandStates(const SCommandFacts& facts)
{
    SCommandStates states;
    const bool bothChecked = facts.sourceChecks > 0 && facts.targetChecks > 0;
    states.startButton = bothChecked;
    auto& c = states.commands;
    c[ID_RESET].enabled = (facts.sourceChecks > 0 || facts.targetChecks > 0) && facts.resetAllowed;
    c[ID_SHOW_GRID].text = facts.grid ? QCoreApplication::translate("CMainFrame", "Hide &Grid")
                                      : QCoreApplication::translate("CMainFrame", "Show &Grid");
    c[ID_SELECT_FULL_ROW].checked = facts.fullRow;
    c[ID_SHOW_SELECTED_ALWAYS].checked = facts.showSelectedAlways;
    const int modes[] = {ID_SHOW_ALL, ID_SHOW_RELATED, ID_SELECT_RELATED};
    for (int i = 0; i < 3; ++i)
        c[modes[i]] = {facts.haveSources, facts.mode == i + 1, {}};
    // A run that ends before its walk empties the lists but keeps the last
    // run's store: what is exported must be what the lists show.
    c[ID_FILE_EXPORT].enabled = facts.idle && facts.haveSources;
    c[ID_FILE_EXPORT_UNMATCHED].enabled = facts.idle && facts.unmatchedComplete;
    // Start only when the button could be pressed, Stop only during a run
    // (Escape stays with dialogs, menus and the panes otherwise).
    c[ID_START_SEARCH].enabled = facts.idle && bothChecked;
    c[ID_STOP_SEARCH].enabled = !facts.idle;
    c[ID_SHOW_UNREAD].enabled = facts.idle && facts.unreadItems;
    c[ID_SHOW_UNMATCHED].enabled = facts.idle && facts.unmatchedComplete;
    c[ID_SHOW_COVERAGE].enabled = facts.idle && facts.coverageComplete;
    c[ID_UP_SOURCE].enabled = facts.canGoUpSource;
    c[ID_UP_TARGET].enabled = facts.canGoUpTarget;
    return states;
}

// The frame's part: its actions, menus and tool bar made from the table,
// and the states brought up to date.

void CMainFrame::CreateActions()
{
    for (const SCommand& command : FrameCommands()) {
        auto* action = new QAction(tr(command.text), this);
        action->setData(int(command.id));
        action->setStatusTip(tr(command.prompt));
        action->setToolTip(tr(command.tip));
        if (command.iconText)
            action->setIconText(tr(command.iconText));
        if (command.icon)
            action->setIcon(
                QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(command.icon))));
        if (command.shortcut)
            action->setShortcuts(QKeySequence::listFromString(QLatin1String(command.shortcut)));
        action->setCheckable(command.checkable);
        if (command.slot)
            connect(action, &QAction::triggered, this, command.slot);
        else if (command.displaySlot)
            connect(action, &QAction::triggered, m_display, command.displaySlot);
        m_actions[command.id] = action;
    }
}

QMenu* CMainFrame::AddMenu(QMenu* parent, const QString& title, std::initializer_list<int> ids)
{
    QMenu* menu = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(Action(id));
    }
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    return menu;
}

void CMainFrame::CreateMenus()
{
    AddMenu(nullptr, tr("&File"), {ID_FILE_EXPORT, ID_FILE_EXPORT_UNMATCHED, 0, ID_APP_EXIT});
    AddMenu(nullptr, tr("&Actions"),
            {ID_RESET, 0, ID_START_SEARCH, ID_STOP_SEARCH, 0, ID_SHOW_UNREAD, ID_SHOW_UNMATCHED,
             ID_SHOW_COVERAGE});
    QMenu* view = AddMenu(nullptr, tr("&View"),
                          {ID_SHOW_GRID, ID_SELECT_FULL_ROW, ID_SHOW_SELECTED_ALWAYS, 0});
    AddMenu(view, tr("&Relationship"), {ID_SHOW_ALL, ID_SHOW_RELATED, ID_SELECT_RELATED});
    view->addSeparator();
    AddMenu(view, tr("Go &To"), {ID_UP_SOURCE, ID_UP_TARGET});
    AddMenu(nullptr, tr("&Help"), {ID_HELP_FINDER, 0, ID_APP_ABOUT});
}

// A drop-down's menu belongs to its button, so the menu is the button's child
// for screen readers as for the event loop (an action's menu alone is not).
QToolButton* CMainFrame::AddToolButton(int id, QMenu* dropDown)
{
    QAction* action = Action(id);
    m_toolBar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
    button->setMinimumWidth(50);
    button->setMaximumWidth(100);
    if (dropDown) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
        dropDown->setParent(button, dropDown->windowFlags());
        button->setMenu(dropDown);
        action->setMenu(dropDown);
        connect(dropDown, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
    m_toolButtons[id] = button;
    return button;
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(tr("Tool bar"), this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(42, 35));
    m_toolBar->toggleViewAction()->setEnabled(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    AddToolButton(ID_UP_SOURCE);
    AddToolButton(ID_UP_TARGET);
    m_toolBar->addSeparator();
    AddToolButton(ID_RESET);
    m_toolBar->addSeparator();
    auto* view = new QMenu(tr("View"));
    view->addActions(
        {Action(ID_SHOW_GRID), Action(ID_SELECT_FULL_ROW), Action(ID_SHOW_SELECTED_ALWAYS)});
    AddToolButton(ID_VIEW_MENU_BUTTON, view);
    m_toolBar->addSeparator();
    auto* relationship = new QMenu(tr("Relationship"));
    relationship->addActions(
        {Action(ID_SHOW_ALL), Action(ID_SHOW_RELATED), Action(ID_SELECT_RELATED)});
    AddToolButton(ID_RELATIONSHIP_MENU_BUTTON, relationship);

    // The overflow button shows only when the bar is too narrow, but it is
    // always in the accessibility tree, where it would be an unnamed box.
    if (auto* more = m_toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(tr("More buttons"));
        more->setToolTip(tr("More buttons"));
    }
}

void CMainFrame::UpdateCommandStates()
{
    SCommandFacts facts;
    facts.idle = m_run.IsIdle();
    facts.resetAllowed = m_run.IsResetAllowed();
    facts.sourceChecks = Tree(kin::ESide::Source).GetCheckedCount();
    facts.targetChecks = Tree(kin::ESide::Target).GetCheckedCount();
    facts.haveSources = ResultList(kin::ESide::Source).GetItemCount() > 0;
    facts.canGoUpSource = m_sourceView->CanGoUp();
    facts.canGoUpTarget = m_targetView->CanGoUp();
    facts.grid = m_display->Grid();
    facts.fullRow = m_display->FullRow();
    facts.showSelectedAlways = m_display->ShowSelectedAlways();
    facts.mode = m_display->Mode();
    facts.unreadItems = !m_host->UnreadItems().empty();
    facts.unmatchedComplete = m_host->UnmatchedComplete();
    facts.coverageComplete = m_host->CoverageComplete();
    const SCommandStates states = CommandStates(facts);

    m_optionBar->StartButton()->setEnabled(states.startButton);
    kin::COptionSet& options = m_run.Options();
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        m_optionBar->Option(i)->setChecked(COptionBar::Flag(options, i) != 0);
    for (const auto& [id, state] : states.commands) {
        QAction* action = Action(id);
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked);
        if (!state.text.isEmpty())
            action->setText(state.text);
    }
}

void CMainFrame::OnStart()
{
    if (!m_run.IsIdle()) {
        m_run.RequestStop();
        return;
    }
    m_run.RunSearch(*m_host);
    ReturnFreedMemory();
    ShowVerdict();
    UpdateCommandStates();
    if (m_closeAfterRun)
        close();
}
