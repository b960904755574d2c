#include "platform/FileFacts.h"
#include "platform/FileReader.h"
#include "platform/FolderEntries.h"
#include "platform/FolderTable.h"
#include "platform/KinPaths.h"
#include "platform/LocalTime.h"
#include "platform/MountTable.h"
#include "platform/Names.h"
#include "tests/support/core/TestTree.h"

#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

QByteArray Bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string_view View(const QByteArray& a)
{
    return std::string_view(a.constData(), std::size_t(a.size()));
}

// The names of a folder as readdir gives them, of the kinds we list.
std::vector<std::string> ReaddirOrder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        struct stat st
        {
        };
        if (name == "." || name == ".." ||
            ::fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))
            names.push_back(name);
    }
    if (dir)
        ::closedir(dir);
    return names;
}

bool MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::int64_t AccessTime(const std::string& path)
{
    struct stat st
    {
    };
    ::stat(path.c_str(), &st);
    return st.st_atim.tv_sec;
}

void SetAccessTime(const std::string& path, std::int64_t seconds)
{
    timespec times[2];
    times[0].tv_sec = time_t(seconds);
    times[0].tv_nsec = 0;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_OMIT;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderEntries();
    void folderEntriesErrors_data();
    void folderEntriesErrors();
    void paths_data();
    void paths();
    void validUtf8_data();
    void validUtf8();
    void ignoringCase_data();
    void ignoringCase();
    void foldCase_data();
    void foldCase();
    void everyCodePointFoldsToAKey();
    void replacementAgreesWithQt();
    void treeOrder_data();
    void treeOrder();
    void localTime_data();
    void localTime();
    void mountInfo();
    void pseudoFileSystems_data();
    void pseudoFileSystems();
    void readerRefuses_data();
    void readerRefuses();
    void readerReads();
    void readerKeepsAccessTime();
    void statOfLargeSparseFile();
    void statOfLink();
    void folderTableKeepsAncestorsOpen();
};

void TestPlatform::folderEntries()
{
    CTestTree tree;
    tree.Build({"d top/sub", "f top/b.txt b", "f top/a.txt a", "f top/.hidden h", "f top/z z",
                "l top/link -> sub", "l top/filelink -> a.txt", "l top/dangling -> nowhere",
                "p top/pipe"});
    tree.File("top/\xff\xfe name");
    QVERIFY(MakeSocket(tree.Path("top/socket")));

    kin::CFolderEntries entries;
    QVERIFY(entries.Read(tree.Path("top") + "//"));
    QCOMPARE(entries.Error(), 0);
    QCOMPARE(entries.Path(), tree.Path("top"));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        names.emplace_back(entries.Name(i));
        const bool folder = names.back() == "sub";
        QCOMPARE(entries.Kind(i), folder ? kin::EEntryKind::Folder : kin::EEntryKind::File);
        QCOMPARE(entries.ChildPath(i), tree.Path("top/" + names.back()));
    }
    QCOMPARE(names, ReaddirOrder(tree.Path("top")));
    QCOMPARE(names.size(), 6u);

    // Entry facts and children come through the open folder only, never by
    // a full path: once it is closed, names stay but nothing is reached.
    std::size_t b = 0;
    while (entries.Name(b) != "b.txt")
        ++b;
    std::size_t sub = 0;
    while (entries.Name(sub) != "sub")
        ++sub;
    kin::SFileFacts facts;
    QVERIFY(entries.StatEntry(b, facts));
    QCOMPARE(facts.size, 1u);
    kin::CFolderEntries child;
    QVERIFY(child.ReadChild(entries, sub));
    QCOMPARE(child.Path(), tree.Path("top/sub"));
    QCOMPARE(child.Count(), 0u);
    entries.Close();
    QVERIFY(!entries.IsOpen());
    QCOMPARE(entries.Name(b), std::string_view("b.txt"));
    QVERIFY(!entries.StatEntry(b, facts));
    QVERIFY(!child.ReadChild(entries, sub));
}

void TestPlatform::folderEntriesErrors_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << QByteArray("gone") << false << ENOENT;
    QTest::newRow("a file") << QByteArray("file") << false << ENOTDIR;
    QTest::newRow("a FIFO") << QByteArray("pipe") << false << ENOTDIR;
    // A set item is taken as given: a link to a folder is listed.
    QTest::newRow("link to a folder") << QByteArray("link") << true << 0;
}

void TestPlatform::folderEntriesErrors()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, listed);
    QFETCH(int, error);
    CTestTree tree;
    tree.Build({"d dir", "f dir/x", "f file", "p pipe", "l link -> dir"});
    kin::CFolderEntries entries;
    QCOMPARE(entries.Read(tree.Path(View(path))), listed);
    QCOMPARE(entries.Error(), error);
    QCOMPARE(entries.Count(), listed ? 1u : 0u);
}

void TestPlatform::paths_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("joined");
    QTest::addColumn<QByteArray>("folderOf");
    QTest::newRow("root") << QByteArray("/") << QByteArray("a") << QByteArray("/a")
                          << QByteArray("/");
    QTest::newRow("folder") << QByteArray("/x") << QByteArray("a") << QByteArray("/x/a")
                            << QByteArray("/x");
    QTest::newRow("deep") << QByteArray("/x/y z") << QByteArray("a.b") << QByteArray("/x/y z/a.b")
                          << QByteArray("/x/y z");
    QTest::newRow("odd bytes") << QByteArray("/\xff") << QByteArray("\xfe\\")
                               << QByteArray("/\xff/\xfe\\") << QByteArray("/\xff");
}

void TestPlatform::paths()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, joined);
    QFETCH(QByteArray, folderOf);
    const std::string path = kin::JoinPath(View(folder), View(name));
    QCOMPARE(Bytes(path), joined);
    QCOMPARE(Bytes(kin::FolderOf(path)), folderOf);
    QCOMPARE(Bytes(kin::NameOf(path)), name);
    QCOMPARE(Bytes(kin::TrimTrailingSlashes(path + "///")), joined);
    QCOMPARE(Bytes(kin::TrimTrailingSlashes(View(folder))), folder);
    QCOMPARE(Bytes(kin::TrimTrailingSlashes("///")), QByteArray("/"));
    QCOMPARE(Bytes(kin::FolderOf("plain")), QByteArray());
    QCOMPARE(Bytes(kin::NameOf("plain")), QByteArray("plain"));
}

void TestPlatform::validUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII") << QByteArray("plain.txt") << true;
    QTest::newRow("two bytes") << QByteArray("\xc3\xa4") << true;
    QTest::newRow("three bytes") << QByteArray("\xe2\x82\xac") << true;
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << true;
    QTest::newRow("highest") << QByteArray("\xf4\x8f\xbf\xbf") << true;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
    QTest::newRow("truncated at end") << QByteArray("a\xe2\x82") << false;
    QTest::newRow("overlong two") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("overlong three") << QByteArray("\xe0\x80\xaf") << false;
    QTest::newRow("overlong four") << QByteArray("\xf0\x80\x80\xaf") << false;
    // The longest overlong forms, one below the first code point each length holds.
    QTest::newRow("overlong three, U+07FF") << QByteArray("\xe0\x9f\xbf") << false;
    QTest::newRow("overlong four, U+FFFF") << QByteArray("\xf0\x8f\xbf\xbf") << false;
    QTest::newRow("lowest three, U+0800") << QByteArray("\xe0\xa0\x80") << true;
    QTest::newRow("lowest four, U+10000") << QByteArray("\xf0\x90\x80\x80") << true;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << false;
    QTest::newRow("bad continuation") << QByteArray("\xc3(") << false;
}

void TestPlatform::validUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(kin::IsValidUtf8(View(bytes)), valid);
}

void TestPlatform::ignoringCase_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("ASCII") << QByteArray("Report.DOC") << QByteArray("report.doc") << true;
    QTest::newRow("ASCII differs") << QByteArray("report") << QByteArray("reports") << false;
    QTest::newRow("umlaut") << QByteArray("\xc3\x84pfel") << QByteArray("\xc3\xa4PFEL") << true;
    QTest::newRow("Greek") << QByteArray("\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91")
                           << QByteArray("\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1") << true;
    QTest::newRow("Kelvin sign folds to k")
        << QByteArray("\xe2\x84\xaa") << QByteArray("k") << true;
    QTest::newRow("invalid, ASCII folded") << QByteArray("\xff"
                                                         "ABC")
                                           << QByteArray("\xff"
                                                         "abc")
                                           << true;
    QTest::newRow("invalid, other bytes") << QByteArray("\xff"
                                                        "a")
                                          << QByteArray("\xfe"
                                                        "a")
                                          << false;
    QTest::newRow("invalid, no Unicode folding")
        << QByteArray("\xff\xc3\x84") << QByteArray("\xff\xc3\xa4") << false;
    // Both render as U+FFFD "a", yet they are different names.
    QTest::newRow("valid against invalid") << QByteArray("\xef\xbf\xbd"
                                                         "a")
                                           << QByteArray("\xff"
                                                         "a")
                                           << false;
    QTest::newRow("past the first plane")
        << QByteArray("\xf0\x90\x90\x80") << QByteArray("\xf0\x90\x90\xa8") << true;
    // A byte order mark is a character of the name like any other.
    QTest::newRow("byte order mark")
        << QByteArray("\xef\xbb\xbf\xc3\xa9") << QByteArray("\xc3\x89") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    // A name copied from another system may come decomposed.
    QTest::newRow("composed against decomposed")
        << QByteArray("Caf\xc3\xa9") << QByteArray("Cafe\xcc\x81") << true;
    QTest::newRow("decomposed against upper composed")
        << QByteArray("cafe\xcc\x81") << QByteArray("CAF\xc3\x89") << true;
    QTest::newRow("accent against none")
        << QByteArray("caf\xc3\xa9") << QByteArray("cafe") << false;
    QTest::newRow("marks in either order")
        << QByteArray("a\xcc\x81\xcc\xa3") << QByteArray("a\xcc\xa3\xcc\x81") << true;
    QTest::newRow("sharp s against SS") << QByteArray("stra\xc3\x9f"
                                                      "e")
                                        << QByteArray("STRASSE") << true;
    QTest::newRow("capital sharp s against ss")
        << QByteArray("\xe1\xba\x9e") << QByteArray("ss") << true;
    QTest::newRow("final sigma against sigma")
        << QByteArray("\xcf\x82") << QByteArray("\xcf\x83") << true;
    QTest::newRow("final sigma against capital")
        << QByteArray("\xce\xbf\xce\xb4\xce\xbf\xcf\x82")
        << QByteArray("\xce\x9f\xce\x94\xce\x9f\xce\xa3") << true;
    QTest::newRow("ligature fi") << QByteArray("\xef\xac\x81"
                                               "le")
                                 << QByteArray("FILE") << true;
    // The default rules, not the Turkic ones.
    QTest::newRow("dotted capital I against i and dot")
        << QByteArray("\xc4\xb0") << QByteArray("i\xcc\x87") << true;
    QTest::newRow("dotted capital I against i")
        << QByteArray("\xc4\xb0") << QByteArray("i") << false;
    QTest::newRow("dotless i against i") << QByteArray("\xc4\xb1") << QByteArray("i") << false;
    QTest::newRow("invalid, not normalized") << QByteArray("\xff"
                                                           "Caf\xc3\xa9")
                                             << QByteArray("\xff"
                                                           "Cafe\xcc\x81")
                                             << false;
    QTest::newRow("decomposed against Latin-1")
        << QByteArray("cafe\xcc\x81") << QByteArray("caf\xe9") << false;
}

void TestPlatform::ignoringCase()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(kin::EqualIgnoringCase(View(a), View(b)), equal);
    QCOMPARE(kin::EqualIgnoringCase(View(b), View(a)), equal);
    QCOMPARE(kin::FoldCase(View(a)) == kin::FoldCase(View(b)), equal);
}

void TestPlatform::foldCase_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("beyondAscii");
    QTest::newRow("ASCII") << QByteArray("Report.DOC") << QByteArray("report.doc") << false;
    QTest::newRow("composed") << QByteArray("Caf\xc3\xa9") << QByteArray("cafe\xcc\x81") << true;
    // Already its own key but for ASCII letters: nothing need be kept for it.
    QTest::newRow("decomposed") << QByteArray("Cafe\xcc\x81") << QByteArray("cafe\xcc\x81")
                                << false;
    QTest::newRow("sharp s") << QByteArray("Stra\xc3\x9f"
                                           "e")
                             << QByteArray("strasse") << true;
    QTest::newRow("final sigma") << QByteArray("\xcf\x82") << QByteArray("\xcf\x83") << true;
    QTest::newRow("ligature") << QByteArray("\xef\xac\x81") << QByteArray("fi") << true;
    QTest::newRow("dotted capital I") << QByteArray("\xc4\xb0") << QByteArray("i\xcc\x87") << true;
    QTest::newRow("invalid") << QByteArray("\xff"
                                           "ABC\xc3\x89")
                             << QByteArray("\xff"
                                           "abc\xc3\x89")
                             << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << false;
}

void TestPlatform::foldCase()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, key);
    QFETCH(bool, beyondAscii);
    QCOMPARE(Bytes(kin::FoldCase(View(name))), key);
    std::string appended = "x";
    QCOMPARE(kin::AppendFoldCase(appended, View(name)), beyondAscii);
    QCOMPARE(Bytes(appended), "x" + key);
}

// Every code point after a letter gives a key that is valid UTF-8, its own
// key, and holds no "." (where a name's extension starts) it did not hold.
void TestPlatform::everyCodePointFoldsToAKey()
{
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::string name = "x";
        kin::AppendUtf8(name, cp);
        const std::string key = kin::FoldCase(name);
        const bool holdsDot = key.find('.') != std::string::npos;
        if (!kin::IsValidUtf8(key) || kin::FoldCase(key) != key || holdsDot != (cp == '.'))
            QFAIL(qPrintable(QStringLiteral("U+%1 folds to no key").arg(unsigned(cp), 4, 16)));
    }
}

// A name that is not UTF-8 is printed as Qt shows it: one U+FFFD for each
// byte that begins no well-formed sequence.
void TestPlatform::replacementAgreesWithQt()
{
    static constexpr unsigned char kBytes[] = {'a',  0x80, 0xbf, 0xc0, 0xc1, 0xc2, 0xc3, 0xdf,
                                               0xe0, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff,
                                               0x82, 0xa0, 0x9f, 0x90, 0x8f, 0xbb};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200000; ++round) {
        QByteArray bytes("/");
        seed = seed * 1664525u + 1013904223u;
        const int length = int(seed >> 28);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes.append(char(kBytes[(seed >> 16) % sizeof kBytes]));
        }
        std::string out;
        kin::AppendReplacingInvalidUtf8(out, View(bytes));
        if (Bytes(out) != QString::fromUtf8(bytes).toUtf8())
            QFAIL(qPrintable(
                QStringLiteral("otherwise for %1").arg(QString::fromLatin1(bytes.toHex()))));
    }
}

void TestPlatform::treeOrder_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("underscore before letters") << QByteArray("B_x") << QByteArray("Ba") << -1;
    QTest::newRow("case folded") << QByteArray("apple") << QByteArray("BANANA") << -1;
    QTest::newRow("equal ignoring case") << QByteArray("ReadMe") << QByteArray("README") << 0;
    QTest::newRow("prefix first") << QByteArray("file") << QByteArray("file1") << -1;
    QTest::newRow("bytes unsigned") << QByteArray("\xc3\xa4") << QByteArray("z") << 1;
    QTest::newRow("high byte after ASCII") << QByteArray("\x7f") << QByteArray("\x80") << -1;
}

void TestPlatform::treeOrder()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, order);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(sign(kin::CompareTreeOrder(View(a), View(b))), order);
    QCOMPARE(sign(kin::CompareTreeOrder(View(b), View(a))), -order);
}

void TestPlatform::localTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("epoch") << qint64(0) << QByteArray("01/01/70 00:00:00");
    QTest::newRow("before the epoch") << qint64(-1) << QByteArray("12/31/69 23:59:59");
    QTest::newRow("past 2038") << qint64(4'102'444'800) << QByteArray("01/01/00 00:00:00");
    QTest::newRow("a billion seconds") << qint64(1'000'000'000) << QByteArray("09/09/01 01:46:40");
}

void TestPlatform::localTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QByteArray, text);
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    ::tzset();
    std::setlocale(LC_ALL, "C");
    const std::string shown = kin::FormatLocalTime(seconds);
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    ::tzset();
    QCOMPARE(Bytes(shown), text);
}

void TestPlatform::mountInfo()
{
    const char* text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
        "40 22 8:17 / /media/My\\040Disk rw master:2 propagate_from:3 - vfat /dev/sdb1 rw\n"
        "41 22 8:18 /sub /mnt/back\\134slash rw - ext4 /dev/sdb2 rw\n"
        "not a mount line\n"
        "44 22 8:20 / /mnt/no-super-options rw - ext4 /dev/sdb3\n"
        "42 22 8:19 / /mnt/short rw shared:4\n"
        "43 22 259:3 / /home rw - btrfs /dev/nvme0n1p3 rw\n"
        "45 22 0:50 / /mnt/tabbed\\011name\\x rw - tmpfs  rw,size=4k a-later-field";
    const auto table = kin::ParseMountInfo(text);
    QCOMPARE(table.size(), 6u);
    QCOMPARE(table[0].mountId, 22);
    QCOMPARE(table[0].parentId, 1);
    QCOMPARE(table[0].device, std::uint64_t(makedev(8, 1)));
    QCOMPARE(table[0].mountPoint, std::string("/"));
    QCOMPARE(table[0].fsType, std::string("ext4"));
    QCOMPARE(table[0].source, std::string("/dev/sda1"));
    QCOMPARE(table[0].superOptions, std::string("rw,errors=remount-ro"));
    QCOMPARE(table[1].fsType, std::string("proc"));
    QCOMPARE(table[2].mountPoint, std::string("/media/My Disk"));
    QCOMPARE(table[2].fsType, std::string("vfat"));
    QCOMPARE(table[3].root, std::string("/sub"));
    QCOMPARE(table[3].mountPoint, std::string("/mnt/back\\slash"));
    QCOMPARE(table[3].superOptions, std::string("rw"));
    QCOMPARE(table[4].device, std::uint64_t(makedev(259, 3)));
    QCOMPARE(table[4].mountPoint, std::string("/home"));
    // An escape undone, a lone backslash kept; no source; a field past the
    // super options.
    QCOMPARE(table[5].mountPoint, std::string("/mnt/tabbed\tname\\x"));
    QCOMPARE(table[5].source, std::string());
    QCOMPARE(table[5].superOptions, std::string("rw,size=4k"));

    const kin::CPseudoDevices pseudo(table);
    QVERIFY(pseudo.Contains(makedev(0, 21)));
    QVERIFY(!pseudo.Contains(makedev(8, 1)));
}

void TestPlatform::pseudoFileSystems_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("pseudo");
    for (const char* type : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup2", "autofs", "nsfs",
                             "bpf", "tracefs", "fuse.avfsd", "fuse.rofiles-fuse"})
        QTest::newRow(type) << QByteArray(type) << true;
    // A virtual machine's shared folder holds the user's files.
    for (const char* type : {"ext4", "btrfs", "vfat", "tmpfs", "nfs4", "fuseblk", "vboxsf"})
        QTest::newRow(type) << QByteArray(type) << false;
}

void TestPlatform::pseudoFileSystems()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, pseudo);
    QCOMPARE(kin::IsPseudoFileSystemType(View(type)), pseudo);
}

void TestPlatform::readerRefuses_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("error");
    QTest::newRow("FIFO without a writer") << QByteArray("pipe") << EINVAL;
    QTest::newRow("folder") << QByteArray("dir") << EISDIR;
    QTest::newRow("missing") << QByteArray("gone") << ENOENT;
    QTest::newRow("dangling link") << QByteArray("dangling") << ENOENT;
}

void TestPlatform::readerRefuses()
{
    QFETCH(QByteArray, path);
    QFETCH(int, error);
    CTestTree tree;
    tree.Build({"p pipe", "d dir", "l dangling -> nowhere"});
    kin::CFileReader reader;
    // A FIFO would block a plain open until a writer came; this must return.
    QVERIFY(!reader.Open(tree.Path(View(path))));
    QCOMPARE(reader.Error(), error);
    QVERIFY(!reader.IsOpen());
    QCOMPARE(reader.Fd(), -1);
}

void TestPlatform::readerReads()
{
    CTestTree tree;
    tree.File("data", "0123456789");
    tree.Link("link", "data");
    kin::CFileReader reader;
    QVERIFY(reader.Open(tree.Path("link")));
    QCOMPARE(reader.Facts().size, 10u);
    QCOMPARE(reader.Facts().kind, kin::EEntryKind::File);
    char buffer[16]{};
    QCOMPARE(reader.ReadAt(buffer, 3, 7), ssize_t(3));
    QCOMPARE(QByteArray(buffer, 3), QByteArray("789"));
    QCOMPARE(reader.Read(buffer, 4), ssize_t(4));
    QCOMPARE(QByteArray(buffer, 4), QByteArray("0123"));
    QCOMPARE(reader.Read(buffer, sizeof buffer), ssize_t(6));
    QCOMPARE(reader.Read(buffer, sizeof buffer), ssize_t(0));

    kin::CFileReader moved(std::move(reader));
    QVERIFY(moved.IsOpen());
    QVERIFY(!reader.IsOpen());
    moved.Close();
    QVERIFY(!moved.IsOpen());
}

void TestPlatform::readerKeepsAccessTime()
{
    CTestTree tree;
    tree.File("owned", std::string(4096, 'a'));
    const std::string path = tree.Path("owned");
    const std::int64_t old = 1'000'000'000;

    // Only where a plain read moves the access time does the check mean anything.
    SetAccessTime(path, old);
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        char c = 0;
        QCOMPARE(::read(fd, &c, 1), ssize_t(1));
        ::close(fd);
    }
    if (AccessTime(path) == old)
        QSKIP("this file system does not record access times");

    SetAccessTime(path, old);
    kin::CFileReader reader;
    QVERIFY(reader.Open(path));
    char buffer[4096];
    QCOMPARE(reader.Read(buffer, sizeof buffer), ssize_t(sizeof buffer));
    reader.Close();
    QCOMPARE(AccessTime(path), old);
}

void TestPlatform::statOfLargeSparseFile()
{
    CTestTree tree;
    const std::uint64_t size = (1ULL << 32) + 10;
    tree.SparseFile("big", size, "tail");
    kin::SFileFacts facts;
    QVERIFY(kin::StatPath(tree.Path("big"), false, facts));
    QCOMPARE(facts.kind, kin::EEntryKind::File);
    QCOMPARE(facts.size, size);
    QVERIFY(facts.inode != 0);

    kin::CFileReader reader;
    QVERIFY(reader.Open(tree.Path("big")));
    char buffer[4]{};
    QCOMPARE(reader.ReadAt(buffer, 4, size - 4), ssize_t(4));
    QCOMPARE(QByteArray(buffer, 4), QByteArray("tail"));
}

void TestPlatform::statOfLink()
{
    CTestTree tree;
    tree.Build({"d dir", "f file abc", "l to-file -> file", "l to-dir -> dir"});
    tree.SetModified("file", 1'234'567'890, 500'000'000);
    kin::SFileFacts facts;
    QVERIFY(kin::StatPath(tree.Path("to-file"), false, facts));
    QCOMPARE(facts.kind, kin::EEntryKind::Link);
    QVERIFY(kin::StatPath(tree.Path("to-file"), true, facts));
    QCOMPARE(facts.kind, kin::EEntryKind::File);
    QCOMPARE(facts.size, 3u);
    QCOMPARE(facts.modified, 1'234'567'890);
    QCOMPARE(facts.modifiedNanos, 500'000'000u);
    QVERIFY(kin::StatPath(tree.Path("to-dir"), true, facts));
    QCOMPARE(facts.kind, kin::EEntryKind::Folder);
    QVERIFY(!kin::StatPath(std::string(), true, facts));
}

// With room for three descriptors, a folder and its parent stay open while
// their subfolders take turns in the last one: the parent's descriptor is
// not given up for a subfolder, so reaching the next one opens only that
// folder. Renaming the set item away shows it: had the root been given up,
// reaching it again by its path would fail.
void TestPlatform::folderTableKeepsAncestorsOpen()
{
    CTestTree tree;
    tree.Build({"d set/p/l1", "d set/p/l2", "d set/p/l3", "d set/p/l4"});
    kin::CFolderTable table;
    table.SetCapacity(3);
    const auto idOf = [&](const std::string& relative) {
        kin::SFileFacts facts;
        if (!kin::StatPath(tree.Path(relative), false, facts))
            return kin::SDeviceInode{};
        return kin::IdentityOf(facts);
    };
    const std::uint32_t root = table.AddRoot(tree.Path("set"), idOf("set"));
    const std::uint32_t parent = table.AddChild(root, "p", idOf("set/p"));
    std::vector<std::uint32_t> leaves;
    for (const char* name : {"l1", "l2", "l3", "l4"})
        leaves.push_back(table.AddChild(parent, name, idOf(std::string("set/p/") + name)));
    int error = 0;
    QVERIFY(table.Descriptor(root, error) >= 0);
    QVERIFY(table.Descriptor(parent, error) >= 0);
    QVERIFY(table.Descriptor(leaves[0], error) >= 0);
    QVERIFY(table.Descriptor(leaves[1], error) >= 0);
    QVERIFY(::rename(tree.Path("set").c_str(), tree.Path("moved").c_str()) == 0);
    for (std::size_t i = 2; i < leaves.size(); ++i) {
        QVERIFY2(table.Descriptor(leaves[i], error) >= 0, std::strerror(error));
        QCOMPARE(table.OpenCount(), std::size_t(3));
    }
    QVERIFY(table.Descriptor(parent, error) >= 0);
    // Once every descriptor is given up, the root is reached by its path again.
    table.CloseAll();
    QCOMPARE(table.OpenCount(), std::size_t(0));
    error = 0;
    QCOMPARE(table.Descriptor(leaves[0], error), -1);
    QCOMPARE(error, ENOENT);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
