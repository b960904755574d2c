#include "app/BoundedSplitterWnd.h"
#include "app/MainFrame.h"
#include "app/MainFrameCommands.h"
#include "app/OptionBar.h"
#include "app/StartupSearch.h"
#include "app/UnmatchedDialog.h"
#include "app/UnreadItemsDialog.h"
#include "platform/DisplayText.h"
#include "platform/FileReader.h"
#include "results/KinRightView.h"
#include "results/RelationshipDisplay.h"
#include "results/ResultActions.h"
#include "results/ResultListCtrl.h"
#include "selection/DriveComboBoxEx.h"
#include "selection/FolderTreeCtrl.h"
#include "selection/KinLeftView.h"
#include "tests/support/core/DeepChain.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/widgets/ModalAnswerer.h"
#include "tests/support/widgets/WindowDriver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Pair = CWindowDriver::Pair;

Q_DECLARE_METATYPE(kin::COptionSet)

namespace {

constexpr int kFlatCount = 2000;
constexpr std::uint64_t kFlatPairs = std::uint64_t(kFlatCount) * kFlatCount;

void MakeFlatFiles(CTestTree& tree, const char* folder, int count)
{
    tree.Folder(folder);
    // One time for all: with Size and Modified every pair is decided on its
    // own, as no source repeats an earlier one's answers, so runs over these
    // last long enough to act on while they go.
    for (int i = 0; i < count; ++i) {
        tree.File(std::string(folder) + "/f" + std::to_string(i));
        tree.SetModified(std::string(folder) + "/f" + std::to_string(i), 1700000000);
    }
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutAndCommands();
    void startNeedsBothTrees();
    void stopMessages_data();
    void stopMessages();
    void searchMatchesKinSearch();
    void filesPastThePathLimit();
    void stopNoThenStopYes();
    void closeDuringRun();
    void viewOptionsAndReset();
    void splitterKeepsMinimums_data();
    void splitterKeepsMinimums();
    void accessibleStatusAndToolBar();
    void optionFollowsItsBox();
    void panesGoBeforeWhatTheyUse();
    void commandStates_data();
    void commandStates();
    void startupSearchFrom_data();
    void startupSearchFrom();
    void unreadCountText_data();
    void unreadCountText();
    void unreadItemsAfterRun();
    void unreadNamesEscaped();
    void skippedLinksJoinUnreadPane();
    void unmatchedAfterRun();
    void tabAndPaneOrders();
};

void TestMainFrame::layoutAndCommands()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt"});
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;

    QCOMPARE(frame.windowTitle(), QStringLiteral("Kinfinder"));
    QVERIFY(!(frame.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(frame.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(frame.StatusPane(0).text(), QStringLiteral("Ready"));
    QCOMPARE(frame.StatusPane(1).text(), QStringLiteral(" "));
    QCOMPARE(frame.StatusPane(1).width(), 200);
    QCOMPARE(frame.ProgressBar(), nullptr);

    // The panes sit where the rest of the program looks for them.
    QCOMPARE(frame.Splitter().GetPane(0, 1), &frame.ResultView(kin::ESide::Source));
    QCOMPARE(frame.Splitter().GetPane(1, 1), &frame.ResultView(kin::ESide::Target));
    QCOMPARE(frame.ResultView(kin::ESide::Source).Caption(),
             QStringLiteral("Similar files in source"));
    QCOMPARE(frame.ResultView(kin::ESide::Target).Caption(),
             QStringLiteral("Similar files in target"));

    const struct
    {
        int id;
        const char* text;
        const char* prompt;
    } commands[] = {
        {ID_RESET, "&Reset", "Reset settings for comparison"},
        {ID_SHOW_GRID, "Show &Grid", "Show or hide gridlines around list items"},
        {ID_SELECT_FULL_ROW, "Select &Full Row", "Highlight list item and its subitems"},
        {ID_SHOW_SELECTED_ALWAYS, "Show Selected &Always",
         "Always show the selected item, even if it does not have the focus"},
        {ID_SHOW_ALL, "Show &All", "Show all items of the target list"},
        {ID_SHOW_RELATED, "Show &Related", "Show only related items of the target list"},
        {ID_SELECT_RELATED, "&Select Related", "Highlight related items of the target list"},
        {ID_UP_SOURCE, "Up One Level &Source", "Go up one level in the source tree"},
        {ID_UP_TARGET, "Up One Level &Target", "Go up one level in the target tree"},
        {ID_APP_EXIT, "E&xit", "Quit the application"},
        {ID_HELP_FINDER, "&Help Topics", "List Help topics"},
        {ID_APP_ABOUT, "&About Kin...",
         "Display program information, version number and copyright"},
    };
    for (const auto& command : commands) {
        QAction* action = frame.Action(command.id);
        QVERIFY2(action, command.text);
        QCOMPARE(action->text(), QString::fromUtf8(command.text));
        QCOMPARE(action->statusTip(), QString::fromUtf8(command.prompt));
    }

    const struct
    {
        int id;
        const char* text;
        const char* tip;
        const char* prompt;
    } buttons[] = {
        {ID_UP_SOURCE, "Up Source", "Go up one level in the source tree",
         "Go up one level in the source tree"},
        {ID_UP_TARGET, "Up Target", "Go up one level in the target tree",
         "Go up one level in the target tree"},
        {ID_RESET, "Reset", "Reset settings", "Reset settings for comparison"},
        {ID_VIEW_MENU_BUTTON, "View", "Views of lists", "Set mode of view of lists"},
        {ID_RELATIONSHIP_MENU_BUTTON, "Relationship", "Show relationship",
         "Show relationship between items of the lists"},
    };
    for (const auto& button : buttons) {
        QToolButton* tool = frame.ToolButton(button.id);
        QVERIFY2(tool, button.text);
        QCOMPARE(tool->text(), QString::fromUtf8(button.text));
        QCOMPARE(tool->toolTip(), QString::fromUtf8(button.tip));
        QCOMPARE(tool->defaultAction()->statusTip(), QString::fromUtf8(button.prompt));
        QCOMPARE(tool->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // One action for the button and the menu item, so they never disagree.
        QCOMPARE(tool->defaultAction(), frame.Action(button.id));
    }
    QCOMPARE(frame.ToolButton(ID_VIEW_MENU_BUTTON)->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(frame.ToolButton(ID_VIEW_MENU_BUTTON)->menu()->actions().size(), 3);
    QCOMPARE(frame.ToolButton(ID_RELATIONSHIP_MENU_BUTTON)->menu()->actions().size(), 3);

    // No search yet: the relationship items are unavailable, Show All ticked.
    QVERIFY(!frame.Action(ID_SHOW_ALL)->isEnabled());
    QVERIFY(frame.Action(ID_SHOW_ALL)->isChecked());
    QVERIFY(!frame.Action(ID_RESET)->isEnabled());

    const char* options[] = {"Name", "Extension", "Size", "Created", "Modified", "Content"};
    for (int i = 0; i < COptionBar::OptionCount; ++i) {
        QCheckBox* box = frame.OptionBar().Option(i);
        QCOMPARE(box->text(), QString::fromLatin1(options[i]));
        QVERIFY(box->isEnabled());
        QVERIFY(!box->isChecked());
    }
    QVERIFY(frame.OptionBar().StartButton()->font().bold());
    // The option bar stands between the panes and the status bar.
    QVERIFY(frame.OptionBar().mapTo(&frame, QPoint(0, 0)).y() >
            frame.Splitter().mapTo(&frame, QPoint(0, 0)).y());
}

void TestMainFrame::startNeedsBothTrees()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a", "f tgt/a"});
    CWindowDriver w(tree);
    QVERIFY(!w.StartButton()->isEnabled());
    w.Check(kin::ESide::Source, w.volumes[0].mountPath);
    QVERIFY(!w.StartButton()->isEnabled());
    QVERIFY(w.frame->Action(ID_RESET)->isEnabled());
    w.Check(kin::ESide::Target, w.volumes[1].mountPath);
    QVERIFY(w.StartButton()->isEnabled());
    CFolderTreeCtrl& source = w.frame->Tree(kin::ESide::Source);
    source.SetCheck(source.GetFirstCheckedItem(), false);
    QVERIFY(!w.StartButton()->isEnabled());
}

void TestMainFrame::stopMessages_data()
{
    QTest::addColumn<bool>("tickName");
    QTest::addColumn<bool>("sourceFiles");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focus");
    QTest::newRow("no option") << false << true
                               << QStringLiteral(
                                      "Choose at least one option of similarity of files!")
                               << int(kin::EFocusTarget::NameOption);
    QTest::newRow("empty source") << true << false << QStringLiteral("No files in the source!")
                                  << int(kin::EFocusTarget::SourceTree);
    QTest::newRow("empty target") << true << true << QStringLiteral("No files in the target!")
                                  << int(kin::EFocusTarget::TargetTree);
}

void TestMainFrame::stopMessages()
{
    QFETCH(bool, tickName);
    QFETCH(bool, sourceFiles);
    QFETCH(QString, text);
    QFETCH(int, focus);

    CTestTree tree;
    tree.Build({"d src", "d src/empty", "d tgt", "d tgt/empty"});
    if (sourceFiles)
        tree.File("src/a");
    if (!tickName)
        tree.File("tgt/a");
    CWindowDriver w(tree);
    w.CheckBoth();
    if (tickName)
        w.Tick(COptionBar::Name);
    CModalAnswerer answerer;
    w.PressStart();

    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Kin"));
    QCOMPARE(answerer.Seen()[0].text, text);
    QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Critical);
    QWidget* const expected[] = {w.frame->OptionBar().Option(COptionBar::Name),
                                 &w.frame->Tree(kin::ESide::Source),
                                 &w.frame->Tree(kin::ESide::Target)};
    QCOMPARE(w.frame->focusWidget(), expected[focus]);
    QCOMPARE(w.StartButton()->text(), QStringLiteral("Start"));
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        QVERIFY(w.frame->OptionBar().Option(i)->isEnabled());
    QVERIFY(w.frame->Tree(kin::ESide::Source).IsInputEnabled());
    QVERIFY(w.frame->Tree(kin::ESide::Target).IsInputEnabled());
    QCOMPARE(w.frame->ProgressBar(), nullptr);
    QVERIFY(w.frame->Run().IsIdle());
}

static std::vector<Pair> KinSearchPairs(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KIN_PROGRAM_KIN_SEARCH), arguments);
    if (!process.waitForFinished(60000))
        return {};
    std::vector<Pair> pairs;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        pairs.emplace_back(line.left(tab).toStdString(), line.mid(tab + 1).toStdString());
    }
    return pairs;
}

void TestMainFrame::searchMatchesKinSearch()
{
    CTestTree tree;
    tree.Build({"d src", "d src/sub", "d tgt", "d tgt/x", "d tgt/x/y", "f src/a.txt one",
                "f src/sub/b.txt two", "f src/c.dat", "f src/lonely.md", "f tgt/A.TXT",
                "f tgt/x/b.txt", "f tgt/x/y/a.txt", "f tgt/x/c.dat", "f tgt/x/y/b.txt",
                "f tgt/a.md"});
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    QVERIFY(w.frame->Run().Options().name);

    CModalAnswerer answerer;
    bool currentFileShown = false;
    answerer.OnEachBox([&](QMessageBox*) {
        currentFileShown = w.frame->ResultView(kin::ESide::Source).CurrentFileLine().isVisible();
    });
    w.PressStart();

    const std::vector<Pair> pairs = w.Pairs();
    QCOMPARE(pairs.size(), std::size_t(6));
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Kin"));
    QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Information);
    QCOMPARE(answerer.Seen()[0].text,
             QStringLiteral("Under given options of similarity of files\nthere are 6 similar files "
                            "in the target\nfor 3 files in the source."));
    // The summary comes after the current-file lines have gone.
    QVERIFY(!currentFileShown);

    // Every match is in the lists once the run is over.
    CResultListCtrl& upper = w.frame->ResultList(kin::ESide::Source);
    CResultListCtrl& lower = w.frame->ResultList(kin::ESide::Target);
    QCOMPARE(upper.GetItemCount(), 3);
    QCOMPARE(lower.GetItemCount(), 6);
    QCOMPARE(lower.Model().FullPath(5), pairs[5].second);
    QCOMPARE(w.frame->StatusPane(0).text(), QString());
    QCOMPARE(w.frame->StatusPane(1).text(), QString());
    QVERIFY(w.frame->Action(ID_SHOW_RELATED)->isEnabled());

    QProgressBar* bar = w.frame->ProgressBar();
    QVERIFY(bar);
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->maximum(), 1000);

    const std::vector<Pair> expected =
        KinSearchPairs({QStringLiteral("--name"), QStringLiteral("--source"),
                        QString::fromStdString(tree.Path("src")), QStringLiteral("--target"),
                        QString::fromStdString(tree.Path("tgt"))});

    // A second run empties the lists, finds the same and reuses the bar.
    answerer.Clear();
    w.PressStart();
    QCOMPARE(w.frame->ProgressBar(), bar);
    QCOMPARE(w.frame->findChildren<QProgressBar*>().size(), 1);
    QCOMPARE(w.Pairs(), pairs);
    QCOMPARE(upper.GetItemCount(), 3);
    QCOMPARE(pairs, expected);
}

// Chains 200 folders deep with 60-byte names on both sides: every file
// reaches both lists, its folder shown whole, though the paths are twice the
// kernel's limit.
void TestMainFrame::filesPastThePathLimit()
{
    constexpr int kLevels = 200;
    CTestTree tree;
    tree.Build({"d src", "d tgt"});
    const kin::SDeepCleanUp cleanSource{tree.Path("src")};
    const kin::SDeepCleanUp cleanTarget{tree.Path("tgt")};
    QVERIFY(kin::BuildDeepChain(tree.Path("src"), kLevels, "f.txt", 1));
    QVERIFY(kin::BuildDeepChain(tree.Path("tgt"), kLevels, "f.txt", 1));
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Size);
    w.Tick(COptionBar::Content);
    const QList<CModalAnswerer::SSeen> seen = w.Search();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Under given options of similarity of files\nthere are "
                                          "200 similar files in the target\nfor 200 files in the "
                                          "source."));
    CResultListCtrl& upper = w.frame->ResultList(kin::ESide::Source);
    CResultListCtrl& lower = w.frame->ResultList(kin::ESide::Target);
    QCOMPARE(upper.GetItemCount(), kLevels);
    QCOMPARE(lower.GetItemCount(), kLevels);
    // The walk takes each folder in its listing's order, so the deepest file
    // may come anywhere.
    int deepestRow = 0;
    for (int row = 1; row < kLevels; ++row) {
        if (lower.Model().FullPath(row).size() > lower.Model().FullPath(deepestRow).size())
            deepestRow = row;
    }
    const std::string deepest = lower.Model().FullPath(deepestRow);
    QVERIFY(deepest.size() > 2 * 4096);
    const QString folder =
        lower.Model().index(deepestRow, CResultModel::ColumnFolder).data().toString();
    QCOMPARE(folder.toStdString() + "/f.txt", deepest);
}

void TestMainFrame::stopNoThenStopYes()
{
    // Every empty source file is the size and time of every empty target
    // file: four million pairs, long enough to press Stop twice. The first
    // press comes with the first events the run lets through.
    CTestTree tree;
    MakeFlatFiles(tree, "src", kFlatCount);
    MakeFlatFiles(tree, "tgt", kFlatCount);
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Size);
    w.Tick(COptionBar::Modified);
    // Content walks the source as it goes and decides each pair there.
    w.Tick(COptionBar::Content);

    CModalAnswerer answerer;
    answerer.Queue(QMessageBox::No);
    answerer.Queue(QMessageBox::Yes);
    std::vector<std::uint64_t> pairsAtQuestion;
    std::vector<bool> linesShown;
    bool stopWanted = true;
    bool barOverPane = false;
    answerer.OnEachBox([&](QMessageBox* box) {
        if (box->icon() != QMessageBox::Question)
            return;
        pairsAtQuestion.push_back(w.frame->Run().Store().TargetCount());
        linesShown.push_back(w.frame->ResultView(kin::ESide::Target).CurrentFileLine().isVisible());
        const QProgressBar* bar = w.frame->ProgressBar();
        barOverPane =
            bar && bar->isVisible() && bar->geometry() == w.frame->StatusPane(0).geometry();
        // Stop again once the run goes on after this No.
        stopWanted = pairsAtQuestion.size() == 1;
    });
    // Presses Stop whenever the run lets events through and no box is open;
    // the second time only once pairs are found, as counting may take long
    // enough on a loaded machine for both presses.
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, w.StartButton(), [&] {
        if (!stopWanted || w.frame->Run().IsIdle() || QApplication::activeModalWidget())
            return;
        if (!pairsAtQuestion.empty() && w.frame->Run().Store().TargetCount() == 0)
            return;
        QCOMPARE(w.StartButton()->text(), QStringLiteral("Stop"));
        QVERIFY(!w.frame->OptionBar().Option(COptionBar::Size)->isEnabled());
        QVERIFY(!w.frame->Action(ID_RESET)->isEnabled());
        stopWanted = false;
        w.StartButton()->click();
    });
    stopper.start();
    w.PressStart();

    QCOMPARE(answerer.Seen().size(), 3);
    for (const CModalAnswerer::SSeen& seen : answerer.Seen())
        QCOMPARE(seen.title, QStringLiteral("Kin"));
    QCOMPARE(answerer.Seen()[0].text, QStringLiteral("Interrupt the search?"));
    QCOMPARE(answerer.Seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(answerer.Seen()[1].icon, QMessageBox::Question);
    QCOMPARE(answerer.Seen()[2].icon, QMessageBox::Information);
    QCOMPARE(pairsAtQuestion.size(), std::size_t(2));
    QVERIFY(pairsAtQuestion[1] > pairsAtQuestion[0]);
    // The first press may come while the files are still being counted; the
    // second, with pairs found, comes during the walk.
    QVERIFY(linesShown[1]);
    QVERIFY(barOverPane);

    // Yes ended the walk: nothing more was found, and the lists show it all.
    const std::uint64_t found = w.frame->Run().Store().TargetCount();
    QVERIFY(found < kFlatPairs);
    QCOMPARE(found, pairsAtQuestion[1]);
    QCOMPARE(static_cast<std::uint64_t>(w.frame->ResultList(kin::ESide::Target).GetItemCount()),
             found);
    QVERIFY(answerer.Seen()[2].text.contains(QStringLiteral("there are %1 similar").arg(found)));
    QCOMPARE(w.StartButton()->text(), QStringLiteral("Start"));
    QVERIFY(w.frame->Run().IsIdle());
    QVERIFY(w.frame->Action(ID_RESET)->isEnabled());
}

void TestMainFrame::closeDuringRun()
{
    CTestTree tree;
    MakeFlatFiles(tree, "src", kFlatCount);
    MakeFlatFiles(tree, "tgt", kFlatCount);
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Size);
    w.Tick(COptionBar::Modified);
    // Content walks the source as it goes and decides each pair there.
    w.Tick(COptionBar::Content);

    CModalAnswerer answerer;
    bool closedDuringRun = false;
    QTimer::singleShot(0, w.frame.get(), [&w, &closedDuringRun] {
        closedDuringRun = !w.frame->Run().IsIdle();
        w.frame->close();
        // The close waits for the run to end.
        QVERIFY(w.frame->isVisible());
    });
    w.PressStart();

    QVERIFY(closedDuringRun);
    QVERIFY(answerer.Seen().isEmpty());
    QVERIFY(!w.frame->isVisible());
    QVERIFY(w.frame->Run().IsIdle());
    QVERIFY(w.frame->Run().Store().TargetCount() < kFlatPairs);
    QVERIFY(w.frame->Tree(kin::ESide::Source).IsInputEnabled());
}

void TestMainFrame::viewOptionsAndReset()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a", "f tgt/a"});
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    CResultListCtrl& upper = frame.ResultList(kin::ESide::Source);
    CResultListCtrl& lower = frame.ResultList(kin::ESide::Target);

    frame.Action(ID_SHOW_GRID)->trigger();
    QCOMPARE(frame.Action(ID_SHOW_GRID)->text(), QStringLiteral("Hide &Grid"));
    QVERIFY(upper.showGrid() && lower.showGrid());
    frame.Action(ID_SHOW_GRID)->trigger();
    QCOMPARE(frame.Action(ID_SHOW_GRID)->text(), QStringLiteral("Show &Grid"));
    QVERIFY(!upper.showGrid() && !lower.showGrid());
    frame.Action(ID_SELECT_FULL_ROW)->trigger();
    QVERIFY(frame.Action(ID_SELECT_FULL_ROW)->isChecked());
    QVERIFY(upper.FullRowSelect() && lower.FullRowSelect());

    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Tick(COptionBar::Content);
    CModalAnswerer answerer;
    w.PressStart();
    QCOMPARE(lower.GetItemCount(), 1);

    // Select Related turns Show Selected Always on.
    QVERIFY(!frame.Display().ShowSelectedAlways());
    frame.Action(ID_SELECT_RELATED)->trigger();
    QVERIFY(frame.Display().ShowSelectedAlways());
    QVERIFY(frame.Action(ID_SHOW_SELECTED_ALWAYS)->isChecked());
    QCOMPARE(frame.Display().Mode(), int(CRelationshipDisplay::SelectRelated));

    frame.Action(ID_RESET)->trigger();
    QCOMPARE(frame.Tree(kin::ESide::Source).GetCheckedCount(), 0);
    QCOMPARE(frame.Tree(kin::ESide::Target).GetCheckedCount(), 0);
    QCOMPARE(upper.GetItemCount(), 0);
    QCOMPARE(lower.GetItemCount(), 0);
    QCOMPARE(frame.Run().Store().TargetCount(), std::uint64_t(0));
    QVERIFY(!frame.Run().Options().Any());
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        QVERIFY(!frame.OptionBar().Option(i)->isChecked());
    QCOMPARE(frame.Display().Mode(), int(CRelationshipDisplay::ShowAll));
    QVERIFY(frame.Display().FullRow() && frame.Display().ShowSelectedAlways());
    QVERIFY(!frame.Action(ID_RESET)->isEnabled());
}

void TestMainFrame::splitterKeepsMinimums_data()
{
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<int>("column0");
    QTest::addColumn<int>("row0");
    QTest::newRow("far left and up") << QPoint(-2000, -2000) << 100 << 50;
    QTest::newRow("far right and down") << QPoint(2000, 2000) << -100 << -50;
}

void TestMainFrame::splitterKeepsMinimums()
{
    QFETCH(QPoint, drag);
    QFETCH(int, column0);
    QFETCH(int, row0);

    CBoundedSplitterWnd splitter;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            splitter.SetPane(r, c, new QWidget);
    splitter.SetColumnInfo(0, 200, 100);
    splitter.SetColumnInfo(1, 400, 100);
    splitter.SetRowInfo(0, 150, 50);
    splitter.SetRowInfo(1, 150, 50);
    splitter.resize(600, 400);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    QCOMPARE(splitter.ColumnWidth(0), 200);
    QCOMPARE(splitter.ColumnWidth(1), 600 - 200 - splitter.BarThickness());

    // Drag the crossing of the two bars.
    const QPoint crossing(splitter.ColumnWidth(0) + splitter.BarThickness() / 2,
                          splitter.RowHeight(0) + splitter.BarThickness() / 2);
    QTest::mousePress(&splitter, Qt::LeftButton, {}, crossing);
    QMouseEvent move(QEvent::MouseMove, QPointF(crossing + drag), QPointF(crossing + drag),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splitter, &move);
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, crossing + drag);

    const int columns = splitter.ColumnWidth(0) + splitter.ColumnWidth(1);
    const int rows = splitter.RowHeight(0) + splitter.RowHeight(1);
    if (column0 > 0) {
        QCOMPARE(splitter.ColumnWidth(0), column0);
        QVERIFY(splitter.RowHeight(0) >= row0 && splitter.RowHeight(0) <= row0 + 2);
    } else {
        QCOMPARE(splitter.ColumnWidth(1), -column0);
        QCOMPARE(splitter.RowHeight(1), -row0);
    }
    QCOMPARE(columns, 600 - splitter.BarThickness());
    QCOMPARE(rows, 400 - splitter.BarThickness());

    // Growing the window grows only the last column and row.
    const int first = splitter.ColumnWidth(0);
    splitter.resize(900, 600);
    QCOMPARE(splitter.ColumnWidth(0), first);
}

QTEST_MAIN(TestMainFrame)

void TestMainFrame::unreadCountText_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0 << 0 << QString();
    QTest::newRow("one folder") << 1 << 0 << QStringLiteral("1 folder could not be read");
    QTest::newRow("one file") << 0 << 1 << QStringLiteral("1 file could not be read");
    QTest::newRow("both, plural first")
        << 3 << 1 << QStringLiteral("3 folders and 1 file could not be read");
    QTest::newRow("both, plural last")
        << 1 << 2 << QStringLiteral("1 folder and 2 files could not be read");
    QTest::newRow("files only") << 0 << 5 << QStringLiteral("5 files could not be read");
}

void TestMainFrame::unreadCountText()
{
    QFETCH(int, folders);
    QFETCH(int, files);
    QFETCH(QString, text);
    std::vector<SUnreadItem> items;
    // Interleaved, as a run meets them.
    for (int i = 0; i < std::max(folders, files); ++i) {
        if (i < files)
            items.push_back({"/f" + std::to_string(i), EACCES, kin::EUnreadKind::File});
        if (i < folders)
            items.push_back({"/d" + std::to_string(i), EACCES, kin::EUnreadKind::Folder});
    }
    QCOMPARE(UnreadCountText(items), text);
}

namespace {

// Fails the opens of some paths as a vanished file would.
class CFailingOpener final : public kin::IFileOpener
{
public:
    CFailingOpener(std::vector<std::string> failing, std::string missing)
        : m_failing(std::move(failing)), m_missing(std::move(missing))
    {
    }
    bool Open(kin::CFileReader& reader, const kin::SFileLocation& where,
              const std::string& path) override
    {
        const bool fails = std::find(m_failing.begin(), m_failing.end(), path) != m_failing.end();
        return fails ? reader.Open(m_missing) : reader.Open(where, path);
    }

private:
    std::vector<std::string> m_failing;
    std::string m_missing;
};

// Tells the window's host of a link not followed at every open of a
// source file, as the walk tells it of links inside the sets' folders.
class CLinkTellingOpener final : public kin::IFileOpener
{
public:
    CLinkTellingOpener(kin::ISearchHost& host, std::string sourceFolder)
        : m_host(host), m_sourceFolder(std::move(sourceFolder))
    {
    }
    bool Open(kin::CFileReader& reader, const kin::SFileLocation& where,
              const std::string& path) override
    {
        if (path.rfind(m_sourceFolder, 0) == 0)
            m_host.ReportSkippedLink(path + ".link");
        return reader.Open(where, path);
    }

private:
    kin::ISearchHost& m_host;
    std::string m_sourceFolder;
};

} // namespace

// As root nothing is refused, so the unread folder is a checked root that is
// gone by the time the run lists it, and the unread file one whose open fails.
void TestMainFrame::unreadItemsAfterRun()
{
    CTestTree tree;
    tree.Build(
        {"d src", "d tgt", "d gone", "f src/a one", "f src/b two", "f tgt/a one", "f tgt/b two"});
    CWindowDriver w(tree, {"gone"});
    CMainFrame& frame = *w.frame;
    w.CheckBoth();
    w.Check(kin::ESide::Source, w.volumes[2].mountPath);
    QVERIFY(QDir(QString::fromStdString(tree.Path("gone"))).removeRecursively());
    CFailingOpener opener({tree.Path("src/a")}, tree.Path("missing"));
    frame.Run().SetFileOpener(&opener);
    w.Tick(COptionBar::Content);
    QAction* show = frame.Action(ID_SHOW_UNREAD);
    QVERIFY(show);
    QVERIFY(!show->isEnabled());

    CModalAnswerer answerer;
    w.PressStart();
    QCOMPARE(w.Pairs(), (std::vector<Pair>{{tree.Path("src/b"), tree.Path("tgt/b")}}));
    // The summary keeps its words; the status bar tells what was skipped.
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].text,
             QStringLiteral("Under given options of similarity of files\nthere are 1 similar files "
                            "in the target\nfor 1 files in the source."));
    const QString count = QStringLiteral("1 folder and 1 file could not be read");
    QCOMPARE(frame.StatusPane(0).text(), count);
    QVERIFY(show->isEnabled());
    // A prompt that comes and goes leaves the count, not "Ready".
    frame.statusBar()->showMessage(QStringLiteral("a prompt"));
    frame.statusBar()->clearMessage();
    QCOMPARE(frame.StatusPane(0).text(), count);

    QStringList rows;
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<CUnreadItemsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i)
            rows << dialog->List()->topLevelItem(i)->text(0) + QLatin1Char('|') +
                        dialog->List()->topLevelItem(i)->text(1);
        QVERIFY(dialog->CopyButton()->isEnabled());
        dialog->CopyButton()->click();
        dialog->reject();
    });
    show->trigger();
    const QString gone = QString::fromStdString(tree.Path("gone"));
    const QString a = QString::fromStdString(tree.Path("src/a"));
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    QCOMPARE(rows, (QStringList{gone + QLatin1Char('|') + reason, a + QLatin1Char('|') + reason}));
    QCOMPARE(w.desktop->clipboard.size(), 1);
    QCOMPARE(w.desktop->clipboard[0], gone + QLatin1Char('\t') + reason + QLatin1Char('\n') + a +
                                          QLatin1Char('\t') + reason);

    // Reset forgets them with the results.
    frame.OnReset();
    QCOMPARE(frame.StatusPane(0).text(), QStringLiteral("Ready"));
    QVERIFY(!show->isEnabled());

    // A run that reads everything says nothing and offers nothing.
    frame.Run().SetFileOpener(nullptr);
    w.CheckBoth();
    w.Tick(COptionBar::Content);
    answerer.Clear();
    w.PressStart();
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(frame.StatusPane(0).text(), QString());
    QVERIFY(!show->isEnabled());
}

void TestMainFrame::accessibleStatusAndToolBar()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt"});
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;

    // The status panes are read by their text, whatever it is at the time.
    QAccessibleInterface* pane0 = QAccessible::queryAccessibleInterface(&frame.StatusPane(0));
    QCOMPARE(pane0->text(QAccessible::Name), QStringLiteral("Ready"));
    frame.StatusPane(0).setText(QStringLiteral("Counting of files in the source..."));
    QCOMPARE(pane0->text(QAccessible::Name), QStringLiteral("Counting of files in the source..."));
    frame.StatusPane(1).setText(QStringLiteral("Source: 3 of 9"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&frame.StatusPane(1))->text(QAccessible::Name),
             QStringLiteral("Source: 3 of 9"));

    // Each drop-down button holds its menu, and the menu its commands.
    const struct
    {
        int id;
        const char* items[3];
    } dropDowns[] = {
        {ID_VIEW_MENU_BUTTON, {"Show Grid", "Select Full Row", "Show Selected Always"}},
        {ID_RELATIONSHIP_MENU_BUTTON, {"Show All", "Show Related", "Select Related"}},
    };
    for (const auto& dropDown : dropDowns) {
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(frame.ToolButton(dropDown.id));
        QCOMPARE(button->childCount(), 1);
        QAccessibleInterface* menu = button->child(0);
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QStringList names;
        for (int i = 0; i < menu->childCount(); ++i)
            names << menu->child(i)->text(QAccessible::Name);
        QStringList expected;
        for (const char* item : dropDown.items)
            expected << QString::fromLatin1(item);
        QCOMPARE(names, expected);
    }

    // Nothing on the tool bar goes unnamed, its overflow button included.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&frame.ToolBar());
    int named = 0;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* child = bar->child(i);
        // Separators are bare panes, which screen readers pass over.
        if (child->object()->inherits("QToolBarSeparator"))
            continue;
        QVERIFY2(!child->text(QAccessible::Name).isEmpty(),
                 child->object()->metaObject()->className());
        ++named;
    }
    QCOMPARE(named, 6);
}

// However the box changes (a click, the space bar, a screen reader's Toggle
// action, setChecked), the option is what the box shows.
void TestMainFrame::optionFollowsItsBox()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt"});
    CWindowDriver w(tree);
    kin::COptionSet& options = w.frame->Run().Options();

    QCheckBox* name = w.frame->OptionBar().Option(COptionBar::Name);
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(name)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(name->isChecked());
    QCOMPARE(options.name, 1);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(options.name, 0);

    w.frame->OptionBar().Option(COptionBar::Content)->setChecked(true);
    QCOMPARE(options.content, 1);
    w.Tick(COptionBar::Content);
    QCOMPARE(options.content, 0);
    w.frame->OptionBar().Option(COptionBar::Size)->setFocus();
    QTest::keyClick(w.frame->OptionBar().Option(COptionBar::Size), Qt::Key_Space);
    QCOMPARE(options.size, 1);
    QCOMPARE(options, (kin::COptionSet{0, 0, 0, 1, 0, 0}));

    // And the box shows the option when the option changes under it.
    w.frame->Action(ID_RESET)->setEnabled(true);
    w.CheckBoth();
    w.frame->OnReset();
    QVERIFY(!w.frame->OptionBar().Option(COptionBar::Size)->isChecked());
    QCOMPARE(options, kin::COptionSet{});
}

namespace {

// Notes, as it goes, whether the list it watches is still there.
class CWatchingServices final : public IDesktopServices
{
public:
    CWatchingServices(QPointer<CResultListCtrl> list, bool& listOutlived)
        : m_list(std::move(list)), m_listOutlived(listOutlived)
    {
    }
    ~CWatchingServices() override { m_listOutlived = !m_list.isNull(); }
    bool OpenUrl(const QUrl&) override { return true; }
    void ShowItems(const QUrl&) override {}
    void SetClipboardPaths(const QString&, const QByteArray&) override {}

private:
    QPointer<CResultListCtrl> m_list;
    bool& m_listOutlived;
};

} // namespace

// The lists refer to the run's store and to the desktop services: they go
// first when the window goes.
void TestMainFrame::panesGoBeforeWhatTheyUse()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a", "f tgt/a"});
    bool listOutlived = true;
    {
        CWindowDriver w(tree);
        w.frame->SetDesktopServices(std::make_unique<CWatchingServices>(
            &w.frame->ResultList(kin::ESide::Target), listOutlived));
        w.CheckBoth();
        w.Tick(COptionBar::Name);
        CModalAnswerer answerer;
        w.PressStart();
        QCOMPARE(w.frame->ResultList(kin::ESide::Target).GetItemCount(), 1);
    }
    QVERIFY(!listOutlived);
}

void TestMainFrame::commandStates_data()
{
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("resetAllowed");
    QTest::addColumn<int>("sourceChecks");
    QTest::addColumn<int>("targetChecks");
    QTest::addColumn<bool>("haveSources");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<QString>("up");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("grid");
    // The commands enabled, and those checked, by short names.
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("checked");

    QTest::newRow("fresh") << true << true << 0 << 0 << false << false << "" << 1 << false << ""
                           << "all";
    QTest::newRow("source only") << true << true << 2 << 0 << false << false << "" << 1 << false
                                 << "reset"
                                 << "all";
    QTest::newRow("target only") << true << true << 0 << 1 << false << false << "" << 1 << false
                                 << "reset"
                                 << "all";
    QTest::newRow("both checked") << true << true << 1 << 1 << false << false << "" << 1 << false
                                  << "button start reset"
                                  << "all";
    QTest::newRow("during a run") << false << false << 1 << 1 << true << true << "" << 1 << false
                                  << "button stop modes"
                                  << "all";
    QTest::newRow("after a run") << true << true << 1 << 1 << true << false << "" << 2 << true
                                 << "button start reset export modes"
                                 << "related";
    QTest::newRow("after a run that skipped some")
        << true << true << 1 << 1 << true << true << "" << 3 << false
        << "button start reset export modes unread"
        << "select";
    QTest::newRow("ended before its walk") << true << true << 1 << 1 << false << true << "" << 1
                                           << false << "button start reset unread"
                                           << "all";
    QTest::newRow("reset refused") << true << false << 1 << 1 << true << false << "" << 1 << false
                                   << "button start export modes"
                                   << "all";
    QTest::newRow("up source") << true << true << 0 << 0 << false << false << "source" << 1 << false
                               << "up-source"
                               << "all";
    QTest::newRow("up both") << true << true << 0 << 0 << false << false << "source target" << 1
                             << false << "up-source up-target"
                             << "all";
}

void TestMainFrame::commandStates()
{
    QFETCH(bool, idle);
    QFETCH(bool, resetAllowed);
    QFETCH(int, sourceChecks);
    QFETCH(int, targetChecks);
    QFETCH(bool, haveSources);
    QFETCH(bool, unread);
    QFETCH(QString, up);
    QFETCH(int, mode);
    QFETCH(bool, grid);
    QFETCH(QString, enabled);
    QFETCH(QString, checked);

    SCommandFacts facts;
    facts.idle = idle;
    facts.resetAllowed = resetAllowed;
    facts.sourceChecks = sourceChecks;
    facts.targetChecks = targetChecks;
    facts.haveSources = haveSources;
    facts.unreadItems = unread;
    facts.canGoUpSource = up.contains(QStringLiteral("source"));
    facts.canGoUpTarget = up.contains(QStringLiteral("target"));
    facts.mode = mode;
    facts.grid = grid;
    facts.fullRow = true;
    const SCommandStates states = CommandStates(facts);

    // The three modes are enabled together, under one name.
    const struct
    {
        int id;
        const char* enabledName;
        const char* checkedName;
    } named[] = {
        {ID_START_SEARCH, "start", nullptr},    {ID_STOP_SEARCH, "stop", nullptr},
        {ID_RESET, "reset", nullptr},           {ID_FILE_EXPORT, "export", nullptr},
        {ID_SHOW_ALL, "modes", "all"},          {ID_SHOW_RELATED, nullptr, "related"},
        {ID_SELECT_RELATED, nullptr, "select"}, {ID_SHOW_UNREAD, "unread", nullptr},
        {ID_UP_SOURCE, "up-source", nullptr},   {ID_UP_TARGET, "up-target", nullptr},
    };
    QStringList on;
    QStringList ticked;
    if (states.startButton)
        on << QStringLiteral("button");
    for (const auto& command : named) {
        const SCommandState state = states.commands.at(command.id);
        if (state.enabled && command.enabledName)
            on << QString::fromLatin1(command.enabledName);
        if (state.checked && command.checkedName)
            ticked << QString::fromLatin1(command.checkedName);
    }
    QCOMPARE(on.join(QLatin1Char(' ')), enabled);
    QCOMPARE(ticked.join(QLatin1Char(' ')), checked);
    QCOMPARE(states.commands.at(ID_SHOW_RELATED).enabled, haveSources);
    QCOMPARE(states.commands.at(ID_SHOW_GRID).text,
             grid ? QStringLiteral("Hide &Grid") : QStringLiteral("Show &Grid"));
    QVERIFY(states.commands.at(ID_SELECT_FULL_ROW).checked);
    QVERIFY(!states.commands.at(ID_SHOW_SELECTED_ALWAYS).checked);
}

void TestMainFrame::startupSearchFrom_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("search");
    QTest::addColumn<kin::COptionSet>("expected");
    const kin::COptionSet none{};
    kin::COptionSet name{};
    name.name = 1;
    kin::COptionSet sizeAndContent{};
    sizeAndContent.size = 1;
    sizeAndContent.content = 1;
    QTest::newRow("unset") << QByteArray() << QByteArray() << QByteArray() << false << none;
    QTest::newRow("no target") << QByteArray("/a") << QByteArray() << QByteArray("size") << false
                               << none;
    QTest::newRow("no source") << QByteArray() << QByteArray("/b") << QByteArray() << false << none;
    QTest::newRow("Name alone by default")
        << QByteArray("/a") << QByteArray("/b") << QByteArray() << true << name;
    QTest::newRow("any case, blanks, unknown words")
        << QByteArray("/a") << QByteArray("/b") << QByteArray(" Size,CONTENT , colour,") << true
        << sizeAndContent;
    QTest::newRow("only unknown words")
        << QByteArray("/a") << QByteArray("/b") << QByteArray("colour") << true << none;
}

void TestMainFrame::startupSearchFrom()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, options);
    QFETCH(bool, search);
    QFETCH(kin::COptionSet, expected);
    const std::optional<SStartupSearch> found = StartupSearchFrom(source, target, options);
    QCOMPARE(found.has_value(), search);
    if (!found)
        return;
    QCOMPARE(found->source, source.toStdString());
    QCOMPARE(found->target, target.toStdString());
    QVERIFY(found->options == expected);
}

#include "tst_mainframe.moc"

// The unread list shows a name as the result lists do: an override, a line
// feed and bytes that are not UTF-8 as escapes, in italics. Its Copy keeps
// valid UTF-8 as it is, so the paste names the file, escapes what a line
// cannot hold, says so, and gives file managers the exact bytes.
void TestMainFrame::unreadNamesEscaped()
{
    CTestTree tree;
    // A target of the same size, so each source is read.
    tree.Build({"d src", "d tgt", "f tgt/x x"});
    const std::string spoof = "evil\xe2\x80\xaetxt.exe";
    const std::string newline = "new\nline";
    const std::string bad = "bad\xff";
    for (const std::string& name : {spoof, newline, bad})
        tree.File("src/" + name, "x");
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    w.CheckBoth();
    CFailingOpener opener(
        {tree.Path("src/" + spoof), tree.Path("src/" + newline), tree.Path("src/" + bad)},
        tree.Path("missing"));
    frame.Run().SetFileOpener(&opener);
    w.Tick(COptionBar::Content);
    w.Search();
    QCOMPARE(frame.StatusPane(0).text(), QStringLiteral("3 files could not be read"));

    const QString folder = QString::fromStdString(tree.Path("src")) + QLatin1Char('/');
    QStringList shown;
    QList<bool> italic;
    QString note;
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<CUnreadItemsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i) {
            shown << dialog->List()->topLevelItem(i)->text(0);
            italic << dialog->List()->topLevelItem(i)->font(0).italic();
        }
        dialog->CopyButton()->click();
        note = dialog->Note()->text();
        dialog->reject();
    });
    frame.Action(ID_SHOW_UNREAD)->trigger();
    shown.sort();
    QCOMPARE(shown, (QStringList{folder + QStringLiteral("bad\\xFF"),
                                 folder + QStringLiteral("evil\\u202Etxt.exe"),
                                 folder + QStringLiteral("new\\nline")}));
    QCOMPARE(italic, (QList<bool>{true, true, true}));

    QCOMPARE(w.desktop->clipboard.size(), 1);
    QStringList lines = w.desktop->clipboard[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    for (QString& line : lines)
        line = line.section(QLatin1Char('\t'), 0, 0);
    lines.sort();
    QCOMPARE(lines, (QStringList{folder + QStringLiteral("bad\\xFF"),
                                 folder + QString::fromUtf8("evil\xe2\x80\xaetxt.exe"),
                                 folder + QStringLiteral("new\\nline")}));
    QVERIFY2(note.startsWith(QStringLiteral("Copied 3 paths. 2 paths hold bytes")),
             qPrintable(note));
    QByteArray uris;
    for (const QByteArray& line : w.desktop->uriLists[0].split('\n'))
        if (!line.isEmpty())
            uris.append(QByteArray::fromPercentEncoding(line.trimmed())).append('|');
    for (const std::string& name : {spoof, newline, bad})
        QVERIFY(
            uris.contains(QByteArray::fromStdString("file://" + tree.Path("src/" + name) + "|")));
}

// Links not followed join the count of what could not be read, and stay
// until the next run or Reset. The opener stands in for the walk, which
// tells the host of each link it passes by.
void TestMainFrame::skippedLinksJoinUnreadPane()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "d gone", "f src/a one", "f src/b two", "f src/c three",
                "f tgt/a one", "f tgt/c three"});
    CWindowDriver w(tree, {"gone"});
    CMainFrame& frame = *w.frame;
    CLinkTellingOpener opener(frame.Host(), tree.Path("src"));
    frame.Run().SetFileOpener(&opener);
    w.CheckBoth();
    w.Tick(COptionBar::Content);
    w.Search();
    QCOMPARE(frame.StatusPane(0).text(), QStringLiteral("3 links not followed"));
    QVERIFY(!frame.Action(ID_SHOW_UNREAD)->isEnabled());

    w.Check(kin::ESide::Source, w.volumes[2].mountPath);
    QVERIFY(QDir(QString::fromStdString(tree.Path("gone"))).removeRecursively());
    w.Search();
    QCOMPARE(frame.StatusPane(0).text(),
             QStringLiteral("1 folder could not be read, 3 links not followed"));
    frame.statusBar()->showMessage(QStringLiteral("a prompt"));
    frame.statusBar()->clearMessage();
    QCOMPARE(frame.StatusPane(0).text(),
             QStringLiteral("1 folder could not be read, 3 links not followed"));

    frame.OnReset();
    QCOMPARE(frame.StatusPane(0).text(), QStringLiteral("Ready"));
}

// After a run that compared every source file, a pane says how many have no
// similar target file, and Actions > Show Unmatched Source Files lists
// exactly the files kin-search --unmatched prints, as a screen reader reads
// them; Copy copies their paths. Before such a run, after Reset and after a
// stopped run there is neither.
void TestMainFrame::unmatchedAfterRun()
{
    CTestTree tree;
    tree.Build({"d src", "d src/sub", "d tgt", "f src/a.txt one", "f src/b.txt two",
                "f src/sub/c.txt three", "f tgt/a.txt one", "f tgt/c.txt"});
    tree.File("src/odd\xff.txt", "x");
    tree.File("src/new\nline.txt", "y");
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    QAction* show = frame.Action(ID_SHOW_UNMATCHED);
    QVERIFY(show);
    QVERIFY(!show->isEnabled());
    QVERIFY(frame.VerdictPane().isHidden());
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    CModalAnswerer answerer;
    bool verdictWithSummary = false;
    answerer.OnEachBox([&](QMessageBox*) { verdictWithSummary = frame.VerdictPane().isVisible(); });
    w.PressStart();
    w.Activate();
    QVERIFY(verdictWithSummary);
    QCOMPARE(frame.VerdictPane().text(),
             QStringLiteral("3 source files have no similar target file"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&frame.VerdictPane())->text(QAccessible::Name),
             frame.VerdictPane().text());
    QVERIFY(show->isEnabled());

    QProcess process;
    process.start(QStringLiteral(KIN_PROGRAM_KIN_SEARCH),
                  {QStringLiteral("--unmatched"), QStringLiteral("--print0"),
                   QStringLiteral("--name"), QStringLiteral("--quiet"), QStringLiteral("--source"),
                   QString::fromStdString(tree.Path("src")), QStringLiteral("--target"),
                   QString::fromStdString(tree.Path("tgt"))});
    QVERIFY(process.waitForFinished(60000));
    QList<QByteArray> expected = process.readAllStandardOutput().split('\0');
    expected.removeAll(QByteArray());
    QCOMPARE(expected.size(), 3);

    QStringList read;
    QStringList sizes;
    int rows = -1;
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<CUnmatchedDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->List());
        QVERIFY(list && list->tableInterface());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Unmatched source files"));
        QAccessibleTableInterface* table = list->tableInterface();
        rows = table->rowCount();
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->columnDescription(0), QStringLiteral("Path"));
        for (int row = 0; row < rows; ++row) {
            read << table->cellAt(row, 0)->text(QAccessible::Name);
            sizes << table->cellAt(row, 1)->text(QAccessible::Name);
        }
        dialog->CopyButton()->click();
        dialog->reject();
    });
    show->trigger();
    QCOMPARE(rows, 3);
    QStringList wanted;
    QStringList copied;
    for (const QByteArray& path : expected) {
        wanted << kin::VisibleText(path.toStdString());
        copied << kin::CopyText(path.toStdString());
    }
    QCOMPARE(read, wanted);
    sizes.sort();
    QCOMPARE(sizes, (QStringList{QStringLiteral("1 bytes"), QStringLiteral("1 bytes"),
                                 QStringLiteral("3 bytes")}));
    QCOMPARE(w.desktop->clipboard.size(), 1);
    QCOMPARE(w.desktop->clipboard[0], copied.join(QLatin1Char('\n')));

    // A run where every source file is matched says so.
    tree.File("tgt/b.txt");
    tree.File("tgt/odd\xff.txt");
    tree.File("tgt/new\nline.txt");
    w.Search();
    QCOMPARE(frame.VerdictPane().text(),
             QStringLiteral("Every source file has a similar target file"));

    // Reset forgets it.
    frame.OnReset();
    QVERIFY(frame.VerdictPane().isHidden());
    QVERIFY(!show->isEnabled());
}

namespace {

// What has the focus, named as the orders below name it.
QString FocusName(CMainFrame& frame)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        const QString which =
            side == kin::ESide::Source ? QStringLiteral("source ") : QStringLiteral("target ");
        if (focus == &frame.Tree(side))
            return which + QStringLiteral("tree");
        if (focus == &frame.ResultList(side))
            return which + QStringLiteral("list");
        if (frame.SelectionView(side).isAncestorOf(focus) && qobject_cast<QComboBox*>(focus))
            return which + QStringLiteral("drives");
    }
    if (auto* box = qobject_cast<QAbstractButton*>(focus))
        return box->text();
    return QString::fromLatin1(focus->metaObject()->className());
}

QStringList Walk(CMainFrame& frame, int key, Qt::KeyboardModifiers modifiers, int steps)
{
    QStringList seen;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        seen << FocusName(frame);
    }
    return seen;
}

} // namespace

// Tab reaches every control in the order the panes are read, the drive
// lists before their trees, then the options and Start; Shift+Tab goes
// back the same way. F6 goes from pane to pane, to the tree or the list
// each holds.
void TestMainFrame::tabAndPaneOrders()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a"});
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    // Start takes the focus only while it can be pressed.
    w.CheckBoth();
    frame.Tree(kin::ESide::Source).setFocus();
    QCOMPARE(FocusName(frame), QStringLiteral("source tree"));
    const QStringList forward{QStringLiteral("source list"), QStringLiteral("target drives"),
                              QStringLiteral("target tree"), QStringLiteral("target list"),
                              QStringLiteral("Name"),        QStringLiteral("Extension"),
                              QStringLiteral("Size"),        QStringLiteral("Created"),
                              QStringLiteral("Modified"),    QStringLiteral("Content"),
                              QStringLiteral("Start"),       QStringLiteral("source drives"),
                              QStringLiteral("source tree")};
    QCOMPARE(Walk(frame, Qt::Key_Tab, Qt::NoModifier, int(forward.size())), forward);
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    backward.removeFirst();
    backward << QStringLiteral("source tree");
    QCOMPARE(Walk(frame, Qt::Key_Backtab, Qt::ShiftModifier, int(backward.size())), backward);

    const QStringList panes{QStringLiteral("source list"), QStringLiteral("target tree"),
                            QStringLiteral("target list"), QStringLiteral("source tree")};
    QCOMPARE(Walk(frame, Qt::Key_F6, Qt::NoModifier, 4), panes);
    frame.OptionBar().Option(COptionBar::Size)->setFocus();
    QCOMPARE(Walk(frame, Qt::Key_F6, Qt::NoModifier, 1),
             QStringList{QStringLiteral("source tree")});
    frame.SelectionView(kin::ESide::Target).DriveList().setFocus();
    QCOMPARE(Walk(frame, Qt::Key_F6, Qt::ShiftModifier, 3),
             (QStringList{QStringLiteral("source list"), QStringLiteral("source tree"),
                          QStringLiteral("target list")}));
}
