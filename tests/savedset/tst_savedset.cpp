#include "tests/support/core/RunProgram.h"
#include "tests/support/core/TestTree.h"

#include <QFile>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SResult = kin::test::SProgramResult;

// `before` is shell text run first (a ulimit).
SResult Run(const QList<QByteArray>& args, const QString& before = {})
{
    return kin::test::RunProgram(QStringLiteral(KIN_PROGRAM_KIN_SEARCH), args, before);
}

QByteArray P(const CTestTree& tree, std::string_view relative)
{
    return QByteArray::fromStdString(tree.Path(relative));
}

QByteArray Summary(int targets, int sources)
{
    return "Under given options of similarity of files\nthere are " + QByteArray::number(targets) +
           " similar files in the target\nfor " + QByteArray::number(sources) +
           " files in the source.\n";
}

const QByteArray kByDigest = "Content was compared by the SHA-256 digest of each file's bytes.\n";

QByteArray ReadAll(const QByteArray& path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void WriteAll(const QByteArray& path, const QByteArray& bytes)
{
    QFile file(QString::fromLocal8Bit(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Two sources, each given as an item so their order is the command line's,
// and a target folder that pairs with them under some options.
void BuildPairs(CTestTree& tree)
{
    tree.Build({"d s", "f s/a.txt hello", "f s/b.dat data!!", "d t", "d t/sub", "f t/A.TXT hello",
                "f t/sub/b.dat DATA!!"});
    tree.SetModified("s/a.txt", 1700000000);
    tree.SetModified("t/A.TXT", 1700000000);
    tree.SetModified("s/b.dat", 1700000100);
    tree.SetModified("t/sub/b.dat", 1700000200);
}

QByteArray Header(const QByteArray& item)
{
    return "{\"kin_saved_set\":1,\"tool\":\"kin-search 1.0\",\"created\":\"2027-01-01T00:00:00Z\","
           "\"digest\":\"sha256\",\"items\":[{\"path\":\"" +
           item + "\",\"kind\":\"folder\"}]}\n";
}

const QByteArray kHello = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

QByteArray HelloLine(const QByteArray& path)
{
    return "{\"item\":0,\"path\":\"" + path +
           "\",\"size\":5,\"modified\":1700000000,\"modified_ns\":0,\"sha256\":\"" + kHello +
           "\"}\n";
}

} // namespace

class TestSavedSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsLive_data();
    void sameAsLive();
    void savedFileFormat();
    void savedBesideLiveTargets();
    void exactBytesOfNames();
    void verify_data();
    void verify();
    void refused_data();
    void refused();
    void unreadWhenSavedNeverPairs();
    void unreadWhenSaving();
    void staleSavedFileNeverPairs_data();
    void staleSavedFileNeverPairs();
    void destination_data();
    void destination();
    void shortWriteLeavesNoFile();
    void usage_data();
    void usage();
};

void TestSavedSet::sameAsLive_data()
{
    QTest::addColumn<QList<QByteArray>>("options");
    QTest::addColumn<int>("status");
    // Relative to the tree: "SOURCE\tTARGET" lines; empty for a run whose
    // output is only compared with the live one.
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("size") << QList<QByteArray>{"--size"} << 0
                          << QByteArray("@s/a.txt\t@t/A.TXT\n@s/b.dat\t@t/sub/b.dat\n")
                          << Summary(2, 2);
    QTest::newRow("name") << QList<QByteArray>{"--name"} << 0
                          << QByteArray("@s/a.txt\t@t/A.TXT\n@s/b.dat\t@t/sub/b.dat\n")
                          << Summary(2, 2);
    QTest::newRow("modified") << QList<QByteArray>{"--modified"} << 0
                              << QByteArray("@s/a.txt\t@t/A.TXT\n") << Summary(1, 1);
    QTest::newRow("name and modified, none")
        << QList<QByteArray>{"--name", "--modified", "--extension", "--source-only-b"} << 1
        << QByteArray() << Summary(0, 0);
    QTest::newRow("content") << QList<QByteArray>{"--content"} << 0
                             << QByteArray("@s/a.txt\t@t/A.TXT\n") << Summary(1, 1) + kByDigest;
    QTest::newRow("name and content")
        << QList<QByteArray>{"--name", "--content"} << 0 << QByteArray("@s/a.txt\t@t/A.TXT\n")
        << Summary(1, 1) + kByDigest;
    QTest::newRow("content, unmatched")
        << QList<QByteArray>{"--content", "--unmatched"} << 1 << QByteArray("@s/b.dat\n")
        << Summary(1, 1) + "1 of 2 source files has no similar target file (6 bytes).\n" +
               kByDigest;
    QTest::newRow("size, unmatched")
        << QList<QByteArray>{"--size", "--unmatched"} << 0 << QByteArray()
        << Summary(2, 2) + "0 of 2 source files have no similar target file (0 bytes).\n";
    QTest::newRow("created") << QList<QByteArray>{"--created"} << -1 << QByteArray()
                             << QByteArray();
}

void TestSavedSet::sameAsLive()
{
    QFETCH(QList<QByteArray>, options);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    CTestTree tree;
    BuildPairs(tree);
    QList<QByteArray> sources{"--source", P(tree, "s/a.txt"), "--source", P(tree, "s/b.dat")};
    if (options.removeAll("--source-only-b") != 0)
        sources = {"--source", P(tree, "s/b.dat")};
    const QByteArray root = QByteArray::fromStdString(tree.Root()) + "/";
    out.replace("@", root);

    const SResult live = Run(options + sources + QList<QByteArray>{"--target", P(tree, "t")});
    const QByteArray set = P(tree, "t.kinset");
    const SResult save = Run({"--save-set", set, "--target", P(tree, "t")});
    QCOMPARE(save.status, 0);
    QCOMPARE(save.out, QByteArray());
    QCOMPARE(save.err, "2 files saved to " + set + " (11 bytes).\n");
    // The drive goes back into the drawer.
    QCOMPARE(::rename(tree.Path("t").c_str(), tree.Path("away").c_str()), 0);
    const SResult saved = Run(options + sources + QList<QByteArray>{"--target-set", set});

    const bool content = options.contains("--content");
    QCOMPARE(saved.status, live.status);
    QCOMPARE(saved.out, live.out);
    QCOMPARE(saved.err, live.err + (content ? kByDigest : QByteArray()));
    if (status >= 0) {
        QCOMPARE(saved.status, status);
        QCOMPARE(saved.out, out);
        QCOMPARE(saved.err, err);
    }
    // JSON says how Content was compared.
    const SResult json = Run(options + sources + QList<QByteArray>{"--json", "--target-set", set});
    QCOMPARE(json.out.contains(",\"by\":\"digest\"}"),
             content && !out.isEmpty() && !options.contains("--unmatched"));
}

void TestSavedSet::savedFileFormat()
{
    CTestTree tree;
    tree.Build({"d t", "f t/a hello"});
    tree.SetModified("t/a", 1700000000, 5);
    const QByteArray set = P(tree, "set");
    QCOMPARE(Run({"-q", "--save-set", set, "--target", P(tree, "t")}).status, 0);
    const QList<QByteArray> lines = ReadAll(set).split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("{\"kin_saved_set\":1,\"tool\":\"kin-search 1.0\",\"created\":\""));
    QVERIFY(lines[0].endsWith("Z\",\"digest\":\"sha256\",\"items\":[{\"path\":\"" + P(tree, "t") +
                              "\",\"kind\":\"folder\"}]}"));
    QVERIFY(lines[1].startsWith(
        "{\"item\":0,\"path\":\"a\",\"size\":5,\"modified\":1700000000,\"modified_ns\":5,"));
    QVERIFY(lines[1].endsWith(",\"sha256\":\"" + kHello + "\"}"));
    QCOMPARE(lines[2], QByteArray("{\"end\":true,\"files\":1}"));
    QCOMPARE(lines[3], QByteArray());
    // One thread or many, the same lines in the same order.
    for (int i = 0; i < 50; ++i)
        tree.File("t/f" + std::to_string(i), std::string(static_cast<std::size_t>(i) * 997, 'x'));
    const QByteArray one = P(tree, "one");
    QCOMPARE(Run({"-q", "--threads", "1", "--save-set", one, "--target", P(tree, "t")}).status, 0);
    QCOMPARE(Run({"-q", "--threads", "8", "--save-set", set, "--target", P(tree, "t")}).status, 0);
    const QByteArray a = ReadAll(one);
    const QByteArray b = ReadAll(set);
    QCOMPARE(a.mid(a.indexOf('\n')), b.mid(b.indexOf('\n')));
    // Made under the umask, as any file.
    struct stat st
    {
    };
    QCOMPARE(::stat(set.constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
}

void TestSavedSet::savedBesideLiveTargets()
{
    // Target items keep their command-line order, saved or not; a live target
    // under Content is compared by the digest of its bytes now.
    CTestTree tree;
    BuildPairs(tree);
    tree.Build({"d u", "f u/a.txt hello"});
    const QByteArray set = P(tree, "t.kinset");
    QCOMPARE(Run({"-q", "--save-set", set, "--target", P(tree, "t")}).status, 0);
    QCOMPARE(::rename(tree.Path("t").c_str(), tree.Path("away").c_str()), 0);
    const SResult result = Run({"--content", "--json", "--source", P(tree, "s/a.txt"), "--target",
                                P(tree, "u"), "--target-set", set});
    QCOMPARE(result.status, 0);
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains("\"target\":\"" + P(tree, "u/a.txt") + "\""));
    QVERIFY(lines[1].contains("\"target\":\"" + P(tree, "t/A.TXT") + "\""));
    QVERIFY(lines[0].endsWith(",\"by\":\"digest\"}") && lines[1].endsWith(",\"by\":\"digest\"}"));
    QCOMPARE(result.err, Summary(2, 1) + kByDigest);
}

void TestSavedSet::exactBytesOfNames()
{
    CTestTree tree;
    tree.Build({"d s", "d t"});
    tree.File("s/caf\xe9.txt", "x");
    tree.File("t/caf\xe9.txt", "x");
    const QByteArray set = P(tree, "set");
    QCOMPARE(Run({"-q", "--save-set", set, "--target", P(tree, "t")}).status, 0);
    QVERIFY(ReadAll(set).contains("\"path_base64\":\"Y2Fm6S50eHQ=\""));
    const SResult result =
        Run({"-q", "-0", "--name", "--content", "--source", P(tree, "s"), "--target-set", set});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, P(tree, "s/caf\xe9.txt") + '\0' + P(tree, "t/caf\xe9.txt") + '\0');
}

void TestSavedSet::verify_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray none = "2 saved files: 0 changed, 0 missing, 0 new.\n";
    QTest::newRow("unchanged") << QByteArray() << 0 << QByteArray() << none;
    QTest::newRow("same size and time, other bytes")
        << QByteArray("bytes") << 1 << QByteArray("changed\tdigest\t@t/a\n")
        << QByteArray("2 saved files: 1 changed, 0 missing, 0 new.\n");
    QTest::newRow("other size") << QByteArray("size") << 1 << QByteArray("changed\tsize\t@t/a\n")
                                << QByteArray("2 saved files: 1 changed, 0 missing, 0 new.\n");
    QTest::newRow("touched") << QByteArray("touch") << 1 << QByteArray("changed\tmtime\t@t/a\n")
                             << QByteArray("2 saved files: 1 changed, 0 missing, 0 new.\n");
    QTest::newRow("deleted") << QByteArray("delete") << 1 << QByteArray("missing\t-\t@t/sub/b\n")
                             << QByteArray("2 saved files: 0 changed, 1 missing, 0 new.\n");
    QTest::newRow("new file") << QByteArray("new") << 1 << QByteArray("new\t-\t@t/sub/c\n")
                              << QByteArray("2 saved files: 0 changed, 0 missing, 1 new.\n");
    QTest::newRow("json") << QByteArray("json") << 1
                          << QByteArray("{\"status\":\"changed\",\"reasons\":[\"size\",\"mtime\"],"
                                        "\"path\":\"@t/a\"}\n")
                          << QByteArray("2 saved files: 1 changed, 0 missing, 0 new.\n");
    QTest::newRow("csv") << QByteArray("csv") << 1
                         << QByteArray("status,reasons,path\r\nchanged,size mtime,@t/a\r\n")
                         << QByteArray("2 saved files: 1 changed, 0 missing, 0 new.\n");
    QTest::newRow("a folder replaced by a link")
        << QByteArray("link") << 2 << QByteArray("missing\t-\t@t/sub/b\n")
        << QByteArray("2 saved files: 0 changed, 1 missing, 0 new.\n");
}

void TestSavedSet::verify()
{
    QFETCH(QByteArray, change);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    CTestTree tree;
    tree.Build(
        {"d t", "d t/sub", "f t/a hello", "f t/sub/b world", "d elsewhere", "f elsewhere/b world"});
    tree.SetModified("t/a", 1700000000);
    const QByteArray set = P(tree, "set");
    QCOMPARE(Run({"-q", "--save-set", set, "--target", P(tree, "t")}).status, 0);
    QList<QByteArray> args{"--verify-set", set};
    if (change == "bytes") {
        WriteAll(P(tree, "t/a"), "jello");
        tree.SetModified("t/a", 1700000000);
    } else if (change == "size") {
        WriteAll(P(tree, "t/a"), "hello!");
        tree.SetModified("t/a", 1700000000);
    } else if (change == "touch") {
        tree.SetModified("t/a", 1700000001);
    } else if (change == "delete") {
        QCOMPARE(::unlink(tree.Path("t/sub/b").c_str()), 0);
    } else if (change == "new") {
        tree.File("t/sub/c", "new");
    } else if (change == "json" || change == "csv") {
        WriteAll(P(tree, "t/a"), "hello!");
        args << "--" + change;
    } else if (change == "link") {
        // A saved path leads through a link now: it is not followed, so the
        // file it reaches is neither read nor taken for the saved one.
        QCOMPARE(::rename(tree.Path("t/sub").c_str(), tree.Path("gone").c_str()), 0);
        tree.Link("t/sub", tree.Path("elsewhere"));
        err = "kin-search: " + P(tree, "t/sub") +
              ": a symbolic link inside folders was not followed\n" + err;
    }
    const QByteArray root = QByteArray::fromStdString(tree.Root()) + "/";
    out.replace("@", root);
    const SResult result = Run(args);
    if (change == "link") {
        // Links are not reported by verify; only what is missing is.
        QCOMPARE(result.out, out);
        QCOMPARE(result.status, 1);
        return;
    }
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, err);
    QCOMPARE(result.status, status);
}

void TestSavedSet::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("message"); // after "kin-search: FILE:"

    const QByteArray item = "/nowhere";
    const QByteArray end = "{\"end\":true,\"files\":1}\n";
    QTest::newRow("empty") << QByteArray() << QByteArray(" the file is empty: it is no saved set");
    QTest::newRow("corrupt line") << Header(item) +
                                         "{\"item\":0,\"path\":\"a\",\"size\":5,\"modif\n" + end
                                  << QByteArray(
                                         "2: not a saved set's line: a string is not closed");
    QTest::newRow("newer version")
        << "{\"kin_saved_set\":2,\"anything\":[]}\n" + HelloLine("a") + end
        << QByteArray(
               "1: the saved set's format version 2 is newer than this kin-search reads (1)");
    QTest::newRow("not a saved set") << QByteArray("{\"source\":\"a\"}\n")
                                     << QByteArray("1: not a saved set: its first line does not "
                                                   "begin with its version");
    QTest::newRow("cut short") << Header(item) + HelloLine("a")
                               << QByteArray("2: the file ends before its last line: the saved "
                                             "set is incomplete");
    QTest::newRow("cut inside a line")
        << Header(item) + HelloLine("a") + "{\"end\":tr"
        << QByteArray("3: the line has no end: the file is cut short");
    QTest::newRow("count differs") << Header(item) + HelloLine("a") + HelloLine("b") + end
                                   << QByteArray("4: the last line counts 1 files, the set has 2: "
                                                 "the saved set is incomplete");
    QTest::newRow("after the end") << Header(item) + HelloLine("a") + end + HelloLine("b")
                                   << QByteArray("4: lines after the last line");
    QTest::newRow("path escapes its item")
        << Header(item) + HelloLine("../etc/passwd") + end
        << QByteArray("2: a path that is not one below its set item");
    QTest::newRow("absolute path") << Header(item) + HelloLine("/etc/passwd") + end
                                   << QByteArray("2: a path that is not one below its set item");
    QTest::newRow("item of another set")
        << Header(item) + QByteArray(HelloLine("a")).replace("\"item\":0", "\"item\":1") + end
        << QByteArray("2: a file of a set item the first line does not have");
    QTest::newRow("relative item") << Header("nowhere") + HelloLine("a") + end
                                   << QByteArray("1: a set item without an absolute path and a "
                                                 "kind");
    QTest::newRow("no digest")
        << Header(item) +
               "{\"item\":0,\"path\":\"a\",\"size\":5,\"modified\":1,\"modified_ns\":0}\n" + end
        << QByteArray("2: a file's line without its facts and digest, or an error");
    QTest::newRow("bad digest") << Header(item) +
                                       QByteArray(HelloLine("a")).replace(kHello, "abc") + end
                                << QByteArray("2: a sha256 that is not 64 hexadecimal digits");
    QTest::newRow("twice") << Header(item) +
                                  QByteArray(HelloLine("a"))
                                      .replace("\"size\":5", "\"size\":5,"
                                                             "\"size\":6") +
                                  end
                           << QByteArray("2: the member 'size' is given twice");
    QTest::newRow("fraction")
        << Header(item) + QByteArray(HelloLine("a")).replace("\"size\":5", "\"size\":5.5") + end
        << QByteArray("2: not a saved set's line: a number that is not a "
                      "whole number");
    QTest::newRow("line too long")
        << Header(item) + "{\"item\":0,\"path\":\"" + QByteArray(300000, 'a') + "\"}\n" + end
        << QByteArray("2: the line is longer than 262144 bytes");
}

void TestSavedSet::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, message);
    CTestTree tree;
    tree.Build({"d s", "f s/a hello"});
    const QByteArray set = P(tree, "set");
    WriteAll(set, content);
    const QByteArray expected = "kin-search: " + set + ":" + message + "\n";
    for (const QList<QByteArray>& args :
         {QList<QByteArray>{"--name", "--source", P(tree, "s"), "--target-set", set},
          QList<QByteArray>{"--verify-set", set}}) {
        const SResult result = Run(args);
        QCOMPARE(result.status, 2);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, expected);
    }
}

void TestSavedSet::unreadWhenSavedNeverPairs()
{
    CTestTree tree;
    tree.Build({"d s", "f s/a hello", "f s/b world"});
    const QByteArray set = P(tree, "set");
    const QByteArray item = P(tree, "t");
    WriteAll(set, Header(item) + HelloLine("a") +
                      "{\"item\":0,\"path\":\"b\",\"size\":5,\"modified\":1,\"modified_ns\":0,"
                      "\"error\":\"Permission denied\"}\n"
                      "{\"end\":true,\"files\":2}\n");
    // b has the same name and size as the unread file: it still has no pair,
    // and the answer is not a whole one.
    const SResult result =
        Run({"--name", "--size", "--source", P(tree, "s"), "--target-set", set, "--unmatched"});
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, P(tree, "s/b") + "\n");
    QVERIFY(result.err.startsWith("kin-search: " + item +
                                  "/b: not read when the set was saved (Permission denied)\n"));
    const SResult verify = Run({"--verify-set", set});
    QCOMPARE(verify.status, 2);
}

void TestSavedSet::unreadWhenSaving()
{
    if (::geteuid() == 0)
        QSKIP("root reads a file of mode 000");
    CTestTree tree;
    tree.Build({"d t", "f t/a hello", "f t/b world"});
    QCOMPARE(::chmod(tree.Path("t/b").c_str(), 0), 0);
    const QByteArray set = P(tree, "set");
    const SResult save = Run({"--save-set", set, "--target", P(tree, "t")});
    ::chmod(tree.Path("t/b").c_str(), 0644);
    QCOMPARE(save.status, 2);
    QVERIFY2(save.err.startsWith("kin-search: " + P(tree, "t/b") + ": Permission denied\n"),
             save.err.constData());
    QVERIFY(save.err.endsWith("1 file saved to " + set +
                              " (5 bytes).\n1 folder or file could not be read: the saved set "
                              "keeps it as not read, and it never pairs.\n"));
    QVERIFY(ReadAll(set).contains("\"path\":\"b\",\"size\":5,"));
    QVERIFY(ReadAll(set).contains(",\"error\":\"Permission denied\"}\n"));
    // Readable now, b still has no saved digest to pair by.
    const SResult search =
        Run({"-q", "--content", "--source", P(tree, "t/b"), "--target-set", set});
    QCOMPARE(search.status, 2);
    QCOMPARE(search.out, QByteArray());
}

void TestSavedSet::staleSavedFileNeverPairs_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("as saved") << QByteArray() << 0 << QByteArray("@s/a.txt\t@t/sub/A.TXT\n");
    QTest::newRow("gone, as with the drive away")
        << QByteArray("delete") << 0 << QByteArray("@s/a.txt\t@t/sub/A.TXT\n");
    QTest::newRow("other size") << QByteArray("size") << 2 << QByteArray();
    QTest::newRow("touched") << QByteArray("touch") << 2 << QByteArray();
    QTest::newRow("a folder on its path is a link now") << QByteArray("link") << 2 << QByteArray();
}

void TestSavedSet::staleSavedFileNeverPairs()
{
    QFETCH(QByteArray, change);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    CTestTree tree;
    tree.Build({"d s", "f s/a.txt hello", "d t", "d t/sub", "f t/sub/A.TXT hello", "d other",
                "f other/A.TXT hello"});
    tree.SetModified("s/a.txt", 1700000000);
    tree.SetModified("t/sub/A.TXT", 1700000000);
    tree.SetModified("other/A.TXT", 1700000000);
    const QByteArray set = P(tree, "set");
    QCOMPARE(Run({"-q", "--save-set", set, "--target", P(tree, "t")}).status, 0);
    if (change == "delete") {
        QCOMPARE(::unlink(tree.Path("t/sub/A.TXT").c_str()), 0);
    } else if (change == "size") {
        WriteAll(P(tree, "t/sub/A.TXT"), "hello, world");
        tree.SetModified("t/sub/A.TXT", 1700000000);
    } else if (change == "touch") {
        tree.SetModified("t/sub/A.TXT", 1700000000, 1);
    } else if (change == "link") {
        QCOMPARE(::rename(tree.Path("t/sub").c_str(), tree.Path("gone").c_str()), 0);
        tree.Link("t/sub", tree.Path("other"));
    }
    const QByteArray root = QByteArray::fromStdString(tree.Root()) + "/";
    out.replace("@", root);
    const SResult result =
        Run({"--name", "--size", "--modified", "--source", P(tree, "s"), "--target-set", set});
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    if (status == 2)
        QVERIFY(
            result.err.startsWith("kin-search: " + P(tree, "t/sub/A.TXT") +
                                  ": changed since the set was saved: it pairs with nothing\n"));
}

void TestSavedSet::destination_data()
{
    QTest::addColumn<QByteArray>("destination"); // relative to the tree
    QTest::addColumn<QByteArray>("message");     // after "kin-search: "

    QTest::newRow("inside the set")
        << QByteArray("t/sub/set")
        << QByteArray("@t/sub/set: lies inside the set it would list (@t): a saved set is never "
                      "written into it");
    QTest::newRow("through a link to the set")
        << QByteArray("link/set")
        << QByteArray("@link/set: lies inside the set it would list (@t): a saved set is never "
                      "written into it");
    QTest::newRow("no such folder")
        << QByteArray("none/set") << QByteArray("@none/set: No such file or directory");
    QTest::newRow("read-only folder")
        << QByteArray("ro/set") << QByteArray("@ro/set could not be written: Permission denied");
}

void TestSavedSet::destination()
{
    QFETCH(QByteArray, destination);
    QFETCH(QByteArray, message);
    CTestTree tree;
    tree.Build({"d t", "d t/sub", "f t/sub/a hello", "d ro"});
    tree.Link("link", tree.Path("t"));
    if (destination.startsWith("ro/")) {
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QCOMPARE(::chmod(tree.Path("ro").c_str(), 0555), 0);
    }
    const QByteArray root = QByteArray::fromStdString(tree.Root()) + "/";
    message.replace("@", root);
    const QByteArray path = root + destination;
    const SResult result = Run({"--save-set", path, "--target", P(tree, "t")});
    ::chmod(tree.Path("ro").c_str(), 0755);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.err, "kin-search: " + message + "\n");
    QVERIFY(!QFile::exists(QString::fromLocal8Bit(path)));
}

void TestSavedSet::shortWriteLeavesNoFile()
{
    // A file size limit makes the write fail part way, as a full disk would.
    CTestTree tree;
    tree.Build({"d t"});
    for (int i = 0; i < 200; ++i)
        tree.File("t/file" + std::to_string(i), std::to_string(i));
    const QByteArray set = P(tree, "set");
    WriteAll(set, "the saved set before");
    const SResult result =
        Run({"--save-set", set, "--target", P(tree, "t")}, QStringLiteral("ulimit -f 8; "));
    QCOMPARE(result.status, 2);
    QCOMPARE(result.err, "kin-search: " + set + " could not be written: File too large\n");
    QCOMPARE(ReadAll(set), QByteArray("the saved set before"));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(QString::fromStdString(tree.Root()))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("set"), QStringLiteral("t")}));
}

void TestSavedSet::usage_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("save with a source")
        << QList<QByteArray>{"--save-set", "x", "--source", "/", "--target", "/"}
        << QByteArray("--save-set takes no --source");
    QTest::newRow("save with an option")
        << QList<QByteArray>{"--save-set", "x", "--name", "--target", "/"}
        << QByteArray("--save-set takes no option of similarity");
    QTest::newRow("save without a target")
        << QList<QByteArray>{"--save-set", "x"} << QByteArray("no --target given");
    QTest::newRow("save a saved set") << QList<QByteArray>{"--save-set", "x", "--target-set", "y"}
                                      << QByteArray("--save-set takes no --target-set");
    QTest::newRow("verify with a target") << QList<QByteArray>{"--verify-set", "x", "--target", "/"}
                                          << QByteArray("--verify-set takes no --target");
    QTest::newRow("both") << QList<QByteArray>{"--verify-set", "x", "--save-set", "y"}
                          << QByteArray("--save-set and --verify-set exclude each other");
    QTest::newRow("search without a source")
        << QList<QByteArray>{"--name", "--target-set", "x"} << QByteArray("no --source given");
}

void TestSavedSet::usage()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, message);
    const SResult result = Run(args);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.startsWith("kin-search: " + message + "\n"), result.err.constData());
}

QTEST_GUILESS_MAIN(TestSavedSet)
#include "tst_savedset.moc"
