#include "cli/PairWriter.h"
#include "store/PairFormat.h"
#include "tests/support/core/DeepChain.h"
#include "tests/support/core/RunProgram.h"
#include "tests/support/core/TestTree.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unicode/uvernum.h>
#include <unistd.h>

namespace {

QString Program()
{
    return QStringLiteral(KIN_PROGRAM_KIN_SEARCH);
}

using SResult = kin::test::SProgramResult;

// `redirect` is shell text after the command, such as " >/dev/full";
// `input` is given on standard input.
SResult Run(const QList<QByteArray>& args, const QString& redirect = {},
            const QByteArray& input = {})
{
    return kin::test::RunProgram(Program(), args, {}, redirect, input);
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

// Targets given by their records, as the window's tests give them.
class CVectorCatalog final : public kin::IFileCatalog
{
public:
    std::vector<kin::CFileRecord> records;
    std::uint32_t Count() const override { return static_cast<std::uint32_t>(records.size()); }
    void Load(std::uint32_t id, kin::CFileRecord& record) const override { record = records[id]; }
    std::string FullPath(std::uint32_t id) const override { return records[id].fullPath; }
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void jsonString_data();
    void jsonString();
    void csvField_data();
    void csvField();
    void base64OfEveryLength();
    void exitStatus_data();
    void exitStatus();
    void usageErrors_data();
    void usageErrors();
    void conventions();
    void csvOutput();
    void namesIgnoringCase_data();
    void namesIgnoringCase();
    void namesWithoutIcu();
    void hostileTreePrint0();
    void jsonKeepsExactBytes();
    void unmatchedForms();
    void pathsFromInput_data();
    void pathsFromInput();
    void interruptWithoutTerminal_data();
    void interruptWithoutTerminal();
    void closedOutputIsNoInterruption();
    void filesPastThePathLimit_data();
    void filesPastThePathLimit();
    void writeErrors_data();
    void writeErrors();
    void repeatedRunsOfPairs_data();
    void repeatedRunsOfPairs();
    void writerKeepsEveryRecordExact_data();
    void writerKeepsEveryRecordExact();

private:
    CTestTree m_tree;
};

void TestCli::initTestCase()
{
    QVERIFY2(QFile::exists(Program()), qPrintable(Program()));
    m_tree.Build({"f s/a.txt one", "f t/A.TXT one", "f t/b.txt two", "d empty", "f h/.a.txt one",
                  "f h/e.txt"});
}

void TestCli::jsonString_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("plain") << QByteArray("a b.txt") << QByteArray("\"a b.txt\"");
    QTest::newRow("quote and backslash") << QByteArray("a\"\\b") << QByteArray("\"a\\\"\\\\b\"");
    QTest::newRow("named escapes") << QByteArray("\n\r\t\b\f") << QByteArray("\"\\n\\r\\t\\b\\f\"");
    QTest::newRow("other control characters")
        << QByteArray("\x01\x1f\x7f", 3) << QByteArray("\"\\u0001\\u001f\\u007f\"");
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
    QTest::newRow("UTF-8 kept") << QByteArray("\xc3\xa4") << QByteArray("\"\xc3\xa4\"");
    QTest::newRow("invalid byte replaced")
        << QByteArray("caf\xe9\n") << QByteArray("\"caf\xef\xbf\xbd\\n\"");
}

// Every byte below 0x20 is escaped, so a line is one strict JSON object
// whatever the name holds.
void TestCli::jsonString()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, json);
    std::string out;
    kin::AppendJsonString(out, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QCOMPARE(QByteArray::fromStdString(out), json);
    QJsonParseError error;
    QJsonDocument::fromJson("[" + json + "]", &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

void TestCli::csvField_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("csv");
    QTest::newRow("plain") << QByteArray("a b.txt") << QByteArray("a b.txt");
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("quote doubled") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("line feed") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
    QTest::newRow("carriage return") << QByteArray("a\rb") << QByteArray("\"a\rb\"");
    QTest::newRow("invalid byte replaced")
        << QByteArray("caf\xe9") << QByteArray("caf\xef\xbf\xbd");
}

void TestCli::csvField()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, csv);
    std::string out;
    kin::AppendCsvField(out, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QCOMPARE(QByteArray::fromStdString(out), csv);
}

// The bytes of a path that is not UTF-8, for every remainder of three.
void TestCli::base64OfEveryLength()
{
    QByteArray path("/\xff");
    for (int length = 2; length <= 9; ++length, path.append(char(0x80 + length * 13))) {
        std::string out;
        kin::AppendJsonFile(out, std::string_view(path.constData(), std::size_t(path.size())), 1,
                            2);
        const QJsonObject row = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
        QCOMPARE(row.value(QStringLiteral("path_base64")).toString().toLatin1(), path.toBase64());
    }
}

void TestCli::exitStatus_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray s = P(m_tree, "s");
    const QByteArray t = P(m_tree, "t");
    const QByteArray empty = P(m_tree, "empty");
    QTest::newRow("found") << QList<QByteArray>{"--name", "--source", s, "--target", t} << 0
                           << s + "/a.txt\t" + t + "/A.TXT\n"
                           << Summary(1, 1);
    QTest::newRow("quiet") << QList<QByteArray>{"--quiet", "--content", "--source=" + s,
                                                "--target=" + t}
                           << 0 << s + "/a.txt\t" + t + "/A.TXT\n"
                           << QByteArray();
    QTest::newRow("none") << QList<QByteArray>{"--content", "--extension", "--source",
                                               s,           "--target",    t + "/b.txt"}
                          << 1 << QByteArray() << Summary(0, 0);
    QTest::newRow("no option")
        << QList<QByteArray>{"--source", s, "--target", t} << 2 << QByteArray()
        << QByteArray("kin-search: Choose at least one option of similarity of files!\n");
    QTest::newRow("no files in source")
        << QList<QByteArray>{"--name", "--source", empty, "--target", t} << 2 << QByteArray()
        << QByteArray("kin-search: No files in the source!\n");
    QTest::newRow("no files in target")
        << QList<QByteArray>{"--name", "--source", s, "--target", empty} << 2 << QByteArray()
        << QByteArray("kin-search: No files in the target!\n");
    const QByteArray pair = s + "/a.txt\t" + t + "/A.TXT\n";
    QTest::newRow("excluded by name")
        << QList<QByteArray>{"--name", "--exclude", "*.TXT", "--source", s, "--target", t} << 1
        << QByteArray() << Summary(0, 0);
    QTest::newRow("a set item is taken as given")
        << QList<QByteArray>{"--name",     "--exclude", "a.txt", "--source",
                             s + "/a.txt", "--target",  t}
        << 0 << s + "/a.txt\t" + t + "/A.TXT\n"
        << Summary(1, 1);
    QTest::newRow("hidden") << QList<QByteArray>{"--content", "--source", P(m_tree, "h"),
                                                 "--target", t}
                            << 0 << P(m_tree, "h/.a.txt") + "\t" + t + "/A.TXT\n"
                            << Summary(1, 1);
    QTest::newRow("no hidden") << QList<QByteArray>{"--content",    "--no-hidden", "--source",
                                                    P(m_tree, "h"), "--target",    t}
                               << 1 << QByteArray() << Summary(0, 0);
    QTest::newRow("skip empty") << QList<QByteArray>{"--size",   "--skip-empty",
                                                     "--source", P(m_tree, "h/e.txt"),
                                                     "--target", t}
                                << 2 << QByteArray()
                                << QByteArray("kin-search: No files in the source!\n");
    QTest::newRow("too small") << QList<QByteArray>{"--name", "--min-size", "1K", "--source",
                                                    s,        "--target",   t}
                               << 2 << QByteArray()
                               << QByteArray("kin-search: No files in the source!\n");
    // The strictest bound holds, whatever the order.
    QTest::newRow("skip empty, then a smaller minimum")
        << QList<QByteArray>{"--size",   "--skip-empty",       "--min-size", "0",
                             "--source", P(m_tree, "h/e.txt"), "--target",   t}
        << 2 << QByteArray() << QByteArray("kin-search: No files in the source!\n");
    QTest::newRow("same file skipped")
        << QList<QByteArray>{"--name", "--skip-same-file", "--source", s, "--target", s} << 1
        << QByteArray() << Summary(0, 0);
    QTest::newRow("same file paired") << QList<QByteArray>{"--name", "--source", s, "--target", s}
                                      << 0 << s + "/a.txt\t" + s + "/a.txt\n"
                                      << Summary(1, 1);
    QTest::newRow("unmatched: all have a pair")
        << QList<QByteArray>{"--unmatched", "--content", "--source", s, "--target", t} << 0
        << QByteArray()
        << Summary(1, 1) + "0 of 1 source files have no similar target file (0 bytes).\n";
    QTest::newRow("unmatched: some have none")
        << QList<QByteArray>{"--unmatched", "--content", "--source", t, "--target", s} << 1
        << t + "/b.txt\n"
        << Summary(1, 1) + "1 of 2 source files has no similar target file (3 bytes).\n";
    QTest::newRow("unmatched: print0")
        << QList<QByteArray>{"--unmatched", "-0q", "--name", "--source", t, "--target", s} << 1
        << t + "/b.txt" + '\0' << QByteArray();
    QTest::newRow("unmatched: no files")
        << QList<QByteArray>{"--unmatched", "--name", "--source", s, "--target", empty} << 2
        << QByteArray() << QByteArray("kin-search: No files in the target!\n");
    QTest::newRow("short quiet") << QList<QByteArray>{"-q", "--name", "--source", s, "--target", t}
                                 << 0 << pair << QByteArray();
    QTest::newRow("short print0") << QList<QByteArray>{"-0q", "--name",   "--source",
                                                       s,     "--target", t}
                                  << 0 << s + "/a.txt" + '\0' + t + "/A.TXT" + '\0' << QByteArray();
    QTest::newRow("unambiguous prefixes")
        << QList<QByteArray>{"--qui", "--na", "--cont", "--source", s, "--target=" + t} << 0 << pair
        << QByteArray();
    QTest::newRow("one thread") << QList<QByteArray>{"--threads", "1",        "--name", "--source",
                                                     s,           "--target", t}
                                << 0 << pair << Summary(1, 1);
    QTest::newRow("machine's threads")
        << QList<QByteArray>{"--threads=0", "--name", "--source", s, "--target", t} << 0 << pair
        << Summary(1, 1);
    QTest::newRow("version") << QList<QByteArray>{"--version"} << 0
                             << QByteArray(
                                    "kin-search (Kin) " KIN_VERSION "\n"
                                    "Copyright (C) 2026 Velmora Lab\n"
                                    "License GPLv3+: GNU GPL version 3 or later "
                                    "<https://gnu.org/licenses/gpl.html>.\n"
                                    "This is free software: you are free to change and "
                                    "redistribute it.\n"
                                    "There is NO WARRANTY, to the extent permitted by law.\n")
                             << QByteArray();
}

void TestCli::exitStatus()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const SResult result = Run(args);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    QCOMPARE(result.err, err);
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("message");
    const QByteArray s = P(m_tree, "s");
    const QByteArray t = P(m_tree, "t");
    QTest::newRow("no source") << QList<QByteArray>{"--name", "--target", t}
                               << QByteArray("kin-search: no --source given\n");
    QTest::newRow("unknown option") << QList<QByteArray>{"--bogus"}
                                    << QByteArray("kin-search: unrecognized option '--bogus'\n");
    QTest::newRow("ambiguous prefix") << QList<QByteArray>{"--name", "--so", s, "--target", t}
                                      << QByteArray("kin-search: option '--so' is ambiguous");
    QTest::newRow("missing value")
        << QList<QByteArray>{"--name", "--target", t, "--source"}
        << QByteArray("kin-search: option '--source' requires an argument\n");
    QTest::newRow("two forms")
        << QList<QByteArray>{"--name", "-0", "--csv", "--source", s, "--target", t}
        << QByteArray("kin-search: --print0, --json and --csv exclude each other\n");
    // After "--" an option is an argument, and kin-search takes none.
    QTest::newRow("-- ends options")
        << QList<QByteArray>{"--name", "--source", s, "--target", t, "--", "--size"}
        << QByteArray("kin-search: unexpected argument: '--size'\n");
    // One form of number for every option: digits alone.
    for (const char* count : {"-1", "+5", " 5", "5 ", "4097", "0x10"})
        QTest::newRow((std::string("bad thread count: '") + count + "'").c_str())
            << QList<QByteArray>{"--name", "--threads", count, "--source", s, "--target", t}
            << QByteArray("kin-search: invalid number of threads: '") + count + "'\n";
    QTest::newRow("size with a sign")
        << QList<QByteArray>{"--name", "--min-size", "+5", "--source", s, "--target", t}
        << QByteArray("kin-search: invalid size: '+5'\n");
    QTest::newRow("bad size") << QList<QByteArray>{"--name", "--min-size", "3T", "--source",
                                                   s,        "--target",   t}
                              << QByteArray("kin-search: invalid size: '3T'\n");
    QTest::newRow("size too big")
        << QList<QByteArray>{"--name", "--max-size", "17179869184G", "--source", s, "--target", t}
        << QByteArray("kin-search: invalid size: '17179869184G'\n");
}

void TestCli::usageErrors()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, message);
    const SResult usage = Run(args);
    QCOMPARE(usage.status, 2);
    QCOMPARE(usage.out, QByteArray());
    QVERIFY2(usage.err.startsWith(message), usage.err);
    QVERIFY2(usage.err.contains("\nUsage: kin-search"), usage.err);
}

// Usage lines fit a terminal of 80 columns, and a path given as an option's
// value is taken whole, however it begins.
void TestCli::conventions()
{
    const SResult help = Run({"--help"});
    QCOMPARE(help.status, 0);
    for (const QByteArray& line : help.out.split('\n'))
        QVERIFY2(line.size() <= 80, line);
    QVERIFY(help.out.startsWith("Usage: kin-search "));

    const SResult progress =
        Run({"--progress", "--name", "--source", P(m_tree, "s"), "--target", P(m_tree, "t")});
    QCOMPARE(progress.status, 0);
    QVERIFY2(progress.err.startsWith("\rCounting of files in the source..."), progress.err);
    QVERIFY(progress.err.endsWith(Summary(1, 1)));

    CTestTree tree;
    tree.Build({"f --size/a.txt x", "f t/a.txt x"});
    const SResult dashes =
        Run({"-q", "--name", "--source", P(tree, "--size"), "--target", P(tree, "t")});
    QCOMPARE(dashes.status, 0);
    QCOMPARE(dashes.out, P(tree, "--size/a.txt") + "\t" + P(tree, "t/a.txt") + "\n");
}

// --csv writes what the window's CSV export writes: a header, RFC 4180
// fields, CR LF.
void TestCli::csvOutput()
{
    CTestTree tree;
    tree.File("s/a,\"b\".txt", "four");
    tree.File("t/A,\"B\".TXT", "four");
    tree.SetModified("t/A,\"B\".TXT", 1700000000);
    const QByteArray t = P(tree, "t");
    const SResult result = Run({"--csv", "--name", "--source", P(tree, "s"), "--target", t});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, "source,target,size,modified\r\n\"" + P(tree, "s") +
                             "/a,\"\"b\"\".txt\",\"" + t + "/A,\"\"B\"\".TXT\",4,1700000000\r\n");
    const SResult none =
        Run({"--csv", "--content", "--source", P(tree, "s"), "--target", t, "--min-size", "5"});
    QCOMPARE(none.status, 2);
    QCOMPARE(none.out, QByteArray());
}

void TestCli::namesIgnoringCase_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("others");
    QTest::addColumn<bool>("paired");
    QTest::newRow("composed against decomposed")
        << QByteArray("--name") << QByteArray("Caf\xc3\xa9.txt") << QByteArray("CAFE\xcc\x81.doc")
        << 0 << true;
    QTest::newRow("decomposed against composed")
        << QByteArray("--name") << QByteArray("cafe\xcc\x81") << QByteArray("Caf\xc3\xa9") << 0
        << true;
    // Enough source files that helpers work out what they meet ahead.
    QTest::newRow("composed against decomposed, among many")
        << QByteArray("--name") << QByteArray("Caf\xc3\xa9.txt") << QByteArray("CAFE\xcc\x81.doc")
        << 600 << true;
    QTest::newRow("sharp s against SS") << QByteArray("--name")
                                        << QByteArray("Stra\xc3\x9f"
                                                      "e.txt")
                                        << QByteArray("STRASSE.txt") << 0 << true;
    QTest::newRow("decomposed accent in an extension")
        << QByteArray("--extension") << QByteArray("a.Caf\xc3\xa9") << QByteArray("b.CAFE\xcc\x81")
        << 0 << true;
    QTest::newRow("not UTF-8 against UTF-8") << QByteArray("--name") << QByteArray("caf\xe9.txt")
                                             << QByteArray("caf\xc3\xa9.txt") << 0 << false;
}

// Names compared as a user reads them, from the command line to the pairs.
void TestCli::namesIgnoringCase()
{
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(int, others);
    QFETCH(bool, paired);
    CTestTree tree;
    const std::string s = "s/" + source.toStdString();
    const std::string t = "t/" + target.toStdString();
    tree.File(s, "x");
    tree.File(t, "y");
    for (int i = 0; i < others; ++i) {
        tree.File("s/" + std::to_string(i) + ".txt", "");
        tree.File("t/other" + std::to_string(i) + ".txt", "");
    }
    const SResult result =
        Run({option, "--quiet", "--source", P(tree, "s"), "--target", P(tree, "t")});
    QCOMPARE(result.status, paired ? 0 : 1);
    QCOMPARE(result.out, paired ? P(tree, s) + '\t' + P(tree, t) + '\n' : QByteArray());
    // QTemporaryDir cannot remove a name that is not UTF-8.
    ::unlink(tree.Path(s).c_str());
}

// Where ICU cannot be loaded, names beyond ASCII cannot be compared as the
// options say: said, and the status tells of it; ASCII names still pair.
void TestCli::namesWithoutIcu()
{
    CTestTree tree;
    tree.File("s/Caf\xc3\xa9", "x");
    tree.File("t/CAF\xc3\x89", "y");
    tree.File("s/plain", "x");
    tree.File("t/PLAIN", "y");
    // Found first on the loader's path, and no library at all.
    tree.File("lib/libicuuc.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM), "not a library");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QString::fromStdString(tree.Path("lib")));
    process.setProcessEnvironment(environment);
    process.start(Program(), {QStringLiteral("--name"), QStringLiteral("--source"),
                              QString::fromStdString(tree.Path("s")), QStringLiteral("--target"),
                              QString::fromStdString(tree.Path("t"))});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(),
             P(tree, "s/plain") + '\t' + P(tree, "t/PLAIN") + '\n');
    QVERIFY(process.readAllStandardError().contains("ICU's common library could not be loaded"));
}

// Links, loops, devices, pipes and odd names: only regular files are
// listed, nothing hangs, and every name comes out with its exact bytes.
void TestCli::hostileTreePrint0()
{
    CTestTree tree;
    tree.Build({"f h/plain.txt p", "d h/loop", "l h/loop/up -> ..", "l h/zero -> /dev/zero",
                "l h/dangling -> nowhere", "p h/pipe", "f other/plain.txt p"});
    tree.File("h/tab\tand\nnewline.txt", "x");
    tree.File("h/bad\xff\xfe.bin", "y");
    tree.SparseFile("h/huge.bin", (std::uint64_t(4) << 30) + 1, "z");
    tree.File("other/huge.bin", "z");
    tree.HardLink("h/link1.txt", "h/plain.txt");
    tree.Folder("e");
    tree.Link("e/self", tree.Path("e"));

    const QList<QByteArray> items = {P(tree, "h/tab\tand\nnewline.txt"),
                                     P(tree, "h/bad\xff\xfe.bin"), P(tree, "h/huge.bin"),
                                     P(tree, "h/zero"), P(tree, "h/pipe")};
    QList<QByteArray> args = {"--name", "--size", "--print0", "--quiet"};
    for (const QByteArray& item : items)
        args << "--source" << item;
    args << "--target" << P(tree, "h") << "--target" << P(tree, "other");
    const SResult result = Run(args);
    // The device is no file of a set: refused, and said so in the status.
    QCOMPARE(result.status, 2);
    QByteArray expected;
    for (int i = 0; i < 3; ++i)
        expected += items[i] + '\0' + items[i] + '\0';
    QCOMPARE(result.out, expected);
    QCOMPARE(result.err, QByteArray());

    // An empty tree and a tree of nothing but a link to itself hold no file.
    const SResult none = Run({"--name", "--source", P(tree, "e"), "--target", P(tree, "h")});
    QCOMPARE(none.status, 2);
    QCOMPARE(none.err, QByteArray("kin-search: No files in the source!\n"));
    // QTemporaryDir cannot remove a name that is not UTF-8.
    ::unlink(tree.Path("h/bad\xff\xfe.bin").c_str());
}

void TestCli::jsonKeepsExactBytes()
{
    CTestTree tree;
    tree.File("s/caf\xe9 \"q\".txt", "same");
    tree.File("t/caf\xe9 \"q\".txt", "same");
    tree.SetModified("t/caf\xe9 \"q\".txt", 1700000000, 999999999);
    tree.Build({"f t/plain.txt same", "d t/locked"});
    ::chmod(tree.Path("t/locked").c_str(), 0);
    const SResult result =
        Run({"--json", "--content", "--source", P(tree, "s"), "--target", P(tree, "t")});
    ::chmod(tree.Path("t/locked").c_str(), 0755);
    // A folder that cannot be listed (by a user other than root) leaves the
    // answer incomplete.
    QCOMPARE(result.status, ::geteuid() == 0 ? 0 : 2);
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].isEmpty());
    // The two targets come in the order the folder lists them.
    const bool oddFirst = lines[0].contains("base64");
    const QJsonObject first = QJsonDocument::fromJson(lines[oddFirst ? 0 : 1]).object();
    QCOMPARE(first.value(QStringLiteral("size")).toInteger(), 4);
    QCOMPARE(first.value(QStringLiteral("modified")).toInteger(), 1700000000);
    QCOMPARE(
        QByteArray::fromBase64(first.value(QStringLiteral("target_base64")).toString().toLatin1()),
        P(tree, "t/caf\xe9 \"q\".txt"));
    QCOMPARE(
        QByteArray::fromBase64(first.value(QStringLiteral("source_base64")).toString().toLatin1()),
        P(tree, "s/caf\xe9 \"q\".txt"));
    QVERIFY(first.value(QStringLiteral("source")).toString().contains(QChar(0xFFFD)));
    const QJsonObject second = QJsonDocument::fromJson(lines[oddFirst ? 1 : 0]).object();
    QCOMPARE(second.value(QStringLiteral("target")).toString().toUtf8(), P(tree, "t/plain.txt"));
    QVERIFY(!second.contains(QStringLiteral("target_base64")));
    // The folder that could not be listed is named on standard error
    // (unless running as root, which lists it).
    if (::geteuid() != 0)
        QVERIFY2(result.err.contains(P(tree, "t/locked") + ": Permission denied"), result.err);
    ::unlink(tree.Path("s/caf\xe9 \"q\".txt").c_str());
    ::unlink(tree.Path("t/caf\xe9 \"q\".txt").c_str());
}

void TestCli::unmatchedForms()
{
    CTestTree tree;
    tree.File("s/caf\xe9,1.txt", "abc");
    tree.SetModified("s/caf\xe9,1.txt", 1600000000);
    tree.Build({"f s/match.txt same", "f t/match.txt same"});
    const QByteArray odd = P(tree, "s/caf\xe9,1.txt");
    const QList<QByteArray> args = {"-q",         "--unmatched", "--content", "--source",
                                    P(tree, "s"), "--target",    P(tree, "t")};

    const SResult json = Run(QList<QByteArray>{"--json"} + args);
    QCOMPARE(json.status, 1);
    QVERIFY(json.out.endsWith('\n'));
    const QJsonObject row = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(row.value(QStringLiteral("size")).toInteger(), 3);
    QCOMPARE(row.value(QStringLiteral("modified")).toInteger(), 1600000000);
    QCOMPARE(QByteArray::fromBase64(row.value(QStringLiteral("path_base64")).toString().toLatin1()),
             odd);
    QVERIFY(row.value(QStringLiteral("path")).toString().contains(QChar(0xFFFD)));

    const SResult csv = Run(QList<QByteArray>{"--csv"} + args);
    QCOMPARE(csv.status, 1);
    QCOMPARE(csv.out, "path,size,modified\r\n\"" + P(tree, "s/caf") +
                          "\xef\xbf\xbd,1.txt\",3,1600000000\r\n");
    ::unlink(odd.constData());
}

void TestCli::pathsFromInput_data()
{
    QTest::addColumn<bool>("nul");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("one a line") << false << QByteArray("\n");
    // A list written where lines end in CR LF names the same files.
    QTest::newRow("one a line, CR LF") << false << QByteArray("\r\n");
    QTest::newRow("NUL-separated") << true << QByteArray(1, '\0');
}

// Set items read from standard input keep their order among the ones given
// as arguments; NUL-separated, a name may hold a line feed.
void TestCli::pathsFromInput()
{
    QFETCH(bool, nul);
    QFETCH(QByteArray, lineEnd);
    CTestTree tree;
    tree.Build({"f s/one.txt 1", "f s/two.txt 2", "f s/three.txt 3", "f t/one.txt 1",
                "f t/two.txt 2", "f t/three.txt 3"});
    tree.File("s/new\nline.txt", "n");
    tree.File("t/new\nline.txt", "n");
    const QByteArray separator = lineEnd;
    QByteArray input = P(tree, "s/three.txt") + separator + separator + P(tree, "s/one.txt");
    if (nul)
        input += separator + P(tree, "s/new\nline.txt");
    input += separator;
    QList<QByteArray> args = {
        "-q", "-0",       "--content", "--source", P(tree, "s/two.txt"), "--source-from",
        "-",  "--target", P(tree, "t")};
    if (nul)
        args << "--null";
    const SResult result = Run(args, {}, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    QList<QByteArray> expected = {"two.txt", "three.txt", "one.txt"};
    if (nul)
        expected << "new\nline.txt";
    QByteArray want;
    for (const QByteArray& name : expected)
        want +=
            P(tree, "s/" + name.toStdString()) + '\0' + P(tree, "t/" + name.toStdString()) + '\0';
    QCOMPARE(result.out, want);

    QTemporaryFile list;
    QVERIFY(list.open());
    list.write(P(tree, "t/one.txt") + separator);
    list.close();
    const SResult fromFile = Run({"-q", "--name", "--source", P(tree, "s/one.txt"), "--target-from",
                                  list.fileName().toUtf8(), nul ? "--null" : "--quiet"});
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, P(tree, "s/one.txt") + '\t' + P(tree, "t/one.txt") + '\n');
    const SResult missing =
        Run({"--name", "--source", P(tree, "s"), "--target-from", P(tree, "no-such")});
    QCOMPARE(missing.status, 2);
    QCOMPARE(missing.err, "kin-search: " + P(tree, "no-such") + ": No such file or directory\n");
    const SResult twice = Run({"--name", "--source-from", "-", "--target-from", "-"});
    QCOMPARE(twice.status, 2);
    QVERIFY(twice.err.startsWith("kin-search: standard input can be read only once\n"));
}

void TestCli::interruptWithoutTerminal_data()
{
    QTest::addColumn<bool>("unmatched");
    QTest::newRow("pairs") << false;
    QTest::newRow("unmatched") << true;
}

// Ctrl+C with standard input not a terminal interrupts at once; what was
// found is printed, with the summary. A source file whose comparisons were
// cut short is not reported as having no pair.
void TestCli::interruptWithoutTerminal()
{
    QFETCH(bool, unmatched);
    CTestTree tree;
    tree.Build({"f s/a.txt one", unmatched ? "f t/a.txt two" : "f t/a.txt one"});
    // Equal holes: the only way to tell them equal is to read them whole.
    tree.SparseFile("s/big.img", std::uint64_t(64) << 30);
    tree.SparseFile("t/big.img", std::uint64_t(64) << 30);
    QProcess process;
    process.start(Program(),
                  {unmatched ? QStringLiteral("--unmatched") : QStringLiteral("--name"),
                   QStringLiteral("--content"), QStringLiteral("--source"),
                   QString::fromStdString(tree.Path("s/a.txt")), QStringLiteral("--source"),
                   QString::fromStdString(tree.Path("s/big.img")), QStringLiteral("--target"),
                   QString::fromStdString(tree.Path("t"))});
    QVERIFY(process.waitForStarted());
    process.closeWriteChannel();
    QByteArray out;
    while (!out.contains('\n') && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    QCOMPARE(out, QByteArray::fromStdString(unmatched ? tree.Path("s/a.txt") + "\n"
                                                      : tree.Path("s/a.txt") + "\t" +
                                                            tree.Path("t/a.txt") + "\n"));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(), unmatched ? Summary(0, 0) : Summary(1, 1));
}

// `kin-search ... | head -1`: the reader leaving ends the run, and the status
// still says whether pairs were found, not that the user interrupted.
void TestCli::closedOutputIsNoInterruption()
{
    CTestTree tree;
    for (int i = 0; i < 3000; ++i) {
        tree.File("s/f" + std::to_string(i));
        tree.File("t/f" + std::to_string(i));
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPOUT"), QString::fromStdString(tree.Path("head.out")));
    process.setProcessEnvironment(environment);
    // As a shell reports a program a closed pipe ended, and with no summary:
    // what was found is not all there is.
    process.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("set -o pipefail; \"$0\" \"$@\" | head -c 1 >\"$TMPOUT\""),
                   Program(), QStringLiteral("--size"), QStringLiteral("--source"),
                   QString::fromStdString(tree.Path("s")), QStringLiteral("--target"),
                   QString::fromStdString(tree.Path("t"))});
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 141);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TestCli::filesPastThePathLimit_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::newRow("size") << QByteArray("--size");
    QTest::newRow("content") << QByteArray("--content");
}

// Two chains 200 folders deep with 60-byte names: every file is listed,
// compared and printed whole, though its path is twice the kernel's limit.
void TestCli::filesPastThePathLimit()
{
    QFETCH(QByteArray, option);
    constexpr int kLevels = 200;
    CTestTree tree;
    tree.Build({"d a", "d b"});
    const kin::SDeepCleanUp cleanA{tree.Path("a")};
    const kin::SDeepCleanUp cleanB{tree.Path("b")};
    QVERIFY(kin::BuildDeepChain(tree.Path("a"), kLevels, "f.txt", 1));
    QVERIFY(kin::BuildDeepChain(tree.Path("b"), kLevels, "f.txt", 1));
    const SResult result =
        Run({option, "--print0", "--source", P(tree, "a"), "--target", P(tree, "b")});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.err, Summary(kLevels, kLevels));
    QList<QByteArray> fields = result.out.split('\0');
    QCOMPARE(fields.takeLast(), QByteArray());
    QCOMPARE(fields.size(), 2 * kLevels);
    qsizetype longest = 0;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        QCOMPARE(fields[i].mid(P(tree, "a").size()), fields[i + 1].mid(P(tree, "b").size()));
        longest = std::max(longest, fields[i].size());
    }
    QVERIFY(longest > 2 * 4096);
}

void TestCli::writeErrors_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QByteArray>("err");

    const QList<QByteArray> search = {"--name", "--source", P(m_tree, "s"), "--target",
                                      P(m_tree, "t")};
    const QByteArray full = "kin-search: write error: No space left on device\n";
    const QByteArray closed = "kin-search: write error: Bad file descriptor\n";
    QTest::newRow("pairs to a full disk") << search << QStringLiteral(" >/dev/full") << full;
    QTest::newRow("pairs to a closed output") << search << QStringLiteral(" >&-") << closed;
    QTest::newRow("quiet pairs to a full disk")
        << (QList<QByteArray>{"--quiet"} + search) << QStringLiteral(" >/dev/full") << full;
    QTest::newRow("version to a full disk")
        << QList<QByteArray>{"--version"} << QStringLiteral(" >/dev/full") << full;
    QTest::newRow("help to a closed output")
        << QList<QByteArray>{"--help"} << QStringLiteral(" >&-") << closed;
}

// Output that could not be written is an error, named once, with no summary
// that would read as success.
void TestCli::writeErrors()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QString, redirect);
    QFETCH(QByteArray, err);
    // The shell makes a file where the device is missing: on such a machine
    // the run would write into the system's folder.
    struct stat device
    {
    };
    if (redirect.contains(QLatin1String("/dev/full")) &&
        (::stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)))
        QSKIP("no /dev/full device here");
    const SResult result = Run(args, redirect);
    QCOMPARE(result.err, err);
    QCOMPARE(result.status, 2);
}

void TestCli::repeatedRunsOfPairs_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("form");
    for (const QByteArray option : {"--size", "--content"}) {
        QTest::newRow(option + " tab") << option << QByteArray();
        QTest::newRow(option + " print0") << option << QByteArray("--print0");
    }
}

// Sources that meet the same long runs of targets again, written as the
// per-pair JSON form names them.
void TestCli::repeatedRunsOfPairs()
{
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, form);
    CTestTree tree;
    for (int i = 0; i < 2600; ++i)
        tree.File("t/d" + std::to_string(i % 7) + "/f" + std::to_string(i), i % 4 ? "" : "1");
    tree.File("item", "");
    for (int i = 0; i < 8; ++i)
        tree.File("s/" + std::to_string(i), i % 3 ? "" : "1");
    const QList<QByteArray> items = {"--source", P(tree, "s"),    "--target", P(tree, "t"),
                                     "--target", P(tree, "item"), "--target", P(tree, "t/d3")};

    const SResult json = Run(QList<QByteArray>{option, "--json", "--quiet"} + items);
    QCOMPARE(json.status, 0);
    QByteArray expected;
    int pairs = 0;
    const char end = form.isEmpty() ? '\n' : '\0';
    const char separator = form.isEmpty() ? '\t' : '\0';
    for (const QByteArray& line : json.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject pair = QJsonDocument::fromJson(line).object();
        expected += pair.value(QStringLiteral("source")).toString().toUtf8() + separator +
                    pair.value(QStringLiteral("target")).toString().toUtf8() + end;
        ++pairs;
    }
    QVERIFY2(pairs > 5 * 1951 + 3 * 650, QByteArray::number(pairs));

    QList<QByteArray> args = {option, "--quiet"};
    if (!form.isEmpty())
        args << form;
    const SResult result = Run(args + items);
    QCOMPARE(result.status, 0);
    QVERIFY(result.out == expected);
}

void TestCli::writerKeepsEveryRecordExact_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("tab") << int(kin::EPairFormat::Tab);
    QTest::newRow("print0") << int(kin::EPairFormat::Null);
    QTest::newRow("json") << int(kin::EPairFormat::Json);
    QTest::newRow("csv") << int(kin::EPairFormat::Csv);
}

// The line of a target met by many sources is formatted once and copied
// after: every record must still be the one formatted for its own pair, for
// names that need escaping or are not UTF-8, sources whose JSON records carry
// a part after the target's, paths longer than what is copied in chunks, and
// across many blocks of output.
void TestCli::writerKeepsEveryRecordExact()
{
    QFETCH(int, format);
    const auto form = static_cast<kin::EPairFormat>(format);
    CVectorCatalog catalog;
    const std::vector<std::string> names = {
        "plain.txt", "with \"quote\", comma", "tab\there", "line\nfeed", "caf\xe9", "", "\xc3\xa4",
        "a\rb"};
    for (int i = 0; i < 300; ++i) {
        kin::CFileRecord record;
        record.fullPath = "/t/" + std::to_string(i % 17) + "/" +
                          (i == 150 ? std::string(70000, 'x') : names[i % names.size()]);
        record.size = std::uint64_t(i) * 1000003;
        record.modified = 1700000000 - i;
        catalog.records.push_back(record);
    }
    const std::vector<std::string> sources = {"/s/one", "/s/caf\xe9", "/s/\"q\",", "/s/two"};
    const std::string longSource = "/s/" + std::string(66000, 'y');

    QTemporaryFile file;
    QVERIFY(file.open());
    std::string expected;
    if (form == kin::EPairFormat::Csv)
        expected += kin::kCsvPairHeader;
    {
        kin::CPairWriter writer(file.handle(), form);
        writer.BeginPairs();
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 0; id < catalog.Count(); ++id)
            ids.push_back(id);
        for (int round = 0; round < 120; ++round) {
            const std::string& source =
                round % 6 == 2 ? longSource : sources[std::size_t(round) % sources.size()];
            writer.SetSource(source);
            // Whole runs, single pairs and runs that start inside others.
            const std::size_t from = std::size_t(round * 7) % ids.size();
            const std::span<const std::uint32_t> run =
                round % 3 == 2 ? std::span<const std::uint32_t>(ids).subspan(from, 1)
                               : std::span<const std::uint32_t>(ids).subspan(round % 2 ? from : 0);
            writer.WriteTargets(catalog, run);
            for (const std::uint32_t id : run) {
                const kin::CFileRecord& target = catalog.records[id];
                switch (form) {
                case kin::EPairFormat::Tab:
                    expected += source + '\t' + target.fullPath + '\n';
                    break;
                case kin::EPairFormat::Null:
                    expected += source + '\0' + target.fullPath + '\0';
                    break;
                case kin::EPairFormat::Json:
                    kin::AppendJsonPair(expected, source, target.fullPath, target.size,
                                        target.modified);
                    break;
                case kin::EPairFormat::Csv:
                    kin::AppendCsvPair(expected, source, target.fullPath, target.size,
                                       target.modified);
                    break;
                }
            }
        }
        writer.Flush();
        QCOMPARE(writer.WriteError(), 0);
        QVERIFY(writer.LinesMemory() > 0);
    }
    QVERIFY(expected.size() > 2 * kin::CPairWriter::kFlushBytes);
    QFile back(file.fileName());
    QVERIFY(back.open(QIODevice::ReadOnly));
    const QByteArray written = back.readAll();
    QCOMPARE(std::size_t(written.size()), expected.size());
    QVERIFY(written == QByteArray::fromStdString(expected));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
