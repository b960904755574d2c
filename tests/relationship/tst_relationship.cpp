#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "results/RelationshipDisplay.h"
#include "results/ResultListCtrl.h"
#include "search/NullHost.h"
#include "selection/FolderTreeCtrl.h"
#include "store/MatchStore.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/core/VectorCatalog.h"
#include "tests/support/widgets/ModalAnswerer.h"
#include "tests/support/widgets/WindowDriver.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

kin::CFileRecord File(const std::string& path)
{
    kin::CFileRecord record;
    record.fullPath = path;
    return record;
}

// Fills a store as a run does: one source at a time with the targets it
// matched, each new record told to both lists' models.
class CFiller
{
public:
    CFiller(kin::CMatchStore& store, int targets) : m_store(store)
    {
        auto catalog = std::make_shared<CVectorCatalog>();
        for (int i = 0; i < targets; ++i)
            catalog->files.push_back(File("/t/" + std::to_string(i)));
        m_store.ClearMatches();
        m_store.SetTargetCatalog(catalog);
    }

    void Source(const std::string& name, const std::vector<std::uint32_t>& ids)
    {
        m_newSource = 1;
        m_current = File("/s/" + name);
        More(ids);
    }
    // More matches of the latest source.
    void More(const std::vector<std::uint32_t>& ids)
    {
        for (std::uint32_t id : ids)
            m_store.RecordMatch(m_current, id, m_newSource, m_host);
    }

private:
    kin::CMatchStore& m_store;
    kin::CNullHost m_host;
    kin::CFileRecord m_current;
    int m_newSource = 1;
};

// The display as the window holds it: two lists over one store, in a shown
// window so that scrolling and focus behave as on screen.
struct SPanes
{
    SPanes()
    {
        auto* layout = new QVBoxLayout(&window);
        upper = new CResultListCtrl(kin::ESide::Source, store);
        lower = new CResultListCtrl(kin::ESide::Target, store);
        layout->addWidget(upper);
        layout->addWidget(lower);
        upper->InsertColumns();
        lower->InsertColumns();
        display = new CRelationshipDisplay(store, *upper, *lower, &window);
        window.resize(500, 400);
    }

    void Show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    // What the run's host does between files.
    void Flush()
    {
        upper->Model().NoteRecord(store.SourceCount() - 1);
        lower->Model().NoteRecord(store.TargetCount() - 1);
        upper->Model().Flush();
        lower->Model().Flush();
    }
    void SelectSources(const QList<int>& rows, int current)
    {
        QItemSelectionModel* model = upper->selectionModel();
        model->clearSelection();
        model->setCurrentIndex(upper->Model().index(current, 0), QItemSelectionModel::NoUpdate);
        for (int row : rows)
            model->select(upper->Model().index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void SetMode(int mode)
    {
        if (mode == CRelationshipDisplay::ShowRelated)
            display->OnShowRelated();
        else if (mode == CRelationshipDisplay::SelectRelated)
            display->OnSelectRelated();
        else
            display->OnShowAll();
    }
    // A click on a source row, as the user makes it.
    void ClickSource(int row, Qt::KeyboardModifiers keys = {})
    {
        const QRect cell = upper->visualRect(upper->Model().index(row, 0));
        QTest::mouseClick(upper->viewport(), Qt::LeftButton, keys, cell.center());
    }

    QStringList LowerPaths() const
    {
        QStringList paths;
        for (int row = 0; row < lower->GetItemCount(); ++row)
            paths << QString::fromStdString(lower->Model().FullPath(row));
        return paths;
    }
    QList<int> LowerSelected() const
    {
        QList<int> rows;
        for (const QModelIndex& index : lower->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QWidget window;
    kin::CMatchStore store;
    CResultListCtrl* upper = nullptr;
    CResultListCtrl* lower = nullptr;
    CRelationshipDisplay* display = nullptr;
};

// Source a matched targets 0, 1; b matched 2, 0, 1; c matched 3; so the full
// lower list is rows 0..5: a's rows 0-1, b's rows 2-4, c's row 5.
void FillSmall(SPanes& panes)
{
    CFiller fill(panes.store, 4);
    fill.Source("a", {0, 1});
    fill.Source("b", {2, 0, 1});
    fill.Source("c", {3});
    panes.Flush();
}

QStringList Targets(std::initializer_list<int> ids)
{
    QStringList paths;
    for (int id : ids)
        paths << QStringLiteral("/t/%1").arg(id);
    return paths;
}

QList<int> Range(int first, int last)
{
    QList<int> rows;
    for (int row = first; row <= last; ++row)
        rows << row;
    return rows;
}

} // namespace

class TestRelationship : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showRelated_data();
    void showRelated();
    void selectRelated_data();
    void selectRelated();
    void modeChosenTwice_data();
    void modeChosenTwice();
    void showAllFrom_data();
    void showAllFrom();
    void followsFocusedRow_data();
    void followsFocusedRow();
    void scrollsToLastRelatedRow();
    void showSelectedAlwaysUntilNextFocus();
    void selectionPainted_data();
    void selectionPainted();
    void matchesDuringRun_data();
    void matchesDuringRun();
    void viewMenu();
    void modeItems();
    void resetEnabling();
    void resetUnavailableDuringRun();
    void resetClearsAndKeeps();
    void pastAnInt();
};

void TestRelationship::showRelated_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no source row") << QList<int>() << 1 << QStringList();
    QTest::newRow("one row") << QList<int>({1}) << 1 << Targets({2, 0, 1});
    QTest::newRow("several rows, lowest acts") << QList<int>({2, 1}) << 2 << Targets({2, 0, 1});
    QTest::newRow("lowest acts, not the focused") << QList<int>({0, 2}) << 2 << Targets({0, 1});
}

void TestRelationship::showRelated()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QStringList, shown);
    SPanes panes;
    FillSmall(panes);
    panes.SelectSources(selected, current);

    panes.display->OnShowRelated();
    QCOMPARE(panes.display->Mode(), int(CRelationshipDisplay::ShowRelated));
    QCOMPARE(panes.LowerPaths(), shown);
}

void TestRelationship::selectRelated_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<QList<int>>("expected");
    const int all = CRelationshipDisplay::ShowAll;
    const int related = CRelationshipDisplay::ShowRelated;
    // The user's own selection is row 5; a source row replaces it.
    QTest::newRow("from all, one row") << all << QList<int>({1}) << Range(2, 4);
    QTest::newRow("from all, lowest acts") << all << QList<int>({2, 0}) << Range(0, 1);
    QTest::newRow("from all, no row keeps the selection") << all << QList<int>() << QList<int>({5});
    // Rows of the full list, not positions in the shorter one.
    QTest::newRow("from related, one row") << related << QList<int>({1}) << Range(2, 4);
    QTest::newRow("from related, last row") << related << QList<int>({2}) << QList<int>({5});
    QTest::newRow("from related, no row") << related << QList<int>() << QList<int>();
}

void TestRelationship::selectRelated()
{
    QFETCH(int, from);
    QFETCH(QList<int>, sources);
    QFETCH(QList<int>, expected);
    SPanes panes;
    FillSmall(panes);
    panes.SelectSources(sources, sources.isEmpty() ? 0 : sources.first());
    panes.SetMode(from);
    panes.lower->selectionModel()->select(panes.lower->Model().index(5, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

    panes.display->OnSelectRelated();
    QCOMPARE(panes.display->Mode(), int(CRelationshipDisplay::SelectRelated));
    QVERIFY(panes.display->ShowSelectedAlways());
    QVERIFY(panes.upper->ShowSelectedAlways() && panes.lower->ShowSelectedAlways());
    QCOMPARE(panes.LowerPaths(), Targets({0, 1, 2, 0, 1, 3}));
    QCOMPARE(panes.LowerSelected(), expected);
}

void TestRelationship::modeChosenTwice_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("show all") << int(CRelationshipDisplay::ShowAll);
    QTest::newRow("show related") << int(CRelationshipDisplay::ShowRelated);
    QTest::newRow("select related") << int(CRelationshipDisplay::SelectRelated);
}

void TestRelationship::modeChosenTwice()
{
    QFETCH(int, mode);
    SPanes panes;
    FillSmall(panes);
    panes.SelectSources({1}, 1);
    panes.SetMode(mode);
    // The user deselects one row and selects another.
    QItemSelectionModel* lower = panes.lower->selectionModel();
    lower->select(panes.lower->Model().index(panes.lower->GetItemCount() - 1, 0),
                  QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    lower->select(panes.lower->Model().index(0, 0),
                  QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    const QList<int> before = panes.LowerSelected();
    const QStringList rows = panes.LowerPaths();
    QSignalSpy resets(&panes.lower->Model(), &QAbstractItemModel::modelReset);

    panes.SetMode(mode);
    QCOMPARE(panes.display->Mode(), mode);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(panes.LowerPaths(), rows);
    QCOMPARE(panes.LowerSelected(), before);
}

void TestRelationship::showAllFrom_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("resets");
    QTest::newRow("show all") << int(CRelationshipDisplay::ShowAll) << 0;
    QTest::newRow("show related") << int(CRelationshipDisplay::ShowRelated) << 1;
    QTest::newRow("select related") << int(CRelationshipDisplay::SelectRelated) << 0;
}

void TestRelationship::showAllFrom()
{
    QFETCH(int, from);
    QFETCH(int, resets);
    SPanes panes;
    FillSmall(panes);
    panes.SelectSources({1}, 1);
    panes.SetMode(from);
    // The user's own selection goes too; the focus stays.
    QItemSelectionModel* lower = panes.lower->selectionModel();
    const QModelIndex focus = panes.lower->Model().index(0, 0);
    lower->setCurrentIndex(focus, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy rebuilt(&panes.lower->Model(), &QAbstractItemModel::modelReset);

    panes.display->OnShowAll();
    QCOMPARE(panes.display->Mode(), int(CRelationshipDisplay::ShowAll));
    QCOMPARE(panes.LowerPaths(), Targets({0, 1, 2, 0, 1, 3}));
    QCOMPARE(rebuilt.count(), resets);
    if (from == CRelationshipDisplay::SelectRelated) {
        QVERIFY(panes.LowerSelected().isEmpty());
        QCOMPARE(lower->currentIndex(), focus);
    }
}

void TestRelationship::followsFocusedRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("selected");
    const int related = CRelationshipDisplay::ShowRelated;
    const int select = CRelationshipDisplay::SelectRelated;
    const QStringList all = Targets({0, 1, 2, 0, 1, 3});
    // Each starts with source row 0 clicked and the lower selection cleared.
    QTest::newRow("related, click") << related << "click 1" << Targets({2, 0, 1}) << QList<int>();
    QTest::newRow("related, key down") << related << "down" << Targets({2, 0, 1}) << QList<int>();
    QTest::newRow("select, click") << select << "click 1" << all << Range(2, 4);
    QTest::newRow("select, key down") << select << "down" << all << Range(2, 4);
    QTest::newRow("select, control-click adds a row")
        << select << "ctrl-click 2" << all << QList<int>({5});
    QTest::newRow("select, control-click deselects the focused row")
        << select << "ctrl-click 0" << all << Range(0, 1);
    QTest::newRow("select, control-space deselects the focused row")
        << select << "ctrl-space 0" << all << Range(0, 1);
    QTest::newRow("select, change to an unfocused row")
        << select << "select 2" << all << QList<int>();
    QTest::newRow("related, change to an unfocused row")
        << related << "select 2" << Targets({0, 1}) << QList<int>();
}

void TestRelationship::followsFocusedRow()
{
    QFETCH(int, mode);
    QFETCH(QString, action);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, selected);
    SPanes panes;
    FillSmall(panes);
    panes.Show();
    panes.SetMode(mode);
    panes.ClickSource(0);
    panes.lower->clearSelection();

    const int row = action.back().digitValue();
    if (action.startsWith(QLatin1String("click")))
        panes.ClickSource(row);
    else if (action.startsWith(QLatin1String("ctrl-click")))
        panes.ClickSource(row, Qt::ControlModifier);
    else if (action.startsWith(QLatin1String("ctrl-space")))
        QTest::keyClick(panes.upper, Qt::Key_Space, Qt::ControlModifier);
    else if (action == QLatin1String("down"))
        QTest::keyClick(panes.upper, Qt::Key_Down);
    else
        panes.upper->selectionModel()->select(panes.upper->Model().index(row, 0),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);
    if (action.startsWith(QLatin1String("ctrl")))
        QVERIFY(panes.upper->selectionModel()->isRowSelected(row) == (row != 0));
    QCOMPARE(panes.LowerPaths(), shown);
    QCOMPARE(panes.LowerSelected(), selected);
}

void TestRelationship::scrollsToLastRelatedRow()
{
    SPanes panes;
    CFiller fill(panes.store, 60);
    fill.Source("a", {0, 1, 2});
    std::vector<std::uint32_t> many;
    for (std::uint32_t id = 3; id < 53; ++id)
        many.push_back(id);
    fill.Source("b", many);
    fill.Source("c", {53, 54});
    panes.Flush();
    panes.lower->setFixedWidth(200);
    panes.Show();
    panes.lower->horizontalScrollBar()->setValue(40);
    panes.display->OnSelectRelated();

    const QRect viewport = panes.lower->viewport()->rect();
    const auto fullyVisible = [&](int row) {
        const QRect cell = panes.lower->visualRect(panes.lower->Model().index(row, 0));
        return cell.top() >= 0 && cell.bottom() <= viewport.bottom();
    };
    for (int source : {1, 2, 0, 1}) {
        panes.ClickSource(source);
        const kin::CMatchStore::SRelation relation = panes.store.RelationList(source);
        const int last = int(relation.first + relation.count - 1);
        QVERIFY2(fullyVisible(last), qPrintable(QStringLiteral("source %1").arg(source)));
        QCOMPARE(panes.lower->horizontalScrollBar()->value(), 40);
    }
    QVERIFY(!fullyVisible(3));
}

void TestRelationship::showSelectedAlwaysUntilNextFocus()
{
    SPanes panes;
    FillSmall(panes);
    panes.Show();
    panes.display->OnSelectRelated();
    panes.ClickSource(0);
    QVERIFY(panes.display->ShowSelectedAlways());

    panes.display->OnShowSelectedAlways();
    QVERIFY(!panes.display->ShowSelectedAlways());
    QVERIFY(!panes.lower->ShowSelectedAlways());
    // Work in the lower list leaves it off.
    panes.lower->selectionModel()->select(panes.lower->Model().index(5, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(!panes.display->ShowSelectedAlways());

    panes.ClickSource(1);
    QVERIFY(panes.display->ShowSelectedAlways());
    QVERIFY(panes.upper->ShowSelectedAlways() && panes.lower->ShowSelectedAlways());
    QCOMPARE(panes.LowerSelected(), Range(2, 4));
}

void TestRelationship::selectionPainted_data()
{
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("fullRow");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("painted");
    QTest::newRow("off, no focus") << false << false << true << 0 << false;
    QTest::newRow("off, focus") << false << true << true << 0 << true;
    QTest::newRow("on, no focus") << true << false << true << 0 << true;
    QTest::newRow("on, focus") << true << true << true << 0 << true;
    QTest::newRow("name column only") << true << true << false << 1 << false;
    QTest::newRow("full row") << true << true << true << 3 << true;
}

void TestRelationship::selectionPainted()
{
    QFETCH(bool, always);
    QFETCH(bool, focused);
    QFETCH(bool, fullRow);
    QFETCH(int, column);
    QFETCH(bool, painted);
    SPanes panes;
    FillSmall(panes);
    panes.Show();
    if (always)
        panes.display->OnShowSelectedAlways();
    if (fullRow)
        panes.display->OnSelectFullRow();
    CResultListCtrl& list = *panes.lower;
    list.selectionModel()->select(list.Model().index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    (focused ? panes.lower : panes.upper)->setFocus();
    QTRY_COMPARE(list.hasFocus(), focused);

    QCOMPARE(list.PaintsSelected(list.Model().index(2, column)), painted);
    QVERIFY(!list.PaintsSelected(list.Model().index(1, column)));

    // What reaches the screen: the selected row's cell against the same
    // spot of an unselected row, right of any text.
    panes.window.resize(1000, 400);
    QTRY_VERIFY(list.width() > 900);
    const QImage image = list.viewport()->grab().toImage();
    const QRect selected = list.visualRect(list.Model().index(2, column));
    const QRect plain = list.visualRect(list.Model().index(1, column));
    const int x = std::min(selected.right(), image.width() - 1) - 3;
    QVERIFY(x > selected.left());
    QCOMPARE(image.pixelColor(x, selected.center().y()) != image.pixelColor(x, plain.center().y()),
             painted);
}

void TestRelationship::matchesDuringRun_data()
{
    QTest::addColumn<int>("focused");
    QTest::addColumn<QStringList>("shown");
    // b is the source being compared when the user focuses a row.
    QTest::newRow("the latest source") << 1 << Targets({2, 0, 1, 3});
    QTest::newRow("an earlier source") << 0 << Targets({0, 1});
}

void TestRelationship::matchesDuringRun()
{
    QFETCH(int, focused);
    QFETCH(QStringList, shown);
    SPanes panes;
    CFiller fill(panes.store, 5);
    fill.Source("a", {0, 1});
    fill.Source("b", {2, 0});
    panes.Flush();
    panes.display->OnShowRelated();
    panes.SelectSources({focused}, focused);

    // The run goes on: more for b, then a new source c.
    fill.More({1, 3});
    panes.Flush();
    fill.Source("c", {4, 0});
    panes.Flush();
    QCOMPARE(panes.upper->GetItemCount(), 3);
    QCOMPARE(panes.LowerPaths(), shown);

    // Select Related over a list that has not taken every row of the
    // latest source yet selects the rows that are there.
    panes.display->OnSelectRelated();
    QCOMPARE(panes.lower->GetItemCount(), 8);
    fill.Source("d", {0, 1, 2});
    panes.upper->Model().NoteRecord(3);
    panes.upper->Model().Flush();
    panes.lower->Model().NoteRecord(9);
    panes.lower->Model().Flush();
    panes.SelectSources({3}, 3);
    QCOMPARE(panes.LowerSelected(), QList<int>({8, 9}));
}

namespace {

// A window whose trees show two roots, "src" (with a folder "sub") and "tgt".
void BuildWindowTree(CTestTree& tree)
{
    tree.Build({"d src", "d src/sub", "d src/sub/deeper", "d tgt", "f src/sub/a", "f tgt/a"});
}

// Matches as a run leaves them, without running one.
void FillResults(CMainFrame& frame)
{
    CFiller fill(frame.Run().Store(), 4);
    fill.Source("a", {0, 1});
    fill.Source("b", {2, 3});
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CResultModel& model = frame.ResultList(side).Model();
        model.NoteRecord(side == kin::ESide::Source ? 1 : 3);
        model.Flush();
    }
}

} // namespace

void TestRelationship::viewMenu()
{
    CTestTree tree;
    BuildWindowTree(tree);
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    CResultListCtrl& upper = frame.ResultList(kin::ESide::Source);
    CResultListCtrl& lower = frame.ResultList(kin::ESide::Target);
    QAction* grid = frame.Action(ID_SHOW_GRID);
    QCOMPARE(grid->text(), QStringLiteral("Show &Grid"));
    QVERIFY(!grid->isCheckable());
    QVERIFY(!w.Checked(ID_SELECT_FULL_ROW) && !w.Checked(ID_SHOW_SELECTED_ALWAYS));
    QVERIFY(w.Enabled(ID_SHOW_GRID) && w.Enabled(ID_SELECT_FULL_ROW) &&
            w.Enabled(ID_SHOW_SELECTED_ALWAYS));

    grid->trigger();
    QCOMPARE(grid->text(), QStringLiteral("Hide &Grid"));
    QVERIFY(upper.showGrid() && lower.showGrid());
    grid->trigger();
    QCOMPARE(grid->text(), QStringLiteral("Show &Grid"));
    QVERIFY(!upper.showGrid() && !lower.showGrid() && !frame.Display().Grid());

    for (int id : {ID_SELECT_FULL_ROW, ID_SHOW_SELECTED_ALWAYS}) {
        frame.Action(id)->trigger();
        QVERIFY(w.Checked(id));
    }
    QVERIFY(upper.FullRowSelect() && lower.FullRowSelect());
    QVERIFY(upper.ShowSelectedAlways() && lower.ShowSelectedAlways());
    frame.Action(ID_SHOW_SELECTED_ALWAYS)->trigger();
    QVERIFY(!w.Checked(ID_SHOW_SELECTED_ALWAYS));
    QVERIFY(!upper.ShowSelectedAlways() && !lower.ShowSelectedAlways());

    // The tool bar's View menu holds the same items.
    const QList<QAction*> dropDown = frame.Action(ID_VIEW_MENU_BUTTON)->menu()->actions();
    QCOMPARE(dropDown, QList<QAction*>({grid, frame.Action(ID_SELECT_FULL_ROW),
                                        frame.Action(ID_SHOW_SELECTED_ALWAYS)}));
}

void TestRelationship::modeItems()
{
    CTestTree tree;
    BuildWindowTree(tree);
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    const int ids[] = {ID_SHOW_ALL, ID_SHOW_RELATED, ID_SELECT_RELATED};
    const QList<QAction*> dropDown = frame.Action(ID_RELATIONSHIP_MENU_BUTTON)->menu()->actions();
    QCOMPARE(dropDown,
             QList<QAction*>({frame.Action(ids[0]), frame.Action(ids[1]), frame.Action(ids[2])}));
    for (int id : ids) {
        // A check mark each, not a radio bullet.
        QVERIFY(frame.Action(id)->isCheckable());
        QVERIFY(!frame.Action(id)->actionGroup());
        QVERIFY(!w.Enabled(id));
    }
    QVERIFY(w.Checked(ID_SHOW_ALL));

    FillResults(frame);
    for (int id : ids)
        QVERIFY(w.Enabled(id));
    for (int chosen : {ID_SELECT_RELATED, ID_SELECT_RELATED, ID_SHOW_RELATED, ID_SHOW_RELATED,
                       ID_SHOW_ALL, ID_SHOW_ALL}) {
        frame.Action(chosen)->trigger();
        for (int id : ids)
            QCOMPARE(w.Checked(id), id == chosen);
    }
    QVERIFY(w.Checked(ID_SHOW_SELECTED_ALWAYS));
}

void TestRelationship::resetEnabling()
{
    CTestTree tree;
    BuildWindowTree(tree);
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    QAction* toolReset = frame.ToolButton(ID_RESET)->defaultAction();
    FillResults(frame);
    // Results alone do not enable it.
    QVERIFY(!w.Enabled(ID_RESET) && !toolReset->isEnabled());
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        w.Tree(side).SetCheck(w.Root(side), true);
        QVERIFY(w.Enabled(ID_RESET) && toolReset->isEnabled());
        w.Tree(side).SetCheck(w.Root(side), false);
        QVERIFY(!w.Enabled(ID_RESET) && !toolReset->isEnabled());
    }
}

void TestRelationship::resetUnavailableDuringRun()
{
    CTestTree tree;
    BuildWindowTree(tree);
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target})
        w.Tree(side).SetCheck(w.Root(side), true);
    QVERIFY(w.Enabled(ID_RESET));

    // With no option ticked the run stops with a message; the run still
    // holds the window while the message is up.
    CModalAnswerer answerer;
    bool enabledInRun = true;
    answerer.OnEachBox([&](QMessageBox*) {
        frame.UpdateCommandStates();
        enabledInRun = w.Enabled(ID_RESET);
        frame.OnReset();
    });
    w.PressStart();
    QCOMPARE(answerer.Seen().size(), 1);
    QVERIFY(!enabledInRun);
    QCOMPARE(w.Tree(kin::ESide::Source).GetCheckedCount(), 1);
    QCOMPARE(w.Tree(kin::ESide::Target).GetCheckedCount(), 1);
    QVERIFY(w.Enabled(ID_RESET));
}

void TestRelationship::resetClearsAndKeeps()
{
    CTestTree tree;
    BuildWindowTree(tree);
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    CFolderTreeCtrl& source = w.Tree(kin::ESide::Source);
    QTreeWidgetItem* root = w.Root(kin::ESide::Source);
    root->setExpanded(true);
    QVERIFY(root->childCount() > 0);
    QTreeWidgetItem* sub = root->child(0);
    sub->setExpanded(true);
    source.SetCheck(root, true);
    source.SetCheck(sub, true);
    w.Tree(kin::ESide::Target).SetCheck(w.Root(kin::ESide::Target), true);
    kin::COptionSet& options = frame.Run().Options();
    options.name = options.extension = options.size = 1;
    options.created = options.modified = options.content = 1;
    FillResults(frame);
    frame.Action(ID_SHOW_GRID)->trigger();
    frame.Action(ID_SELECT_FULL_ROW)->trigger();
    frame.ResultList(kin::ESide::Source).selectRow(1);
    frame.Action(ID_SHOW_RELATED)->trigger();
    QCOMPARE(frame.ResultList(kin::ESide::Target).GetItemCount(), 2);

    frame.Action(ID_RESET)->trigger();
    QCOMPARE(source.GetCheckedCount(), 0);
    QCOMPARE(w.Tree(kin::ESide::Target).GetCheckedCount(), 0);
    QCOMPARE(frame.ResultList(kin::ESide::Source).GetItemCount(), 0);
    QCOMPARE(frame.ResultList(kin::ESide::Target).GetItemCount(), 0);
    QVERIFY(!options.Any());
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        QVERIFY(!frame.OptionBar().Option(i)->isChecked());
    QCOMPARE(frame.Run().Store().SourceCount(), std::uint64_t(0));
    QCOMPARE(frame.Run().Store().TargetCount(), std::uint64_t(0));
    QCOMPARE(frame.Display().Mode(), int(CRelationshipDisplay::ShowAll));
    QVERIFY(w.Checked(ID_SHOW_ALL) && !w.Enabled(ID_SHOW_ALL));
    QVERIFY(!w.Enabled(ID_RESET));

    QVERIFY(frame.Display().Grid() && frame.Display().FullRow());
    QVERIFY(!frame.Display().ShowSelectedAlways());
    QCOMPARE(frame.Action(ID_SHOW_GRID)->text(), QStringLiteral("Hide &Grid"));
    QVERIFY(frame.ResultList(kin::ESide::Target).showGrid());
    QVERIFY(root->isExpanded() && sub->isExpanded());

    // The next results land in a list that shows every match.
    FillResults(frame);
    QCOMPARE(frame.ResultList(kin::ESide::Target).GetItemCount(), 4);
}

// More pairs than an int counts, shown in the two lists: the lower list
// ends at INT_MAX rows, Show Related shows a source's pairs past that whole,
// and Select Related selects what the list holds of them.
void TestRelationship::pastAnInt()
{
    const std::uint32_t targets = 100'000;
    const std::uint64_t sources = 21'480;
    SPanes panes;
    CFiller fill(panes.store, int(targets));
    std::vector<std::uint32_t> ids(targets);
    for (std::uint32_t i = 0; i < targets; ++i)
        ids[i] = i;
    kin::CNullHost host;
    for (std::uint64_t s = 0; s < sources; ++s)
        panes.store.RecordMatches(File("/s/" + std::to_string(s)), ids.data(), ids.size(), host);
    panes.Flush();
    panes.Show();
    const int intMax = std::numeric_limits<int>::max();
    QCOMPARE(panes.lower->GetItemCount(), intMax);
    QCOMPARE(std::uint64_t(panes.upper->GetItemCount()), sources);

    // The last row, scrolled to and painted.
    const QModelIndex lastRow = panes.lower->Model().index(intMax - 1, 0);
    panes.lower->scrollTo(lastRow);
    QVERIFY(panes.lower->viewport()->rect().contains(panes.lower->visualRect(lastRow).center()));
    QCOMPARE(panes.lower->Model().FullPath(intMax - 1),
             "/t/" + std::to_string((std::uint64_t(intMax) - 1) % targets));
    (void)panes.lower->viewport()->grab();

    // Select Related on the source whose pairs cross INT_MAX.
    const int straddling = int(std::uint64_t(intMax) / targets);
    panes.SetMode(CRelationshipDisplay::SelectRelated);
    panes.SelectSources({straddling}, straddling);
    const QItemSelection selected = panes.lower->selectionModel()->selection();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(std::uint64_t(selected[0].top()), std::uint64_t(straddling) * targets);
    QCOMPARE(selected[0].bottom(), intMax - 1);
    // A source wholly past it has no row to select.
    panes.SelectSources({int(sources) - 1}, int(sources) - 1);
    QVERIFY(!panes.lower->selectionModel()->hasSelection());

    // Show Related shows it whole.
    panes.SetMode(CRelationshipDisplay::ShowRelated);
    panes.SelectSources({int(sources) - 1}, int(sources) - 1);
    QCOMPARE(panes.lower->GetItemCount(), int(targets));
    QCOMPARE(panes.lower->Model().FullPath(int(targets) - 1), "/t/" + std::to_string(targets - 1));
    panes.SetMode(CRelationshipDisplay::ShowAll);
    QCOMPARE(panes.lower->GetItemCount(), intMax);
}

QTEST_MAIN(TestRelationship)
#include "tst_relationship.moc"
