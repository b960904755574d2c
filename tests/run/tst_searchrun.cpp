#include "platform/FileReader.h"
#include "platform/KinPaths.h"
#include "search/SearchRun.h"
#include "tests/support/core/TestTree.h"

#include <QByteArrayList>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

using namespace kin;

namespace {

// A build whose digests keep two bits (KIN_WEAK_DIGEST) reads files more
// often than one with real digests: what it reads says nothing there.
#ifdef KIN_WEAK_DIGEST
constexpr bool kWeakDigests = true;
#else
constexpr bool kWeakDigests = false;
#endif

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
    // Run once, right after the first host operation logged with that text.
    std::map<QByteArray, std::function<void()>> onLog;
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
    void EnterSearchMode() override { Add("Enter idle=" + QByteArray::number(m_run.IsIdle())); }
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
    void Add(const QByteArray& entry)
    {
        log << entry;
        const auto action = onLog.find(entry);
        if (action != onLog.end()) {
            const std::function<void()> step = std::move(action->second);
            onLog.erase(action);
            step();
        }
    }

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
    return {"Leave idle=1 reset=1 stop=0 int=0",
            "TreesOn",
            "HideProgress",
            "Status1 ",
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

// Opens files as the system does; may act just before the N-th open of a path.
class CHookOpener final : public IFileOpener
{
public:
    std::map<std::string, int> opens;
    std::function<void(const std::string& path, int count)> before;

    bool Open(CFileReader& reader, const SFileLocation& where, const std::string& path) override
    {
        const int count = ++opens[path];
        if (before)
            before(path, count);
        return reader.Open(where, path);
    }
};

void Fail(const std::string& what)
{
    qFatal("%s: %s", what.c_str(), std::strerror(errno));
}

void SetTime(const std::string& path, std::int64_t seconds, long nanos)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Fail("utimensat " + path);
}

// Writes `bytes` over the file in place; its time moves as any write's does.
void Overwrite(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        Fail("write " + path);
    ::close(fd);
}

std::string Contents(const std::string& path);

// Bytes this process has read so far, from the kernel's count; -1 when the
// system keeps none.
long long BytesReadSoFar()
{
    const std::string io = Contents("/proc/self/io");
    const auto at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

std::string Contents(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) != 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// What a second process may do to a listed file: "touch" gives it a new
// time, "rewrite" other bytes of the same size (the last byte flipped),
// "replace" puts a new file of the same bytes in its place, "rm" and "mv"
// take it away.
void Disturb(const std::string& what, const std::string& path)
{
    if (what == "touch") {
        SetTime(path, 1234567890, 5);
    } else if (what == "rewrite") {
        std::string bytes = Contents(path);
        bytes.back() ^= 1;
        Overwrite(path, bytes);
    } else if (what == "replace") {
        const std::string bytes = Contents(path);
        Overwrite(path + ".new", bytes);
        if (::rename((path + ".new").c_str(), path.c_str()) != 0)
            Fail("rename " + path);
    } else if (what == "rm") {
        if (::unlink(path.c_str()) != 0)
            Fail("unlink " + path);
    } else if (what == "mv") {
        if (::rename(path.c_str(), (path + ".moved").c_str()) != 0)
            Fail("rename " + path);
    } else {
        qFatal("no such disturbance: %s", what.c_str());
    }
}

QByteArrayList PairsOf(const CSearchRun& run, const CRecordingHost& host)
{
    QByteArrayList found;
    const CMatchStore& store = run.Store();
    for (std::uint64_t i = 0; i < store.TargetCount(); ++i) {
        const auto owner = static_cast<std::uint64_t>(store.RelatedSourceIndex(i));
        found << host.Relative(store.SourceRecord(owner).fullPath) + " > " +
                     host.Relative(store.TargetPath(i));
    }
    return found;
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
    void filesChangedAfterListing_data();
    void filesChangedAfterListing();
    void representativeChanges_data();
    void representativeChanges();
    void representativeRewrittenBetweenConfirmations_data();
    void representativeRewrittenBetweenConfirmations();
    void nearCopiesAreToldByTheirLastBlock_data();
    void nearCopiesAreToldByTheirLastBlock();
    void filesChangingWhileWorkersReadThem_data();
    void filesChangingWhileWorkersReadThem();
    void stopWhileWorkersRead();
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

    QTest::newRow("no option") << small << QByteArrayList{"s"} << QByteArrayList{"t"}
                               << QByteArray() << QByteArrayList() << QList<bool>()
                               << kPrelude +
                                      QByteArrayList{"Stop Choose at least one option of "
                                                     "similarity of files! -> name"} +
                                      kEarlyEnd
                               << QByteArrayList();

    QTest::newRow("empty source, target not counted")
        << small << QByteArrayList{"empty", "missing"} << QByteArrayList{"t"} << QByteArray("N")
        << QByteArrayList() << QList<bool>()
        << kPrelude +
               QByteArrayList{kCountSource, "Items source", "Unreadable missing",
                              "Stop No files in the source! -> source"} +
               kEarlyEnd
        << QByteArrayList();

    QTest::newRow("empty target") << small << QByteArrayList{"s"} << QByteArrayList{"empty"}
                                  << QByteArray("N") << QByteArrayList() << QList<bool>()
                                  << kPrelude + Counting() +
                                         QByteArrayList{"Stop No files in the target! -> target"} +
                                         kEarlyEnd
                                  << QByteArrayList();

    QTest::newRow("no pair, total of one moves the bar to 1000")
        << small << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("N")
        << QByteArrayList() << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S s/a.txt", "Status1 Source: 1 of 1", "Pos 1000"} +
               Ending(0, 0)
        << QByteArrayList();

    QTest::newRow("name ignores case, set items in order")
        << small << QByteArrayList{"s/a.txt"} << QByteArrayList{"t", "t2/a.TXT"} << QByteArray("N")
        << QByteArrayList() << QList<bool>()
        << kPrelude + WalkStart() + QByteArrayList{"Current S s/a.txt", "Status1 Source: 1 of 1",
                                                   "Pos 1000",          "Current T t2/a.TXT",
                                                   "Record S 0",        "Record T 0"} +
               Ending(1, 1)
        << QByteArrayList{"s/a.txt > t2/a.TXT"};

    const QByteArrayList three = {"f s1/x.txt 1", "f s2/X.TXT 2", "f s3/x.txt 3", "f t/x.txt 4",
                                  "f t/y.txt 5"};
    QTest::newRow("a target similar to three sources")
        << three << QByteArrayList{"s1", "s2", "s3"} << QByteArrayList{"t"} << QByteArray("NE")
        << QByteArrayList() << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S s1/x.txt",
                              "Status1 Source: 1 of 3",
                              "Pos 333",
                              "Current T t/x.txt",
                              "Record S 0",
                              "Record T 0",
                              "Current S s2/X.TXT",
                              "Status1 Source: 2 of 3",
                              "Pos 666",
                              "Current T t/x.txt",
                              "Record S 1",
                              "Record T 1",
                              "Current S s3/x.txt",
                              "Status1 Source: 3 of 3",
                              "Pos 1000",
                              "Current T t/x.txt",
                              "Record S 2",
                              "Record T 2"} +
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
                              "Current S b/k.txt", "Status1 Source: 2 of 4", "Pos 500", "Ask yes"} +
               Ending(0, 0)
        << QByteArrayList();

    // "No" forgets the press: the file between the two asks no question.
    QTest::newRow("stop, no, then stop, yes two files later")
        << four << QByteArrayList{"a", "b", "c", "d"} << QByteArrayList{"t"} << QByteArray("N")
        << QByteArrayList{"6:stop", "8:stop"} << QList<bool>{false, true}
        << kPrelude + WalkStart() +
               QByteArrayList{"Current S a/k.txt",
                              "Status1 Source: 1 of 4",
                              "Pos 250",
                              "Ask no",
                              "Current S b/k.txt",
                              "Status1 Source: 2 of 4",
                              "Pos 500",
                              "Current S c/k.txt",
                              "Status1 Source: 3 of 4",
                              "Pos 750",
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
               QByteArrayList{"Current S s1/in/x.txt",
                              "Status1 Source: 1 of 2",
                              "Pos 500",
                              "Current T t1/x.txt",
                              "Record S 0",
                              "Record T 0",
                              "Ask yes"} +
               Ending(1, 1)
        << QByteArrayList{"s1/in/x.txt > t1/x.txt"};

    QByteArrayList closed = kPrelude + WalkStart() +
                            QByteArrayList{"Current S s1/in/x.txt",
                                           "Status1 Source: 1 of 2",
                                           "Pos 500",
                                           "Current T t1/x.txt",
                                           "Record S 0",
                                           "Record T 0"} +
                            Ending(1, 1);
    closed.removeLast();
    QTest::newRow("window closed: no question, no summary")
        << nested << QByteArrayList{"s1", "s2"} << QByteArrayList{"t1", "t2"} << QByteArray("N")
        << QByteArrayList{"5:stop", "5:close"} << QList<bool>() << closed
        << QByteArrayList{"s1/in/x.txt > t1/x.txt"};

    QTest::newRow("a checked file vanishes after the count")
        << small << QByteArrayList{"s/a.txt", "t2/a.TXT"} << QByteArrayList{"t2/a.TXT"}
        << QByteArray("N") << QByteArrayList{"3:rm:s/a.txt"} << QList<bool>()
        << kPrelude + WalkStart() +
               QByteArrayList{"Unreadable s/a.txt",
                              "Current S t2/a.TXT",
                              "Status1 Source: 1 of 2",
                              "Pos 500",
                              "Current T t2/a.TXT",
                              "Record S 0",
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
    QCOMPARE(PairsOf(run, host), pairs);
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

// A file changed after the target set was listed (before the walk meets it)
// is compared as it is now: it keeps its pair with itself under every option,
// and its other pairs as long as its bytes are those of its partner.
void TestSearchRun::filesChangedAfterListing_data()
{
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<QByteArrayList>("source");
    QTest::addColumn<QByteArrayList>("target");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("disturb");
    QTest::addColumn<QByteArrayList>("pairs");

    // A file touched between its two listings is no proof of being itself:
    // it is compared on its facts, which under Size and Content still agree
    // (under Modified it depends on which listing the walk's facts come from).
    const QByteArrayList one = {"f d/a.txt one", "f d/b.txt second"};
    const QByteArrayList itself = {"d/a.txt > d/a.txt", "d/b.txt > d/b.txt"};
    for (const char* options : {"X", "S", "NESCX"})
        QTest::newRow((QByteArray("touched, one folder on both sides: ") + options).constData())
            << one << QByteArrayList{"d"} << QByteArrayList{"d"} << QByteArray(options)
            << QByteArray("touch d/a.txt") << itself;
    QTest::newRow("rewritten, one folder on both sides")
        << one << QByteArrayList{"d"} << QByteArrayList{"d"} << QByteArray("X")
        << QByteArray("rewrite d/a.txt") << itself;

    const QByteArrayList two = {"f s/a same", "f t/b same", "f t/c same"};
    QTest::newRow("touched target")
        << two << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("X")
        << QByteArray("touch t/b") << QByteArrayList{"s/a > t/b", "s/a > t/c"};
    QTest::newRow("touched source")
        << two << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("X")
        << QByteArray("touch s/a") << QByteArrayList{"s/a > t/b", "s/a > t/c"};
    QTest::newRow("rewritten target")
        << two << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("X")
        << QByteArray("rewrite t/b") << QByteArrayList{"s/a > t/c"};
    // The listed file is gone; the one in its place was not listed.
    QTest::newRow("replaced target")
        << two << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("X")
        << QByteArray("replace t/b") << QByteArrayList{"s/a > t/c"};
    QTest::newRow("touched target, Modified")
        << two << QByteArrayList{"s"} << QByteArrayList{"t"} << QByteArray("M")
        << QByteArray("touch t/b") << QByteArrayList{"s/a > t/b", "s/a > t/c"};
}

void TestSearchRun::filesChangedAfterListing()
{
    QFETCH(QByteArrayList, tree);
    QFETCH(QByteArrayList, source);
    QFETCH(QByteArrayList, target);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, disturb);
    QFETCH(QByteArrayList, pairs);

    CTestTree files;
    for (const QByteArray& line : tree)
        files.Build({line.toStdString()});
    // Times the touch moves away from; the first folder's files differ in it.
    for (const QByteArray& line : tree) {
        const QByteArray name = line.split(' ')[1];
        SetTime(files.Path(name.toStdString()), name.startsWith("d/b") ? 1000000001 : 1000000000,
                0);
    }
    CSearchRun run;
    run.Options() = OptionsFrom(options);
    CRecordingHost host(run, files);
    host.source = Items(files, source);
    host.target = Items(files, target);
    const QByteArrayList words = disturb.split(' ');
    // Between the listing of the target set and the walk over the source.
    host.onLog["Status0 "] = [&] {
        Disturb(words[0].toStdString(), files.Path(words[1].toStdString()));
    };
    run.RunSearch(host);
    QVERIFY(host.onLog.empty());
    // In the order the folders list them, which the file system decides.
    QByteArrayList found = PairsOf(run, host);
    std::sort(found.begin(), found.end());
    QCOMPARE(found, pairs);
}

// Three equal large files on each side. A file of the first pair is
// disturbed right after it: where it was the representative of their class,
// the next member takes its place, and only pairs with a file that is gone
// or different by now are lost.
void TestSearchRun::representativeChanges_data()
{
    QTest::addColumn<bool>("source");
    QTest::addColumn<QByteArray>("disturb");
    QTest::addColumn<int>("pairs");
    QTest::newRow("target touched") << false << QByteArray("touch") << 9;
    QTest::newRow("target rewritten") << false << QByteArray("rewrite") << 7;
    QTest::newRow("target deleted") << false << QByteArray("rm") << 7;
    QTest::newRow("target renamed") << false << QByteArray("mv") << 7;
    // The source's pairs were all confirmed while it was as read.
    QTest::newRow("source touched") << true << QByteArray("touch") << 9;
    QTest::newRow("source rewritten") << true << QByteArray("rewrite") << 9;
    QTest::newRow("source deleted") << true << QByteArray("rm") << 9;
}

void TestSearchRun::representativeChanges()
{
    QFETCH(bool, source);
    QFETCH(QByteArray, disturb);
    QFETCH(int, pairs);
    CTestTree files;
    std::string bytes(8 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    for (const char* name : {"s/0", "s/1", "s/2", "t/0", "t/1", "t/2"})
        files.File(name, bytes);
    CSearchRun run;
    run.Options().content = 1;
    CRecordingHost host(run, files);
    host.source = Items(files, {"s"});
    host.target = Items(files, {"t"});
    // The first pair's files found the class.
    std::string first;
    host.onLog["Record T 0"] = [&] {
        first = source ? run.Store().SourceRecord(0).fullPath : run.Store().TargetPath(0);
        Disturb(disturb.toStdString(), first);
    };
    run.RunSearch(host);
    QVERIFY(host.onLog.empty());
    QCOMPARE(run.Store().TargetCount(), std::uint64_t(pairs));
    for (std::uint64_t i = 1; i < run.Store().TargetCount() && !source; ++i)
        QVERIFY(run.Store().TargetPath(i) != first || disturb == "touch");
}

// The class's first target is rewritten with other bytes of its size
// between two confirmations against it. Rows: when (before which open of
// which file), and the new modification time: the same whole second with
// other nanoseconds, or the time any write gives.
void TestSearchRun::representativeRewrittenBetweenConfirmations_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArrayList>("sources");
    QTest::addColumn<QByteArrayList>("targets");
    QTest::addColumn<QByteArray>("when");
    QTest::addColumn<QByteArrayList>("rewritten"); // each turned from X to Y or back
    QTest::addColumn<QByteArray>("time");          // its time after: later, nanosecond, put back
    QTest::addColumn<QByteArrayList>("pairs");
    // Larger than a first block, so classes are confirmed from disk; X and
    // Y share their first block.
    const int large = 70000;
    // t/a was confirmed equal to s/a; t/b, equal to t/a's new bytes, is then
    // confirmed against t/a: only the nanoseconds, or only the change time,
    // tell it changed.
    for (const char* time : {"nanosecond", "put back"})
        QTest::newRow((std::string("t/a rewritten, its time: ") + time).c_str())
            << large << QByteArrayList{"s/a X"} << QByteArrayList{"t/a X", "t/b Y"}
            << QByteArray("t/b 2") << QByteArrayList{"t/a"} << QByteArray(time)
            << QByteArrayList{"s/a > t/a"};
    // s/b is confirmed against t/a, found changed, and then against the
    // next member, t/b: t/a left the class on the way and pairs with neither.
    for (const char* time : {"later", "put back"})
        QTest::newRow((std::string("target leaves its class, its time: ") + time).c_str())
            << large << QByteArrayList{"s/a X", "s/b X"} << QByteArrayList{"t/a X", "t/b X"}
            << QByteArray("s/b 2") << QByteArrayList{"t/a"} << QByteArray(time)
            << QByteArrayList{"s/a > t/a", "s/a > t/b", "s/b > t/b"};
    // Small files, classed from their bytes in memory: t/a is read as Y,
    // then both are rewritten in turn before s/a is read as Y. They were
    // never equal at the same moment.
    QTest::newRow("small files rewritten in turns, their times put back")
        << 100 << QByteArrayList{"s/a X"} << QByteArrayList{"t/a Y"} << QByteArray("s/a 1")
        << QByteArrayList{"t/a", "s/a"} << QByteArray("put back") << QByteArrayList();
}

void TestSearchRun::representativeRewrittenBetweenConfirmations()
{
    QFETCH(int, size);
    QFETCH(QByteArrayList, sources);
    QFETCH(QByteArrayList, targets);
    QFETCH(QByteArray, when);
    QFETCH(QByteArrayList, rewritten);
    QFETCH(QByteArray, time);
    QFETCH(QByteArrayList, pairs);
    const std::string x(static_cast<std::size_t>(size), 'x');
    std::string y = x;
    y[static_cast<std::size_t>(size) * 5 / 7] = 'y';
    CTestTree files;
    for (const QByteArray& line : sources + targets)
        files.File(line.split(' ')[0].toStdString(), line.endsWith('X') ? x : y);
    const std::string trigger = files.Path(when.split(' ')[0].toStdString());
    const int at = when.split(' ')[1].toInt();
    bool done = false;
    CHookOpener opener;
    opener.before = [&](const std::string& path, int count) {
        if (path != trigger || count != at)
            return;
        for (const QByteArray& name : rewritten) {
            const std::string victim = files.Path(name.toStdString());
            struct stat before
            {
            };
            QVERIFY(::stat(victim.c_str(), &before) == 0);
            Overwrite(victim, x == Contents(victim) ? y : x);
            if (time == "put back")
                SetTime(victim, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
            else if (time == "nanosecond")
                SetTime(victim, before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1000000000);
            else
                SetTime(victim, before.st_mtim.tv_sec + 7, 0);
        }
        done = true;
    };
    CSearchRun run;
    run.Options().content = 1;
    run.SetFileOpener(&opener);
    CRecordingHost host(run, files);
    // Each file a set item of its own, so they are met in the rows' order.
    for (const QByteArray& line : sources)
        host.source.push_back(files.Path(line.split(' ')[0].toStdString()));
    for (const QByteArray& line : targets)
        host.target.push_back(files.Path(line.split(' ')[0].toStdString()));
    run.RunSearch(host);
    QVERIFY(done);
    QCOMPARE(PairsOf(run, host), pairs);
}

// Large files sharing their size and first block but not their end are told
// apart without reading them whole; equal ones are still read to the end.
void TestSearchRun::nearCopiesAreToldByTheirLastBlock_data()
{
    QTest::addColumn<qint64>("differAt"); // from the end; 0 for copies
    QTest::addColumn<int>("pairs");
    QTest::addColumn<double>("atMost"); // bytes read, in file sizes
    QTest::newRow("last byte") << qint64(1) << 0 << 0.5;
    QTest::newRow("within the last block") << qint64(700000) << 0 << 0.5;
    QTest::newRow("copies") << qint64(0) << 1 << 2.5;
}

void TestSearchRun::nearCopiesAreToldByTheirLastBlock()
{
    QFETCH(qint64, differAt);
    QFETCH(int, pairs);
    QFETCH(double, atMost);
    if (BytesReadSoFar() < 0)
        QSKIP("no read count in /proc/self/io here");
    const std::size_t size = 16u << 20;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 11);
    CTestTree files;
    files.File("s/a", bytes);
    if (differAt != 0)
        bytes[size - static_cast<std::size_t>(differAt)] ^= 1;
    files.File("t/a", bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    CSearchRun run;
    run.Options().content = 1;
    CRecordingHost host(run, files);
    host.source = Items(files, {"s"});
    host.target = Items(files, {"t"});
    const long long before = BytesReadSoFar();
    run.RunSearch(host);
    const long long read = BytesReadSoFar() - before;
    QCOMPARE(int(run.Store().TargetCount()), pairs);
    if (!kWeakDigests)
        QVERIFY2(double(read) <= atMost * double(size), qPrintable(QString::number(read)));
}

void TestSearchRun::filesChangingWhileWorkersReadThem_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

// Sources of distinct contents of one size; every second target is a copy,
// the others are rewritten, replaced, deleted and made unreadable over and
// over by a second thread while the run reads them, never with bytes any
// source has. The copies pair, nothing else does, and the run ends.
void TestSearchRun::filesChangingWhileWorkersReadThem()
{
    QFETCH(int, threads);
    constexpr int kFiles = 48;
    const auto content = [](int i, char mark) {
        std::string bytes(3000, mark);
        std::snprintf(bytes.data(), 16, "%08d", i);
        return bytes;
    };
    CTestTree files;
    for (int i = 0; i < kFiles; ++i) {
        files.File("s/" + std::to_string(i), content(i, 's'));
        files.File("t/" + std::to_string(i), content(i, i % 2 ? 'x' : 's'));
    }
    std::atomic<bool> stop = false;
    std::thread meddler([&] {
        for (int round = 0; !stop; ++round) {
            for (int i = 1; i < kFiles && !stop; i += 2) {
                const std::string path = files.Path("t/" + std::to_string(i));
                // Never 's': an odd target must never equal its source.
                const char mark = static_cast<char>('a' + round % 18);
                switch ((round + i) % 4) {
                case 0:
                    Overwrite(path, content(i, mark));
                    break;
                case 1:
                    Overwrite(path + ".new", content(i, mark));
                    ::rename((path + ".new").c_str(), path.c_str());
                    break;
                case 2:
                    ::unlink(path.c_str());
                    Overwrite(path, content(i, mark).substr(0, 100));
                    break;
                default:
                    ::chmod(path.c_str(), round % 2 ? 0 : 0644);
                    break;
                }
            }
        }
    });
    std::uint64_t found = 0;
    bool falsePair = false;
    for (int repeat = 0; repeat < 5; ++repeat) {
        CSearchRun run;
        run.Options().content = 1;
        run.SetThreadCount(threads);
        CRecordingHost host(run, files);
        host.source = Items(files, {"s"});
        host.target = Items(files, {"t"});
        run.RunSearch(host);
        found = run.Store().TargetCount();
        for (std::uint64_t i = 0; i < found; ++i) {
            const auto owner = static_cast<std::uint64_t>(run.Store().RelatedSourceIndex(i));
            const std::string& source = run.Store().SourceRecord(owner).fullPath;
            const std::string target = run.Store().TargetPath(i);
            falsePair |=
                NameOf(source) != NameOf(target) || std::stoi(std::string(NameOf(target))) % 2;
        }
        if (falsePair || found != kFiles / 2)
            break;
    }
    stop = true;
    meddler.join();
    QVERIFY(!falsePair);
    QCOMPARE(found, std::uint64_t(kFiles / 2));
}

// Stop is answered while workers read ahead: the run ends at once, asks
// nothing more and leaves no worker behind.
void TestSearchRun::stopWhileWorkersRead()
{
    CTestTree files;
    files.File("s/a", std::string(5000, 'a'));
    for (int i = 0; i < 400; ++i)
        files.File("t/" + std::to_string(i), std::string(5000, static_cast<char>('a' + i % 7)));
    CSearchRun run;
    run.Options().content = 1;
    run.SetThreadCount(4);
    CRecordingHost host(run, files);
    host.source = Items(files, {"s"});
    host.target = Items(files, {"t"});
    host.onLog["Current S s/a"] = [&] { run.RequestStop(); };
    run.RunSearch(host);
    QCOMPARE(host.log.count("Ask yes"), 1);
    QVERIFY(run.Store().TargetCount() < 400 / 7 + 1);
    QCOMPARE(host.log.last().left(7), QByteArray("Summary"));
}

QTEST_GUILESS_MAIN(TestSearchRun)
#include "tst_searchrun.moc"
