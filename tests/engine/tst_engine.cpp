#include "content/BlockCompare.h"
#include "content/ContentCache.h"
#include "content/Disks.h"
#include "content/PageCache.h"
#include "content/ReadAheadPool.h"
#include "content/ReadSizes.h"
#include "index/Listing.h"
#include "platform/FileReader.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "search/NullHost.h"
#include "search/SearchRun.h"
#include "tests/support/core/DeepChain.h"
#include "tests/support/core/TestTree.h"
#include "walk/TreeWalker.h"

#include <QRandomGenerator>
#include <QTest>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

using namespace kin;

namespace {

// A build whose digests keep two bits (KIN_WEAK_DIGEST) reads files more
// often than one with real digests: what it reads says nothing there.
#ifdef KIN_WEAK_DIGEST
constexpr bool kWeakDigests = true;
#else
constexpr bool kWeakDigests = false;
#endif

using PairList = std::vector<std::pair<std::string, std::string>>;

// The key of a stem or an extension ignoring case, written out from its
// definition with ICU's C++ interface rather than taken from the engine:
// for well-formed UTF-8 the name decomposed, fully case folded and
// decomposed again; for other bytes, those bytes with ASCII letters lowered.
std::string CaselessKey(std::string_view part)
{
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(part.data(), std::int32_t(part.size())));
    std::string back;
    text.toUTF8String(back);
    // Ill-formed bytes come back as replacement characters.
    if (back != part) {
        std::string lowered(part);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return lowered;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString key = nfd->normalize(text, status);
    key.foldCase(U_FOLD_CASE_DEFAULT);
    key = nfd->normalize(key, status);
    std::string out;
    key.toUTF8String(out);
    return U_SUCCESS(status) ? out : std::string(part);
}

// A name cut at its last ".", the dot kept with the extension.
std::pair<std::string_view, std::string_view> StemAndExtension(std::string_view path)
{
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// The plain walk: every target set item listed afresh for every source file,
// every pair decided by the tests as they are defined, written out here
// again (none of the engine's similarity code is used), the contents
// compared whole.
class CReferenceWalk
{
public:
    explicit CReferenceWalk(const COptionSet& options) : m_options(options) {}

    PairList Run(const std::vector<std::string>& source, const std::vector<std::string>& target)
    {
        PairList pairs;
        for (const std::string& item : source) {
            ForEachFile(item, [&](const CFileRecord& s) {
                for (const std::string& t : target) {
                    ForEachFile(t, [&](const CFileRecord& r) {
                        if (Similar(s, r))
                            pairs.emplace_back(s.fullPath, r.fullPath);
                    });
                }
            });
        }
        return pairs;
    }

private:
    // One file reached twice, in one version: it passes every test.
    static bool Itself(const CFileRecord& a, const CFileRecord& b)
    {
        return a.inode != 0 && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified == b.modified && a.modifiedNanos == b.modifiedNanos &&
               a.changed == b.changed && a.createdKnown == b.createdKnown && a.created == b.created;
    }

    bool Similar(const CFileRecord& s, const CFileRecord& t)
    {
        const auto [sourceStem, sourceExtension] = StemAndExtension(s.fullPath);
        const auto [targetStem, targetExtension] = StemAndExtension(t.fullPath);
        if (m_options.name && CaselessKey(sourceStem) != CaselessKey(targetStem))
            return false;
        if (m_options.extension && CaselessKey(sourceExtension) != CaselessKey(targetExtension))
            return false;
        const bool itself = Itself(s, t);
        if (m_options.size && s.size != t.size && !itself)
            return false;
        if (m_options.created) {
            // An unknown birth time equals nothing but the same file's own.
            const bool equal = s.createdKnown && t.createdKnown && s.created == t.created;
            if (!equal && !itself)
                return false;
        }
        if (m_options.modified && s.modified != t.modified && !itself)
            return false;
        if (m_options.content && (s.size != t.size || (!itself && !SameBytes(s, t))))
            return false;
        return true;
    }

    // Both files read whole; one that cannot be read equals nothing else.
    bool SameBytes(const CFileRecord& s, const CFileRecord& t)
    {
        const std::optional<std::string>& a = Bytes(s.fullPath);
        const std::optional<std::string>& b = Bytes(t.fullPath);
        return a && b && *a == *b;
    }

    const std::optional<std::string>& Bytes(const std::string& path)
    {
        const auto known = m_bytes.find(path);
        if (known != m_bytes.end())
            return known->second;
        std::optional<std::string> bytes;
        std::ifstream file(path, std::ios::binary);
        if (file) {
            std::ostringstream all;
            all << file.rdbuf();
            if (!file.bad())
                bytes = std::move(all).str();
        }
        return m_bytes.emplace(path, std::move(bytes)).first->second;
    }

    template <typename Fn> void ForEachFile(const std::string& item, const Fn& fn)
    {
        SFileFacts facts;
        if (StatPath(item, true, facts) && facts.kind == EEntryKind::File) {
            CFileRecord record;
            kin::LoadFileRecord(record, item, facts);
            fn(record);
        } else if (!StatPath(item, true, facts) || facts.kind == EEntryKind::Folder) {
            CFolderEntries folder;
            if (folder.Read(item))
                ForEachIn(folder, fn);
        }
    }

    template <typename Fn> void ForEachIn(const CFolderEntries& folder, const Fn& fn)
    {
        for (std::size_t i = 0; i < folder.Count(); ++i) {
            if (folder.Kind(i) == EEntryKind::Folder) {
                CFolderEntries child;
                if (child.ReadChild(folder, i))
                    ForEachIn(child, fn);
                continue;
            }
            SFileFacts facts;
            if (folder.StatEntry(i, facts) && facts.kind == EEntryKind::File) {
                CFileRecord record;
                kin::LoadFileRecord(record, folder.ChildPath(i), facts);
                fn(record);
            }
        }
    }

    COptionSet m_options;
    // The tree stays as it is while a walk lasts: each file is read once.
    std::map<std::string, std::optional<std::string>> m_bytes;
};

PairList PairsOf(const CSearchRun& run)
{
    PairList pairs;
    const CMatchStore& store = run.Store();
    for (std::uint64_t i = 0; i < store.TargetCount(); ++i) {
        const auto owner = static_cast<std::uint64_t>(store.RelatedSourceIndex(i));
        pairs.emplace_back(store.SourceRecord(owner).fullPath, store.TargetPath(i));
    }
    return pairs;
}

// The options a test row names by bits: 1 name, 2 extension, 4 size,
// 8 created, 16 modified, 32 content.
COptionSet OptionsOf(int mask)
{
    COptionSet options;
    options.name = (mask & 1) != 0;
    options.extension = (mask & 2) != 0;
    options.size = (mask & 4) != 0;
    options.created = (mask & 8) != 0;
    options.modified = (mask & 16) != 0;
    options.content = (mask & 32) != 0;
    return options;
}

// What a lying file system does, for the statx every part of the program
// goes through: a file's inode number told as another's, or an error for one
// file or folder. Set before a run and left alone while it lasts.
struct SLie
{
    std::uint64_t fromInode = 0;
    std::uint64_t toInode = 0;
    std::uint64_t failInode = 0;
    int error = 0;
    // With the number, the other file's times too: a perfect liar.
    bool withTimes = false;
    struct statx_timestamp modified = {};
    struct statx_timestamp changed = {};
};
SLie g_lie;

int LyingStatx(int folderFd, const char* path, int flags, unsigned mask, struct statx* out)
{
    if (::statx(folderFd, path, flags, mask, out) != 0)
        return -1;
    if (g_lie.failInode != 0 && out->stx_ino == g_lie.failInode) {
        errno = g_lie.error;
        return -1;
    }
    if (g_lie.fromInode != 0 && out->stx_ino == g_lie.fromInode) {
        out->stx_ino = g_lie.toInode;
        if (g_lie.withTimes) {
            out->stx_mtime = g_lie.modified;
            out->stx_ctime = g_lie.changed;
        }
    }
    return 0;
}

std::uint64_t InodeOf(const std::string& path)
{
    struct stat facts
    {
    };
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
}

class CStretchHost final : public CNullHost
{
public:
    using CNullHost::CNullHost;
    bool PumpsEveryFile() const override { return false; }
};

PairList RunEngine(const COptionSet& options, const std::vector<std::string>& source,
                   const std::vector<std::string>& target, IFileOpener* opener = nullptr,
                   int threads = 0, bool stretches = false)
{
    CSearchRun run;
    run.Options() = options;
    run.SetFileOpener(opener);
    run.SetThreadCount(threads);
    CNullHost host(source, target);
    CStretchHost stretchHost(source, target);
    if (stretches)
        run.RunSearch(stretchHost);
    else
        run.RunSearch(host);
    return PairsOf(run);
}

// The pairs a Content run finds from s to t of the tree, sorted.
PairList SortedContentPairs(const CTestTree& tree, int threads)
{
    COptionSet options;
    options.content = 1;
    PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, nullptr, threads);
    std::sort(found.begin(), found.end());
    return found;
}

class CCountingOpener final : public IFileOpener
{
public:
    std::map<std::string, int> opens;
    std::function<bool(const std::string&)> refuse;
    std::function<void(const std::string&, int)> before;

    bool Open(CFileReader& reader, const SFileLocation& where, const std::string& path) override
    {
        const int count = ++opens[path];
        if (before)
            before(path, count);
        if (refuse && refuse(path))
            return false;
        return reader.Open(where, path);
    }
};

// The host of an engine run that hears of unreadable items and lets a test
// act at each pump.
class CWatchingHost final : public CNullHost
{
public:
    using CNullHost::CNullHost;
    void PumpMessages() override
    {
        if (onPump)
            onPump();
    }
    void ReportUnreadable(const std::string& path, int error) override
    {
        unreadable.emplace_back(path, error);
    }
    std::function<void()> onPump;
    std::vector<std::pair<std::string, int>> unreadable;
};

// Every host call of a run that does not depend on timing, in order.
class CLoggingHost final : public CNullHost
{
public:
    using CNullHost::CNullHost;
    bool ShowsCurrentFile() const override { return true; }
    void ShowStatus(int pane, const std::string& text) override
    {
        log.push_back("status " + std::to_string(pane) + " " + text);
    }
    void ShowStopMessage(const std::string& text, EFocusTarget) override
    {
        log.push_back("stop " + text);
    }
    void ShowSummary(const std::string& text) override { log.push_back("summary " + text); }
    void ShowCurrentFile(ESide side, const std::string& path) override
    {
        log.push_back((side == ESide::Source ? "current S " : "current T ") + path);
    }
    void SetProgressPos(int position) override { log.push_back("pos " + std::to_string(position)); }
    void ShowRecord(ESide side, std::uint64_t index) override
    {
        log.push_back((side == ESide::Source ? "record S " : "record T ") + std::to_string(index));
    }
    void ReportUnreadable(const std::string& path, int error) override
    {
        log.push_back("unreadable " + path + " " + std::to_string(error));
    }
    std::vector<std::string> log;
};

// A tree in which cheap keys collide a lot: few names in many folders, case
// variants (composed and decomposed, sharp s and SS among them), few sizes
// and times, copies, near-copies (same first block, other last byte), hard
// links, empty files.
void BuildRandomTree(CTestTree& tree, quint32 seed)
{
    QRandomGenerator random(seed);
    const char* const stems[] = {"a", "A", "report", "Report", "", "notes", "x.tar"};
    const char* const extensions[] = {".txt", ".TXT", "", ".gz", ".", ".bin"};
    std::string big(40000, 'q');
    std::vector<std::string> contents = {"", "1", "2", "12", "21", big};
    big.back() = 'r';
    contents.push_back(big);
    big.front() = 'r';
    contents.push_back(big);
    // One block exactly, and one byte more: the same first block either way.
    std::string block(16384, 'p');
    contents.push_back(block);
    block.back() = 'o';
    contents.push_back(block);
    block.push_back('p');
    contents.push_back(block);
    block.back() = 'o';
    contents.push_back(block);
    const std::int64_t times[] = {1000000000, 1000000001, 1500000000};
    std::vector<std::string> made;
    const char* const roots[] = {"src", "src/d1", "src/d1/e", "src/d2",
                                 "tgt", "tgt/f",  "tgt/f/g",  "tgt/h"};
    for (int i = 0; i < 90; ++i) {
        std::string name = std::string(stems[random.bounded(7)]) + extensions[random.bounded(6)];
        if (name.empty() || name == ".")
            name = "dot" + std::to_string(i);
        const std::string path =
            std::string(roots[random.bounded(8)]) + "/n" + std::to_string(i % 5) + "/" + name;
        if (std::find(made.begin(), made.end(), path) != made.end())
            continue;
        if (!made.empty() && random.bounded(8) == 0) {
            tree.Folder(std::string(FolderOf(path)));
            tree.HardLink(path, made[random.bounded(static_cast<quint32>(made.size()))]);
        } else {
            tree.File(path, contents[random.bounded(static_cast<quint32>(contents.size()))]);
            tree.SetModified(path, times[random.bounded(3)], random.bounded(2) ? 500000000 : 0);
        }
        made.push_back(path);
    }
    tree.File("src/item.txt", "1");
    tree.SetModified("src/item.txt", times[0]);
    tree.File("tgt/item.TXT", "1");
    tree.SetModified("tgt/item.TXT", times[0]);
    for (const char* path : {"src/d1/Caf\xc3\xa9.txt", "src/d2/cafe\xcc\x81.TXT",
                             "src/d2/Stra\xc3\x9f.bin", "tgt/f/CAFE\xcc\x81.txt",
                             "tgt/h/Caf\xc3\xa9.gz", "tgt/STRASS.BIN", "tgt/f/g/Stra\xc3\x9f"}) {
        tree.File(path, "1");
        tree.SetModified(path, times[0]);
    }
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsPlainWalk_data();
    void sameAsPlainWalk();
    void contentReadsEachFileAFewTimes();
    void equalFilesAreReadTwice_data();
    void equalFilesAreReadTwice();
    void smallFilesAreReadOnce_data();
    void smallFilesAreReadOnce();
    void filesOfOneSizeAreToldApartByTheirBytes_data();
    void filesOfOneSizeAreToldApartByTheirBytes();
    void smallClassesBeyondTheKeptBytes_data();
    void smallClassesBeyondTheKeptBytes();
    void filesReadWholeAhead_data();
    void filesReadWholeAhead();
    void unreadableFilesPairOnlyWithThemselves();
    void fileSystemsThatLie_data();
    void fileSystemsThatLie();
    void selfEntryKeepsItsPlaceInIdOrder_data();
    void selfEntryKeepsItsPlaceInIdOrder();
    void oneNumberForTwoTargetsIsNoPair_data();
    void oneNumberForTwoTargetsIsNoPair();
    void fileRewrittenDuringConfirmationIsNotEqual_data();
    void fileRewrittenDuringConfirmationIsNotEqual();
    void deepTreeIsWalkedWithoutRecursion();
    void filesPastThePathLimitAreCompared_data();
    void filesPastThePathLimitAreCompared();
    void folderSwappedDuringTheWalkIsNotFollowed_data();
    void folderSwappedDuringTheWalkIsNotFollowed();
    void sourceChangedWhileListedAhead_data();
    void sourceChangedWhileListedAhead();
    void pseudoFileAsSetItemIsRefused();
    void listingThreadsChangeNothingSeen_data();
    void listingThreadsChangeNothingSeen();
    void walkerSkipsLinksAndPseudoFileSystems();
    void readAheadHandsOverWhatItRead_data();
    void nearCopiesFromTheDiskPairExactly_data();
    void nearCopiesFromTheDiskPairExactly();
    void sharedReadingAgreesWithOneReader_data();
    void sharedReadingAgreesWithOneReader();
    void readAheadHandsOverWhatItRead();
    void diskReaderBringsInTailsThatCount();
    void readAheadLetsGoOfWhatIsPassedOver();
    void readAheadRechecksWhatItReadWhole();
    void blockHandedBackLateIsCompared();
    void stretchesArePumpedAndStopped_data();
    void stretchesArePumpedAndStopped();
    void keysOnSeveralThreadsChainAsOne_data();
    void keysOnSeveralThreadsChainAsOne();
    void smallTreeIsListedWithoutHelpers();
    void stopInTheKeptSourceWalk_data();
    void stopInTheKeptSourceWalk();
    void visitsWorkedOutAheadAgree_data();
    void visitsWorkedOutAheadAgree();
    void sourceFileGoneAfterItsCount_data();
    void sourceFileGoneAfterItsCount();
    void repeatedRunsAgreeWithThePlainWalk_data();
    void repeatedRunsAgreeWithThePlainWalk();

private:
    CTestTree m_tree;
    std::vector<std::string> m_source;
    std::vector<std::string> m_target;
};

void TestEngine::initTestCase()
{
    QVERIFY(m_tree.IsValid());
    BuildRandomTree(m_tree, 20240611);
    m_source = {m_tree.Path("src/d1"), m_tree.Path("src/item.txt"), m_tree.Path("src/d2"),
                m_tree.Path("gone")};
    m_target = {m_tree.Path("tgt"), m_tree.Path("src/d2"), m_tree.Path("tgt/item.TXT"),
                m_tree.Path("src/item.txt")};
}

void TestEngine::sameAsPlainWalk_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("stretches");
    static const char kLetters[] = "NESCMX";
    // The single-threaded engine, and first blocks read ahead by workers; a
    // host pumped after every file, and one pumped between stretches.
    for (const bool stretches : {false, true}) {
        for (const int threads : {1, 4}) {
            for (int mask = 1; mask < 64; ++mask) {
                std::string name;
                for (int bit = 0; bit < 6; ++bit) {
                    if (mask & (1 << bit))
                        name.push_back(kLetters[bit]);
                }
                name += " threads " + std::to_string(threads);
                if (stretches)
                    name += " stretches";
                QTest::newRow(name.c_str()) << mask << threads << stretches;
            }
        }
    }
}

// Same pairs in the same order as the plain O(S x T) walk, for every
// combination of options.
void TestEngine::sameAsPlainWalk()
{
    QFETCH(int, mask);
    QFETCH(int, threads);
    QFETCH(bool, stretches);
    const COptionSet options = OptionsOf(mask);

    const PairList expected = CReferenceWalk(options).Run(m_source, m_target);
    const PairList found = RunEngine(options, m_source, m_target, nullptr, threads, stretches);
    QVERIFY(!expected.empty());
    QCOMPARE(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i] != expected[i])
            QFAIL(qPrintable(QStringLiteral("pair %1: %2 > %3, expected %4 > %5")
                                 .arg(i)
                                 .arg(QString::fromStdString(found[i].first),
                                      QString::fromStdString(found[i].second),
                                      QString::fromStdString(expected[i].first),
                                      QString::fromStdString(expected[i].second))));
    }
}

// Ten sources and ten targets of one size, half of them equal: the plain
// walk opens each file ten times, the engine about twice.
void TestEngine::contentReadsEachFileAFewTimes()
{
    CTestTree tree;
    std::string block(100000, 'k');
    for (int i = 0; i < 10; ++i) {
        std::string other = block;
        other[50000 + i] = 'z';
        tree.File("s/" + std::to_string(i), i % 2 ? block : other);
        tree.File("t/" + std::to_string(i), i % 2 ? other : block);
    }
    CCountingOpener opener;
    COptionSet options;
    options.content = 1;
    const PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, &opener);
    QCOMPARE(found, CReferenceWalk(options).Run({tree.Path("s")}, {tree.Path("t")}));
    QCOMPARE(found.size(), std::size_t(25));
    int total = 0;
    for (const auto& [path, count] : opener.opens)
        total += count;
    // Prefix, whole digest and one confirmation per file, plus the
    // representative of each class once per member.
    if (!kWeakDigests)
        QVERIFY2(total <= 20 * 3 + 10, qPrintable(QString::number(total)));
}

void TestEngine::equalFilesAreReadTwice_data()
{
    // One letter a file, sources then targets: A and B share their first
    // block and differ in the last byte only.
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("targets");
    QTest::addColumn<bool>("large"); // large enough for their last blocks to be read first
    QTest::addColumn<int>("opens");
    // The first file founds the class; every other one is read for its first
    // block and once more beside the representative.
    QTest::newRow("all equal") << "AAAA"
                               << "AAAA" << false << 8 + 7 * 2;
    // Only targets found classes. Each A meets the B class's representative
    // once, the two read on to the end; the other Bs join it beside it.
    QTest::newRow("last byte differs") << "AAAA"
                                       << "BBBB" << false << 8 + 4 * 2 + 3 * 2;
    // The first A and B targets found the two classes (four opens, digests
    // learned on the way); every later file is read for its digest and beside
    // its class's representative.
    QTest::newRow("two classes sharing a prefix") << "ABAB"
                                                  << "BABA" << false << 8 + 2 + 2 + 2 + 5 * 3;
    // Large files are opened for their first block and for their last
    // first. No source shares the targets' last block: no target is
    // confirmed against another.
    QTest::newRow("large, last byte differs") << "AA"
                                              << "BBB" << true << 5 * 2;
    // The first target founds the class; the other files are confirmed
    // against it, which reads both once more.
    QTest::newRow("large, all equal") << "AA"
                                      << "AAA" << true << 5 * 2 + 4 * 2;
    // The A target is confirmed against the source; the B targets, which
    // no source matches, against nothing.
    QTest::newRow("large, one target like the sources") << "AA"
                                                        << "BAB" << true << 5 * 2 + 2 * 2;
}

// Larger files in a group of one size and first block: with a single class
// so far a newcomer is compared with the representative straight away, with
// no digest of the whole file read beforehand.
void TestEngine::equalFilesAreReadTwice()
{
    QFETCH(QString, sources);
    QFETCH(QString, targets);
    QFETCH(bool, large);
    QFETCH(int, opens);
    CTestTree tree;
    const std::string a(large ? kLargeFileFrom + 5 : 3 * 16384 + 5, 'k');
    std::string b = a;
    b.back() = 'z';
    for (int i = 0; i < sources.size(); ++i)
        tree.File("s/" + std::to_string(i), sources[i] == u'A' ? a : b);
    for (int i = 0; i < targets.size(); ++i)
        tree.File("t/" + std::to_string(i), targets[i] == u'A' ? a : b);
    CCountingOpener opener;
    COptionSet options;
    options.content = 1;
    const PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, &opener);
    QCOMPARE(found, CReferenceWalk(options).Run({tree.Path("s")}, {tree.Path("t")}));
    int total = 0;
    for (const auto& [path, count] : opener.opens)
        total += count;
    QCOMPARE(total, opens);
}

void TestEngine::smallFilesAreReadOnce_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("one byte") << 1;
    QTest::newRow("just under a block") << 16383;
    QTest::newRow("one block") << 16384;
}

// Files no larger than the first block: each one is opened once; a class
// compares its later members with its founder's bytes, kept from that read.
// Half of the files differ from the others in their last byte only.
void TestEngine::smallFilesAreReadOnce()
{
    QFETCH(int, size);
    CTestTree tree;
    const std::string bytes(static_cast<std::size_t>(size), 'k');
    std::string other = bytes;
    other.back() = 'z';
    for (int i = 0; i < 6; ++i) {
        tree.File("s/" + std::to_string(i), i % 2 ? bytes : other);
        tree.File("t/" + std::to_string(i), i % 3 ? other : bytes);
    }
    CCountingOpener opener;
    COptionSet options;
    options.content = 1;
    const PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, &opener);
    QCOMPARE(found, CReferenceWalk(options).Run({tree.Path("s")}, {tree.Path("t")}));
    QCOMPARE(found.size(), std::size_t(3 * 2 + 3 * 4));
    int total = 0;
    for (const auto& [path, count] : opener.opens)
        total += count;
    QCOMPARE(total, 12);
}

void TestEngine::filesOfOneSizeAreToldApartByTheirBytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("threads");
    for (const int threads : {1, 4}) {
        const std::string on = threads == 1 ? ", one thread" : ", read ahead";
        QTest::newRow(("small" + on).c_str()) << 100 << threads;
        QTest::newRow(("one first block and more" + on).c_str())
            << int(kFirstBlockSize) + 100 << threads;
        QTest::newRow(("large" + on).c_str()) << int(kLargeFileFrom) + 100 << threads;
    }
}

// Nine contents of one size, each a target and a source: only a file's own
// copy is equal to it. In a build whose digests keep two bits
// (KIN_WEAK_DIGEST), some of them share every digest, and only the bytes
// compared tell them apart. The larger ones share their first block.
void TestEngine::filesOfOneSizeAreToldApartByTheirBytes()
{
    QFETCH(int, size);
    QFETCH(int, threads);
    CTestTree tree;
    PairList expected;
    for (int i = 0; i < 9; ++i) {
        std::string bytes(static_cast<std::size_t>(size), 'w');
        bytes[bytes.size() - 1 - static_cast<std::size_t>(i) * 7] = 'x';
        const std::string name = std::to_string(i);
        tree.File("s/" + name, bytes);
        tree.File("t/" + name, bytes);
        expected.emplace_back(tree.Path("s/" + name), tree.Path("t/" + name));
    }
    COptionSet options;
    options.content = 1;
    PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, nullptr, threads);
    std::sort(found.begin(), found.end());
    QCOMPARE(found, expected);
}

void TestEngine::smallClassesBeyondTheKeptBytes_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("the machine's choice") << 0;
}

// More small classes than their kept bytes may hold: beyond the bound a
// class is compared by reading a member again, and the answer is the same.
// Every class has two targets; the sources of odd classes differ in their
// last byte; the classes met after the bound are met again by a second
// source each, once their founders' bytes are long let go.
void TestEngine::smallClassesBeyondTheKeptBytes()
{
    QFETCH(int, threads);
    constexpr int kClasses = 1400;
    constexpr int kKeptUpTo = 1024; // 16 MiB of 16 KiB files
    CTestTree tree;
    PairList expected;
    const auto name = [](char side, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%04d", side, i);
        return std::string(text);
    };
    for (int i = 0; i < kClasses; ++i) {
        std::string bytes(16384, 'c');
        std::snprintf(bytes.data(), 16, "class %d", i);
        tree.File("t/" + name('a', i), bytes);
        tree.File("t/" + name('b', i), bytes);
        std::string source = bytes;
        if (i % 2)
            source.back() = 'z';
        tree.File("s/" + name('a', i), source);
        if (i >= kKeptUpTo)
            tree.File("s/" + name('b', i), bytes);
        for (const char side : {'a', 'b'}) {
            if (i % 2 == 0)
                expected.emplace_back(tree.Path("s/" + name('a', i)),
                                      tree.Path("t/" + name(side, i)));
            if (i >= kKeptUpTo)
                expected.emplace_back(tree.Path("s/" + name('b', i)),
                                      tree.Path("t/" + name(side, i)));
        }
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(SortedContentPairs(tree, threads), expected);
}

void TestEngine::filesReadWholeAhead_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("copies");
    QTest::newRow("one thread") << 1 << 1;
    QTest::newRow("four threads") << 4 << 1;
    // More targets of one size than their bytes kept may hold: the first
    // ones are read again to be compared.
    QTest::newRow("four threads, beyond the bytes kept") << 4 << 40;
}

// Files beyond a first block and up to a mebibyte are read whole by the
// workers and compared from memory; the sizes about both bounds. Each size
// has a target and a second one that differs in its last byte (a group of
// two classes), a source equal to each, and a source that differs from both
// just before its end; with copies, that many more targets of the size
// with sources equal to them.
void TestEngine::filesReadWholeAhead()
{
    QFETCH(int, threads);
    QFETCH(int, copies);
    CTestTree tree;
    PairList expected;
    for (const std::size_t size : {std::size_t(16385), std::size_t(100000), std::size_t(1) << 20,
                                   (std::size_t(1) << 20) + 1}) {
        std::string bytes(size, '\0');
        for (std::size_t at = 0; at < size; ++at)
            bytes[at] = static_cast<char>((at * 2654435761u) >> 11);
        std::string last = bytes;
        last.back() ^= 1;
        std::string nearEnd = bytes;
        nearEnd[size - 2] ^= 1;
        const std::string n = std::to_string(size);
        tree.File("t/b" + n, bytes);
        tree.File("t/e" + n, last);
        tree.File("s/b" + n, bytes);
        tree.File("s/e" + n, last);
        tree.File("s/m" + n, nearEnd);
        expected.emplace_back(tree.Path("s/b" + n), tree.Path("t/b" + n));
        expected.emplace_back(tree.Path("s/e" + n), tree.Path("t/e" + n));
        for (int c = 1; c < copies && size == (std::size_t(1) << 20); ++c) {
            std::string copy = bytes;
            std::snprintf(copy.data(), 16, "copy %d", c);
            const std::string name = "c" + std::to_string(c) + "-" + n;
            tree.File("t/" + name, copy);
            tree.File("s/" + name, copy);
            expected.emplace_back(tree.Path("s/" + name), tree.Path("t/" + name));
        }
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(SortedContentPairs(tree, threads), expected);
}

// A file nobody can open is still the same file as itself, and equal to
// nothing else.
void TestEngine::unreadableFilesPairOnlyWithThemselves()
{
    CTestTree tree;
    tree.Build({"f s/a.txt same", "f t/b.txt same"});
    tree.HardLink("t/a-link.txt", "s/a.txt");
    CCountingOpener opener;
    opener.refuse = [](const std::string&) { return true; };
    COptionSet options;
    options.content = 1;
    const PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, &opener);
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found[0].second, tree.Path("t/a-link.txt"));
}

// Rows: the options (bits as OptionsOf), the lie ("number s/x t/y": s/x
// tells t/y's inode number; "EIO s/x": its facts fail), the threads, then
// the pairs and what is reported unreadable, relative to the tree.
void TestEngine::fileSystemsThatLie_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QByteArray>("lie");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QByteArrayList>("pairs");
    QTest::addColumn<QByteArrayList>("unreadable");
    const QByteArrayList none;
    const QByteArrayList copy = {"s/copy > t/copy"};
    for (const int threads : {1, 0}) {
        const QByteArray on = threads == 1 ? " (one thread)" : " (the machine's threads)";
        // A number told again, as one freed and given to a new file, or as a
        // file system that gives one number to two files: the files are
        // compared as any others are.
        QTest::newRow("a reused number, Content, other sizes" + on)
            << 32 << QByteArray("number s/new t/old") << threads << copy << none;
        QTest::newRow("a reused number, Content and Size, other bytes" + on)
            << 36 << QByteArray("number s/same-size t/old") << threads << copy << none;
        QTest::newRow("a reused number, Size alone" + on)
            << 4 << QByteArray("number s/new t/old") << threads
            << QByteArrayList{"s/copy > t/copy", "s/same-size > t/old"} << none;
        // Facts that cannot be had are told, for a file and for a folder.
        QTest::newRow("a file whose facts fail" + on)
            << 32 << QByteArray("EIO s/copy") << threads << none << QByteArrayList{"s/copy"};
        QTest::newRow("a folder whose facts fail" + on)
            << 32 << QByteArray("EIO t/d") << threads << copy << QByteArrayList{"t/d"};
    }
}

void TestEngine::fileSystemsThatLie()
{
    QFETCH(int, options);
    QFETCH(QByteArray, lie);
    QFETCH(int, threads);
    QFETCH(QByteArrayList, pairs);
    QFETCH(QByteArrayList, unreadable);
    CTestTree tree;
    tree.Build({"f s/new ab", "f s/same-size xyw", "f s/copy same", "f t/old xyz", "f t/copy same",
                "f t/d/inside other"});
    const QByteArrayList words = lie.split(' ');
    g_lie = SLie{};
    if (words[0] == "number") {
        g_lie.fromInode = InodeOf(tree.Path(words[1].toStdString()));
        g_lie.toInode = InodeOf(tree.Path(words[2].toStdString()));
    } else {
        g_lie.failInode = InodeOf(tree.Path(words[1].toStdString()));
        g_lie.error = EIO;
    }
    SetStatxForTesting(LyingStatx);
    CSearchRun run;
    run.Options() = OptionsOf(options);
    run.SetThreadCount(threads);
    CWatchingHost host({tree.Path("s")}, {tree.Path("t")});
    run.RunSearch(host);
    SetStatxForTesting(nullptr);
    QByteArrayList found;
    for (const auto& [source, target] : PairsOf(run))
        found << QByteArray::fromStdString(source.substr(tree.Path("").size() + 1) + " > " +
                                           target.substr(tree.Path("").size() + 1));
    // In the order the file system lists the folder's files.
    std::sort(found.begin(), found.end());
    QCOMPARE(found.join(", "), pairs.join(", "));
    QByteArrayList told;
    for (const auto& [path, error] : host.unreadable) {
        told << QByteArray::fromStdString(path.substr(tree.Path("").size() + 1));
        QCOMPARE(error, EIO);
    }
    QCOMPARE(told, unreadable);
}

void TestEngine::selfEntryKeepsItsPlaceInIdOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("the machine's threads") << 0;
}

// The source file listed among the targets under an entry its first block
// did not sort it with: a file system gives another file (t1/old) its number
// and its times, so the two share what is known of the lowest, and the link's digest is the
// other file's. The link is still met as the source itself, in its place
// among the targets: after the copy listed before it.
void TestEngine::selfEntryKeepsItsPlaceInIdOrder()
{
    QFETCH(int, threads);
    CTestTree tree;
    const std::string bytes(300, 's');
    tree.Build({"d t0", "d t1", "d t2"});
    tree.File("s/x", bytes);
    tree.File("t0/copy", bytes);
    tree.File("t1/old", std::string(bytes.size(), 'o'));
    tree.SetModified("t1/old", 1600000000);
    tree.HardLink("t2/link", "s/x");
    g_lie = SLie{};
    g_lie.fromInode = InodeOf(tree.Path("t1/old"));
    g_lie.toInode = InodeOf(tree.Path("s/x"));
    struct statx real
    {
    };
    QCOMPARE(::statx(AT_FDCWD, tree.Path("s/x").c_str(), AT_SYMLINK_NOFOLLOW,
                     STATX_MTIME | STATX_CTIME, &real),
             0);
    g_lie.withTimes = true;
    g_lie.modified = real.stx_mtime;
    g_lie.changed = real.stx_ctime;
    SetStatxForTesting(LyingStatx);
    COptionSet options;
    options.content = 1;
    const PairList found =
        RunEngine(options, {tree.Path("s")}, {tree.Path("t0"), tree.Path("t1"), tree.Path("t2")},
                  nullptr, threads);
    SetStatxForTesting(nullptr);
    const PairList expected = {{tree.Path("s/x"), tree.Path("t0/copy")},
                               {tree.Path("s/x"), tree.Path("t2/link")}};
    QCOMPARE(found, expected);
}

void TestEngine::oneNumberForTwoTargetsIsNoPair_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("the machine's threads") << 0;
}

// Two target files of one size that a file system gives one number (or a
// number given again while the target was listed) are two files: a source
// equal to one of them is no copy of the other, whose bytes differ.
void TestEngine::oneNumberForTwoTargetsIsNoPair()
{
    QFETCH(int, threads);
    CTestTree tree;
    const std::string bytes(300, 'a');
    tree.File("s/a", bytes);
    tree.File("t1/first", bytes);
    tree.File("t2/second", std::string(bytes.size(), 'b'));
    tree.SetModified("t2/second", 1600000000);
    g_lie = SLie{};
    g_lie.fromInode = InodeOf(tree.Path("t2/second"));
    g_lie.toInode = InodeOf(tree.Path("t1/first"));
    SetStatxForTesting(LyingStatx);
    COptionSet options;
    options.content = 1;
    const PairList found =
        RunEngine(options, {tree.Path("s")}, {tree.Path("t1"), tree.Path("t2")}, nullptr, threads);
    SetStatxForTesting(nullptr);
    const PairList expected = {{tree.Path("s/a"), tree.Path("t1/first")}};
    QCOMPARE(found, expected);
}

void TestEngine::fileRewrittenDuringConfirmationIsNotEqual_data()
{
    // The target is rewritten with other bytes of the same size when the
    // named file is opened for the given time.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("open");
    // Before it is compared byte for byte: its own open sees the new time.
    QTest::newRow("before the comparison") << "t/b" << 2;
    // Once it is open for the comparison: only the check after reading sees it.
    QTest::newRow("while compared") << "s/a" << 2;
}

void TestEngine::fileRewrittenDuringConfirmationIsNotEqual()
{
    QFETCH(QString, trigger);
    QFETCH(int, open);
    CTestTree tree;
    const std::string bytes(70000, 'a');
    tree.File("s/a", bytes);
    tree.File("t/b", bytes);
    const std::string victim = tree.Path("t/b");
    const std::string when = tree.Path(trigger.toStdString());
    CCountingOpener opener;
    bool rewritten = false;
    opener.before = [&](const std::string& path, int count) {
        if (path == when && count == open) {
            std::string other = bytes;
            other[100] = 'b';
            const int fd = ::open(victim.c_str(), O_WRONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
            const timespec times[2] = {{0, UTIME_OMIT}, {123456789, 0}};
            ::futimens(fd, times);
            ::close(fd);
            rewritten = true;
        }
    };
    COptionSet options;
    options.content = 1;
    QVERIFY(RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, &opener).empty());
    QVERIFY(rewritten);
}

// Ten thousand nested folders: far deeper than any call stack or descriptor
// budget would allow if each level held one.
void TestEngine::deepTreeIsWalkedWithoutRecursion()
{
    CTestTree tree;
    tree.Build({"f deep/top.txt 1"});
    constexpr int kDepth = 10000;
    int fd = ::open(tree.Path("deep").c_str(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    for (int i = 0; i < kDepth; ++i) {
        QCOMPARE(::mkdirat(fd, "d", 0755), 0);
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = child;
        QVERIFY(fd >= 0);
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    ::close(fd);

    CPseudoDevices pseudo;
    CTreeWalker walker(pseudo, {});
    int files = 0;
    int deepest = 0;
    int depth = 0;
    QVERIFY(walker.Walk(
        tree.Path("deep"), [&](const CFolderEntries&) { return std::uint32_t(depth++); },
        [&](const CFolderEntries& folder, std::size_t i, std::uint32_t tag) {
            SFileFacts facts;
            if (folder.Name(i) == "bottom.txt" && folder.StatEntry(i, facts))
                deepest = static_cast<int>(tag);
            ++files;
            return true;
        }));
    QCOMPARE(files, 2);
    QCOMPARE(deepest, kDepth);

    // Unwind from the top with short paths: the tree is deeper than PATH_MAX.
    const std::string top = tree.Path("deep/d");
    const std::string spare = tree.Path("spare");
    for (int i = 0; i < kDepth; ++i) {
        const std::string inner = top + "/d";
        ::unlink((top + "/bottom.txt").c_str());
        if (i + 1 < kDepth)
            QCOMPARE(::rename(inner.c_str(), spare.c_str()), 0);
        QCOMPARE(::rmdir(top.c_str()), 0);
        if (i + 1 < kDepth)
            QCOMPARE(::rename(spare.c_str(), top.c_str()), 0);
    }
}

void TestEngine::walkerSkipsLinksAndPseudoFileSystems()
{
    CTestTree tree;
    tree.Build({"f w/a.txt 1", "d w/sub", "l w/sub/loop -> ..", "l w/zero -> /dev/zero",
                "l w/dangling -> nowhere", "p w/pipe"});
    tree.Link("w/proc", "/proc");
    CPseudoDevices pseudo;
    CTreeWalker walker(pseudo, {});
    std::vector<std::string> seen;
    walker.Walk(tree.Path("w"), {},
                [&](const CFolderEntries& folder, std::size_t i, std::uint32_t) {
                    seen.push_back(folder.ChildPath(i));
                    return true;
                });
    QCOMPARE(seen, std::vector<std::string>{tree.Path("w/a.txt")});

    // A pseudo file system given as a set item is not entered either.
    int procFiles = 0;
    walker.Walk("/proc/self", {}, [&](const CFolderEntries&, std::size_t, std::uint32_t) {
        ++procFiles;
        return true;
    });
    QCOMPARE(procFiles, 0);
}

void TestEngine::filesPastThePathLimitAreCompared_data()
{
    QTest::addColumn<bool>("content");
    QTest::newRow("size") << false;
    QTest::newRow("content") << true;
}

// Two copies of a tree 200 levels deep with 60-byte names and a file of its
// own size at each level: every file pairs with its copy, whatever the
// listing order of files and folders and however few descriptors stay open.
void TestEngine::filesPastThePathLimitAreCompared()
{
    QFETCH(bool, content);
    constexpr int kLevels = 200;
    CTestTree tree;
    tree.Build({"d a", "d b"});
    const SDeepCleanUp cleanA{tree.Path("a")};
    const SDeepCleanUp cleanB{tree.Path("b")};
    QVERIFY(BuildDeepChain(tree.Path("a"), kLevels, "f.txt", 1));
    QVERIFY(BuildDeepChain(tree.Path("b"), kLevels, "f.txt", 1));

    CSearchRun run;
    run.Options().size = content ? 0 : 1;
    run.Options().content = content ? 1 : 0;
    CWatchingHost host({tree.Path("a")}, {tree.Path("b")});
    run.RunSearch(host);
    QVERIFY(host.unreadable.empty());
    const PairList pairs = PairsOf(run);
    QCOMPARE(pairs.size(), std::size_t(kLevels));
    std::size_t longest = 0;
    for (const auto& [source, target] : pairs) {
        QCOMPARE(source.substr(tree.Path("a").size()), target.substr(tree.Path("b").size()));
        longest = std::max(longest, source.size());
    }
    QVERIFY(longest > 2 * 4096);
}

void TestEngine::folderSwappedDuringTheWalkIsNotFollowed_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("threads");
    QTest::newRow("a link to a folder outside") << true << ENOTDIR << 0;
    QTest::newRow("another folder") << false << ESTALE << 0;
    QTest::newRow("a link, listed ahead") << true << 0 << 4;
    QTest::newRow("another folder, listed ahead") << false << 0 << 4;
}

// While the walk is at the bottom of a deep chain, an upper folder of it is
// swapped for a link to a look-alike chain outside the set (or for that
// chain itself). Folders given up for deeper ones are reopened from their
// parents and checked: nothing of the look-alike is listed, and the folder
// that can no longer be reached is reported. Listed ahead, the chain was
// read before the swap, from its own folders: nothing outside is met either.
void TestEngine::folderSwappedDuringTheWalkIsNotFollowed()
{
    QFETCH(bool, link);
    QFETCH(int, error);
    QFETCH(int, threads);
    constexpr int kLevels = 200;
    constexpr std::size_t kOutside = 1000;
    CTestTree tree;
    tree.Build({"d set/top", "d outside/top"});
    const SDeepCleanUp cleanSet{tree.Path("set")};
    const SDeepCleanUp cleanOutside{tree.Path("outside")};
    QVERIFY(BuildDeepChain(tree.Path("set/top"), kLevels, "f.txt", 1));
    QVERIFY(BuildDeepChain(tree.Path("outside/top"), kLevels, "f.txt", kOutside));

    CPseudoDevices pseudo;
    std::vector<int> errors;
    CTreeWalker walker(pseudo, [&](const std::string&, int e) { errors.push_back(e); });
    walker.SetListingThreads(threads, [] { return true; });
    CFolderTable folders;
    folders.SetCapacity(4);
    std::uint32_t entered = 0;
    bool swapped = false;
    bool swapFailed = false;
    int listed = 0;
    int outside = 0;
    std::size_t mostOpen = 0;
    walker.Walk(
        tree.Path("set"), folders, [&](const CFolderEntries&) { return entered++; },
        [&](const CFolderEntries& folder, std::size_t i, std::uint32_t tag) {
            if (!swapped && tag == kLevels) {
                swapped = true;
                const std::string top = tree.Path("set/top");
                swapFailed = ::rename(top.c_str(), tree.Path("set/moved").c_str()) != 0 ||
                             (link ? ::symlink(tree.Path("outside/top").c_str(), top.c_str())
                                   : ::rename(tree.Path("outside/top").c_str(), top.c_str())) != 0;
            }
            mostOpen = std::max(mostOpen, folders.OpenCount());
            SFileFacts facts;
            if (folder.StatEntry(i, facts)) {
                ++listed;
                outside += facts.size >= kOutside ? 1 : 0;
            }
            return true;
        });
    QVERIFY(swapped && !swapFailed);
    QCOMPARE(outside, 0);
    QVERIFY(listed > kLevels / 2);
    QCOMPARE(mostOpen, std::size_t(4));
    if (error != 0)
        QVERIFY(std::find(errors.begin(), errors.end(), error) != errors.end());
}

void TestEngine::sourceChangedWhileListedAhead_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("threads");
    static const char* const kChanges[] = {"removed", "renamed", "replaced by a link outside"};
    for (const int threads : {1, 4}) {
        for (int change = 0; change < 3; ++change)
            QTest::newRow(
                (std::string(kChanges[change]) + ", threads " + std::to_string(threads)).c_str())
                << change << threads;
    }
}

// At the first source file, half the source's folders (and, in the other
// half, a subfolder each) are removed, renamed or swapped for a link to a
// look-alike outside the set, whether already listed ahead or not. The run
// ends; nothing of the look-alike is met (its files' sizes pair with the
// target, the source's never do) and no renamed folder is entered by its
// new name.
void TestEngine::sourceChangedWhileListedAhead()
{
    QFETCH(int, change);
    QFETCH(int, threads);
    constexpr int kFolders = 60;
    CTestTree tree;
    for (const char* side : {"set", "outside"}) {
        const std::string bytes(std::string_view(side) == "set" ? 10 : 1000, 'x');
        for (int i = 0; i < kFolders; ++i) {
            for (int j = 0; j < 4; ++j) {
                const std::string folder =
                    std::string(side) + "/f" + std::to_string(i) + "/s" + std::to_string(j) + "/";
                tree.File(folder + "a.txt", bytes);
                tree.File(folder + "b.txt", bytes + "y");
            }
        }
    }
    const auto alter = [&](const std::string& relative) {
        const std::string path = tree.Path("set/" + relative);
        if (change == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
            return;
        }
        const std::string moved =
            tree.Path("set/moved-" + std::to_string(std::hash<std::string>()(relative)));
        QVERIFY(::rename(path.c_str(), moved.c_str()) == 0);
        if (change == 2)
            QVERIFY(::symlink(tree.Path("outside/" + relative).c_str(), path.c_str()) == 0);
    };

    class CChangingHost final : public CNullHost
    {
    public:
        using CNullHost::CNullHost;
        void ShowCurrentFile(ESide side, const std::string& path) override
        {
            if (side != ESide::Source)
                return;
            if (shown++ == 0)
                onFirst();
            if (path.find("/moved-") != std::string::npos)
                movedMet = true;
        }
        void ShowSummary(const std::string&) override { ended = true; }
        std::function<void()> onFirst;
        int shown = 0;
        bool movedMet = false;
        bool ended = false;
    };
    CSearchRun run;
    run.Options().size = 1;
    run.SetThreadCount(threads);
    CChangingHost host({tree.Path("set")}, {tree.Path("outside")});
    host.onFirst = [&] {
        for (int i = 0; i < kFolders; ++i)
            alter(i % 2 == 0 ? "f" + std::to_string(i) : "f" + std::to_string(i) + "/s2");
    };
    run.RunSearch(host);
    QVERIFY(host.ended);
    QVERIFY(host.shown > 0);
    QVERIFY(!host.movedMet);
    QCOMPARE(PairsOf(run), PairList());
}

// A file of a pseudo file system claims size 0 and has content: given as a
// set item it is refused and reported, and pairs with no empty file; a
// folder of one given as a set item is reported as well as left out.
void TestEngine::pseudoFileAsSetItemIsRefused()
{
    CTestTree tree;
    tree.Build({"f empty"});
    CSearchRun run;
    run.Options().content = 1;
    CWatchingHost host({"/proc/self/status", "/proc/self/", tree.Path("empty")},
                       {tree.Path("empty"), "/proc/cpuinfo"});
    run.RunSearch(host);
    const PairList pairs = PairsOf(run);
    QCOMPARE(pairs, (PairList{{tree.Path("empty"), tree.Path("empty")}}));
    std::vector<std::string> named;
    for (const auto& [path, error] : host.unreadable)
        named.push_back(path);
    QCOMPARE(named,
             (std::vector<std::string>{"/proc/self/status", "/proc/self/", "/proc/cpuinfo"}));
}

void TestEngine::listingThreadsChangeNothingSeen_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("filtered");
    for (const int threads : {2, 4, 32}) {
        const std::string n = std::to_string(threads);
        QTest::newRow(("name, " + n).c_str()) << 1 << threads << false;
        QTest::newRow(("size and modified, " + n).c_str()) << (4 | 16) << threads << false;
        QTest::newRow(("content, " + n).c_str()) << 32 << threads << false;
    }
    QTest::newRow("size, excluded names, 4") << 4 << 4 << true;
}

// Folders listed ahead by helper threads: the same host calls in the same
// order as with one thread, over many small folders, a deep chain, links,
// a pseudo file system and set items that overlap.
void TestEngine::listingThreadsChangeNothingSeen()
{
    QFETCH(int, mask);
    QFETCH(int, threads);
    QFETCH(bool, filtered);
    CTestTree tree;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 5; ++j) {
            const std::string folder = "wide/f" + std::to_string(i) + "/s" + std::to_string(j);
            tree.File(folder + "/a.txt", std::to_string(i % 3));
            tree.File(folder + "/b.dat", std::to_string(j));
            tree.File(folder + "/x-" + std::to_string(i) + ".txt", "x");
        }
        tree.File("wide/f" + std::to_string(i) + "/top.txt", "t");
    }
    tree.Link("wide/proc", "/proc");
    tree.Link("wide/f1/loop", tree.Path("wide"));
    tree.Folder("deep");
    const SDeepCleanUp clean{tree.Path("deep")};
    QVERIFY(BuildDeepChain(tree.Path("deep"), 150, "f.txt", 1));
    const std::vector<std::string> source = {tree.Path("wide/f3"), m_tree.Path("src"),
                                             tree.Path("deep")};
    const std::vector<std::string> target = {tree.Path("wide"), m_tree.Path("tgt"),
                                             tree.Path("deep"), tree.Path("wide/f2")};
    const COptionSet options = OptionsOf(mask);

    std::vector<std::string> logs[2];
    for (int pass = 0; pass < 2; ++pass) {
        CSearchRun run;
        run.Options() = options;
        run.SetThreadCount(pass == 0 ? 1 : threads);
        if (filtered) {
            run.Filter().AddExclude("s3");
            run.Filter().AddExclude("*.dat");
        }
        CLoggingHost host(source, target);
        run.RunSearch(host);
        logs[pass] = std::move(host.log);
    }
    QVERIFY(logs[0].size() > 1000);
    QCOMPARE(logs[1].size(), logs[0].size());
    for (std::size_t i = 0; i < logs[0].size(); ++i) {
        if (logs[1][i] != logs[0][i])
            QFAIL(qPrintable(
                QStringLiteral("call %1: %2, with one thread %3")
                    .arg(i)
                    .arg(QString::fromStdString(logs[1][i]), QString::fromStdString(logs[0][i]))));
    }
}

// A host pumped between stretches that may ask for a stop at a pump and
// counts what it is told.
class CStoppingHost final : public CNullHost
{
public:
    CStoppingHost(CSearchRun& run, std::vector<std::string> source, std::vector<std::string> target)
        : CNullHost(std::move(source), std::move(target)), m_run(run)
    {
    }
    bool PumpsEveryFile() const override { return false; }
    void PumpMessages() override
    {
        ++pumps;
        if (stop && shown > 0)
            m_run.RequestStop();
    }
    bool AskInterrupt() override
    {
        ++asked;
        return true;
    }
    void ShowTargetRecords(std::uint64_t first, std::uint64_t count) override
    {
        if (first != shown)
            ++outOfOrder;
        shown = first + count;
        ++runs;
    }
    void ShowRecord(ESide side, std::uint64_t index) override
    {
        if (side == ESide::Target)
            ShowTargetRecords(index, 1);
    }
    bool stop = false;
    int pumps = 0;
    int asked = 0;
    int runs = 0;
    int outOfOrder = 0;
    std::uint64_t shown = 0;

private:
    CSearchRun& m_run;
};

void TestEngine::stretchesArePumpedAndStopped_data()
{
    QTest::addColumn<bool>("content");
    QTest::newRow("size") << false;
    QTest::newRow("content") << true;
}

// Thousands of equal candidates per source: pumps come every stretch, the
// matches are shown in runs in order, and a stop asked at a pump ends the
// run there.
void TestEngine::stretchesArePumpedAndStopped()
{
    QFETCH(bool, content);
    CTestTree tree;
    constexpr int kTargets = 5000;
    for (int i = 0; i < kTargets; ++i)
        tree.File("t/f" + std::to_string(i / 100) + "/" + std::to_string(i), "");
    for (int i = 0; i < 3; ++i)
        tree.File("s/" + std::to_string(i), "");
    COptionSet options;
    options.size = !content;
    options.content = content;

    for (const bool stop : {false, true}) {
        CSearchRun run;
        run.Options() = options;
        run.SetThreadCount(1);
        CStoppingHost host(run, {tree.Path("s")}, {tree.Path("t")});
        host.stop = stop;
        run.RunSearch(host);
        QCOMPARE(host.outOfOrder, 0);
        QCOMPARE(host.shown, run.Store().TargetCount());
        if (!stop) {
            QCOMPARE(run.Store().TargetCount(), std::uint64_t(3 * kTargets));
            QCOMPARE(host.asked, 0);
            // A few candidates at a time at most between two pumps.
            QVERIFY2(host.pumps >= 3 * kTargets / 1024, QByteArray::number(host.pumps));
            // Under Content the first source meets each target alone, as
            // its file is classed; then they come in stretches.
            const int perSource = kTargets / 1024 + 1;
            QVERIFY2(host.runs <= (content ? kTargets : 0) + 3 * perSource,
                     QByteArray::number(host.runs));
        } else {
            QCOMPARE(host.asked, 1);
            QVERIFY(run.Store().TargetCount() > 0);
            QVERIFY(run.Store().TargetCount() < std::uint64_t(kTargets));
        }
    }
}

void TestEngine::keysOnSeveralThreadsChainAsOne_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("name and size") << (1 | 4);
    QTest::newRow("size and modified") << (4 | 16);
    QTest::newRow("extension and created") << (2 | 8);
}

// An index large enough to be keyed on several threads chains every file
// with the same files, in the same order, as one thread does; a tick that
// asks to stop leaves it without keys.
void TestEngine::keysOnSeveralThreadsChainAsOne()
{
    QFETCH(int, mask);
    const COptionSet options = OptionsOf(mask);
    constexpr std::uint32_t kFiles = 100000;
    static const char* const kNames[] = {
        "a.txt", "A.TXT", "b.dat", "\xc3\x84rger.txt", "\xc3\xa4RGER.TXT", "\xff.bin", "c"};
    CListing indices[3];
    for (CListing& index : indices) {
        const std::uint32_t folder = index.Folders().AddRoot("/set", {1, 1});
        for (std::uint32_t i = 0; i < kFiles; ++i) {
            SFileFacts facts;
            facts.kind = EEntryKind::File;
            facts.size = i % 13;
            facts.modified = i % 5;
            facts.createdKnown = i % 4 != 0;
            facts.created = i % 3;
            facts.device = 1;
            facts.inode = 10 + i;
            index.AddFile(folder, kNames[i % 7], facts);
        }
    }
    QVERIFY(indices[0].BuildKeys(
        options, [] { return true; }, 1));
    QVERIFY(indices[1].BuildKeys(
        options, [] { return true; }, 4));
    // Stopped at the caller's first tick, long before the helpers could
    // have keyed every batch.
    int ticks = 0;
    QVERIFY(!indices[2].BuildKeys(
        options, [&] { return ++ticks < 1; }, 4));
    std::size_t chained = 0;
    CFileRecord record;
    for (std::uint32_t id = 0; id < kFiles; id += 97) {
        indices[0].LoadFacts(id, record);
        const auto one = indices[0].Chain(indices[0].KeyOf(record));
        const auto several = indices[1].Chain(indices[1].KeyOf(record));
        QVERIFY(std::find(one.begin(), one.end(), id) != one.end());
        QVERIFY(std::equal(one.begin(), one.end(), several.begin(), several.end()));
        QVERIFY(indices[2].Chain(indices[2].KeyOf(record)).empty());
        chained += one.size();
    }
    QVERIFY(chained > kFiles / 97);
}

// The helpers of a walk listed ahead are started only once the tree turns
// out to be more than a few folders; either way it is walked whole.
void TestEngine::smallTreeIsListedWithoutHelpers()
{
    const auto threadCount = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    };
    CTestTree tree;
    for (int i = 0; i < 3; ++i)
        tree.File("small/d" + std::to_string(i) + "/f.txt", "x");
    for (int i = 0; i < 100; ++i)
        tree.File("large/d" + std::to_string(i) + "/f.txt", "x");
    CPseudoDevices pseudo;
    CTreeWalker walker(pseudo, {});
    walker.SetListingThreads(4, [] { return true; });
    const std::size_t before = threadCount();
    for (const char* set : {"small", "large"}) {
        std::size_t most = 0;
        int files = 0;
        walker.Walk(tree.Path(set), nullptr,
                    [&](const CFolderEntries&, std::size_t, std::uint32_t) {
                        most = std::max(most, threadCount());
                        ++files;
                        return true;
                    });
        const bool large = std::string_view(set) == "large";
        QCOMPARE(files, large ? 100 : 3);
        if (large)
            QVERIFY(most > before);
        else
            QCOMPARE(most, before);
    }
}

void TestEngine::repeatedRunsAgreeWithThePlainWalk_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("threads");
    for (const int threads : {1, 4}) {
        const std::string suffix = " threads " + std::to_string(threads);
        QTest::newRow(("size" + suffix).c_str()) << 4 << threads;
        QTest::newRow(("content" + suffix).c_str()) << 32 << threads;
        QTest::newRow(("size content" + suffix).c_str()) << 36 << threads;
        QTest::newRow(("size modified" + suffix).c_str()) << 20 << threads;
    }
}

// Sources of one size and first block but of different contents, again and
// again, against long runs of candidates like them: a source repeats the matches of an
// earlier one of its size and class, never those of another class, and the
// source file listed among the targets is still met as itself.
void TestEngine::repeatedRunsAgreeWithThePlainWalk()
{
    QFETCH(int, mask);
    QFETCH(int, threads);
    CTestTree tree;
    // Two contents that share their size and first block.
    const std::string block(kFirstBlockSize + 100, 'k');
    const std::string contents[] = {"", block + "1", block + "2", ""};
    // One time for all, so that the rows with Modified pair as many files
    // however slowly the tree is made.
    const auto file = [&tree](const std::string& relative, const std::string& bytes) {
        tree.File(relative, bytes);
        tree.SetModified(relative, 1700000000);
    };
    for (int i = 0; i < 2400; ++i)
        file("t/d" + std::to_string(i % 3) + "/f" + std::to_string(i), contents[i % 4]);
    for (int i = 0; i < 14; ++i)
        file("s/" + std::to_string(i), contents[(i * 3 + i / 4) % 4]);
    file("t/item", contents[1]);
    const COptionSet options = OptionsOf(mask);
    const std::vector<std::string> source = {tree.Path("s"), tree.Path("t/item")};
    const std::vector<std::string> target = {tree.Path("t"), tree.Path("s/5"), tree.Path("t/d1")};

    const PairList expected = CReferenceWalk(options).Run(source, target);
    const PairList found = RunEngine(options, source, target, nullptr, threads, true);
    QVERIFY(expected.size() > 10000);
    QCOMPARE(found.size(), expected.size());
    QVERIFY(found == expected);
}

void TestEngine::stopInTheKeptSourceWalk_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("threads");
    for (const int threads : {2, 4}) {
        for (const int stopAt : {1, 6, 1000000}) {
            QTest::newRow(("stop at source " + std::to_string(stopAt) + ", threads " +
                           std::to_string(threads))
                              .c_str())
                << stopAt << threads;
        }
    }
}

// With helper threads the source is walked from what its count kept: a stop
// asked at the n-th source file (or never) ends the run at the same call as
// with one thread, over set items that are folders, a file, a folder given
// twice and a path that is gone.
void TestEngine::stopInTheKeptSourceWalk()
{
    QFETCH(int, stopAt);
    QFETCH(int, threads);
    class CStopAtSourceHost final : public CNullHost
    {
    public:
        CStopAtSourceHost(CSearchRun& run, std::vector<std::string> source,
                          std::vector<std::string> target, int stopAt)
            : CNullHost(std::move(source), std::move(target)), m_run(run), m_stopAt(stopAt)
        {
        }
        bool ShowsCurrentFile() const override { return true; }
        void ShowCurrentFile(ESide side, const std::string& path) override
        {
            if (side != ESide::Source)
                return;
            log.push_back("current S " + path);
            if (++m_sources == m_stopAt)
                m_run.RequestStop();
        }
        bool AskInterrupt() override
        {
            log.push_back("ask");
            return true;
        }
        void ShowRecord(ESide side, std::uint64_t index) override
        {
            log.push_back((side == ESide::Source ? "record S " : "record T ") +
                          std::to_string(index));
        }
        void ReportUnreadable(const std::string& path, int error) override
        {
            log.push_back("unreadable " + path + " " + std::to_string(error));
        }
        void ShowSummary(const std::string& text) override { log.push_back("summary " + text); }
        std::vector<std::string> log;

    private:
        CSearchRun& m_run;
        int m_stopAt;
        int m_sources = 0;
    };
    const std::vector<std::string> source = {m_tree.Path("src/d1"), m_tree.Path("src/item.txt"),
                                             m_tree.Path("src/d1"), m_tree.Path("gone"),
                                             m_tree.Path("src")};
    std::vector<std::string> logs[2];
    for (int pass = 0; pass < 2; ++pass) {
        CSearchRun run;
        run.Options().name = 1;
        run.Options().size = 1;
        run.SetThreadCount(pass == 0 ? 1 : threads);
        CStopAtSourceHost host(run, source, m_target, stopAt);
        run.RunSearch(host);
        logs[pass] = std::move(host.log);
    }
    QVERIFY(logs[0].size() > (stopAt == 1 ? 2u : 20u));
    const bool stopped = std::find(logs[0].begin(), logs[0].end(), "ask") != logs[0].end();
    QCOMPARE(stopped, stopAt < 1000000);
    QCOMPARE(logs[1], logs[0]);
}

void TestEngine::visitsWorkedOutAheadAgree_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("keptBytes"); // 0: the run's own bound
    QTest::newRow("name and size") << (1 | 4) << 0 << 0;
    QTest::newRow("name") << 1 << 0 << 0;
    QTest::newRow("extension and size") << (2 | 4) << 0 << 0;
    QTest::newRow("size") << 4 << 0 << 0;
    QTest::newRow("size and modified") << (4 | 16) << 0 << 0;
    QTest::newRow("size, stop at source 1") << 4 << 1 << 0;
    QTest::newRow("name and size, stop at source 300") << (1 | 4) << 300 << 0;
    // The count stops keeping the source part way: the walk lists it again.
    QTest::newRow("name and size, source too large to keep") << (1 | 4) << 0 << 16384;
    QTest::newRow("size and modified, source too large to keep") << (4 | 16) << 0 << 16384;
}

// For a host pumped between stretches, helpers work out the candidates of
// the source files to come: with many files of few names and sizes, hard
// links, chains longer than a stretch, the source among the targets and a
// file given as a target item, every host call is the one-thread run's,
// in its order, also when a stop is asked at the n-th source file.
void TestEngine::visitsWorkedOutAheadAgree()
{
    QFETCH(int, mask);
    QFETCH(int, stopAt);
    QFETCH(int, keptBytes);
    CTestTree tree;
    const char* const names[] = {"a.txt",        "A.TXT",         "b.txt",        "a.dat", "c",
                                 "\xc3\xa9.txt", "E\xcc\x81.TXT", "\xc3\x9f.dat", "SS.DAT"};
    for (int i = 0; i < 700; ++i) {
        const std::string name = std::to_string(i % 7) + names[i % 9];
        tree.File("s/f" + std::to_string(i % 13) + "/" + std::to_string(i / 65) + "-" + name,
                  std::string(static_cast<std::size_t>(i % 3), 'x'));
    }
    for (int i = 0; i < 4500; ++i)
        tree.File("t/g" + std::to_string(i % 17) + "/h" + std::to_string(i / 17 % 9) + "/" +
                      std::to_string(i % 11) + "-" + std::to_string(i % 7) + names[i % 9],
                  std::string(static_cast<std::size_t>(i % 3), 'x'));
    tree.Folder("t/links");
    for (int i = 0; i < 20; ++i)
        tree.HardLink("t/links/" + std::to_string(i) + "other",
                      "s/f" + std::to_string(i % 13) + "/" + std::to_string(i / 65) + "-" +
                          std::to_string(i % 7) + names[i % 9]);
    class CStretchLoggingHost final : public CNullHost
    {
    public:
        CStretchLoggingHost(CSearchRun& run, std::vector<std::string> source,
                            std::vector<std::string> target, int stopAt)
            : CNullHost(std::move(source), std::move(target)), m_run(run), m_stopAt(stopAt)
        {
        }
        bool PumpsEveryFile() const override { return false; }
        bool ShowsCurrentFile() const override { return true; }
        void ShowCurrentFile(ESide side, const std::string& path) override
        {
            log.push_back((side == ESide::Source ? "current S " : "current T ") + path);
            if (side == ESide::Source && ++m_sources == m_stopAt)
                m_run.RequestStop();
        }
        bool AskInterrupt() override
        {
            log.push_back("ask");
            return true;
        }
        void ShowRecord(ESide side, std::uint64_t index) override
        {
            log.push_back((side == ESide::Source ? "record S " : "record T ") +
                          std::to_string(index));
        }
        void ShowTargetRecords(std::uint64_t first, std::uint64_t count) override
        {
            log.push_back("records T " + std::to_string(first) + " " + std::to_string(count));
        }
        void ShowUnmatchedSource(const CFileRecord& source) override
        {
            log.push_back("unmatched " + source.fullPath);
        }
        void ShowSummary(const std::string& text) override { log.push_back("summary " + text); }
        std::vector<std::string> log;

    private:
        CSearchRun& m_run;
        int m_stopAt;
        int m_sources = 0;
    };
    const std::vector<std::string> source = {tree.Path("s")};
    const std::vector<std::string> target = {tree.Path("t"), tree.Path("s/f3"),
                                             tree.Path("s/f1/0-1A.TXT")};
    std::vector<std::string> logs[2];
    std::uint64_t pairs[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
        CSearchRun run;
        run.Options() = OptionsOf(mask);
        run.SetThreadCount(pass == 0 ? 1 : 4);
        if (keptBytes != 0)
            run.SetKeptSourceBytes(static_cast<std::size_t>(keptBytes));
        CStretchLoggingHost host(run, source, target, stopAt);
        run.RunSearch(host);
        logs[pass] = std::move(host.log);
        pairs[pass] = run.Store().TargetCount();
    }
    QVERIFY(pairs[0] > (stopAt == 0 ? 1000u : 0u));
    QCOMPARE(pairs[1], pairs[0]);
    QCOMPARE(std::find(logs[0].begin(), logs[0].end(), "ask") != logs[0].end(), stopAt != 0);
    QCOMPARE(logs[1].size(), logs[0].size());
    for (std::size_t i = 0; i < logs[0].size(); ++i) {
        if (logs[1][i] != logs[0][i])
            QFAIL(qPrintable(
                QStringLiteral("call %1: %2, with one thread %3")
                    .arg(i)
                    .arg(QString::fromStdString(logs[1][i]), QString::fromStdString(logs[0][i]))));
    }
}

void TestEngine::sourceFileGoneAfterItsCount_data()
{
    QTest::addColumn<bool>("content");
    QTest::addColumn<int>("threads");
    for (const int threads : {1, 4}) {
        QTest::newRow(("size, threads " + std::to_string(threads)).c_str()) << false << threads;
        QTest::newRow(("content, threads " + std::to_string(threads)).c_str()) << true << threads;
    }
}

// Source files removed once the source is counted, while the target is
// listed: the run ends with every other pair, and no removed file is ever
// reported equal in content to a target.
void TestEngine::sourceFileGoneAfterItsCount()
{
    QFETCH(bool, content);
    QFETCH(int, threads);
    CTestTree tree;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(i % 10) + "/" + std::to_string(i);
        tree.File("s/" + name, std::string(100, static_cast<char>('a' + i % 3)));
        tree.File("t/" + name, std::string(100, static_cast<char>('a' + i % 3)));
    }
    class CRemovingHost final : public CNullHost
    {
    public:
        using CNullHost::CNullHost;
        void ShowStatus(int pane, const std::string& text) override
        {
            if (pane == 0 && text.rfind("Counting of files in the target", 0) == 0 && onTarget)
                onTarget();
        }
        void ShowSummary(const std::string&) override { ended = true; }
        std::function<void()> onTarget;
        bool ended = false;
    };
    CSearchRun run;
    run.Options().size = !content;
    run.Options().content = content;
    run.SetThreadCount(threads);
    CRemovingHost host({tree.Path("s")}, {tree.Path("t")});
    std::set<std::string> removed;
    host.onTarget = [&] {
        for (int i = 0; i < 30; i += 4) {
            const std::string path =
                tree.Path("s/f" + std::to_string(i % 10) + "/" + std::to_string(i));
            QVERIFY(::unlink(path.c_str()) == 0);
            removed.insert(path);
        }
    };
    run.RunSearch(host);
    QVERIFY(host.ended);
    QVERIFY(!removed.empty());
    const CMatchStore& store = run.Store();
    std::size_t kept = 0;
    for (std::uint64_t s = 0; s < store.SourceCount(); ++s) {
        if (removed.count(store.SourceRecord(s).fullPath) == 0)
            ++kept;
        else
            QVERIFY2(!content, store.SourceRecord(s).fullPath.c_str());
    }
    QCOMPARE(kept, std::size_t(30) - removed.size());
}

QTEST_GUILESS_MAIN(TestEngine)

namespace {

// Every device taken as a disk that seeks, or as one that does not, for as
// long as it lives, whatever this machine's disks are.
class CSeekingDisks
{
public:
    explicit CSeekingDisks(bool seeks)
    {
        SetSeekingDevicesForTests([seeks](std::uint64_t) { return seeks; });
    }
    ~CSeekingDisks() { SetSeekingDevicesForTests({}); }
    CSeekingDisks(const CSeekingDisks&) = delete;
    CSeekingDisks& operator=(const CSeekingDisks&) = delete;
};

} // namespace

void TestEngine::readAheadHandsOverWhatItRead_data()
{
    QTest::addColumn<bool>("oneDiskReader");
    QTest::addColumn<int>("stride");
    QTest::newRow("workers") << false << 1;
    QTest::newRow("workers, positions passed over") << false << 3;
    QTest::newRow("one disk reader, not cached") << true << 1;
    QTest::newRow("one disk reader, positions passed over") << true << 5;
}

void TestEngine::readAheadHandsOverWhatItRead()
{
    QFETCH(bool, oneDiskReader);
    QFETCH(int, stride);
    CTestTree tree;
    CListing index;
    std::vector<std::string> bodies;
    std::vector<CReadAheadPool::SJob> jobs;
    for (int i = 0; i < 600; ++i) {
        // Sizes about the first block's, below, at and above it; a few
        // large enough for their tails to be read too.
        const std::size_t size = i % 200 == 100 ? kLargeFileFrom + static_cast<std::size_t>(i)
                                                : (static_cast<std::size_t>(i) * 7919) % 40000;
        std::string body(size, '\0');
        for (std::size_t at = 0; at < size; ++at)
            body[at] = static_cast<char>((at * 31 + static_cast<std::size_t>(i)) & 0xFF);
        const std::string name = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
        tree.Folder("d" + std::to_string(i % 7));
        tree.File(name, body);
        const std::string path = tree.Path(name);
        if (oneDiskReader) {
            // Out of the page cache, so that the workers miss and wait for the disk reader.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
        SFileFacts facts;
        QVERIFY(StatPath(path, false, facts));
        index.AddItemFile(path, facts);
        jobs.push_back({static_cast<std::uint32_t>(i), false});
        bodies.push_back(std::move(body));
    }
    const CSeekingDisks seeking(oneDiskReader);
    CReadAheadPool pool(index, nullptr, jobs, 4, oneDiskReader);
    int handedOver = 0;
    for (std::size_t position = 0; position < jobs.size();
         position += static_cast<std::size_t>(stride)) {
        bool abandoned = true;
        const CReadAheadPool::SResult* read = pool.TakeRead(
            static_cast<std::uint32_t>(position), [] { return true; }, abandoned);
        QVERIFY(!abandoned);
        if (!read)
            continue; // the walk's to read
        ++handedOver;
        const std::string& body = bodies[position];
        const std::size_t head = std::min(body.size(), kFirstBlockSize);
        QCOMPARE(read->facts.size, body.size());
        QVERIFY(XXH128_isEqual(read->prefix, XXH3_128bits(body.data(), head)));
        // Read whole up to a bound; beyond the first block, on a disk that
        // seeks, only when the page cache held the rest. Whole bytes can be
        // taken over by the walk.
        const bool whole = body.size() <= kReadWholeUpTo;
        if (body.size() <= kFirstBlockSize || (whole && !oneDiskReader))
            QVERIFY(read->bytes);
        if (!whole)
            QVERIFY(!read->bytes);
        if (read->bytes) {
            QCOMPARE(std::string(read->bytes, read->length), body);
            if (body.size() > kFirstBlockSize) {
                const std::unique_ptr<char[]> kept = pool.TakeBytes();
                QVERIFY(kept.get() == read->bytes);
                QCOMPARE(std::string(kept.get(), body.size()), body);
            }
        }
        const bool large = body.size() >= kLargeFileFrom;
        // On a disk that seeks, only a tail the page cache holds is read.
        if (large && !oneDiskReader)
            QVERIFY(read->tailKnown);
        QVERIFY(large || !read->tailKnown);
        if (read->tailKnown)
            QCOMPARE(read->tail,
                     XXH3_64bits(body.data() + body.size() - kLastBlockSize, kLastBlockSize));
        // A position passed over is not handed over later.
        if (position > 0 && stride > 1) {
            QVERIFY(!pool.TakeRead(static_cast<std::uint32_t>(position - 1), {}, abandoned));
            QVERIFY(!abandoned);
        }
    }
    qInfo("%d of %zu first blocks handed over", handedOver,
          (jobs.size() + static_cast<std::size_t>(stride) - 1) / static_cast<std::size_t>(stride));
    // Ended with workers still reading: they stop without a result taken.
    {
        const CReadAheadPool ended(index, nullptr, jobs, 4, oneDiskReader);
    }
}

// Whole files the walk passes over (gone, replaced or met in another order
// than counted) no longer count against the pool's bound: once it has
// skipped more than the bound of them, the pool still hands over what it
// reads next, and holds nothing the walk does not hold at the end.
void TestEngine::readAheadLetsGoOfWhatIsPassedOver()
{
    CTestTree tree;
    CListing index;
    std::vector<CReadAheadPool::SJob> jobs;
    constexpr std::size_t kSize = 600u << 10;
    static_assert(kSize > kFirstBlockSize && kSize <= kReadWholeUpTo);
    for (int i = 0; i < 400; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.File(name, std::string(kSize, static_cast<char>('a' + i % 26)));
        SFileFacts facts;
        QVERIFY(StatPath(tree.Path(name), false, facts));
        index.AddItemFile(tree.Path(name), facts);
        jobs.push_back({static_cast<std::uint32_t>(i), false});
    }
    const CSeekingDisks seeking(false);
    CReadAheadPool pool(index, nullptr, jobs, 4);
    // Every second position, until far more than the bound is passed over
    // (60 files of 600 KiB), then every position.
    int late = 0;
    for (std::uint32_t position = 0; position < jobs.size(); position += position < 120 ? 2 : 1) {
        bool abandoned = false;
        // The workers are given time to read it: a position none has
        // begun is the walk's, which would say nothing here.
        for (int round = 0; round < 200 && pool.HeldBytes() == 0; ++round)
            QTest::qWait(1);
        const CReadAheadPool::SResult* read = pool.TakeRead(
            position, [] { return true; }, abandoned);
        QVERIFY(!abandoned);
        if (read && position >= 120)
            ++late;
    }
    QVERIFY2(late > 0, "nothing handed over after the passed-over files");
    QVERIFY2(pool.HeldBytes() <= kSize, std::to_string(pool.HeldBytes()).c_str());
}

// A small file rewritten between the worker's reading and its check is
// left to the walk: its bytes read are never handed over as the file.
void TestEngine::readAheadRechecksWhatItReadWhole()
{
    CTestTree tree;
    CListing index;
    std::vector<CReadAheadPool::SJob> jobs;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.File(name, "before " + std::to_string(i % 10));
        SFileFacts facts;
        QVERIFY(StatPath(tree.Path(name), false, facts));
        index.AddItemFile(tree.Path(name), facts);
        jobs.push_back({static_cast<std::uint32_t>(i), false});
    }
    constexpr std::uint32_t kRewritten = 7;
    const std::string rewritten = tree.Path("f" + std::to_string(kRewritten));
    std::atomic<bool> done{false};
    const CSeekingDisks seeking(false);
    CReadAheadPool pool(index, nullptr, jobs, 2, false, [&](const CReadAheadPool::SJob& job) {
        if (job.id != kRewritten)
            return;
        // The same size, other bytes, written in place.
        const int fd = ::open(rewritten.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && ::pwrite(fd, "after", 5, 0) == 5)
            done = true;
        ::close(fd);
    });
    for (int round = 0; round < 5000 && !done; ++round)
        QTest::qWait(1);
    QVERIFY2(done, "the workers never read the file");
    for (std::uint32_t position = 0; position < jobs.size(); ++position) {
        bool abandoned = false;
        const CReadAheadPool::SResult* read = pool.TakeRead(
            position, [] { return true; }, abandoned);
        if (position == kRewritten)
            QVERIFY2(!read, "bytes of a file rewritten since were handed over");
    }
}

// On a disk that seeks, a helper may hand a block back after the caller has
// read every other one: the caller still reads and compares it. Here the
// helper's cache read waits until the caller waits for the helpers, then
// makes that block differ and misses.
void TestEngine::blockHandedBackLateIsCompared()
{
    CTestTree tree;
    constexpr std::size_t kBlocks = 3;
    const std::string bytes(kBlocks * kDigestBlockSize, 'h');
    tree.File("a", bytes);
    tree.File("b", bytes);
    CFileReader a;
    CFileReader b;
    QVERIFY(a.Open(tree.Path("a")));
    QVERIFY(b.Open(tree.Path("b")));

    std::mutex mutex;
    std::condition_variable changed;
    int ticks = 0;
    bool helperReading = false;
    bool rewritten = false;
    constexpr auto kPatience = std::chrono::seconds(60);
    CBlockCompare blocks(1);
    CBlockCompare::SCache cache;
    cache.holds = [](int, std::uint64_t, std::uint64_t) { return true; };
    cache.read = [&](int, char*, std::size_t, std::uint64_t offset) -> ssize_t {
        std::unique_lock lock(mutex);
        if (!helperReading) {
            helperReading = true;
            changed.notify_all();
            // Every block but this one read by the caller, which now waits.
            changed.wait_for(lock, kPatience, [&] { return ticks >= int(kBlocks); });
            const int fd = ::open(tree.Path("b").c_str(), O_WRONLY);
            rewritten = fd >= 0 && ::pwrite(fd, "x", 1, off_t(offset)) == 1;
            if (fd >= 0)
                ::close(fd);
        }
        errno = EAGAIN;
        return -1;
    };
    blocks.SetCache(cache);
    const std::function<bool()> tick = [&] {
        std::unique_lock lock(mutex);
        ++ticks;
        changed.notify_all();
        // The helper takes a block before the caller can take them all.
        changed.wait_for(lock, kPatience, [&] { return helperReading; });
        return true;
    };
    CBlockCompare::SFile fileA;
    fileA.fd = a.Fd();
    CBlockCompare::SFile fileB;
    fileB.fd = b.Fd();
    bool equal = true;
    QVERIFY(blocks.Run(fileA, &fileB, bytes.size(), true, tick, equal));
    QVERIFY(helperReading);
    QVERIFY(rewritten);
    QVERIFY(!equal);
}

// On a disk that seeks, the disk's reader brings in a large file's tail
// only when another file of its size shares its first block (the workers
// then find it in the page cache); the walk reads any other tail itself if
// it ever asks for it.
void TestEngine::diskReaderBringsInTailsThatCount()
{
    CTestTree tree;
    const std::size_t size = kLargeFileFrom + 7;
    const auto bodyOf = [](std::size_t length, unsigned seed) {
        std::string body(length, '\0');
        for (std::size_t at = 0; at < length; ++at)
            body[at] = static_cast<char>(((at + seed) * 2654435761u) >> 11);
        return body;
    };
    const std::string a = bodyOf(size, 1);
    std::string nearA = a;
    nearA.back() ^= 1;
    // Name, body, whether its tail is brought in.
    const std::vector<std::tuple<std::string, std::string, bool>> files = {
        {"a", a, true},
        {"other", bodyOf(size, 2), false},
        {"near-a", nearA, true},
        {"alone", bodyOf(size + 1, 3), false},
    };
    CListing index;
    std::vector<CReadAheadPool::SJob> jobs;
    std::vector<CFileReader> readers(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        const auto& [name, body, tail] = files[k];
        tree.File(name, body);
        const std::string path = tree.Path(name);
        QVERIFY(readers[k].Open(path));
        ::fdatasync(readers[k].Fd());
        ::posix_fadvise(readers[k].Fd(), 0, 0, POSIX_FADV_DONTNEED);
        SFileFacts facts;
        QVERIFY(StatPath(path, false, facts));
        index.AddItemFile(path, facts);
        jobs.push_back({static_cast<std::uint32_t>(k), false});
    }
    const auto tailHeld = [&](std::size_t k) {
        const std::uint64_t length = readers[k].Facts().size;
        return CacheStatHolds(readers[k].Fd(), length - kLastBlockSize, kLastBlockSize);
    };
    if (tailHeld(0) < 0)
        QSKIP("the page cache cannot be asked without reading");
    // Whatever the cache still holds is read without the disk's reader.
    for (std::size_t k = 0; k < readers.size(); ++k) {
        const CFileReader& reader = readers[k];
        for (int round = 0;
             CacheStatHolds(reader.Fd(), 0, reader.Facts().size, EHeld::Most) != 0 ||
             CacheStatHolds(reader.Fd(), 0, kFirstBlockSize) != 0 || tailHeld(k) != 0;
             ++round) {
            if (round == 10)
                QSKIP("the page cache keeps the files");
            ::posix_fadvise(reader.Fd(), 0, 0, POSIX_FADV_DONTNEED);
            QTest::qWait(50);
        }
    }
    {
        // The worker misses in the cache and wakes the disk's reader, which
        // brings in a sweep from the first position: one worker, so that
        // no later position is missed first.
        const CSeekingDisks seeking(true);
        CReadAheadPool pool(index, nullptr, jobs, 1, true);
        for (std::size_t k = 0; k < files.size(); ++k)
            if (std::get<2>(files[k]))
                QTRY_VERIFY_WITH_TIMEOUT(tailHeld(k) == 1, 20000);
        for (std::size_t k = 0; k < files.size(); ++k) {
            bool abandoned = true;
            (void)pool.TakeRead(
                static_cast<std::uint32_t>(k), [] { return true; }, abandoned);
            QVERIFY(!abandoned);
        }
    }
    for (std::size_t k = 0; k < files.size(); ++k)
        QVERIFY2(tailHeld(k) == (std::get<2>(files[k]) ? 1 : 0), std::get<0>(files[k]).c_str());
}

void TestEngine::nearCopiesFromTheDiskPairExactly_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("evicted");
    QTest::newRow("one thread, cached") << 1 << false;
    QTest::newRow("one thread, from the disk") << 1 << true;
    QTest::newRow("machine's threads, from the disk") << 0 << true;
}

// Near-copies that differ only in their last block, read whole: the digests
// a differing comparison finishes on its way to the end are those of the
// whole files, so the second source still finds its copy (a wrong digest
// there keeps it out of the copy's class). The files are read in pieces
// when they are not in the page cache.
void TestEngine::nearCopiesFromTheDiskPairExactly()
{
    QFETCH(int, threads);
    QFETCH(bool, evicted);
    CTestTree tree;
    const auto bodyOf = [](std::size_t size, unsigned seed) {
        std::string body(size, '\0');
        for (std::size_t at = 0; at < size; ++at)
            body[at] = static_cast<char>(((at + seed) * 2654435761u) >> 11);
        return body;
    };
    constexpr std::size_t kBlock = kDigestBlockSize;
    // Below the size whose tails are compared first, and above it.
    const std::string small = bodyOf(3 * kBlock + 123, 1);
    std::string smallNear = small;
    smallNear.back() ^= 1;
    const std::string large = bodyOf(kLargeFileFrom + kBlock / 3, 2);
    std::string largeNear = large;
    largeNear[large.size() / 2] ^= 1;
    tree.File("s/a1", small);
    tree.File("s/a2", small);
    tree.File("s/b1", large);
    tree.File("s/b2", large);
    tree.File("t/a-near", smallNear);
    tree.File("t/a-copy", small);
    tree.File("t/b-near", largeNear);
    tree.File("t/b-copy", large);
    tree.File("t/b-shorter", large.substr(0, large.size() - 1) + "x");
    if (evicted) {
        for (const char* name : {"s/a1", "s/a2", "s/b1", "s/b2", "t/a-near", "t/a-copy", "t/b-near",
                                 "t/b-copy", "t/b-shorter"}) {
            const int fd = ::open(tree.Path(name).c_str(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    COptionSet options;
    options.content = 1;
    const PairList found = RunEngine(options, {tree.Path("s")}, {tree.Path("t")}, nullptr, threads);
    const PairList expected = CReferenceWalk(options).Run({tree.Path("s")}, {tree.Path("t")});
    QCOMPARE(expected.size(), std::size_t(4));
    QCOMPARE(found, expected);
}

void TestEngine::sharedReadingAgreesWithOneReader_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("changedAt"); // -1: the copy is equal
    QTest::addColumn<qint64>("copySize");
    QTest::addColumn<int>("helpers");
    // On a disk that seeks, what the page cache holds: "all", "part" (the
    // second half of every odd block is not held) or "none"; empty: the
    // helpers read from the disk themselves.
    QTest::addColumn<QByteArray>("cache");
    constexpr qint64 kBlock = kDigestBlockSize;
    QTest::newRow("equal, blocks and a part")
        << 5 * kBlock + 77 << qint64(-1) << 5 * kBlock + 77 << 3 << QByteArray();
    QTest::newRow("equal, whole blocks")
        << 4 * kBlock << qint64(-1) << 4 * kBlock << 1 << QByteArray();
    QTest::newRow("equal, caller alone")
        << 3 * kBlock + 1 << qint64(-1) << 3 * kBlock + 1 << 0 << QByteArray();
    QTest::newRow("differ in the last byte")
        << 5 * kBlock + 77 << 5 * kBlock + 76 << 5 * kBlock + 77 << 3 << QByteArray();
    QTest::newRow("differ in the first byte")
        << 4 * kBlock << qint64(0) << 4 * kBlock << 3 << QByteArray();
    QTest::newRow("copy shorter than said")
        << 4 * kBlock << qint64(-1) << 3 * kBlock + 5 << 3 << QByteArray();
    QTest::newRow("seeking disk, all cached")
        << 5 * kBlock + 77 << qint64(-1) << 5 * kBlock + 77 << 3 << QByteArray("all");
    QTest::newRow("seeking disk, blocks handed back")
        << 6 * kBlock + 77 << qint64(-1) << 6 * kBlock + 77 << 3 << QByteArray("part");
    QTest::newRow("seeking disk, differ in a block handed back")
        << 6 * kBlock + 77 << 3 * kBlock + kBlock * 3 / 4 << 6 * kBlock + 77 << 3
        << QByteArray("part");
    QTest::newRow("seeking disk, copy shorter than said")
        << 6 * kBlock << qint64(-1) << 5 * kBlock + 5 << 3 << QByteArray("part");
    QTest::newRow("seeking disk, nothing cached")
        << 5 * kBlock + 77 << qint64(-1) << 5 * kBlock + 77 << 3 << QByteArray("none");
    QTest::newRow("seeking disk, nothing cached, differ in the last byte")
        << 5 * kBlock + 77 << 5 * kBlock + 76 << 5 * kBlock + 77 << 3 << QByteArray("none");
    QTest::newRow("seeking disk, nothing cached, copy shorter than said")
        << 5 * kBlock + 77 << qint64(-1) << 4 * kBlock + 5000 << 3 << QByteArray("none");
}

namespace {

// A page cache as a test wants it, for the shared reader of a seeking disk.
// The first miss is announced, so that the caller can wait for a helper to
// have handed a block back.
struct STestCache
{
    QByteArray holding;
    std::mutex mutex;
    std::condition_variable missed;
    int misses = 0;
    int reads = 0;

    CBlockCompare::SCache Cache()
    {
        return {[this](int, std::uint64_t, std::uint64_t) { return holding != "none"; },
                [this](int fd, char* into, std::size_t length, std::uint64_t offset) -> ssize_t {
                    constexpr std::uint64_t kBlock = kDigestBlockSize;
                    const std::uint64_t block = offset / kBlock;
                    {
                        const std::lock_guard lock(mutex);
                        ++reads;
                        if (holding == "part" && block % 2 == 1 && offset % kBlock >= kBlock / 2) {
                            ++misses;
                            missed.notify_all();
                            errno = EAGAIN;
                            return -1;
                        }
                    }
                    // Short counts, as a cache holding part of a piece gives.
                    const std::size_t want = std::min<std::size_t>(length, 50000);
                    return ::pread(fd, into, want, static_cast<off_t>(offset));
                }};
    }
    // The caller's tick: the first waits (boundedly) for a helper's miss.
    bool AwaitMiss()
    {
        std::unique_lock lock(mutex);
        missed.wait_for(lock, std::chrono::seconds(30), [this] { return misses != 0; });
        return true;
    }
};

} // namespace

// The digest of a file read by several threads is the one a single reader
// going block after block builds: classes mix files read either way. On a
// disk that seeks, a block the cache does not hold is still read and
// compared, by the caller.
void TestEngine::sharedReadingAgreesWithOneReader()
{
    QFETCH(qint64, size);
    QFETCH(qint64, changedAt);
    QFETCH(qint64, copySize);
    QFETCH(int, helpers);
    QFETCH(QByteArray, cache);
    CTestTree tree;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>((at * 2654435761u) >> 13);
    std::string copy = bytes.substr(0, static_cast<std::size_t>(copySize));
    if (changedAt >= 0)
        copy[static_cast<std::size_t>(changedAt)] ^= 1;
    tree.File("a", bytes);
    tree.File("b", copy);
    const int fdA = ::open(tree.Path("a").c_str(), O_RDONLY | O_CLOEXEC);
    const int fdB = ::open(tree.Path("b").c_str(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fdA >= 0 && fdB >= 0);

    XXH3_state_t* const one = XXH3_createState();
    XXH3_128bits_reset(one);
    for (std::size_t at = 0; at < bytes.size(); at += kDigestBlockSize)
        CBlockCompare::AddBlock(one, bytes.data() + at,
                                std::min(kDigestBlockSize, bytes.size() - at));
    const XXH128_hash_t expected = XXH3_128bits_digest(one);
    XXH3_freeState(one);

    STestCache held;
    held.holding = cache;
    CBlockCompare shared(helpers);
    const bool cachedOnly = !cache.isEmpty();
    if (!cache.isEmpty())
        shared.SetCache(held.Cache());
    const bool equalAsMade = changedAt < 0 && copySize == size;
    for (int round = 0; round < 3; ++round) {
        CBlockCompare::SFile a;
        CBlockCompare::SFile b;
        a.fd = fdA;
        b.fd = fdB;
        bool equal = true;
        bool waited = false;
        const auto tick = [&] {
            // Once, before the caller's second block: the helpers take the
            // rest meanwhile, and the cache misses some of it.
            if (cache == "part" && !std::exchange(waited, true))
                held.AwaitMiss();
            return true;
        };
        QVERIFY(shared.Run(a, &b, static_cast<std::uint64_t>(size), cachedOnly, tick, equal));
        QCOMPARE(equal, equalAsMade);
        QCOMPARE(b.short_, copySize < size);
        if (equal) {
            QVERIFY(XXH128_isEqual(CBlockCompare::Whole(a.blocks), expected));
            QVERIFY(XXH128_isEqual(CBlockCompare::Whole(b.blocks), expected));
            QCOMPARE(shared.BytesRead(), 2 * static_cast<std::uint64_t>(size));
        }
        CBlockCompare::SFile alone;
        alone.fd = fdA;
        QVERIFY(
            shared.Run(alone, nullptr, static_cast<std::uint64_t>(size), cachedOnly, {}, equal));
        QVERIFY(equal);
        QVERIFY(XXH128_isEqual(CBlockCompare::Whole(alone.blocks), expected));
        QCOMPARE(shared.BytesRead(), static_cast<std::uint64_t>(size));
    }
    // The hand-back path was taken; a file the cache does not hold is the
    // caller's alone.
    if (cache == "part")
        QVERIFY(held.misses > 0);
    if (cache == "none")
        QCOMPARE(held.reads, 0);
    // Abandoned by the caller's tick after its first block (alone, so that
    // no helper has taken the rest already): the run says so and ends.
    CBlockCompare alone(0);
    CBlockCompare::SFile a;
    a.fd = fdA;
    bool equal = true;
    QVERIFY(!alone.Run(
        a, nullptr, static_cast<std::uint64_t>(size), false, [] { return false; }, equal));
    ::close(fdA);
    ::close(fdB);
}

#include "tst_engine.moc"
