#include "store/CoverageFormat.h"
#include "tests/support/core/RunProgram.h"
#include "tests/support/core/TestTree.h"

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// kin-search --coverage on small trees, byte for byte. Each tree is a
// chain of folders (or several set items), so the walk's order is the same
// on every file system.
namespace {

using SResult = kin::test::SProgramResult;

// Every run is one of --coverage.
SResult Run(const QList<QByteArray>& args)
{
    return kin::test::RunProgram(QStringLiteral(KIN_PROGRAM_KIN_SEARCH),
                                 QList<QByteArray>{"--coverage"} + args);
}

// "@" stands for the tree's root in arguments and outputs.
QByteArray Rooted(const QByteArray& text, const CTestTree& tree)
{
    QByteArray out = text;
    return out.replace('@', QByteArray::fromStdString(tree.Root()));
}

QByteArray Base64(const QByteArray& text, const CTestTree& tree)
{
    return Rooted(text, tree).toBase64();
}

} // namespace

class TestCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outputs_data();
    void outputs();
    void notUtf8();
    void longListsOfCopies();
    void summary();
    void usageErrors_data();
    void usageErrors();
    void percent_data();
    void percent();
};

void TestCoverage::outputs_data()
{
    QTest::addColumn<QList<QByteArray>>("tree");
    // Paths under the tree made unreadable after it is built.
    QTest::addColumn<QList<QByteArray>>("locked");
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");

    const QList<QByteArray> layout = {
        "f s/a.txt one",   "f s/sub/b.txt two", "f s/sub/deep/c.txt three",
        "f t/x/1.bin one", "f t/y/z/2.bin two", "f t/3.bin three"};
    const QList<QByteArray> content = {"-q", "--content", "--source", "@/s", "--target", "@/t"};
    QTest::newRow("wholly covered in another layout")
        << layout << QList<QByteArray>() << content << 0
        << QByteArray("100.0%\t3/3\t11\t@/s\n"
                      "100.0%\t2/2\t8\t@/s/sub\n"
                      "100.0%\t1/1\t5\t@/s/sub/deep\n");
    QTest::newRow("csv") << layout << QList<QByteArray>()
                         << QList<QByteArray>{"--csv",   "-q",       "--content", "--source",
                                              "@/s/sub", "--target", "@/t"}
                         << 0
                         << QByteArray("percent,covered,tree_covered_files,tree_files,tree_"
                                       "covered_bytes,tree_bytes,covered_files,files,covered_"
                                       "bytes,bytes,tree_unread,unread,tree_links,links,main_"
                                       "target,main_target_files,folder\r\n"
                                       "100.0,true,2,2,8,8,1,1,3,3,0,0,0,0,@/t/y/z,1,@/s/sub\r\n"
                                       "100.0,true,1,1,5,5,1,1,5,5,0,0,0,0,@/t,1,@/s/sub/deep\r\n");
    QTest::newRow("print0") << layout << QList<QByteArray>()
                            << QList<QByteArray>{"-0q",          "--content", "--source",
                                                 "@/s/sub/deep", "--target",  "@/t"}
                            << 0 << QByteArray("100.0%\t1/1\t5\t@/s/sub/deep") + '\0';

    // 2 of 3 is 66.6 %, rounded down; the subfolder wholly covered inside a
    // folder that is not.
    QTest::newRow("partly covered")
        << QList<QByteArray>{"f s/a one",       "f s/b two", "f s/c three", "f s/2018/d four",
                             "f s/2018/e five", "f t/a one", "f t/b two",   "f t/d four",
                             "f t/e five",      "f u/a one", "f u/b two",   "f u/c six"}
        << QList<QByteArray>() << QList<QByteArray>{"-q",       "--content", "--source", "@/s",
                                                    "--source", "@/u",       "--target", "@/t"}
        << 1
        << QByteArray("80.0%\t4/5\t19\t@/s\n"
                      "100.0%\t2/2\t8\t@/s/2018\n"
                      "66.6%\t2/3\t9\t@/u\n");

    // Two copies in one folder count once for it; folders with as many
    // copies come by name.
    QTest::newRow("copies in two target folders")
        << QList<QByteArray>{"f s/x one",   "f s/y two",    "f s/z three",  "f t/a/x one",
                             "f t/a/y two", "f t/b/x1 one", "f t/b/x2 one", "f t/c/z three"}
        << QList<QByteArray>()
        << QList<QByteArray>{"--json", "-q", "--content", "--source", "@/s", "--target", "@/t"} << 0
        << QByteArray("{\"folder\":\"@/s\",\"percent\":100.0,\"covered\":true,\"files\":3,"
                      "\"bytes\":11,\"covered_files\":3,\"covered_bytes\":11,\"unread\":0,"
                      "\"links\":0,\"tree_files\":3,\"tree_bytes\":11,\"tree_covered_files\":3,"
                      "\"tree_covered_bytes\":11,\"tree_unread\":0,\"tree_links\":0,"
                      "\"targets\":[{\"folder\":\"@/t/a\",\"files\":2},{\"folder\":\"@/t/b\","
                      "\"files\":1},{\"folder\":\"@/t/c\",\"files\":1}]}\n");

    // Nothing in it lacks a copy; a link in it was not compared.
    QTest::newRow("empty folder") << QList<QByteArray>{"f s/a one", "d s/empty", "f t/a one"}
                                  << QList<QByteArray>() << content << 0
                                  << QByteArray("100.0%\t1/1\t3\t@/s\n"
                                                "-\t0/0\t0\t@/s/empty\n");
    QTest::newRow("a link is not compared")
        << QList<QByteArray>{"f s/a one", "d s/in", "l s/in/link -> ../a", "f t/a one"}
        << QList<QByteArray>() << content << 1
        << QByteArray("99.9%\t1/1\t3\t@/s\n"
                      "-\t0/0\t0\t@/s/in\n");
    QTest::newRow("the same file is no copy")
        << QList<QByteArray>{"f s/a one"} << QList<QByteArray>()
        << QList<QByteArray>{"-q", "--content", "--source", "@/s", "--target", "@/s"} << 1
        << QByteArray("0.0%\t0/1\t3\t@/s\n");
    // Anything unread is never success: 2, and never 100 %.
    QTest::newRow("a folder of only unreadable files")
        << QList<QByteArray>{"f s/a one", "f s/locked/b two", "f s/locked/c three",
                             "f t/a one", "f t/b two",        "f t/c three"}
        << QList<QByteArray>{"s/locked/b", "s/locked/c"} << content << 2
        << QByteArray("33.3%\t1/3\t11\t@/s\n"
                      "0.0%\t0/2\t8\t@/s/locked\n");
    QTest::newRow("an unreadable folder")
        << QList<QByteArray>{"f s/a one", "f s/locked/b two", "f t/a one"}
        << QList<QByteArray>{"s/locked"} << content << 2 << QByteArray("99.9%\t1/1\t3\t@/s\n");
}

void TestCoverage::outputs()
{
    QFETCH(QList<QByteArray>, tree);
    QFETCH(QList<QByteArray>, locked);
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    if (!locked.isEmpty() && ::geteuid() == 0)
        QSKIP("root reads every file");
    CTestTree files;
    for (const QByteArray& line : tree)
        files.Build({line.toStdString()});
    for (const QByteArray& path : locked)
        QCOMPARE(::chmod(files.Path(path.toStdString()).c_str(), 0), 0);
    QList<QByteArray> rooted;
    for (const QByteArray& arg : args)
        rooted << Rooted(arg, files);
    const SResult result = Run(rooted);
    for (const QByteArray& path : locked)
        ::chmod(files.Path(path.toStdString()).c_str(), 0700);
    QCOMPARE(result.out, Rooted(out, files));
    QCOMPARE(result.status, status);
}

// Names that are not UTF-8 are written as they are in the plain form and
// with their exact bytes beside in JSON, the target folders' too.
void TestCoverage::notUtf8()
{
    CTestTree tree;
    tree.File("s/caf\xe9/a", "one");
    tree.File("t/d\xe9j\xe0/b", "one");
    const QList<QByteArray> args = {"-q",       "--content",
                                    "--source", Rooted("@/s/caf\xe9", tree),
                                    "--target", Rooted("@/t", tree)};
    const SResult plain = Run(args);
    QCOMPARE(plain.out, Rooted("100.0%\t1/1\t3\t@/s/caf\xe9\n", tree));
    QCOMPARE(plain.status, 0);
    const SResult json = Run(QList<QByteArray>{"--json"} + args);
    QCOMPARE(json.out, Rooted("{\"folder\":\"@/s/caf\xef\xbf\xbd\",\"folder_base64\":\"", tree) +
                           Base64("@/s/caf\xe9", tree) +
                           "\",\"percent\":100.0,\"covered\":true,\"files\":1,\"bytes\":3,"
                           "\"covered_files\":1,\"covered_bytes\":3,\"unread\":0,\"links\":0,"
                           "\"tree_files\":1,\"tree_bytes\":3,\"tree_covered_files\":1,"
                           "\"tree_covered_bytes\":3,\"tree_unread\":0,\"tree_links\":0,"
                           "\"targets\":[{\"folder\":\"" +
                           Rooted("@/t/d\xef\xbf\xbdj\xef\xbf\xbd", tree) +
                           "\",\"folder_base64\":\"" + Base64("@/t/d\xe9j\xe0", tree) +
                           "\",\"files\":1}]}\n");
}

// Every empty file is a copy of every other: the same long list of targets
// is met by one source after another, and one of them meets itself in it.
void TestCoverage::longListsOfCopies()
{
    CTestTree tree;
    tree.File("s/e");
    tree.File("u/f1");
    tree.File("u/f2");
    for (int i = 0; i < 40; ++i)
        tree.File("t/a/" + std::to_string(i));
    for (int i = 0; i < 30; ++i)
        tree.File("t/b/" + std::to_string(i));
    const SResult result = Run({"--json", "-q", "--content", "--source", Rooted("@/s", tree),
                                "--source", Rooted("@/u", tree), "--target", Rooted("@/s", tree),
                                "--target", Rooted("@/t", tree)});
    QCOMPARE(result.status, 0);
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 3);
    const auto targets = [](const QByteArray& line) {
        return line.mid(line.indexOf("\"targets\""));
    };
    QCOMPARE(targets(lines[0]), Rooted("\"targets\":[{\"folder\":\"@/t/a\",\"files\":1},"
                                       "{\"folder\":\"@/t/b\",\"files\":1}]}",
                                       tree));
    QCOMPARE(targets(lines[1]), Rooted("\"targets\":[{\"folder\":\"@/s\",\"files\":2},"
                                       "{\"folder\":\"@/t/a\",\"files\":2},"
                                       "{\"folder\":\"@/t/b\",\"files\":2}]}",
                                       tree));
}

void TestCoverage::summary()
{
    CTestTree tree;
    tree.Build({"f s/a one", "f s/sub/b two", "f t/a one"});
    const SResult result = Run({"--content", "--source", Rooted("@/s", tree).constData(),
                                "--target", Rooted("@/t", tree).constData()});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, QByteArray("Under given options of similarity of files\n"
                                    "there are 1 similar files in the target\n"
                                    "for 1 files in the source.\n"
                                    "0 of 2 source folders are wholly covered by the target.\n"));
}

void TestCoverage::usageErrors_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unmatched") << QByteArray("--unmatched")
                               << QByteArray("--coverage and --unmatched exclude each other");
    // A file a filter leaves out would read as no loss.
    const QByteArray filters = "--coverage counts every file: it takes no --min-size, "
                               "--max-size, --skip-empty, --exclude, --no-hidden or "
                               "--one-file-system";
    QTest::newRow("min-size") << QByteArray("--min-size=1") << filters;
    QTest::newRow("skip-empty") << QByteArray("--skip-empty") << filters;
    QTest::newRow("exclude") << QByteArray("--exclude=*.tmp") << filters;
    QTest::newRow("no-hidden") << QByteArray("--no-hidden") << filters;
    QTest::newRow("one-file-system") << QByteArray("--one-file-system") << filters;
    // Coverage of a saved set would stand for nothing checked.
    QTest::newRow("saved set") << QByteArray("--target-set=never-read.jsonl")
                               << QByteArray("--coverage takes no --save-set, --target-set or "
                                             "--verify-set");
}

void TestCoverage::usageErrors()
{
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, message);
    CTestTree tree;
    tree.Build({"f s/a one", "f t/a one"});
    const SResult result = Run({option, "--content", "--source", Rooted("@/s", tree).constData(),
                                "--target", Rooted("@/t", tree).constData()});
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("kin-search: " + message + "\n"), result.err);
}

// Rounded down, so only a wholly covered folder reads 100 %.
void TestCoverage::percent_data()
{
    QTest::addColumn<quint64>("covered");
    QTest::addColumn<quint64>("files");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("none") << quint64(0) << quint64(0) << QByteArray("-");
    QTest::newRow("all") << quint64(7) << quint64(7) << QByteArray("100.0%");
    QTest::newRow("99.99 %") << quint64(9999) << quint64(10000) << QByteArray("99.9%");
    QTest::newRow("one in a billion short")
        << quint64(999999999999) << quint64(1000000000000) << QByteArray("99.9%");
    QTest::newRow("two thirds") << quint64(2) << quint64(3) << QByteArray("66.6%");
    QTest::newRow("a few") << quint64(1) << quint64(3000) << QByteArray("0.0%");
}

void TestCoverage::percent()
{
    QFETCH(quint64, covered);
    QFETCH(quint64, files);
    QFETCH(QByteArray, text);
    kin::CFolderCoverage::SFolder folder;
    folder.treeFiles = files;
    folder.treeCoveredFiles = covered;
    QCOMPARE(QByteArray::fromStdString(kin::CoveragePercentText(folder)), text);
}

QTEST_GUILESS_MAIN(TestCoverage)
#include "tst_coverage.moc"
