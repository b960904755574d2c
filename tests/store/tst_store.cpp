#include "search/NullHost.h"
#include "search/SearchHost.h"
#include "store/MatchStore.h"
#include "tests/support/core/VectorCatalog.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kin::CFileRecord;
using kin::CMatchStore;
using kin::ESide;

namespace {

// Logs each ShowRecord with what the store holds for it at that moment.
class CRecordingHost final : public kin::CNullHost
{
public:
    explicit CRecordingHost(const CMatchStore* store = nullptr) : m_store(store) {}

    void ShowRecord(ESide side, std::uint64_t index) override
    {
        if (!m_store)
            return;
        if (side == ESide::Source) {
            const CFileRecord& r = m_store->SourceRecord(index);
            log << QStringLiteral("S%1 %2 #%3")
                       .arg(index)
                       .arg(QString::fromStdString(r.fullPath))
                       .arg(r.index);
        } else {
            const CFileRecord r = m_store->TargetRecord(index);
            log << QStringLiteral("T%1 %2 #%3 <- %4")
                       .arg(index)
                       .arg(QString::fromStdString(r.fullPath))
                       .arg(r.index)
                       .arg(r.relatedSourceIndex);
        }
    }

    QStringList log;

private:
    const CMatchStore* m_store;
};

CFileRecord Rec(const std::string& path, std::uint64_t size = 0)
{
    CFileRecord r;
    r.fullPath = path;
    r.size = size;
    r.modified = 1000;
    return r;
}

std::shared_ptr<CVectorCatalog> Targets(const QString& names)
{
    auto catalog = std::make_shared<CVectorCatalog>();
    std::uint64_t size = 10;
    for (const QString& name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        catalog->files.push_back(Rec("/t/" + name.toStdString(), size++));
    return catalog;
}

// Pairs written "a:x a:y b:x" (source a matched target x, then y, and so
// on), as source names and target ids.
std::vector<std::pair<QString, std::uint32_t>> ParsePairs(const CVectorCatalog& catalog,
                                                          const QString& pairs)
{
    std::vector<std::pair<QString, std::uint32_t>> parsed;
    for (const QString& pair : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const std::string target = "/t/" + pair.section(QLatin1Char(':'), 1, 1).toStdString();
        std::uint32_t id = 0;
        while (catalog.files[id].fullPath != target)
            ++id;
        parsed.emplace_back(pair.section(QLatin1Char(':'), 0, 0), id);
    }
    return parsed;
}

// Plays such pairs one by one. A change of source starts its comparison, as
// a run does.
void Play(CMatchStore& store, const CVectorCatalog& catalog, const QString& pairs,
          kin::ISearchHost& host)
{
    QString current;
    int newSource = 0;
    for (const auto& [source, id] : ParsePairs(catalog, pairs)) {
        if (source != current) {
            current = source;
            newSource = 1;
        }
        CFileRecord record = Rec("/s/" + source.toStdString(), 10);
        // Fields the scratch record may carry that a source record never keeps.
        record.relatedSourceIndex = 77;
        record.folder = 1;
        store.RecordMatch(record, id, newSource, host);
        QCOMPARE(newSource, 0);
    }
}

// The same pairs given in runs of at most `runLength` pairs of one source.
void PlayRuns(CMatchStore& store, const CVectorCatalog& catalog, const QString& pairs,
              int runLength, kin::ISearchHost& host)
{
    QString current;
    int newSource = 0;
    std::vector<std::uint32_t> run;
    const auto flush = [&] {
        if (run.empty())
            return;
        const CFileRecord record = Rec("/s/" + current.toStdString(), 10);
        const std::uint64_t first = store.TargetCount();
        store.RecordMatchRun(record, run, newSource, host);
        QCOMPARE(newSource, 0);
        // Streaming or not, the whole run stays readable until the next.
        if (!store.IsFull()) {
            const auto held = store.TargetIds(first, run.size());
            QVERIFY(std::equal(held.begin(), held.end(), run.begin(), run.end()));
        }
        run.clear();
    };
    for (const auto& [source, id] : ParsePairs(catalog, pairs)) {
        if (source != current || int(run.size()) == runLength)
            flush();
        if (source != current) {
            current = source;
            newSource = 1;
        }
        run.push_back(id);
    }
    flush();
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsAndRelations_data();
    void recordsAndRelations();
    void streamingShowsTheSame_data();
    void streamingShowsTheSame();
    void streamingHoldsNoPairs();
    void moreThan65536Sources();
    void clearMatches();
    void billionsOfSharedPairs();
    void pairLimit();
    void runsRecordAsPairsDo_data();
    void runsRecordAsPairsDo();
};

void TestStore::recordsAndRelations_data()
{
    QTest::addColumn<QString>("targets");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("relations"); // "first+count" for each source record

    QTest::newRow("no match") << QStringLiteral("x y") << QString() << QStringList()
                              << QStringList();
    QTest::newRow("one source, three targets")
        << QStringLiteral("x y z") << QStringLiteral("a:z a:x a:y")
        << QStringList{QStringLiteral("S0 /s/a #0"), QStringLiteral("T0 /t/z #0 <- 0"),
                       QStringLiteral("T1 /t/x #1 <- 0"), QStringLiteral("T2 /t/y #2 <- 0")}
        << QStringList{QStringLiteral("0+3")};
    QTest::newRow("one target, three sources")
        << QStringLiteral("x y") << QStringLiteral("a:y b:y c:y")
        << QStringList{QStringLiteral("S0 /s/a #0"), QStringLiteral("T0 /t/y #0 <- 0"),
                       QStringLiteral("S1 /s/b #1"), QStringLiteral("T1 /t/y #1 <- 1"),
                       QStringLiteral("S2 /s/c #2"), QStringLiteral("T2 /t/y #2 <- 2")}
        << QStringList{QStringLiteral("0+1"), QStringLiteral("1+1"), QStringLiteral("2+1")};
    QTest::newRow("mixed")
        << QStringLiteral("x y z") << QStringLiteral("a:x a:y b:z c:x c:y c:z")
        << QStringList{QStringLiteral("S0 /s/a #0"),      QStringLiteral("T0 /t/x #0 <- 0"),
                       QStringLiteral("T1 /t/y #1 <- 0"), QStringLiteral("S1 /s/b #1"),
                       QStringLiteral("T2 /t/z #2 <- 1"), QStringLiteral("S2 /s/c #2"),
                       QStringLiteral("T3 /t/x #3 <- 2"), QStringLiteral("T4 /t/y #4 <- 2"),
                       QStringLiteral("T5 /t/z #5 <- 2")}
        << QStringList{QStringLiteral("0+2"), QStringLiteral("2+1"), QStringLiteral("3+3")};
    // Lists that repeat, shorten, lengthen or leave the previous source's.
    QTest::newRow("repeated lists")
        << QStringLiteral("x y z")
        << QStringLiteral("a:x a:y a:z b:x b:y c:x c:y c:z d:x d:y d:z d:x e:y f:y f:x")
        << QStringList()
        << QStringList{QStringLiteral("0+3"), QStringLiteral("3+2"),  QStringLiteral("5+3"),
                       QStringLiteral("8+4"), QStringLiteral("12+1"), QStringLiteral("13+2")};
    QTest::newRow("lists between lists")
        << QStringLiteral("x y z")
        << QStringLiteral("a:x a:y a:z b:z c:x c:y c:z d:y e:x e:y f:x e:z") << QStringList()
        << QStringList{QStringLiteral("0+3"), QStringLiteral("3+1"), QStringLiteral("4+3"),
                       QStringLiteral("7+1"), QStringLiteral("8+2"), QStringLiteral("10+1"),
                       QStringLiteral("11+1")};
}

void TestStore::recordsAndRelations()
{
    QFETCH(QString, targets);
    QFETCH(QString, pairs);
    QFETCH(QStringList, log);
    QFETCH(QStringList, relations);

    CMatchStore store;
    const auto catalog = Targets(targets);
    store.SetTargetCatalog(catalog);
    CRecordingHost host(&store);
    Play(store, *catalog, pairs, host);
    if (!log.isEmpty() || pairs.isEmpty())
        QCOMPARE(host.log, log);
    // Every position still names its own target once all are in.
    const QStringList played = pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(store.TargetCount(), std::uint64_t(played.size()));
    for (qsizetype p = 0; p < played.size(); ++p)
        QCOMPARE(QString::fromStdString(store.TargetPath(std::uint64_t(p))),
                 QStringLiteral("/t/") + played[p].section(QLatin1Char(':'), 1, 1));

    QCOMPARE(store.SourceCount(), std::uint64_t(relations.size()));
    std::uint64_t total = 0;
    for (qsizetype i = 0; i < relations.size(); ++i) {
        const CFileRecord& source = store.SourceRecord(std::uint64_t(i));
        QCOMPARE(source.index, i);
        QCOMPARE(source.relatedSourceIndex, -1);
        QCOMPARE(source.folder, 0);
        QCOMPARE(source.size, 10u);
        const auto relation = store.RelationList(i);
        QCOMPARE(QStringLiteral("%1+%2").arg(relation.first).arg(relation.count), relations[i]);
        for (std::uint64_t p = relation.first; p < relation.first + relation.count; ++p)
            QCOMPARE(store.RelatedSourceIndex(p), i);
        total += relation.count;
    }
    QCOMPARE(store.TargetCount(), total);
    for (std::uint64_t p = 0; p < store.TargetCount(); ++p) {
        const CFileRecord target = store.TargetRecord(p);
        QCOMPARE(target.size, catalog->files[store.TargetId(p)].size);
        QCOMPARE(store.TargetPath(p), target.fullPath);
    }
    QCOMPARE(store.RelationList(-1).count, 0u);
    QCOMPARE(store.RelationList(std::int64_t(relations.size())).count, 0u);
    QCOMPARE(store.RelatedSourceIndex(store.TargetCount()), -1);
}

void TestStore::streamingShowsTheSame_data()
{
    QTest::addColumn<QString>("pairs");
    QTest::newRow("one target, three sources") << QStringLiteral("a:y b:y c:y");
    QTest::newRow("mixed") << QStringLiteral("a:x a:y b:z c:x c:y c:z");
}

void TestStore::streamingShowsTheSame()
{
    QFETCH(QString, pairs);
    const auto catalog = Targets(QStringLiteral("x y z"));
    CMatchStore kept;
    kept.SetTargetCatalog(catalog);
    CRecordingHost keptHost(&kept);
    Play(kept, *catalog, pairs, keptHost);

    CMatchStore streamed;
    streamed.SetKeepPairs(false);
    streamed.SetTargetCatalog(catalog);
    CRecordingHost streamedHost(&streamed);
    Play(streamed, *catalog, pairs, streamedHost);

    QCOMPARE(streamedHost.log, keptHost.log);
    QCOMPARE(streamed.SourceCount(), kept.SourceCount());
    QCOMPARE(streamed.TargetCount(), kept.TargetCount());
    const auto last = std::int64_t(kept.SourceCount()) - 1;
    QCOMPARE(streamed.RelationList(last).first, kept.RelationList(last).first);
    QCOMPARE(streamed.RelationList(last).count, kept.RelationList(last).count);
    QCOMPARE(streamed.RelationList(0).count, 0u);
}

void TestStore::streamingHoldsNoPairs()
{
    const auto catalog = Targets(QStringLiteral("x"));
    CMatchStore store;
    store.SetKeepPairs(false);
    store.SetTargetCatalog(catalog);
    CRecordingHost host;
    const CFileRecord source = Rec("/s/a-source-path-longer-than-a-small-string", 10);
    int newSource = 0;
    for (int i = 0; i < 100'000; ++i) {
        newSource = i % 10 == 0;
        store.RecordMatch(source, 0, newSource, host);
    }
    QCOMPARE(store.SourceCount(), 10'000u);
    QCOMPARE(store.TargetCount(), 100'000u);
    QVERIFY2(store.MemoryUsed() < 4096, QByteArray::number(qulonglong(store.MemoryUsed())));
    QCOMPARE(store.RelatedSourceIndex(99'999), 9'999);

    // The mode outlives a clear.
    store.ClearMatches();
    store.SetTargetCatalog(catalog);
    for (int i = 0; i < 100'000; ++i) {
        newSource = i % 10 == 0;
        store.RecordMatch(source, 0, newSource, host);
    }
    QVERIFY2(store.MemoryUsed() < 4096, QByteArray::number(qulonglong(store.MemoryUsed())));
    QCOMPARE(store.RelationList(0).count, 0u);
}

void TestStore::moreThan65536Sources()
{
    const auto catalog = Targets(QStringLiteral("x y"));
    CMatchStore store;
    store.SetTargetCatalog(catalog);
    CRecordingHost host;
    const std::uint64_t sources = 65'536 + 100;
    for (std::uint64_t i = 0; i < sources; ++i) {
        int newSource = 1;
        const CFileRecord source = Rec("/s/" + std::to_string(i));
        store.RecordMatch(source, 0, newSource, host);
        store.RecordMatch(source, 1, newSource, host);
    }
    QCOMPARE(store.SourceCount(), sources);
    QCOMPARE(store.TargetCount(), 2 * sources);
    for (const std::uint64_t i :
         std::initializer_list<std::uint64_t>{0, 5, 65'535, 65'536, 65'541, sources - 1}) {
        const auto relation = store.RelationList(std::int64_t(i));
        QCOMPARE(relation.first, 2 * i);
        QCOMPARE(relation.count, 2u);
        QCOMPARE(store.RelatedSourceIndex(2 * i + 1), std::int64_t(i));
        QCOMPARE(store.SourceRecord(i).fullPath, "/s/" + std::to_string(i));
    }
}

void TestStore::clearMatches()
{
    CMatchStore store;
    store.ClearMatches();
    QCOMPARE(store.SourceCount(), 0u);
    QCOMPARE(store.TargetCount(), 0u);
    QCOMPARE(store.RelationList(0).count, 0u);
    QCOMPARE(store.RelatedSourceIndex(0), -1);

    auto catalog = Targets(QStringLiteral("x y"));
    store.SetTargetCatalog(catalog);
    CRecordingHost host(&store);
    Play(store, *catalog, QStringLiteral("a:x a:y b:y"), host);
    const std::size_t filled = store.MemoryUsed();
    store.ClearMatches();
    QCOMPARE(store.SourceCount(), 0u);
    QCOMPARE(store.TargetCount(), 0u);
    QCOMPARE(store.RelationList(0).count, 0u);
    QCOMPARE(catalog.use_count(), 1);
    QVERIFY(store.MemoryUsed() < filled);

    // A run after a clear numbers from 0 again.
    store.SetTargetCatalog(catalog);
    host.log.clear();
    Play(store, *catalog, QStringLiteral("c:y"), host);
    QCOMPARE(host.log,
             (QStringList{QStringLiteral("S0 /s/c #0"), QStringLiteral("T0 /t/y #0 <- 0")}));
}

// More pairs than an int counts, held for the cost of their one distinct
// list: each source matches the same targets, as empty files do under
// Content.
void TestStore::billionsOfSharedPairs()
{
    const std::uint32_t targets = 100'000;
    const std::uint64_t sources = 21'475; // 2'147'500'000 pairs
    auto catalog = std::make_shared<CVectorCatalog>();
    for (std::uint32_t i = 0; i < targets; ++i)
        catalog->files.push_back(Rec("/t/" + std::to_string(i), i));
    std::vector<std::uint32_t> ids(targets);
    for (std::uint32_t i = 0; i < targets; ++i)
        ids[i] = i;
    CMatchStore store;
    store.SetTargetCatalog(catalog);
    kin::CNullHost host;
    // Sources with lists of their own come between, as files of other
    // contents do.
    for (std::uint64_t s = 0; s < sources; ++s) {
        store.RecordMatches(Rec("/s/" + std::to_string(s)), ids.data(), ids.size(), host);
        const std::uint32_t other[] = {std::uint32_t(s % targets), 5};
        store.RecordMatches(Rec("/o/" + std::to_string(s)), other, 2, host);
    }
    // One that differs at its end gets a list of its own.
    ids.back() = 7;
    store.RecordMatches(Rec("/s/last"), ids.data(), ids.size(), host);

    const std::uint64_t total = (sources + 1) * targets + 2 * sources;
    QVERIFY(total > std::uint64_t(std::numeric_limits<int>::max()));
    QCOMPARE(store.TargetCount(), total);
    QCOMPARE(store.SourceCount(), 2 * sources + 1);
    QVERIFY2(store.MemoryUsed() < 16u * 1024 * 1024,
             qPrintable(QString::number(store.MemoryUsed())));
    const std::uint64_t intMax = std::uint64_t(std::numeric_limits<int>::max());
    // Each pair of sources takes targets + 2 positions.
    const std::uint64_t step = targets + 2;
    for (const std::uint64_t p : {std::uint64_t(0), intMax - 1, intMax, intMax + 1}) {
        const std::uint64_t s = p / step;
        const std::uint64_t offset = p % step;
        const std::string expected =
            offset < targets ? "/t/" + std::to_string(offset)
                             : "/t/" + std::to_string(offset == targets ? s % targets : 5);
        QCOMPARE(store.TargetPath(p), expected);
        QCOMPARE(store.RelatedSourceIndex(p), std::int64_t(2 * s + (offset < targets ? 0 : 1)));
        QCOMPARE(store.TargetRecord(p).index, std::int64_t(p));
    }
    QCOMPARE(store.TargetPath(total - 1), std::string("/t/7"));
    QCOMPARE(store.TargetPath(total - 2), std::string("/t/") + std::to_string(targets - 2));
    const auto last = store.RelationList(std::int64_t(2 * sources));
    QCOMPARE(last.first, sources * step);
    QCOMPARE(last.count, std::uint64_t(targets));
}

void TestStore::pairLimit()
{
    const auto catalog = Targets(QStringLiteral("x y z"));
    CMatchStore store;
    store.SetTargetCatalog(catalog);
    store.SetPairLimit(4);
    CRecordingHost host(&store);
    Play(store, *catalog, QStringLiteral("a:x a:y b:x b:y b:z c:x"), host);
    QVERIFY(store.IsFull());
    QCOMPARE(store.TargetCount(), std::uint64_t(4));
    // The source cut short keeps what it had; none is made for what was dropped.
    QCOMPARE(store.SourceCount(), std::uint64_t(2));
    QCOMPARE(store.RelationList(1).count, std::uint64_t(2));
    QCOMPARE(host.log.size(), 6);
    store.ClearMatches();
    QVERIFY(!store.IsFull());
    // The limit outlives a clear.
    store.SetTargetCatalog(catalog);
    CRecordingHost again(&store);
    Play(store, *catalog, QStringLiteral("a:x a:y b:x b:y b:z c:x"), again);
    QVERIFY(store.IsFull());
    QCOMPARE(store.TargetCount(), std::uint64_t(4));
}

void TestStore::runsRecordAsPairsDo_data()
{
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<int>("runLength");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("limit");
    const QString repeated =
        QStringLiteral("a:x a:y a:z b:x b:y c:x c:y c:z d:x d:y d:z d:x e:y f:y f:x");
    const QString between = QStringLiteral("a:x a:y a:z b:z c:x c:y c:z d:y e:x e:y f:x e:z");
    for (const bool keep : {true, false}) {
        for (const int length : {1, 2, 3, 100}) {
            const QString suffix = QStringLiteral(" runs of %1%2")
                                       .arg(length)
                                       .arg(keep ? QString() : QStringLiteral(" streamed"));
            QTest::newRow(qPrintable(QStringLiteral("repeated lists") + suffix))
                << repeated << length << keep << 0;
            QTest::newRow(qPrintable(QStringLiteral("lists between lists") + suffix))
                << between << length << keep << 0;
            QTest::newRow(qPrintable(QStringLiteral("pair limit") + suffix))
                << repeated << length << keep << 7;
        }
    }
}

// Runs of pairs leave the store as the pairs one by one do, and a host that
// takes no runs hears of each record in the same order.
void TestStore::runsRecordAsPairsDo()
{
    QFETCH(QString, pairs);
    QFETCH(int, runLength);
    QFETCH(bool, keep);
    QFETCH(int, limit);
    const auto catalog = Targets(QStringLiteral("x y z"));
    CMatchStore one;
    CMatchStore runs;
    for (CMatchStore* store : {&one, &runs}) {
        store->SetKeepPairs(keep);
        store->SetTargetCatalog(catalog);
        if (limit > 0)
            store->SetPairLimit(std::uint64_t(limit));
    }
    CRecordingHost oneHost(&one);
    Play(one, *catalog, pairs, oneHost);
    CRecordingHost runsHost(&runs);
    PlayRuns(runs, *catalog, pairs, runLength, runsHost);

    QCOMPARE(runsHost.log, oneHost.log);
    QCOMPARE(runs.IsFull(), one.IsFull());
    QCOMPARE(runs.SourceCount(), one.SourceCount());
    QCOMPARE(runs.TargetCount(), one.TargetCount());
    for (std::int64_t i = 0; i < std::int64_t(one.SourceCount()); ++i) {
        QCOMPARE(runs.RelationList(i).first, one.RelationList(i).first);
        QCOMPARE(runs.RelationList(i).count, one.RelationList(i).count);
    }
    if (keep) {
        for (std::uint64_t p = 0; p < one.TargetCount(); ++p)
            QCOMPARE(runs.TargetPath(p), one.TargetPath(p));
        QVERIFY(runs.MemoryUsed() <= one.MemoryUsed());
    }
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
