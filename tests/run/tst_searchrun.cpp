#include "SearchRun.h"
#include "TestTree.h"

#include <QByteArrayList>
#include <QTest>

#include <unistd.h>

#include <functional>
#include <map>

using namespace kin;

namespace {

// Records every host operation but the message pumps, which it counts and
// may act on: the N-th pump can press Stop, close the window or delete a file.
class CRecordingHost final : public ISearchHost
{
public:
    CRecordingHost(CSearchRun& run, const CTestTree& tree) : m_run(run), m_tree(tree) {}

    std::vector<std::string> source;
    std::vector<std::string> target;
    QByteArrayList log;
    std::map<int, std::function<void()>> atPump;
    QList<bool> answers;
    int pumps = 0;

    std::vector<std::string> SetItems(ESide side) override
    {
        Add(side == ESide::Source ? "Items source" : "Items target");
        return side == ESide::Source ? source : target;
    }
    void EnableTreeInput(bool enable) override { Add(enable ? "TreesOn" : "TreesOff"); }
    void RefreshToolBar() override
    {
        Add("RefreshToolBar reset=" + QByteArray::number(m_run.IsResetAllowed()));
    }
    void ClearResultLists() override { Add("ClearResultLists"); }
    void EnterSearchMode() override
    {
        Add("Enter idle=" + QByteArray::number(m_run.IsIdle()));
    }
    void LeaveSearchMode() override
    {
        Add("Leave idle=" + QByteArray::number(m_run.IsIdle()) +
            " reset=" + QByteArray::number(m_run.IsResetAllowed()) +
            " stop=" + QByteArray::number(m_run.IsStopRequested()) +
            " int=" + QByteArray::number(m_run.IsInterrupted()));
    }
    void ShowStatus(int pane, const std::string& text) override
    {
        Add("Status" + QByteArray::number(pane) + " " + QByteArray::fromStdString(text));
    }
    void ShowStopMessage(const std::string& text, EFocusTarget focus) override
    {
        static const char* const kFocus[] = {"name", "source", "target"};
        Add("Stop " + QByteArray::fromStdString(text) + " -> " + kFocus[int(focus)]);
    }
    bool AskInterrupt() override
    {
        const bool yes = answers.isEmpty() ? true : answers.takeFirst();
        Add(yes ? "Ask yes" : "Ask no");
        return yes;
    }
    void ShowSummary(const std::string& text) override
    {
        Add("Summary " + QByteArray::fromStdString(text).replace('\n', '|'));
    }
    void ResetRelationshipMode() override { Add("ShowAll"); }
    void BeginFileDisplay() override { Add("BeginFileDisplay"); }
    void EndFileDisplay() override { Add("EndFileDisplay"); }
    void ShowCurrentFile(ESide side, const std::string& path) override
    {
        Add(QByteArray(side == ESide::Source ? "Current S " : "Current T ") + Relative(path));
    }
    void ShowProgress() override { Add("ShowProgress"); }
    void SetProgressPos(int position) override { Add("Pos " + QByteArray::number(position)); }
    void HideProgress() override { Add("HideProgress"); }
    void PumpMessages() override
    {
        const auto action = atPump.find(++pumps);
        if (action != atPump.end())
            action->second();
    }
    void ShowRecord(ESide side, std::uint64_t index) override
    {
        Add(QByteArray(side == ESide::Source ? "Record S " : "Record T ") +
            QByteArray::number(index));
    }
    void ReportUnreadable(const std::string& path, int) override
    {
        Add("Unreadable " + Relative(path));
    }

    QByteArray Relative(const std::string& path) const
    {
        const std::string& root = m_tree.Root();
        if (path.compare(0, root.size(), root) == 0)
            return QByteArray::fromStdString(path.substr(root.size() + 1));
        return QByteArray::fromStdString(path);
    }

private:
    void Add(const QByteArray& entry) { log << entry; }

    CSearchRun& m_run;
    const CTestTree& m_tree;
};

const QByteArrayList kPrelude = {"RefreshToolBar reset=0", "ClearResultLists", "TreesOff",
                              "Enter idle=0"};
const QByteArrayList kEarlyEnd = {"TreesOn", "Leave idle=1 reset=1 stop=0 int=0"};
const QByteArray kCountSource = "Status0 Counting of files in the source...";
const QByteArray kCountTarget = "Status0 Counting of files in the target...";

QByteArrayList Counting()
{
    return {kCountSource, "Items source", kCountTarget, "Items target"};
}

QByteArrayList WalkStart()
{
    return Counting() + QByteArrayList{"Status0 ", "ShowAll", "BeginFileDisplay", "ShowProgress"};
}

QByteArrayList Ending(int targets, int sources)
{
    return {"Leave idle=1 reset=1 stop=0 int=0", "TreesOn", "HideProgress", "Status1 ",
            "EndFileDisplay",
            "Summary Under given options of similarity of files|there are " +
                QByteArray::number(targets) + " similar files in the target|for " +
                QByteArray::number(sources) + " files in the source."};
}

COptionSet OptionsFrom(const QByteArray& letters)
{
    COptionSet options;
    options.name = letters.contains('N');
    options.extension = letters.contains('E');
    options.size = letters.contains('S');
    options.created = letters.contains('C');
    options.modified = letters.contains('M');
    options.content = letters.contains('X');
    return options;
}

std::vector<std::string> Items(const CTestTree& tree, const QByteArrayList& relative)
{
    std::vector<std::string> items;
    for (const QByteArray& path : relative)
        items.push_back(tree.Path(path.toStdString()));
    return items;
}

} // namespace

class TestSearchRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostSequence_data();
    void hostSequence();
    void sameFolderOnBothSides();
    void stateBetweenRuns();
};

// Rows: the tree, the sets, the options, what pumps do ("6:stop" presses
// Stop at the sixth pump, "close" closes the window, "rm:path" deletes),
// the answers to the question, then the whole sequence and the pairs.
void TestSearchRun::hostSequence_data()
{
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<QByteArrayList>("source");
    QTest::addColumn<QByteArrayList>("target");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArrayList>("actions");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<QByteArrayList>("pairs");

    const QByteArrayList small = {"f s/a.txt one", "f t/b.dat two", "d empty", "f t2/a.TXT three"};

    QTest::newRow("no option") << small << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray()
                               << QByteArrayList() << QList<bool>()
                               << kPrelude + QByteArrayList{"Stop Choose at least one option of "
                                                         "similarity of files! -> name"} +
                                      kEarlyEnd
                               << QByteArrayList();

    QTest::newRow("empty source, target not counted")
        << small << QByteArrayList{"empty", "missing"} << QByteArrayList{"t"} << QByteArray("N") << QByteArrayList()
        << QList<bool>()
        << kPrelude +
               QByteArrayList{kCountSource, "Items source", "Unreadable missing",
                           "Stop No files in the source! -> source"} +
               kEarlyEnd
        << QByteArrayList();

    QTest::newRow("empty target")
        << small << QByteArrayList{"s"} << QByteArrayList{"empty"} << QByteArray("N") << QByteArrayList()
        << QList<bool>()
        << kPrelude + Counting() + QByteArrayList{"Stop No files in the target! -> target"} +
               kEarlyEnd
        << QByteArrayList();

    QTest::newRow("no pair, total of one moves the bar to 1000")
        << small << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("N") << QByteArrayList() << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S s/a.txt", "Status1 Source: 1 of 1", "Pos 1000"} +
               Ending(0, 0)
        << QByteArrayList();

    QTest::newRow("name ignores case, set items in order")
        << small << QByteArrayList{"s/a.txt"} << QByteArrayList{"t", "t2/a.TXT"} << QByteArray("N")
        << QByteArrayList() << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S s/a.txt", "Status1 Source: 1 of 1", "Pos 1000",
                           "Current T t2/a.TXT", "Record S 0", "Record T 0"} +
               Ending(1, 1)
        << QByteArrayList{"s/a.txt > t2/a.TXT"};

    const QByteArrayList three = {"f s1/x.txt 1", "f s2/X.TXT 2", "f s3/x.txt 3", "f t/x.txt 4",
                               "f t/y.txt 5"};
    QTest::newRow("a target similar to three sources")
        << three << QByteArrayList{"s1", "s2", "s3"} << QByteArrayList{"t"} << QByteArray("NE") << QByteArrayList()
        << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S s1/x.txt", "Status1 Source: 1 of 3", "Pos 333",
                           "Current T t/x.txt",  "Record S 0",            "Record T 0",
                           "Current S s2/X.TXT", "Status1 Source: 2 of 3", "Pos 666",
                           "Current T t/x.txt",  "Record S 1",            "Record T 1",
                           "Current S s3/x.txt", "Status1 Source: 3 of 3", "Pos 1000",
                           "Current T t/x.txt",  "Record S 2",            "Record T 2"} +
               Ending(3, 3)
        << QByteArrayList{"s1/x.txt > t/x.txt", "s2/X.TXT > t/x.txt", "s3/x.txt > t/x.txt"};

    // Pumps: 5 in the counting (3 + 2 target files), then one after each
    // matched target in a folder and one after each source file.
    const QByteArrayList four = {"f a/k.txt 1", "f b/k.txt 2", "f c/k.txt 3", "f d/q.txt 4",
                              "f t/z.txt 5"};
    QTest::newRow("stop, no, stop, yes")
        << four << QByteArrayList{"a", "b", "c", "d"} << QByteArrayList{"t"} << QByteArray("N")
        << QByteArrayList{"6:stop", "7:stop"} << QList<bool>{false, true}
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S a/k.txt", "Status1 Source: 1 of 4", "Pos 250", "Ask no",
                           "Current S b/k.txt", "Status1 Source: 2 of 4", "Pos 500",
                           "Ask yes"} +
               Ending(0, 0)
        << QByteArrayList();

    QTest::newRow("stop during counting")
        << four << QByteArrayList{"a", "b", "c", "d"} << QByteArrayList{"t"} << QByteArray("N")
        << QByteArrayList{"2:stop"} << QList<bool>{true}
        << kPrelude + QByteArrayList{kCountSource, "Items source", "Ask yes"} + kEarlyEnd
        << QByteArrayList();

    const QByteArrayList nested = {"f s1/in/x.txt 1", "f s2/x.txt 2", "f t1/x.txt 3",
                                "f t2/deep/x.txt 4"};
    QTest::newRow("stop in a target folder ends every loop")
        << nested << QByteArrayList{"s1", "s2"} << QByteArrayList{"t1", "t2"} << QByteArray("N")
        << QByteArrayList{"5:stop"} << QList<bool>{true}
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S s1/in/x.txt", "Status1 Source: 1 of 2", "Pos 500",
                           "Current T t1/x.txt", "Record S 0", "Record T 0", "Ask yes"} +
               Ending(1, 1)
        << QByteArrayList{"s1/in/x.txt > t1/x.txt"};

    QByteArrayList closed = kPrelude + WalkStart() +
                         QByteArrayList{"Current S s1/in/x.txt", "Status1 Source: 1 of 2",
                                     "Pos 500", "Current T t1/x.txt", "Record S 0",
                                     "Record T 0"} +
                         Ending(1, 1);
    closed.removeLast();
    QTest::newRow("window closed: no question, no summary")
        << nested << QByteArrayList{"s1", "s2"} << QByteArrayList{"t1", "t2"} << QByteArray("N")
        << QByteArrayList{"5:stop", "5:close"} << QList<bool>() << closed
        << QByteArrayList{"s1/in/x.txt > t1/x.txt"};

    QTest::newRow("a checked file vanishes after the count")
        << small << QByteArrayList{"s/a.txt", "t2/a.TXT"} << QByteArrayList{"t2/a.TXT"} << QByteArray("N")
        << QByteArrayList{"3:rm:s/a.txt"} << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Unreadable s/a.txt",   "Current S t2/a.TXT", "Status1 Source: 1 of 2",
                           "Pos 500",              "Current T t2/a.TXT", "Record S 0",
                           "Record T 0"} +
               Ending(1, 1)
        << QByteArrayList{"t2/a.TXT > t2/a.TXT"};
}

void TestSearchRun::hostSequence()
{
    QFETCH(QByteArrayList, tree);
    QFETCH(QByteArrayList, source);
    QFETCH(QByteArrayList, target);
    QFETCH(QByteArray, options);
    QFETCH(QByteArrayList, actions);
    QFETCH(QList<bool>, answers);
    QFETCH(QByteArrayList, expected);
    QFETCH(QByteArrayList, pairs);

    CTestTree files;
    for (const QByteArray& line : tree)
        files.Build({line.toStdString()});
    CSearchRun run;
    run.Options() = OptionsFrom(options);
    CRecordingHost host(run, files);
    host.source = Items(files, source);
    host.target = Items(files, target);
    host.answers = answers;
    for (const QByteArray& action : actions) {
        const auto colon = action.indexOf(':');
        const int at = action.left(colon).toInt();
        const QByteArray what = action.mid(colon + 1);
        auto previous = host.atPump[at];
        std::function<void()> step;
        if (what == "stop")
            step = [&run] { run.RequestStop(); };
        else if (what == "close")
            step = [&run] { run.RequestClose(); };
        else
            step = [path = files.Path(what.mid(3).toStdString())] { ::unlink(path.c_str()); };
        host.atPump[at] = [previous, step] {
            if (previous)
                previous();
            step();
        };
    }

    run.RunSearch(host);

    QCOMPARE(host.log, expected);
    QByteArrayList found;
    const CMatchStore& store = run.Store();
    for (std::uint64_t i = 0; i < store.TargetCount(); ++i) {
        const auto owner = static_cast<std::uint64_t>(store.RelatedSourceIndex(i));
        found << host.Relative(store.SourceRecord(owner).fullPath) + " > " +
                     host.Relative(store.TargetPath(i));
    }
    QCOMPARE(found, pairs);
    QVERIFY(run.IsIdle());
    QVERIFY(run.IsResetAllowed());
    QVERIFY(!run.IsStopRequested());
    QVERIFY(!run.IsInterrupted());
}

// Every file of a folder checked in both trees is similar to itself under
// any options, in the order the folder lists them.
void TestSearchRun::sameFolderOnBothSides()
{
    CTestTree files;
    files.Build({"f d/one.txt 1", "f d/two.log 22", "f d/sub/three 333", "f d/sub/.four"});
    CSearchRun run;
    run.Options() = OptionsFrom("NESCMX");
    CRecordingHost host(run, files);
    host.source = host.target = Items(files, {"d"});
    run.RunSearch(host);

    QCOMPARE(run.Store().SourceCount(), std::uint64_t(4));
    QCOMPARE(run.Store().TargetCount(), std::uint64_t(4));
    for (std::uint64_t i = 0; i < 4; ++i) {
        QCOMPARE(run.Store().RelatedSourceIndex(i), std::int64_t(i));
        QCOMPARE(run.Store().TargetPath(i), run.Store().SourceRecord(i).fullPath);
    }
    QCOMPARE(host.log.last(), QByteArray("Summary Under given options of similarity of "
                                         "files|there are 4 similar files in the target|for 4 "
                                         "files in the source."));
}

// A start that ends early leaves the previous run's matches; a full run
// replaces them.
void TestSearchRun::stateBetweenRuns()
{
    CTestTree files;
    files.Build({"f s/a.txt 1", "f t/a.txt 2", "d empty"});
    CSearchRun run;
    run.Options().name = 1;
    CRecordingHost host(run, files);
    host.source = Items(files, {"s"});
    host.target = Items(files, {"t"});
    run.RunSearch(host);
    QCOMPARE(run.Store().TargetCount(), std::uint64_t(1));

    host.target = Items(files, {"empty"});
    run.RunSearch(host);
    QCOMPARE(run.Store().TargetCount(), std::uint64_t(1));
    QCOMPARE(run.Store().TargetPath(0), files.Path("t/a.txt"));

    host.target = Items(files, {"s"});
    run.RunSearch(host);
    QCOMPARE(run.Store().TargetCount(), std::uint64_t(1));
    QCOMPARE(run.Store().TargetPath(0), files.Path("s/a.txt"));
}

QTEST_GUILESS_MAIN(TestSearchRun)
#include "tst_searchrun.moc"
