#include "content/ReadSizes.h"
#include "index/Listing.h"
#include "platform/FileFacts.h"
#include "platform/FileReader.h"
#include "search/Similarity.h"
#include "tests/support/core/TestTree.h"

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

Q_DECLARE_METATYPE(kin::CFileRecord)

using kin::CFileRecord;

namespace {

// Options as letters: N name, E extension, S size, C created, M modified, T content.
kin::COptionSet Options(const QString& letters)
{
    kin::COptionSet options;
    options.name = letters.contains(QLatin1Char('N'));
    options.extension = letters.contains(QLatin1Char('E'));
    options.size = letters.contains(QLatin1Char('S'));
    options.created = letters.contains(QLatin1Char('C'));
    options.modified = letters.contains(QLatin1Char('M'));
    options.content = letters.contains(QLatin1Char('T'));
    return options;
}

// A record of a distinct file that agrees with every other such record in
// everything but its path.
CFileRecord Rec(std::string path, std::uint64_t size = 1)
{
    static std::uint64_t nextInode = 1;
    CFileRecord r;
    r.fullPath = std::move(path);
    r.size = size;
    r.modified = 100;
    r.created = 50;
    r.createdKnown = true;
    r.device = 1;
    r.inode = nextInode++;
    return r;
}

CFileRecord RecordOf(const std::string& path)
{
    kin::SFileFacts facts;
    if (!kin::StatPath(path, true, facts))
        qFatal("cannot stat %s", path.c_str());
    CFileRecord r;
    kin::LoadFileRecord(r, path, facts);
    return r;
}

class CFakeComparer final : public kin::IContentComparer
{
public:
    int CompareContents(const CFileRecord&, const CFileRecord&) override
    {
        ++calls;
        return 1;
    }
    int calls = 0;
};

// Counts opens; the first and second open may be sent to another path.
class CCountingOpener final : public kin::IFileOpener
{
public:
    bool Open(kin::CFileReader& reader, const kin::SFileLocation& where,
              const std::string& path) override
    {
        ++opens;
        const std::string& redirect = opens == 1 ? firstTo : opens == 2 ? secondTo : path;
        if (redirect.empty() || redirect == path)
            return reader.Open(where, path);
        return reader.Open(redirect);
    }
    int opens = 0;
    std::string firstTo;
    std::string secondTo;
};

QByteArray Bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

class TestSimilarity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitName_data();
    void splitName();
    void isSimilar_data();
    void isSimilar();
    void contents_data();
    void contents();
    void cheaperTestSparesTheFiles_data();
    void cheaperTestSparesTheFiles();
    void sparseFileAgainstSmallOne();
    void fileAgainstItself();
    void unopenable_data();
    void unopenable();
    void readErrorAfterBothOpened_data();
    void readErrorAfterBothOpened();
    void tickBetweenBlocks_data();
    void tickBetweenBlocks();
};

void TestSimilarity::splitName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("extension");
    QTest::newRow("last dot only")
        << QByteArray("archive.tar.gz") << QByteArray("archive.tar") << QByteArray(".gz");
    QTest::newRow("dot file") << QByteArray(".profile") << QByteArray() << QByteArray(".profile");
    QTest::newRow("no dot") << QByteArray("README") << QByteArray("README") << QByteArray();
    QTest::newRow("trailing dot") << QByteArray("README.") << QByteArray("README")
                                  << QByteArray(".");
    QTest::newRow("two dots") << QByteArray("..") << QByteArray(".") << QByteArray(".");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestSimilarity::splitName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, extension);
    const std::string_view n(name.constData(), static_cast<std::size_t>(name.size()));
    QCOMPARE(Bytes(kin::NameWithoutExtension(n)), base);
    QCOMPARE(Bytes(kin::ExtensionOf(n)), extension);
}

void TestSimilarity::isSimilar_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<CFileRecord>("source");
    QTest::addColumn<CFileRecord>("target");
    QTest::addColumn<bool>("similar");
    QTest::addColumn<bool>("contentAsked");

    const auto row = [](const char* name, const char* options, const CFileRecord& s,
                        const CFileRecord& t, bool similar, bool asked = false) {
        QTest::newRow(name) << QString::fromLatin1(options) << s << t << similar << asked;
    };
    row("name: case differs", "N", Rec("/a/Report.DOC"), Rec("/b/report.doc"), true);
    row("extension: case differs", "E", Rec("/a/Report.DOC"), Rec("/b/report.doc"), true);
    row("name: dot files have empty names", "N", Rec("/a/.profile"), Rec("/b/.bashrc"), true);
    row("extension: dot files differ", "E", Rec("/a/.profile"), Rec("/b/.bashrc"), false);
    row("name: README and README.", "N", Rec("/a/README"), Rec("/b/README."), true);
    row("extension: none against lone dot", "E", Rec("/a/README"), Rec("/b/README."), false);
    row("extension: neither has a dot", "E", Rec("/a/Makefile"), Rec("/b/LICENSE"), true);
    row("extension: last dot only", "E", Rec("/a/archive.tar.gz"), Rec("/b/x.gz"), true);
    row("name: last dot only", "N", Rec("/a/archive.tar.gz"), Rec("/b/archive.tar.bz2"), true);
    row("name: folder is not part of it", "N", Rec("/same/a.txt"), Rec("/same/b.txt"), false);
    row("name: Unicode folding", "N", Rec("/a/\xc3\x84pfel.txt"), Rec("/b/\xc3\xa4PFEL.TXT"), true);
    row("name: invalid UTF-8, ASCII folded", "N",
        Rec("/a/\xff\xfe"
            "ab.x"),
        Rec("/b/\xff\xfe"
            "AB.y"),
        true);
    row("name: invalid UTF-8, bytes differ", "N", Rec("/a/\xff\xfe.x"), Rec("/b/\xff\xfd.x"),
        false);
    row("name: invalid UTF-8, no Unicode folding", "N", Rec("/a/\xff\xc3\x84"),
        Rec("/b/\xff\xc3\xa4"), false);
    row("name: valid against invalid", "N", Rec("/a/\xc3\xa4"), Rec("/b/\xe4"), false);
    row("name: composed against decomposed", "N", Rec("/a/Caf\xc3\xa9.txt"),
        Rec("/b/CAFE\xcc\x81.txt"), true);
    row("name: decomposed against composed", "N", Rec("/a/cafe\xcc\x81.txt"),
        Rec("/b/Caf\xc3\xa9.txt"), true);
    row("name: composed against lower decomposed", "N", Rec("/a/Caf\xc3\xa9.txt"),
        Rec("/b/cafe\xcc\x81.txt"), true);
    row("name: lower decomposed against upper", "N", Rec("/a/cafe\xcc\x81"), Rec("/b/CAFE\xcc\x81"),
        true);
    row("name: decomposed, other accent", "N", Rec("/a/cafe\xcc\x81"), Rec("/b/CAFE\xcc\x80"),
        false);
    row("name: composed against composed", "N", Rec("/a/caf\xc3\xa9"), Rec("/b/CAF\xc3\x89"), true);
    row("name: sharp s against SS", "N",
        Rec("/a/Stra\xc3\x9f"
            "e.txt"),
        Rec("/b/STRASSE.txt"), true);
    row("name: SS against sharp s", "N", Rec("/a/strasse"),
        Rec("/b/STRA\xc3\x9f"
            "E"),
        true);
    row("name: final sigma", "N", Rec("/a/\xce\x9f\xce\x94\xce\x9f\xce\xa3.txt"),
        Rec("/b/\xce\xbf\xce\xb4\xce\xbf\xcf\x82.txt"), true);
    row("name: ligature", "N", Rec("/a/\xef\xac\x81le"), Rec("/b/File"), true);
    row("name: dotted capital I against i and dot", "N", Rec("/a/\xc4\xb0.txt"),
        Rec("/b/i\xcc\x87.txt"), true);
    row("name: dotted capital I against i", "N", Rec("/a/\xc4\xb0.txt"), Rec("/b/i.txt"), false);
    row("name: invalid, not normalized", "N",
        Rec("/a/\xff"
            "Caf\xc3\xa9"),
        Rec("/b/\xff"
            "Cafe\xcc\x81"),
        false);
    // Each part is text when it is UTF-8, whatever the other part is.
    row("name: UTF-8 stem, invalid extensions", "N", Rec("/a/Caf\xc3\xa9.\xff"),
        Rec("/b/cafe\xcc\x81.\xfe"), true);
    row("extension: decomposed accent", "E", Rec("/a/x.caf\xc3\xa9"), Rec("/b/y.CAFE\xcc\x81"),
        true);
    row("extension: upper against lower", "E", Rec("/a/\xc3\xa9t\xc3\xa9.TXT"), Rec("/b/ETE.txt"),
        true);
    row("extension: invalid, ASCII folded", "E",
        Rec("/a/x.\xff"
            "TXT"),
        Rec("/b/y.\xff"
            "txt"),
        true);
    row("extension: invalid against valid", "E", Rec("/a/x.\xe9"), Rec("/b/y.\xc3\xa9"), false);
    row("size: 4 GiB apart", "S", Rec("/a/x", (1ULL << 32) + 10), Rec("/b/x", 10), false);
    row("size: equal", "S", Rec("/a/x", 10), Rec("/b/y", 10), true);

    CFileRecord early = Rec("/a/x");
    early.modifiedNanos = 1;
    CFileRecord late = Rec("/b/x");
    late.modifiedNanos = 999'999'999;
    row("modified: same whole second", "M", early, late, true);
    late.modified = 101;
    row("modified: a second apart", "M", early, late, false);

    CFileRecord born = Rec("/a/x");
    CFileRecord bornLater = Rec("/b/x");
    bornLater.created = 51;
    CFileRecord unknown = Rec("/c/x");
    unknown.createdKnown = false;
    unknown.created = 50;
    CFileRecord otherUnknown = Rec("/d/x");
    otherUnknown.createdKnown = false;
    otherUnknown.created = 50;
    row("created: equal", "C", born, Rec("/b/x"), true);
    row("created: differ", "C", born, bornLater, false);
    row("created: unknown against known", "C", unknown, born, false);
    row("created: known against unknown", "C", born, unknown, false);
    row("created: both unknown", "C", unknown, otherUnknown, false);
    row("created: unknown against itself", "C", unknown, unknown, true);

    row("no option: similar", "", Rec("/a/x"), Rec("/b/y", 7), true);
    row("content last: asked", "NEST", Rec("/a/x.c"), Rec("/b/X.C"), true, true);
    row("content last: name fails first", "NT", Rec("/a/x.c"), Rec("/b/y.c"), false);
    row("content last: size fails first", "ST", Rec("/a/x", 1), Rec("/a/x", 2), false);
    row("content last: modified fails first", "MT", early, late, false);
}

void TestSimilarity::isSimilar()
{
    QFETCH(QString, options);
    QFETCH(CFileRecord, source);
    QFETCH(CFileRecord, target);
    QFETCH(bool, similar);
    QFETCH(bool, contentAsked);
    CFakeComparer comparer;
    QCOMPARE(kin::IsSimilar(Options(options), source, target, comparer) != 0, similar);
    QCOMPARE(comparer.calls != 0, contentAsked);

    // The same for a source folded once and a target whose name was folded
    // as it was listed; where they are similar, the index chains them under
    // one key.
    kin::CListing index;
    index.AddFile(index.Folders().AddRoot("/listed", {1, 1}), target.Name(), FactsOf(target));
    const kin::COptionSet set = Options(options);
    QVERIFY(index.BuildKeys(set, {}));
    CFileRecord listed;
    index.LoadFacts(0, listed);
    const kin::SNameParts sourceName(source.Name());
    QCOMPARE(kin::IsSimilarWith(set, source, sourceName.key, listed, comparer) != 0, similar);
    if (similar)
        QCOMPARE(index.KeyOf(source, sourceName.key), index.KeyOf(listed));
}

void TestSimilarity::contents_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("opens");

    const qsizetype block = qsizetype(kin::kDirectBlockSize);
    const QByteArray wide(block * 2 + 7, 'w');
    QByteArray lastDiffers = wide;
    lastDiffers[lastDiffers.size() - 1] = 'x';
    QByteArray firstDiffers = wide;
    firstDiffers[0] = 'x';
    QByteArray blockEdge = wide;
    blockEdge[block] = 'x';

    QTest::newRow("two empty files") << QByteArray() << QByteArray() << 1 << 2;
    QTest::newRow("equal short") << QByteArray("hello") << QByteArray("hello") << 1 << 2;
    QTest::newRow("differ short") << QByteArray("hello") << QByteArray("hellO") << 0 << 2;
    QTest::newRow("sizes differ: nothing opened")
        << QByteArray("abc") << QByteArray("abcd") << 0 << 0;
    QTest::newRow("equal over blocks") << wide << wide << 1 << 2;
    QTest::newRow("equal, exactly one block") << wide.left(block) << wide.left(block) << 1 << 2;
    QTest::newRow("last byte differs") << wide << lastDiffers << 0 << 2;
    QTest::newRow("first byte differs") << wide << firstDiffers << 0 << 2;
    QTest::newRow("first byte of second block differs") << wide << blockEdge << 0 << 2;
}

void TestSimilarity::contents()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(int, expected);
    QFETCH(int, opens);
    CTestTree tree;
    tree.File("s/file.bin", std::string_view(source.constData(), std::size_t(source.size())));
    tree.File("t/file.bin", std::string_view(target.constData(), std::size_t(target.size())));
    CCountingOpener opener;
    kin::CDirectContentComparer comparer(opener);
    const CFileRecord s = RecordOf(tree.Path("s/file.bin"));
    const CFileRecord t = RecordOf(tree.Path("t/file.bin"));
    QCOMPARE(comparer.CompareContents(s, t), expected);
    QCOMPARE(opener.opens, opens);
    // The kept buffers must not carry one comparison's bytes into the next.
    QCOMPARE(comparer.CompareContents(t, s), expected);
}

void TestSimilarity::cheaperTestSparesTheFiles_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("targetName");
    QTest::addColumn<QByteArray>("targetBytes");
    QTest::newRow("size and content, sizes differ")
        << QStringLiteral("ST") << QByteArray("a.txt") << QByteArray("longer");
    QTest::newRow("name and content, names differ")
        << QStringLiteral("NT") << QByteArray("other.txt") << QByteArray("same");
}

void TestSimilarity::cheaperTestSparesTheFiles()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, targetName);
    QFETCH(QByteArray, targetBytes);
    CTestTree tree;
    tree.File("s/a.txt", "same");
    const std::string target = "t/" + targetName.toStdString();
    tree.File(target, targetBytes.toStdString());
    CCountingOpener opener;
    kin::CDirectContentComparer comparer(opener);
    QCOMPARE(kin::IsSimilar(Options(options), RecordOf(tree.Path("s/a.txt")),
                            RecordOf(tree.Path(target)), comparer),
             0);
    QCOMPARE(opener.opens, 0);
}

void TestSimilarity::sparseFileAgainstSmallOne()
{
    CTestTree tree;
    const std::uint64_t big = (1ULL << 32) + 10;
    tree.SparseFile("big.bin", big, "0123456789");
    tree.File("small.bin", "0123456789");
    const CFileRecord s = RecordOf(tree.Path("big.bin"));
    const CFileRecord t = RecordOf(tree.Path("small.bin"));
    QCOMPARE(s.size, big);
    CCountingOpener opener;
    kin::CDirectContentComparer comparer(opener);
    QCOMPARE(kin::IsSimilar(Options(QStringLiteral("S")), s, t, comparer), 0);
    QCOMPARE(kin::IsSimilar(Options(QStringLiteral("T")), s, t, comparer), 0);
    QCOMPARE(opener.opens, 0);
}

void TestSimilarity::fileAgainstItself()
{
    CTestTree tree;
    tree.File("a/Self.txt", "contents");
    tree.Folder("b");
    tree.HardLink("b/Self.txt", "a/Self.txt");
    const CFileRecord r = RecordOf(tree.Path("a/Self.txt"));
    const CFileRecord link = RecordOf(tree.Path("b/Self.txt"));
    CCountingOpener opener;
    kin::CDirectContentComparer comparer(opener);
    const kin::COptionSet all = Options(QStringLiteral("NESCMT"));
    QVERIFY(kin::IsSimilar(all, r, r, comparer));
    QVERIFY(kin::IsSimilar(all, r, link, comparer));
    QCOMPARE(opener.opens, 0);

    // Records without identity still find out once both are open.
    CFileRecord bare = r;
    bare.inode = 0;
    QCOMPARE(comparer.CompareContents(bare, link), 1);
    QCOMPARE(opener.opens, 2);
}

void TestSimilarity::unopenable_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("opens");
    QTest::newRow("source gone") << QByteArray("gone") << QByteArray("t.txt") << 1;
    QTest::newRow("target gone") << QByteArray("s.txt") << QByteArray("gone") << 2;
    QTest::newRow("target mode 000") << QByteArray("s.txt") << QByteArray("locked.txt") << 2;
}

void TestSimilarity::unopenable()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);
    QFETCH(int, opens);
    if (target == "locked.txt" && ::geteuid() == 0)
        QSKIP("root reads a file of mode 000");
    CTestTree tree;
    tree.File("s.txt", "same");
    tree.File("t.txt", "same");
    tree.File("locked.txt", "same");
    ::chmod(tree.Path("locked.txt").c_str(), 0);
    CFileRecord s = Rec(tree.Path(source.toStdString()), 4);
    CFileRecord t = Rec(tree.Path(target.toStdString()), 4);
    CCountingOpener opener;
    kin::CDirectContentComparer comparer(opener);
    QCOMPARE(comparer.CompareContents(s, t), 0);
    QCOMPARE(opener.opens, opens);
}

void TestSimilarity::readErrorAfterBothOpened_data()
{
    // Reading a process's memory at offset 0 fails with EIO, from a file that
    // opens as a regular one: a read error after a clean open.
    QTest::addColumn<QByteArray>("sourceTo");
    QTest::addColumn<QByteArray>("targetTo");
    QTest::newRow("target fails") << QByteArray() << QByteArray("/proc/self/mem");
    QTest::newRow("source fails") << QByteArray("/proc/self/mem") << QByteArray();
    QTest::newRow("both fail") << QByteArray("/proc/self/mem")
                               << QByteArray("/proc/thread-self/mem");
}

void TestSimilarity::readErrorAfterBothOpened()
{
    QFETCH(QByteArray, sourceTo);
    QFETCH(QByteArray, targetTo);
    kin::SFileFacts self, thread;
    if (!kin::StatPath("/proc/self/mem", true, self) ||
        !kin::StatPath("/proc/thread-self/mem", true, thread) || self.inode == thread.inode)
        QSKIP("no distinct /proc memory files here");
    CTestTree tree;
    tree.File("s.txt", "0123456789");
    tree.File("t.txt", "0123456789");
    CCountingOpener opener;
    opener.firstTo = sourceTo.toStdString();
    opener.secondTo = targetTo.toStdString();
    kin::CDirectContentComparer comparer(opener);
    QCOMPARE(comparer.CompareContents(RecordOf(tree.Path("s.txt")), RecordOf(tree.Path("t.txt"))),
             0);
    QCOMPARE(opener.opens, 2);
}

void TestSimilarity::tickBetweenBlocks_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("ticks");
    // Two and a half blocks: a tick after each of the two full ones.
    QTest::newRow("ticks allow") << true << 1 << 2;
    QTest::newRow("tick abandons") << false << 0 << 1;
}

void TestSimilarity::tickBetweenBlocks()
{
    QFETCH(bool, goOn);
    QFETCH(int, expected);
    QFETCH(int, ticks);
    const std::string bytes(kin::kDirectBlockSize * 5 / 2, 'z');
    CTestTree tree;
    tree.File("s.bin", bytes);
    tree.File("t.bin", bytes);
    CCountingOpener opener;
    int ticked = 0;
    kin::CDirectContentComparer comparer(opener, [&] {
        ++ticked;
        return goOn;
    });
    QCOMPARE(comparer.CompareContents(RecordOf(tree.Path("s.bin")), RecordOf(tree.Path("t.bin"))),
             expected);
    QCOMPARE(ticked, ticks);
}

QTEST_GUILESS_MAIN(TestSimilarity)
#include "tst_similarity.moc"
