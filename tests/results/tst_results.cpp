#include "platform/DisplayText.h"
#include "results/KinRightView.h"
#include "results/RelationshipDisplay.h"
#include "results/ResultFormat.h"
#include "results/ResultListCtrl.h"
#include "results/ResultModel.h"
#include "search/NullHost.h"
#include "store/MatchStore.h"
#include "tests/support/core/VectorCatalog.h"
#include "widgets/AccessibleEvents.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

namespace {

kin::CFileRecord File(std::string path, std::uint64_t size = 0, std::int64_t modified = 0)
{
    kin::CFileRecord record;
    record.fullPath = std::move(path);
    record.size = size;
    record.modified = modified;
    record.created = modified + 12345;
    return record;
}

using Matches = std::vector<std::pair<kin::CFileRecord, std::vector<std::uint32_t>>>;

// A store filled as a run fills it: each source with the targets it matched.
struct SStore
{

    SStore(std::vector<kin::CFileRecord> targets, const Matches& matches)
    {
        auto catalog = std::make_shared<CVectorCatalog>();
        catalog->files = std::move(targets);
        store.ClearMatches();
        store.SetTargetCatalog(catalog);
        for (const auto& [source, ids] : matches) {
            int newSource = 1;
            for (std::uint32_t id : ids)
                store.RecordMatch(source, id, newSource, host);
        }
    }

    kin::CMatchStore store;
    kin::CNullHost host;
};

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

QString Text(const CResultModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// A list of `count` target files f0, f1, ..., all matches of one source,
// shown at 700 x 300.
struct SShownList
{
    explicit SShownList(std::uint32_t count)
        : data(Targets(count), {{File("/s/x"), Ids(count)}}), list(kin::ESide::Target, data.store)
    {
        list.InsertColumns();
        list.resize(700, 300);
        list.show();
    }
    static std::vector<kin::CFileRecord> Targets(std::uint32_t count)
    {
        std::vector<kin::CFileRecord> targets;
        for (std::uint32_t i = 0; i < count; ++i)
            targets.push_back(File("/t/f" + std::to_string(i), i));
        return targets;
    }
    static std::vector<std::uint32_t> Ids(std::uint32_t count)
    {
        std::vector<std::uint32_t> ids(count);
        for (std::uint32_t i = 0; i < count; ++i)
            ids[i] = i;
        return ids;
    }

    SStore data;
    CResultListCtrl list;
};

// The region of a widget that its paint events have covered.
class CPaintedRegion : public QObject
{
public:
    explicit CPaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// The accessibility events the window's code sends while it lives, as a
// screen reader's bridge gets them.
struct SAccessibleEvent
{
    QAccessible::Event type;
    QObject* object;
    QString name;
};
QList<SAccessibleEvent> s_events;

class CAccessibleEvents
{
public:
    CAccessibleEvents()
    {
        s_events.clear();
        SetAccessibleEventTap([](QAccessibleEvent* event) {
            QAccessibleInterface* iface = event->accessibleInterface();
            s_events.append({event->type(), event->object(),
                             iface ? iface->text(QAccessible::Name) : QString()});
        });
    }
    ~CAccessibleEvents() { SetAccessibleEventTap({}); }
    CAccessibleEvents(const CAccessibleEvents&) = delete;
    CAccessibleEvents& operator=(const CAccessibleEvents&) = delete;

    static int Count(QAccessible::Event type)
    {
        return int(std::count_if(s_events.cbegin(), s_events.cend(),
                                 [type](const SAccessibleEvent& e) { return e.type == type; }));
    }
};

// Where rows are appended, against the rows the list shows.
enum class EAppend
{
    BelowShown,    // well below the last row shown
    AtFirstHidden, // the first row that shows no pixel
    AtLastShown,   // the last row shown, whole or in part: the scroll bar comes with it
    IntoView,      // into an empty part of the list
};
} // namespace

Q_DECLARE_METATYPE(EAppend)

class TestResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sizeText_data();
    void sizeText();
    void rows_data();
    void rows();
    void visibleText_data();
    void visibleText();
    void copyText_data();
    void copyText();
    void moreRowsThanAnInt();
    void viewHoldsNoRows();
    void appendPaintsWhatShows_data();
    void appendPaintsWhatShows();
    void columnsFit_data();
    void columnsFit();
    void selectAllTellsScreenReadersOnce();
    void insertsInBatches();
    void relatedRange();
    void clearKeepsStore();
    void currentFileLine();
    void relationshipModes();
};

void TestResults::initTestCase()
{
    qputenv("TZ", "UTC");
    ::tzset();
    std::setlocale(LC_ALL, "C");
}

void TestResults::sizeText_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint64(0) << QStringLiteral("0 bytes");
    QTest::newRow("3 digits") << quint64(123) << QStringLiteral("123 bytes");
    QTest::newRow("4 digits") << quint64(1234) << QStringLiteral("1 234 bytes");
    QTest::newRow("6 digits") << quint64(123456) << QStringLiteral("123 456 bytes");
    QTest::newRow("7 digits") << quint64(1234567) << QStringLiteral("1 234 567 bytes");
    QTest::newRow("32-bit max") << quint64(4294967295u) << QStringLiteral("4 294 967 295 bytes");
    QTest::newRow("over 4 GiB") << quint64(4294967306u) << QStringLiteral("4 294 967 306 bytes");
}

void TestResults::sizeText()
{
    QFETCH(quint64, size);
    QFETCH(QString, text);
    QCOMPARE(kin::SizeText(size), text);
}

// Each row: the lists a run leaves, and one row of the lower list read back.
void TestResults::rows_data()
{
    QTest::addColumn<std::vector<kin::CFileRecord>>("targets");
    QTest::addColumn<Matches>("matches");
    QTest::addColumn<int>("sourceRows");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("root folder") << std::vector{File("/a.txt", 3, 86400 * 365)}
                                 << Matches{{File("/home/u/a.txt"), {0}}} << 1 << 0
                                 << Texts({"a.txt", "/", "3 bytes", "01/01/71 00:00:00"});
    QTest::newRow("empty file") << std::vector{File("/x/e", 0, 0)} << Matches{{File("/y/e"), {0}}}
                                << 1 << 0 << Texts({"e", "/x", "0 bytes", "01/01/70 00:00:00"});
    QTest::newRow("same name in two folders")
        << std::vector{File("/one/r.doc", 1234), File("/two/r.doc", 1234567)}
        << Matches{{File("/s/r.doc"), {0, 1}}} << 1 << 1
        << Texts({"r.doc", "/two", "1 234 567 bytes", "01/01/70 00:00:00"});
    QTest::newRow("target similar to two sources")
        << std::vector{File("/t/k", 123456)} << Matches{{File("/s1/k"), {0}}, {File("/s2/k"), {0}}}
        << 2 << 1 << Texts({"k", "/t", "123 456 bytes", "01/01/70 00:00:00"});
    QTest::newRow("right-to-left override")
        << std::vector{File("/t/\u202Eevil.txt", 3)} << Matches{{File("/s/x"), {0}}} << 1 << 0
        << Texts({"\\u202Eevil.txt", "/t", "3 bytes", "01/01/70 00:00:00"});
    QTest::newRow("line feed in name and folder")
        << std::vector{File("/t\nu/new\nline", 2)} << Matches{{File("/s/x"), {0}}} << 1 << 0
        << Texts({"new\\nline", "/t\\nu", "2 bytes", "01/01/70 00:00:00"});
}

void TestResults::rows()
{
    QFETCH(std::vector<kin::CFileRecord>, targets);
    QFETCH(Matches, matches);
    QFETCH(int, sourceRows);
    QFETCH(int, row);
    QFETCH(QStringList, texts);

    SStore data(targets, matches);
    CResultModel upper(kin::ESide::Source, data.store);
    CResultModel lower(kin::ESide::Target, data.store);
    QAbstractItemModelTester upperTester(&upper,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester lowerTester(&lower,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (std::uint64_t i = 0; i < data.store.SourceCount(); ++i)
        upper.NoteRecord(i);
    for (std::uint64_t i = 0; i < data.store.TargetCount(); ++i)
        lower.NoteRecord(i);
    upper.Flush();
    lower.Flush();

    QCOMPARE(upper.rowCount(), sourceRows);
    QCOMPARE(static_cast<std::uint64_t>(lower.rowCount()), data.store.TargetCount());
    for (int column = 0; column < CResultModel::ColumnCount; ++column)
        QCOMPARE(Text(lower, row, column), texts[column]);
    QCOMPARE(lower.data(lower.index(row, CResultModel::ColumnSize), Qt::TextAlignmentRole)
                     .value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(lower.headerData(1, Qt::Horizontal).toString(), QStringLiteral("In Folder"));
    // Escapes are only shown, set apart in italics; the path stays the bytes.
    const std::string path = targets[data.store.TargetId(std::uint64_t(row))].fullPath;
    QCOMPARE(lower.FullPath(row), path);
    const bool escaped = texts[0].contains(QLatin1Char('\\'));
    QCOMPARE(lower.data(lower.index(row, 0), Qt::FontRole).value<QFont>().italic(), escaped);
    QCOMPARE(lower.data(lower.index(row, 2), Qt::FontRole).isValid(), false);
}

void TestResults::visibleText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("escaped");
    QTest::newRow("plain") << QByteArray("report.txt") << QStringLiteral("report.txt") << false;
    QTest::newRow("accents kept") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9")
                                  << false;
    QTest::newRow("override") << QByteArray("\xe2\x80\xae"
                                            "evil.txt")
                              << QStringLiteral("\\u202Eevil.txt") << true;
    QTest::newRow("isolate and mark") << QByteArray("a\xe2\x81\xa6"
                                                    "b\xe2\x80\x8f")
                                      << QStringLiteral("a\\u2066b\\u200F") << true;
    QTest::newRow("line feed") << QByteArray("new\nline") << QStringLiteral("new\\nline") << true;
    QTest::newRow("tab, CR, escape, DEL")
        << QByteArray("a\tb\rc\x1b\x7f") << QStringLiteral("a\\tb\\rc\\x1B\\x7F") << true;
    QTest::newRow("C1 control") << QByteArray("x\xc2\x85y") << QStringLiteral("x\\u0085y") << true;
    QTest::newRow("line separator")
        << QByteArray("x\xe2\x80\xa8") << QStringLiteral("x\\u2028") << true;
    // Bytes that are not UTF-8 are escaped one by one, so names that differ
    // only in them never look alike.
    QTest::newRow("not UTF-8") << QByteArray("bad\xfe") << QStringLiteral("bad\\xFE") << true;
    QTest::newRow("other invalid byte")
        << QByteArray("bad\xff") << QStringLiteral("bad\\xFF") << true;
    QTest::newRow("cut short") << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82") << true;
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                  "b")
                                    << QStringLiteral("a\\xC0\\xAFb") << true;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80")
                               << true;
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80") << true;
    QTest::newRow("stray continuation then valid")
        << QByteArray("\x80\xc3\xa9") << QStringLiteral("\\x80\u00e9") << true;
    QTest::newRow("outside the BMP")
        << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80") << false;
}

void TestResults::visibleText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, escaped);
    bool made = !escaped;
    QCOMPARE(kin::VisibleText(bytes.toStdString(), &made), shown);
    QCOMPARE(made, escaped);
}

void TestResults::copyText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<bool>("escaped");
    QTest::newRow("plain") << QByteArray("/a/report.txt") << QStringLiteral("/a/report.txt")
                           << false;
    // Valid UTF-8 is copied as it is, so the paste names the file.
    QTest::newRow("override kept")
        << QByteArray("evil\xe2\x80\xaetxt.exe") << QStringLiteral("evil\u202Etxt.exe") << false;
    QTest::newRow("accents kept") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9")
                                  << false;
    // What one line cannot carry, and bytes that are not text, are escaped.
    QTest::newRow("line feed") << QByteArray("new\nline") << QStringLiteral("new\\nline") << true;
    QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("a\\tb") << true;
    QTest::newRow("escape key") << QByteArray("a\x1b[2J") << QStringLiteral("a\\x1B[2J") << true;
    QTest::newRow("C1 control") << QByteArray("x\xc2\x9by") << QStringLiteral("x\\u009By") << true;
    QTest::newRow("paragraph separator")
        << QByteArray("x\xe2\x80\xa9") << QStringLiteral("x\\u2029") << true;
    QTest::newRow("not UTF-8") << QByteArray("bad\xfe") << QStringLiteral("bad\\xFE") << true;
}

void TestResults::copyText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, copied);
    QFETCH(bool, escaped);
    bool made = !escaped;
    QCOMPARE(kin::CopyText(bytes.toStdString(), &made), copied);
    QCOMPARE(made, escaped);
}

void TestResults::insertsInBatches()
{
    std::vector<kin::CFileRecord> targets;
    for (int i = 0; i < 500; ++i)
        targets.push_back(File("/t/f" + std::to_string(i)));
    std::vector<std::uint32_t> ids(500);
    for (std::uint32_t i = 0; i < 500; ++i)
        ids[i] = i;
    SStore data(targets, {{File("/s/f"), ids}});

    CResultModel lower(kin::ESide::Target, data.store);
    QAbstractItemModelTester tester(&lower, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&lower, &QAbstractItemModel::rowsInserted);
    for (std::uint64_t i = 0; i < 300; ++i)
        lower.NoteRecord(i);
    QCOMPARE(lower.rowCount(), 0);
    QVERIFY(lower.HasPending());
    lower.Flush();
    for (std::uint64_t i = 300; i < 500; ++i)
        lower.NoteRecord(i);
    lower.Flush();
    lower.Flush();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[1][1].toInt(), 300);
    QCOMPARE(inserted[1][2].toInt(), 499);
    QCOMPARE(lower.rowCount(), 500);
    QCOMPARE(lower.FullPath(499), std::string("/t/f499"));
}

void TestResults::relatedRange()
{
    SStore data({File("/t/a"), File("/t/b"), File("/t/c")},
                {{File("/s/x"), {0, 1}}, {File("/s/y"), {2, 0}}});
    CResultModel lower(kin::ESide::Target, data.store);
    QAbstractItemModelTester tester(&lower, QAbstractItemModelTester::FailureReportingMode::QtTest);
    lower.ShowAll();
    QCOMPARE(lower.rowCount(), 4);

    lower.ShowRelated(1);
    QCOMPARE(lower.rowCount(), 2);
    QCOMPARE(lower.FullPath(0), std::string("/t/c"));
    QCOMPARE(lower.FullPath(1), std::string("/t/a"));
    QCOMPARE(lower.StorePosition(0), std::uint64_t(2));
    QCOMPARE(lower.RowOfPosition(1), -1);

    // More matches of the shown source come in while it is shown.
    int newSource = 0;
    data.store.RecordMatch(File("/s/y"), 1, newSource, data.host);
    lower.NoteRecord(4);
    lower.Flush();
    QCOMPARE(lower.rowCount(), 3);
    QCOMPARE(lower.FullPath(2), std::string("/t/b"));

    lower.ShowRelated(-1);
    QCOMPARE(lower.rowCount(), 0);
    lower.ShowRelated(7);
    QCOMPARE(lower.rowCount(), 0);
    lower.ShowAll();
    QCOMPARE(lower.rowCount(), 5);
}

void TestResults::clearKeepsStore()
{
    SStore data({File("/t/a")}, {{File("/s/a"), {0}}});
    CResultListCtrl list(kin::ESide::Source, data.store);
    list.resize(1400, 300);
    list.InsertColumns();
    list.Model().NoteRecord(0);
    list.Model().Flush();
    QCOMPARE(list.GetItemCount(), 1);
    const int widths[] = {160, 220, 100, 140};
    for (int column = 0; column < 4; ++column)
        QVERIFY(list.columnWidth(column) >= widths[column]);
    QVERIFY(list.columnWidth(2) >=
            list.fontMetrics().horizontalAdvance(kin::SizeText(4294967295u)));
    QVERIFY(!list.isSortingEnabled());
    list.DeleteAllItems();
    QCOMPARE(list.GetItemCount(), 0);
    QCOMPARE(data.store.SourceCount(), std::uint64_t(1));
    // A run that ends before its walk leaves the old records in the store;
    // the emptied list must not show them again.
    QVERIFY(!list.Model().HasPending());
}

// A store of more pairs than an int counts: the lower list shows the first
// INT_MAX of them, and a relation list beyond that is still shown whole.
void TestResults::moreRowsThanAnInt()
{
    const std::uint32_t targets = 100'000;
    const std::uint64_t sources = 21'480;
    auto catalog = std::make_shared<CVectorCatalog>();
    for (std::uint32_t i = 0; i < targets; ++i)
        catalog->files.push_back(File("/t/" + std::to_string(i), i));
    std::vector<std::uint32_t> ids(targets);
    for (std::uint32_t i = 0; i < targets; ++i)
        ids[i] = targets - 1 - i;
    kin::CMatchStore store;
    store.SetTargetCatalog(catalog);
    kin::CNullHost host;
    for (std::uint64_t s = 0; s < sources; ++s)
        store.RecordMatches(File("/s/" + std::to_string(s)), ids.data(), ids.size(), host);
    const std::uint64_t intMax = std::uint64_t(std::numeric_limits<int>::max());
    QVERIFY(store.TargetCount() > intMax);

    CResultModel upper(kin::ESide::Source, store);
    CResultModel lower(kin::ESide::Target, store);
    upper.ShowAll();
    lower.ShowAll();
    QCOMPARE(std::uint64_t(upper.rowCount()), sources);
    QCOMPARE(lower.rowCount(), std::numeric_limits<int>::max());
    const int lastRow = lower.rowCount() - 1;
    const auto nameAt = [&](std::uint64_t position) {
        return "/t/" + std::to_string(targets - 1 - position % targets);
    };
    QCOMPARE(lower.FullPath(lastRow), nameAt(intMax - 1));
    QCOMPARE(Text(lower, lastRow, CResultModel::ColumnSize),
             kin::SizeText(targets - 1 - (intMax - 1) % targets));
    QCOMPARE(upper.FullPath(int(sources - 1)), "/s/" + std::to_string(sources - 1));

    // The source whose list straddles INT_MAX, and the last, beyond it.
    const std::int64_t straddling = std::int64_t(intMax / targets);
    const auto straddle = store.RelationList(straddling);
    QCOMPARE(lower.RowOfPosition(straddle.first), int(straddle.first));
    QCOMPARE(lower.RowOfPosition(straddle.first + straddle.count - 1), -1);
    const std::int64_t last = std::int64_t(sources - 1);
    QCOMPARE(lower.RowOfPosition(store.RelationList(last).first), -1);
    for (const std::int64_t source : {straddling, last}) {
        lower.ShowRelated(source);
        QCOMPARE(lower.rowCount(), int(targets));
        QCOMPARE(lower.StorePosition(0), store.RelationList(source).first);
        QCOMPARE(lower.FullPath(0), nameAt(0));
        QCOMPARE(lower.FullPath(int(targets) - 1), nameAt(targets - 1));
        QCOMPARE(store.RelatedSourceIndex(lower.StorePosition(int(targets) - 1)), source);
    }
    lower.ShowAll();
    QCOMPARE(lower.rowCount(), std::numeric_limits<int>::max());
}

// The list keeps nothing per row: its vertical header has no rows, and
// what the header would answer (where a row is, which row is at a point,
// where the keys move) comes from one row height.
void TestResults::viewHoldsNoRows()
{
    SShownList shown(1000);
    CResultListCtrl& list = shown.list;
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.Model().ShowAll();
    QCOMPARE(list.GetItemCount(), 1000);
    QCOMPARE(list.verticalHeader()->count(), 0);

    list.scrollTo(list.Model().index(500, 0), QAbstractItemView::PositionAtTop);
    const QRect cell = list.visualRect(list.Model().index(502, 1));
    QCOMPARE(cell.top(), 2 * list.RowHeight());
    QCOMPARE(list.indexAt(cell.center()), list.Model().index(502, 1));
    QVERIFY(!list.indexAt(QPoint(5, list.viewport()->height() + 5)).isValid() ||
            list.indexAt(QPoint(5, 5)).row() == 500);

    // Keys and the mouse select whole rows.
    list.setFocus();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(list.currentIndex().row(), 502);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(list.selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.currentIndex().row(), 999);
    QVERIFY(list.visualRect(list.currentIndex()).bottom() <= list.viewport()->height());
    QTest::keyClick(&list, Qt::Key_Home);
    QCOMPARE(list.currentIndex().row(), 0);
    QCOMPARE(list.verticalScrollBar()->value(), 0);

    // A screen reader reads the rows as a table with the model's texts.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), 1000);
    QAccessibleInterface* name = table->tableInterface()->cellAt(7, 0);
    QVERIFY(name);
    QCOMPARE(name->text(QAccessible::Name), QStringLiteral("f7"));
}

void TestResults::appendPaintsWhatShows_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<EAppend>("where");
    QTest::addColumn<bool>("painted");
    // 300 leaves whole rows in the viewport at the row height of the test
    // font; 291 leaves a part of one more.
    for (const int height : {300, 291}) {
        const QByteArray at = " at " + QByteArray::number(height);
        QTest::newRow("below the rows shown" + at) << height << EAppend::BelowShown << false;
        QTest::newRow("at the first row hidden" + at) << height << EAppend::AtFirstHidden << false;
        QTest::newRow("at the last row shown" + at) << height << EAppend::AtLastShown << true;
        QTest::newRow("into view" + at) << height << EAppend::IntoView << true;
    }
}

void TestResults::appendPaintsWhatShows()
{
    QFETCH(int, height);
    QFETCH(EAppend, where);
    QFETCH(bool, painted);
    SShownList shown(300);
    CResultListCtrl& list = shown.list;
    list.resize(700, height);
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto append = [&list](std::uint64_t upTo) {
        for (std::uint64_t i = 0; i < upTo; ++i)
            list.Model().NoteRecord(i);
        list.Model().Flush();
    };
    // Layout and paints that follow a change come through posted events.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    };
    QWidget* rows = list.viewport();
    const int rowHeight = list.RowHeight();
    // Rows enough for the scroll bar, whose coming narrows the rows.
    append(100);
    settle();
    const int whole = rows->height() / rowHeight;
    const int lastShown = (rows->height() - 1) / rowHeight;
    QCOMPARE(list.verticalScrollBar()->maximum(), 100 - whole);

    int before = 0;
    switch (where) {
    case EAppend::BelowShown:
        before = 100;
        break;
    case EAppend::AtFirstHidden:
        before = lastShown + 1;
        break;
    case EAppend::AtLastShown:
        before = lastShown;
        break;
    case EAppend::IntoView:
        before = 3;
        break;
    }
    if (before < 100) {
        list.Model().Clear();
        append(std::uint64_t(before));
        settle();
    }
    CPaintedRegion region(rows);
    append(std::uint64_t(before) + 2);
    settle();
    // A scroll bar that comes with the new rows narrows every row.
    if (before <= whole && before + 2 > whole) {
        QVERIFY(region.region.contains(rows->rect()));
        return;
    }
    if (!painted) {
        QVERIFY2(region.region.isEmpty(), "rows appended out of view repaint nothing");
        return;
    }
    // The new rows as far as they show, and nothing above them.
    const int top = before * rowHeight;
    const int bottom = std::min(rows->height(), (before + 2) * rowHeight);
    QVERIFY(region.region.contains(QRect(0, top, rows->width(), bottom - top)));
    QCOMPARE(region.region.boundingRect().top(), top);
}

void TestResults::columnsFit_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("too narrow for all") << 300;
    QTest::newRow("narrow") << 420;
    QTest::newRow("half a window") << 560;
    QTest::newRow("wide") << 1400;
}

void TestResults::columnsFit()
{
    QFETCH(int, width);
    kin::CMatchStore store;
    CResultListCtrl list(kin::ESide::Target, store);
    list.InsertColumns();
    list.resize(width, 300);
    list.show();
    const int bar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    int sum = 0;
    for (int column = 0; column < CResultModel::ColumnCount; ++column)
        sum += list.columnWidth(column);
    // All four within the list, clear of a vertical scroll bar, where they
    // can be...
    if (width >= 420)
        QVERIFY2(sum <= width - 2 * list.frameWidth() - bar, qPrintable(QString::number(sum)));
    // ...and the times and sizes whole.
    QVERIFY(list.columnWidth(CResultModel::ColumnModified) >
            list.fontMetrics().horizontalAdvance(kin::ModifiedText(1700000000)));
    QVERIFY(list.columnWidth(CResultModel::ColumnSize) >
            list.fontMetrics().horizontalAdvance(kin::SizeText(9999999999u)));
    // ...and however narrow, the name keeps its icon and ten characters, In
    // Folder giving way first.
    QVERIFY2(list.columnWidth(CResultModel::ColumnName) >=
                 list.iconSize().width() +
                     list.fontMetrics().horizontalAdvance(QString(10, QLatin1Char('x'))),
             qPrintable(QString::number(list.columnWidth(CResultModel::ColumnName))));
    QVERIFY(list.columnWidth(CResultModel::ColumnName) <= 300);

    // A column the user sized stays as it is.
    list.setColumnWidth(CResultModel::ColumnName, 300);
    list.resize(width + 100, 300);
    QCOMPARE(list.columnWidth(CResultModel::ColumnName), 300);
}

// Ctrl+A on a list of millions of rows, with a screen reader listening:
// one event for the whole change, and the first cell added, as QTableView
// names it; moving on from there tells the row added and the one removed.
void TestResults::selectAllTellsScreenReadersOnce()
{
    const std::uint32_t targets = 1000;
    const int sources = 2000;
    auto catalog = std::make_shared<CVectorCatalog>();
    for (std::uint32_t i = 0; i < targets; ++i)
        catalog->files.push_back(File("/t/f" + std::to_string(i), i));
    const std::vector<std::uint32_t> ids = SShownList::Ids(targets);
    kin::CMatchStore store;
    store.SetTargetCatalog(catalog);
    kin::CNullHost host;
    for (int s = 0; s < sources; ++s)
        store.RecordMatches(File("/s/" + std::to_string(s)), ids.data(), ids.size(), host);
    CResultListCtrl list(kin::ESide::Target, store);
    list.InsertColumns();
    list.Model().ShowAll();
    QCOMPARE(list.GetItemCount(), int(targets) * sources);
    list.resize(700, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.selectRow(0);

    CAccessibleEvents events;
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list.selectionModel()->selection().size(), 1);
    QCOMPARE(CAccessibleEvents::Count(QAccessible::SelectionWithin), 1);
    QCOMPARE(s_events.last().object, &list);
    QCOMPARE(CAccessibleEvents::Count(QAccessible::SelectionAdd), 1);
    QCOMPARE(CAccessibleEvents::Count(QAccessible::SelectionRemove), 0);
    const auto added = std::find_if(s_events.cbegin(), s_events.cend(), [](const auto& e) {
        return e.type == QAccessible::SelectionAdd;
    });
    // The rows after the first, which were added: the first was selected.
    QCOMPARE(added->name, QStringLiteral("f1"));

    s_events.clear();
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(CAccessibleEvents::Count(QAccessible::SelectionWithin), 1);
    QCOMPARE(CAccessibleEvents::Count(QAccessible::SelectionAdd), 0);
    QCOMPARE(CAccessibleEvents::Count(QAccessible::SelectionRemove), 1);
}

void TestResults::currentFileLine()
{
    kin::CMatchStore store;
    CKinRightTargetView view(store);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int h = view.CaptionHeight();
    QCOMPARE(view.List().geometry(), QRect(0, h, 400, 300 - h));
    QVERIFY(view.CurrentFileLine().isHidden());

    view.SetRunInProgress(true);
    QVERIFY(view.CurrentFileLine().isVisible());
    QVERIFY(view.CurrentFileLine().isReadOnly());
    QCOMPARE(view.List().geometry(), QRect(0, h, 400, 300 - 2 * h));
    QCOMPARE(view.CurrentFileLine().geometry(), QRect(10, 300 - h + 3, 380, h - 5));

    view.SetRunInProgress(false);
    QVERIFY(view.CurrentFileLine().isHidden());
    QCOMPARE(view.List().geometry(), QRect(0, h, 400, 300 - h));
}

static QList<int> SelectedRows(const CResultListCtrl& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TestResults::relationshipModes()
{
    // Source 0 matched targets a, b; source 1 matched c, a, b.
    SStore data({File("/t/a"), File("/t/b"), File("/t/c")},
                {{File("/s/x"), {0, 1}}, {File("/s/y"), {2, 0, 1}}});
    CResultListCtrl upper(kin::ESide::Source, data.store);
    CResultListCtrl lower(kin::ESide::Target, data.store);
    upper.Model().ShowAll();
    lower.Model().ShowAll();
    CRelationshipDisplay display(data.store, upper, lower);

    // Show Related with no source row selected: an empty lower list.
    display.OnShowRelated();
    QCOMPARE(lower.GetItemCount(), 0);
    upper.setCurrentIndex(upper.Model().index(1, 0));
    QCOMPARE(lower.GetItemCount(), 3);
    QCOMPARE(lower.Model().FullPath(0), std::string("/t/c"));

    // Select Related rebuilds the whole list first and highlights rows 2..4.
    QVERIFY(!display.ShowSelectedAlways());
    display.OnSelectRelated();
    QVERIFY(display.ShowSelectedAlways());
    QCOMPARE(lower.GetItemCount(), 5);
    QCOMPARE(SelectedRows(lower), QList<int>({2, 3, 4}));
    upper.setCurrentIndex(upper.Model().index(0, 0));
    QCOMPARE(SelectedRows(lower), QList<int>({0, 1}));

    // Choosing the mode again does not select again what the user cleared.
    lower.clearSelection();
    display.OnSelectRelated();
    QVERIFY(SelectedRows(lower).isEmpty());

    upper.setCurrentIndex(upper.Model().index(1, 0));
    display.OnShowAll();
    QCOMPARE(display.Mode(), int(CRelationshipDisplay::ShowAll));
    QVERIFY(SelectedRows(lower).isEmpty());
    QCOMPARE(lower.GetItemCount(), 5);
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
