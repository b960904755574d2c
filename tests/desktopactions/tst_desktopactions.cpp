#include "app/ExportDialog.h"
#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "app/ResultExporter.h"
#include "app/UnmatchedDialog.h"
#include "platform/DisplayText.h"
#include "platform/KinPaths.h"
#include "results/PathCopy.h"
#include "results/ResultActions.h"
#include "results/ResultListCtrl.h"
#include "search/NullHost.h"
#include "selection/FolderTreeCtrl.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/core/VectorCatalog.h"
#include "tests/support/widgets/ModalAnswerer.h"
#include "tests/support/widgets/WindowDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString KinSearch()
{
    return QStringLiteral(KIN_PROGRAM_KIN_SEARCH);
}

// kin-search --json --name over the test tree's two roots.
QByteArray KinSearchJson(const CTestTree& tree)
{
    QProcess process;
    process.start(KinSearch(),
                  {QStringLiteral("--json"), QStringLiteral("--name"), QStringLiteral("--quiet"),
                   QStringLiteral("--source"), QString::fromStdString(tree.Path("src")),
                   QStringLiteral("--target"), QString::fromStdString(tree.Path("tgt"))});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// RFC 4180 records: quoted fields may hold commas, doubled quotes, CR and LF.
QList<QStringList> ParseCsv(const QString& text, bool* crlfOnly)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    *crlfOnly = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\n') || i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'))
                *crlfOnly = false;
            else
                ++i;
            record.append(field);
            field.clear();
            records.append(record);
            record.clear();
        } else {
            field += c;
        }
    }
    return records;
}

// Runs `step` on the first file dialog that opens.
void OnFileDialog(std::function<void(QFileDialog*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(dialog);
        }
    });
    timer->start();
}

void SendDrop(QWidget* viewport, const std::string& path, bool* enterAccepted, bool* dropAccepted)
{
    QMimeData mime;
    mime.setUrls({FileUrlOfPath(path)});
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    *enterAccepted = enter.isAccepted();
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    *dropAccepted = drop.isAccepted();
}

// Enough empty files on each side to keep a Size run going while a test acts.
void MakeFlatFiles(CTestTree& tree, const char* folder, int count)
{
    tree.Folder(folder);
    // One time for all: with Size and Modified every pair is decided on its
    // own, as no source repeats an earlier one's answers.
    for (int i = 0; i < count; ++i) {
        tree.File(std::string(folder) + "/f" + std::to_string(i));
        tree.SetModified(std::string(folder) + "/f" + std::to_string(i), 1700000000);
    }
}

// A store of `count` pairs with long paths, without a run: source i matches
// targets i and i + 1 of a vector catalog.
struct SPairStore
{
    explicit SPairStore(int count)
    {
        auto catalog = std::make_shared<CVectorCatalog>();
        for (int i = 0; i <= count; ++i) {
            kin::CFileRecord record;
            record.fullPath = "/target/" + std::string(60, 't') + std::to_string(i) + ".txt";
            record.size = std::uint64_t(i);
            record.modified = 1700000000 + i;
            catalog->files.push_back(record);
        }
        store.SetTargetCatalog(catalog);
        kin::CNullHost host;
        for (int i = 0; i < count; i += 2) {
            kin::CFileRecord source;
            source.fullPath = "/source/" + std::string(60, 's') + std::to_string(i) + ".txt";
            int newSource = 1;
            store.RecordMatch(source, std::uint32_t(i), newSource, host);
            if (i + 1 < count)
                store.RecordMatch(source, std::uint32_t(i + 1), newSource, host);
        }
    }
    kin::CMatchStore store;
};

// A device that takes `room` bytes, then takes part of a block once and
// refuses the rest, as a file on a full disk does; at most `most` bytes a
// write, when given.
class CFillingDevice final : public QIODevice
{
public:
    explicit CFillingDevice(qint64 room, qint64 most = 0) : m_room(room), m_most(most)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        qint64 take = std::min(length, m_room - qint64(taken.size()));
        if (m_most > 0)
            take = std::min(take, m_most);
        if (take <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        taken.append(data, take);
        return take;
    }

private:
    qint64 m_room;
    qint64 m_most;
};

// A 64 KiB tmpfs for the test's lifetime.
struct STinyDisk
{
    STinyDisk()
    {
        if (!folder.isValid())
            return;
        mounted =
            ::mount("tmpfs", folder.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted)
            reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~STinyDisk()
    {
        if (mounted)
            ::umount(folder.path().toLocal8Bit().constData());
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QTemporaryDir folder;
    bool mounted = false;
    QString reason;
};

// A store of sources x targets pairs that costs next to nothing, as the
// tests past an int make theirs: every source matches the same targets.
struct SSharedPairs
{
    SSharedPairs(std::uint32_t targets, std::uint64_t sources, const std::string& folder)
    {
        auto catalog = std::make_shared<CVectorCatalog>();
        for (std::uint32_t i = 0; i < targets; ++i) {
            kin::CFileRecord record;
            record.fullPath = folder + std::to_string(i);
            catalog->files.push_back(record);
        }
        std::vector<std::uint32_t> ids(targets);
        for (std::uint32_t i = 0; i < targets; ++i)
            ids[i] = i;
        store.SetTargetCatalog(catalog);
        kin::CNullHost host;
        for (std::uint64_t s = 0; s < sources; ++s) {
            kin::CFileRecord source;
            source.fullPath = "/s/" + std::to_string(s);
            store.RecordMatches(source, ids.data(), ids.size(), host);
        }
    }
    kin::CMatchStore store;
};

// The lower list of a window over a store, every row shown and selected.
struct SSelectedList
{
    explicit SSelectedList(const kin::CMatchStore& store)
        : list(new CResultListCtrl(kin::ESide::Target, store)), actions(*list, &desktop)
    {
        window.setCentralWidget(list);
        list->InsertColumns();
        list->Model().ShowAll();
        window.resize(700, 400);
        window.show();
        list->setFocus();
        list->selectAll();
    }
    QMainWindow window;
    CResultListCtrl* list;
    SRecordingDesktop desktop;
    CResultActions actions;
};

// Presses the button of the next message box whose text begins with
// `button`, and keeps the box's text.
void PressInNextBox(const QString& button, QString* text)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        *text = box->text();
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text().startsWith(button)) {
                timer->stop();
                timer->deleteLater();
                candidate->click();
                return;
            }
    });
    timer->start();
}

} // namespace

class TestDesktopActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultRowActions();
    void columnsFitTheFirstWindow();
    void gonePathIsReported_data();
    void gonePathIsReported();
    void exportMatchesKinSearch();
    void exportAsksBeforeReplacing();
    void exportFailureLeavesNoFile();
    void exportIntoFullDisk_data();
    void exportIntoFullDisk();
    void exportChecksEveryWrite();
    void exportRefusesNonRegularFiles();
    void exportCancelKeepsTheOldFile();
    void exportPastAnInt();
    void exportFollowsTheListsNotTheStore();
    void dropChecksItem_data();
    void dropChecksItem();
    void duringRunNothingIsTaken();
    void shortcuts_data();
    void shortcuts();
    void exportUnmatched();
    void runStopsAtLimit_data();
    void runStopsAtLimit();
    void copyPathIsBounded();
    void copyPathBoundedByBytes();
    void openWithoutAProgram();
};

void TestDesktopActions::resultRowActions()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "d tgt/deep", "f src/a.txt", "f tgt/a.txt", "f tgt/deep/a.txt"});
    tree.File("src/odd\xff name");
    tree.File("tgt/deep/odd\xff name");
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();

    CResultListCtrl& lower = w.frame->ResultList(kin::ESide::Target);
    QCOMPARE(lower.GetItemCount(), 3);
    CResultActions& actions = w.frame->ResultActions(kin::ESide::Target);
    QCOMPARE(lower.contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList menu;
    for (const QAction* action : lower.actions())
        menu.append(action->text());
    QCOMPARE(menu, (QStringList{QStringLiteral("&Open"), QStringLiteral("Open &Containing Folder"),
                                QStringLiteral("Copy &Path")}));

    // Enter opens the current row by its exact bytes.
    const std::string odd = tree.Path("tgt/deep/odd\xff name");
    int oddRow = 0;
    while (oddRow < lower.GetItemCount() && lower.Model().FullPath(oddRow) != odd)
        ++oddRow;
    QVERIFY(oddRow < lower.GetItemCount());
    lower.setFocus();
    lower.setCurrentIndex(lower.model()->index(oddRow, 0));
    QTest::keyClick(&lower, Qt::Key_Return);
    QCOMPARE(w.desktop->opened.size(), 1);
    const QUrl url = w.desktop->opened[0];
    QVERIFY(url.isLocalFile());
    QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString(),
             odd);

    actions.OpenFolderAction()->trigger();
    QCOMPARE(w.desktop->shown.size(), 1);
    QCOMPARE(w.desktop->shown[0], url);

    // Ctrl+C copies every selected row's path in list order, one a line.
    lower.selectAll();
    QTest::keyClick(&lower, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(w.desktop->clipboard.size(), 1);
    QStringList expected;
    for (int row = 0; row < lower.GetItemCount(); ++row)
        expected.append(kin::CopyText(lower.Model().FullPath(row)));
    QCOMPARE(w.desktop->clipboard[0], expected.join(QLatin1Char('\n')));
    // Beside the text, the exact bytes as file URLs: the odd name's byte
    // survives where the text has its escape.
    QByteArray uris;
    for (int row = 0; row < lower.GetItemCount(); ++row)
        uris.append(FileUrlOfPath(lower.Model().FullPath(row)).toEncoded()).append("\r\n");
    QCOMPARE(w.desktop->uriLists[0], uris);
    QVERIFY(uris.contains("odd%FF%20name"));

    // Ranges chosen out of order and overlapping still give each row once,
    // in list order.
    QItemSelection ranges;
    ranges.select(lower.Model().index(2, 0), lower.Model().index(2, 3));
    ranges.select(lower.Model().index(0, 0), lower.Model().index(1, 3));
    ranges.select(lower.Model().index(1, 0), lower.Model().index(2, 0));
    lower.selectionModel()->select(ranges, QItemSelectionModel::ClearAndSelect);
    actions.CopyPathAction()->trigger();
    QCOMPARE(w.desktop->clipboard.last(), expected.join(QLatin1Char('\n')));

    // Shift+F10 opens the row's menu as the Menu key does.
    QStringList popped;
    QTimer::singleShot(50, [&popped] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : shown->actions())
                popped.append(action->text());
            shown->close();
        }
    });
    lower.setFocus();
    QTest::keyClick(&lower, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_COMPARE(popped, menu);

    // The upper list has the same actions.
    CResultListCtrl& upper = w.frame->ResultList(kin::ESide::Source);
    upper.setFocus();
    upper.setCurrentIndex(upper.model()->index(0, 0));
    QTest::keyClick(&upper, Qt::Key_Enter);
    QCOMPARE(w.desktop->opened.size(), 2);
    QCOMPARE(w.desktop->opened[1], FileUrlOfPath(upper.Model().FullPath(0)));
}

// At the first window size each list shows its four columns whole, clear of
// the scroll bar the lower list gets.
void TestDesktopActions::columnsFitTheFirstWindow()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt"});
    CWindowDriver w(tree);
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        const CResultListCtrl& list = w.frame->ResultList(side);
        const int bar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
        const int last = CResultModel::ColumnModified;
        const int right = list.horizontalHeader()->sectionPosition(last) + list.columnWidth(last);
        QVERIFY2(right <= list.viewport()->width() - bar +
                              (list.verticalScrollBar()->isVisible() ? bar : 0),
                 qPrintable(QStringLiteral("%1 > %2").arg(right).arg(list.viewport()->width())));
        QVERIFY(list.columnWidth(last) >
                list.fontMetrics().horizontalAdvance(QStringLiteral("00/00/00 00:00:00")));
    }
}

void TestDesktopActions::gonePathIsReported_data()
{
    QTest::addColumn<bool>("containingFolder");
    QTest::newRow("open") << false;
    QTest::newRow("open containing folder") << true;
}

void TestDesktopActions::gonePathIsReported()
{
    QFETCH(bool, containingFolder);
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/gone.txt", "f tgt/gone.txt"});
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();
    QVERIFY(::unlink(tree.Path("tgt/gone.txt").c_str()) == 0);

    CResultListCtrl& lower = w.frame->ResultList(kin::ESide::Target);
    lower.setCurrentIndex(lower.model()->index(0, 0));
    CModalAnswerer answerer;
    CResultActions& actions = w.frame->ResultActions(kin::ESide::Target);
    (containingFolder ? actions.OpenFolderAction() : actions.OpenAction())->trigger();
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Kin"));
    QVERIFY(answerer.Seen()[0].text.contains(QString::fromStdString(tree.Path("tgt/gone.txt"))));
    QVERIFY(w.desktop->opened.isEmpty());
    QVERIFY(w.desktop->shown.isEmpty());
}

void TestDesktopActions::exportMatchesKinSearch()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "d tgt/x", "f src/plain.txt one", "f tgt/plain.txt four",
                "f tgt/x/plain.txt"});
    for (const char* name : {"a,b.txt", "say \"hi\".txt", "two\nlines.txt", "bad\xfe.txt"}) {
        tree.File(std::string("src/") + name, "s");
        tree.File(std::string("tgt/x/") + name, "target");
    }
    tree.SetModified("tgt/x/a,b.txt", 1700000000);
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();
    QCOMPARE(w.frame->Run().Store().TargetCount(), std::uint64_t(6));

    const QByteArray expected = KinSearchJson(tree);
    QCOMPARE(expected.count('\n'), 6);
    QVERIFY(expected.contains("\"target_base64\""));

    QTemporaryDir out;
    const QString jsonPath = out.filePath(QStringLiteral("pairs.jsonl"));
    QString error;
    QVERIFY(CResultExporter::Export(w.frame->Run().Store(), jsonPath, EExportFormat::JsonLines,
                                    &error));
    QCOMPARE(ReadAll(jsonPath), expected);

    // The CSV holds the same pairs, read back by the RFC's rules.
    const QString csvPath = out.filePath(QStringLiteral("pairs.csv"));
    QVERIFY(CResultExporter::Export(w.frame->Run().Store(), csvPath, EExportFormat::Csv, &error));
    bool crlfOnly = false;
    const QList<QStringList> records = ParseCsv(QString::fromUtf8(ReadAll(csvPath)), &crlfOnly);
    QVERIFY(crlfOnly);
    QCOMPARE(records.size(), 7);
    QCOMPARE(records[0], (QStringList{QStringLiteral("source"), QStringLiteral("target"),
                                      QStringLiteral("size"), QStringLiteral("modified")}));
    const QList<QByteArray> lines = expected.trimmed().split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject pair = QJsonDocument::fromJson(lines[i]).object();
        const QStringList fields = {pair[QStringLiteral("source")].toString(),
                                    pair[QStringLiteral("target")].toString(),
                                    QString::number(pair[QStringLiteral("size")].toInteger()),
                                    QString::number(pair[QStringLiteral("modified")].toInteger())};
        QCOMPARE(records[i + 1], fields);
    }
    const QByteArray csv = ReadAll(csvPath);
    QVERIFY(csv.contains("/a,b.txt\""));
    QVERIFY(csv.contains("say \"\"hi\"\".txt\""));
    QVERIFY(csv.contains("two\nlines.txt\""));
    QVERIFY(csv.contains(",6,1700000000\r\n"));
}

void TestDesktopActions::exportAsksBeforeReplacing()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a.txt", "f tgt/a.txt"});
    CWindowDriver w(tree);
    QAction* exportAction = w.frame->Action(ID_FILE_EXPORT);
    QVERIFY(!exportAction->isEnabled());
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();
    QVERIFY(exportAction->isEnabled());

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("pairs.csv"));
    {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
    }
    CModalAnswerer answerer;
    answerer.Queue(QMessageBox::No);
    const kin::CMatchStore& store = w.frame->Run().Store();
    QVERIFY(!CExportDialog::Save(w.frame.get(), store, path, false));
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Kin"));
    QCOMPARE(answerer.Seen()[0].text, QStringLiteral("The file %1 exists. Replace it?").arg(path));
    QCOMPARE(answerer.Seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(ReadAll(path), QByteArray("keep"));

    answerer.Clear();
    answerer.Queue(QMessageBox::Yes);
    QVERIFY(CExportDialog::Save(w.frame.get(), store, path, false));
    QCOMPARE(answerer.Seen().size(), 1);
    QVERIFY(ReadAll(path).startsWith("source,target,size,modified\r\n"));

    // A name without an extension takes the chosen filter's format.
    QVERIFY(CExportDialog::Save(w.frame.get(), store, out.filePath(QStringLiteral("plain")), true));
    QVERIFY(ReadAll(out.filePath(QStringLiteral("plain.jsonl"))).startsWith("{\"source\":"));

    // An extension names the format whatever the filter.
    QVERIFY(
        CExportDialog::Save(w.frame.get(), store, out.filePath(QStringLiteral("named.csv")), true));
    QVERIFY(ReadAll(out.filePath(QStringLiteral("named.csv"))).startsWith("source,"));
    QCOMPARE(answerer.Seen().size(), 1);

    // After Reset the store is empty: nothing to export.
    w.frame->Action(ID_RESET)->trigger();
    QVERIFY(!exportAction->isEnabled());
}

void TestDesktopActions::exportFailureLeavesNoFile()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a.txt", "f tgt/a.txt"});
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("missing/pairs.csv"));
    QString error;
    QVERIFY(!CResultExporter::Export(w.frame->Run().Store(), path, EExportFormat::Csv, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QDir(out.path()).isEmpty());

    // What the user is told claims no old file was kept where there was none.
    CModalAnswerer answerer;
    QVERIFY(!CExportDialog::Save(w.frame.get(), w.frame->Run().Store(), path, false));
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.Seen()[0].text,
             QStringLiteral("The results could not be written to %1. No file was made.\n%2")
                 .arg(path, error));
    QVERIFY(QDir(out.path()).isEmpty());
}

void TestDesktopActions::exportIntoFullDisk_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("over an existing file") << true;
    QTest::newRow("new file") << false;
}

void TestDesktopActions::exportIntoFullDisk()
{
    QFETCH(bool, existing);
    STinyDisk disk;
    if (!disk.mounted)
        QSKIP(qPrintable(QStringLiteral("a 64 KiB tmpfs cannot be mounted here: ") + disk.reason));
    const QString path = disk.Path("existing.csv");
    const QByteArray old("twenty bytes of data");
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    // A store whose export is several times the disk.
    SPairStore pairs(2000);
    QString error;
    QVERIFY(!CResultExporter::Export(pairs.store, path, EExportFormat::Csv, &error));
    QVERIFY2(error.contains(QStringLiteral("No space")), qPrintable(error));
    if (existing)
        QCOMPARE(ReadAll(path), old);
    else
        QVERIFY(!QFileInfo::exists(path));
    // No temporary file is left behind either.
    QCOMPARE(QDir(disk.folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
             existing ? 1 : 0);
    // The message says what was left: the old file, or none.
    CModalAnswerer answerer;
    if (existing)
        answerer.Queue(QMessageBox::Yes);
    QWidget parent;
    QVERIFY(!CExportDialog::Save(&parent, pairs.store, path, false));
    QCOMPARE(answerer.Seen().size(), existing ? 2 : 1);
    QVERIFY2(answerer.Seen().last().text.contains(
                 existing ? QStringLiteral("The file was left as it was.")
                          : QStringLiteral("No file was made.")),
             qPrintable(answerer.Seen().last().text));

    // What fits is written whole.
    SPairStore few(10);
    QVERIFY2(CResultExporter::Export(few.store, path, EExportFormat::JsonLines, &error),
             qPrintable(error));
    QCOMPARE(ReadAll(path).count('\n'), 10);
}

void TestDesktopActions::exportChecksEveryWrite()
{
    SPairStore pairs(4000);
    QString error;
    const CResultExporter::RecordFn record = [&pairs](std::uint64_t i, std::string& out) {
        out.append(pairs.store.TargetPath(i)).push_back('\n');
    };
    CFillingDevice roomy(1 << 24);
    QVERIFY(CResultExporter::WriteRecords(roomy, "header\n", pairs.store.TargetCount(), record,
                                          &error));
    QCOMPARE(roomy.taken.count('\n'), 4001);
    const qint64 total = roomy.taken.size();
    // Refused part-way through the first block, at a later block, and one
    // byte short of the end: the last write's short count is no success.
    for (qint64 room : {qint64(100), qint64(200 * 1024), total - 1}) {
        CFillingDevice device(room);
        error.clear();
        QVERIFY2(!CResultExporter::WriteRecords(device, "header\n", pairs.store.TargetCount(),
                                                record, &error),
                 qPrintable(QString::number(room)));
        QCOMPARE(error, QStringLiteral("No space left on device"));
        QCOMPARE(device.taken.size(), room);
    }
    // A device that takes a little at a time is given the rest until it has it all.
    CFillingDevice trickle(total, 1000);
    QVERIFY(CResultExporter::WriteRecords(trickle, "header\n", pairs.store.TargetCount(), record,
                                          &error));
    QCOMPARE(trickle.taken, roomy.taken);
}

void TestDesktopActions::exportRefusesNonRegularFiles()
{
    CTestTree tree;
    tree.Build({"d out"});
    tree.Fifo("out/pipe.csv");
    tree.Link("out/link.csv", tree.Path("out/pipe.csv"));
    SPairStore pairs(4);
    for (const char* name : {"out/pipe.csv", "out/link.csv"}) {
        const QString path = QString::fromStdString(tree.Path(name));
        QString error;
        QVERIFY(!CResultExporter::Export(pairs.store, path, EExportFormat::Csv, &error));
        QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));

        // The dialog says so at once and asks nothing about replacing it.
        CModalAnswerer answerer;
        QWidget parent;
        QVERIFY(!CExportDialog::Save(&parent, pairs.store, path, false));
        QCOMPARE(answerer.Seen().size(), 1);
        QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Warning);
        QVERIFY(answerer.Seen()[0].text.contains(QStringLiteral("not a regular file")));
    }
    // A socket stands for a device: both open for writing, and neither may
    // be replaced. One made here, so a broken check replaces nothing of the
    // system's.
    const std::string socketPath = tree.Path("out/socket.csv");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(socketPath.size() < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QString error;
    QVERIFY(!CResultExporter::Export(pairs.store, QString::fromStdString(socketPath),
                                     EExportFormat::Csv, &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    struct stat facts
    {
    };
    QCOMPARE(::lstat(tree.Path("out/pipe.csv").c_str(), &facts), 0);
    QVERIFY(S_ISFIFO(facts.st_mode));
    QCOMPARE(::lstat(tree.Path("out/link.csv").c_str(), &facts), 0);
    QVERIFY(S_ISLNK(facts.st_mode));
    QCOMPARE(::lstat(socketPath.c_str(), &facts), 0);
    QVERIFY(S_ISSOCK(facts.st_mode));
}

void TestDesktopActions::exportCancelKeepsTheOldFile()
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("pairs.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    SPairStore pairs(20000);
    std::uint64_t calls = 0;
    std::uint64_t last = 0;
    std::uint64_t totalSeen = 0;
    QString error = QStringLiteral("unset");
    QVERIFY(!CResultExporter::Export(pairs.store, path, EExportFormat::Csv, &error,
                                     [&](std::uint64_t done, std::uint64_t total) {
                                         last = done;
                                         totalSeen = total;
                                         return ++calls < 3;
                                     }));
    QVERIFY(error.isEmpty());
    QCOMPARE(totalSeen, std::uint64_t(20000));
    QVERIFY(last > 0 && last < 20000);
    QCOMPARE(ReadAll(path), QByteArray("keep"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Positions past INT_MAX export their own pairs, and the progress counts
// them all.
void TestDesktopActions::exportPastAnInt()
{
    const std::uint32_t targets = 100'000;
    const std::uint64_t sources = 21'480;
    auto catalog = std::make_shared<CVectorCatalog>();
    for (std::uint32_t i = 0; i < targets; ++i) {
        kin::CFileRecord record;
        record.fullPath = "/t/" + std::to_string(i);
        record.size = i;
        catalog->files.push_back(record);
    }
    std::vector<std::uint32_t> ids(targets);
    for (std::uint32_t i = 0; i < targets; ++i)
        ids[i] = i;
    kin::CMatchStore store;
    store.SetTargetCatalog(catalog);
    kin::CNullHost host;
    for (std::uint64_t s = 0; s < sources; ++s) {
        kin::CFileRecord source;
        source.fullPath = "/s/" + std::to_string(s);
        store.RecordMatches(source, ids.data(), ids.size(), host);
    }
    const std::uint64_t intMax = std::uint64_t(std::numeric_limits<int>::max());
    std::string out;
    CResultExporter::AppendPairs(store, intMax - 1, 3, EExportFormat::Csv, out);
    std::string expected;
    for (std::uint64_t p = intMax - 1; p < intMax + 2; ++p)
        expected += "/s/" + std::to_string(p / targets) + ",/t/" + std::to_string(p % targets) +
                    "," + std::to_string(p % targets) + ",0\r\n";
    QCOMPARE(out, expected);

    QTemporaryDir dir;
    std::uint64_t total = 0;
    QString error;
    QVERIFY(!CResultExporter::Export(store, dir.filePath(QStringLiteral("big.csv")),
                                     EExportFormat::Csv, &error,
                                     [&total](std::uint64_t, std::uint64_t all) {
                                         total = all;
                                         return false;
                                     }));
    QCOMPARE(total, sources * targets);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestDesktopActions::dropChecksItem_data()
{
    QTest::addColumn<bool>("target");
    QTest::addColumn<QByteArray>("relative");
    QTest::addColumn<bool>("taken");
    QTest::newRow("deep folder on source") << false << QByteArray("src/a/b") << true;
    QTest::newRow("file on source") << false << QByteArray("src/a/b/f.txt") << true;
    QTest::newRow("odd name on source") << false << QByteArray("src/odd\xff") << true;
    QTest::newRow("root itself") << false << QByteArray("src") << true;
    QTest::newRow("deep folder on target") << true << QByteArray("tgt/x/y") << true;
    QTest::newRow("file on target") << true << QByteArray("tgt/x/g.txt") << false;
    QTest::newRow("below no root") << false << QByteArray("other") << false;
    QTest::newRow("link") << false << QByteArray("src/link") << false;
    QTest::newRow("missing") << false << QByteArray("src/none") << false;
}

void TestDesktopActions::dropChecksItem()
{
    QFETCH(bool, target);
    QFETCH(QByteArray, relative);
    QFETCH(bool, taken);
    CTestTree tree;
    tree.Build({"d src", "d src/a", "d src/a/b", "f src/a/b/f.txt", "l src/link -> a", "d tgt",
                "d tgt/x", "d tgt/x/y", "f tgt/x/g.txt", "d other"});
    tree.Folder("src/odd\xff");
    CWindowDriver w(tree);
    CFolderTreeCtrl& folders = w.frame->Tree(target ? kin::ESide::Target : kin::ESide::Source);

    const std::string path = tree.Path(relative.toStdString());
    bool enterAccepted = false;
    bool dropAccepted = false;
    SendDrop(folders.viewport(), path, &enterAccepted, &dropAccepted);
    QCOMPARE(enterAccepted, taken);
    QCOMPARE(dropAccepted, taken);
    QCOMPARE(folders.GetCheckedCount(), taken ? 1 : 0);
    if (taken) {
        QCOMPARE(folders.GetItemPath(folders.GetFirstCheckedItem()), path);
        QCOMPARE(folders.SelectedItem(), folders.GetFirstCheckedItem());
    }
    QCOMPARE(w.StartButton()->isEnabled(), false);
}

// A start that ends before its walk empties the lists but keeps the last
// run's store; nothing the user can no longer see may be exported.
void TestDesktopActions::exportFollowsTheListsNotTheStore()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a.txt", "f tgt/a.txt"});
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();
    QVERIFY(w.frame->Action(ID_FILE_EXPORT)->isEnabled());

    w.Tick(COptionBar::Name);
    w.Search();
    QCOMPARE(w.frame->ResultList(kin::ESide::Source).GetItemCount(), 0);
    QVERIFY(w.frame->Run().Store().TargetCount() > 0);
    QVERIFY(!w.frame->Action(ID_FILE_EXPORT)->isEnabled());
}

void TestDesktopActions::duringRunNothingIsTaken()
{
    // Enough pairs, each decided on its own, for the run to last past its
    // first pumps however fast it is.
    CTestTree tree;
    MakeFlatFiles(tree, "src", 2000);
    MakeFlatFiles(tree, "tgt", 2000);
    tree.Folder("tgt/sub");
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Size);
    w.Tick(COptionBar::Modified);
    // Content walks the source as it goes and decides each pair there.
    w.Tick(COptionBar::Content);

    CModalAnswerer answerer;
    answerer.Queue(QMessageBox::Yes);
    bool checked = false;
    bool exportEnabled = true;
    bool dropped = true;
    int expandedBefore = -1;
    int expandedAfter = -1;
    QTimer during;
    during.setInterval(0);
    connect(&during, &QTimer::timeout, w.frame.get(), [&] {
        // Once the walk has found pairs, so that the stopped run has some.
        if (checked || w.frame->Run().IsIdle() || QApplication::activeModalWidget() ||
            w.frame->Run().Store().TargetCount() == 0)
            return;
        checked = true;
        exportEnabled = w.frame->Action(ID_FILE_EXPORT)->isEnabled() ||
                        w.frame->Action(ID_FILE_EXPORT_UNMATCHED)->isEnabled();
        CFolderTreeCtrl& targets = w.frame->Tree(kin::ESide::Target);
        expandedBefore = targets.RootItem(tree.Path("tgt"))->isExpanded();
        bool enter = true;
        SendDrop(targets.viewport(), tree.Path("tgt/sub"), &enter, &dropped);
        dropped = dropped || enter;
        expandedAfter = targets.RootItem(tree.Path("tgt"))->isExpanded();
        // Escape stops a run as the Stop button does: the question, then the end.
        QTest::keyClick(w.frame.get(), Qt::Key_Escape);
    });
    during.start();
    w.PressStart();
    during.stop();

    QVERIFY(checked);
    QVERIFY(!exportEnabled);
    QVERIFY(!dropped);
    QCOMPARE(expandedAfter, expandedBefore);
    QCOMPARE(w.frame->Tree(kin::ESide::Target).GetCheckedCount(), 1);
    QVERIFY(!answerer.Seen().isEmpty());
    QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Question);
    QVERIFY(w.frame->Run().Store().TargetCount() < 2000u * 2000u);
    QVERIFY(w.frame->Run().IsIdle());
    QVERIFY(w.frame->Action(ID_FILE_EXPORT)->isEnabled());
    // The interrupted run did not compare every source file.
    QVERIFY(!w.frame->Action(ID_FILE_EXPORT_UNMATCHED)->isEnabled());
}

void TestDesktopActions::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("command");
    QTest::newRow("Ctrl+Q exit") << int(Qt::Key_Q) << int(Qt::ControlModifier) << int(ID_APP_EXIT);
    QTest::newRow("F1 help") << int(Qt::Key_F1) << 0 << int(ID_HELP_FINDER);
    QTest::newRow("Ctrl+E export")
        << int(Qt::Key_E) << int(Qt::ControlModifier) << int(ID_FILE_EXPORT);
    QTest::newRow("F5 start") << int(Qt::Key_F5) << 0 << 0;
    QTest::newRow("Ctrl+Return start") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
}

void TestDesktopActions::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, command);
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a.txt", "f tgt/a.txt"});
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    // Escape does nothing while no run is going on.
    QTest::keyClick(w.frame.get(), Qt::Key_Escape);
    QVERIFY(w.frame->Run().IsIdle());
    if (command != 0)
        w.Search();
    w.frame->Tree(kin::ESide::Source).setFocus();

    CModalAnswerer answerer;
    std::unique_ptr<QSignalSpy> triggered;
    if (command != 0) {
        triggered = std::make_unique<QSignalSpy>(w.frame->Action(command), &QAction::triggered);
        QVERIFY(w.frame->Action(command)->shortcut() != QKeySequence());
    }
    bool dialogOpened = false;
    if (command == ID_FILE_EXPORT)
        OnFileDialog([&dialogOpened](QFileDialog* dialog) {
            dialogOpened = true;
            dialog->reject();
        });
    QTest::keyClick(w.frame.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (command != 0) {
        QCOMPARE(triggered->size(), 1);
    } else {
        QCOMPARE(w.frame->Run().Store().TargetCount(), std::uint64_t(1));
        QCOMPARE(answerer.Seen().size(), 1); // the summary
    }
    if (command == ID_FILE_EXPORT)
        QVERIFY(dialogOpened);
    if (command == ID_APP_EXIT)
        QVERIFY(!w.frame->isVisible());
}

void TestDesktopActions::exportUnmatched()
{
    CTestTree tree;
    tree.Build({"d src", "d src/sub", "d tgt", "f src/a.txt one", "f src/b.txt two",
                "f src/sub/c.txt", "f tgt/a.txt", "f tgt/c.txt"});
    tree.File("src/odd\xff.txt", "x");
    CWindowDriver w(tree);
    QAction* unmatched = w.frame->Action(ID_FILE_EXPORT_UNMATCHED);
    QVERIFY(!unmatched->isEnabled());
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();
    QVERIFY(unmatched->isEnabled());

    QTemporaryDir out;
    const auto exportTo = [&](const QString& name) {
        const QString path = out.filePath(name);
        OnFileDialog([path](QFileDialog* dialog) {
            // The name field, as a user types it.
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        unmatched->trigger();
        return ReadAll(path);
    };
    const QByteArray csv = exportTo(QStringLiteral("unmatched.csv"));
    QCOMPARE(csv.left(20), QByteArray("path,size,modified\r\n"));
    QCOMPARE(csv.count('\n'), 3);
    QVERIFY(csv.contains("/src/b.txt,3,"));
    QVERIFY(csv.contains("/src/odd\xef\xbf\xbd.txt,1,"));
    QVERIFY(!csv.contains("a.txt") && !csv.contains("c.txt"));

    // The list's own Export writes the same bytes.
    const QString fromList = out.filePath(QStringLiteral("from-list.csv"));
    QTimer::singleShot(0, w.frame.get(), [&] {
        auto* dialog = qobject_cast<CUnmatchedDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        OnFileDialog([fromList](QFileDialog* files) {
            if (auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(fromList);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        dialog->ExportButton()->click();
        dialog->reject();
    });
    w.frame->Action(ID_SHOW_UNMATCHED)->trigger();
    QCOMPARE(ReadAll(fromList), csv);

    const QByteArray json = exportTo(QStringLiteral("unmatched.jsonl"));
    QProcess process;
    process.start(KinSearch(),
                  {QStringLiteral("--unmatched"), QStringLiteral("--json"),
                   QStringLiteral("--name"), QStringLiteral("--quiet"), QStringLiteral("--source"),
                   QString::fromStdString(tree.Path("src")), QStringLiteral("--target"),
                   QString::fromStdString(tree.Path("tgt"))});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(json, process.readAllStandardOutput());
    QCOMPARE(json.count('\n'), 2);
    QVERIFY(json.contains("\"path_base64\""));

    // Gone with Reset, and not offered after a run that did not finish.
    w.frame->Action(ID_RESET)->trigger();
    QVERIFY(!unmatched->isEnabled());
}

void TestDesktopActions::runStopsAtLimit_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<QString>("why");
    // Memory is looked at every 65,536 pairs, once the run of a source's
    // pairs that reaches the count is taken; a computer of next to no memory
    // stops the run at the first look, here after 219 sources of 300 pairs.
    QTest::newRow("memory") << QByteArray("KIN_MEMORY_BYTES") << QByteArray("2") << 219 * 300
                            << QStringLiteral("holding more would exhaust this computer's memory");
    QTest::newRow("rows") << QByteArray("KIN_RESULT_ROW_LIMIT") << QByteArray("1000") << 1000
                          << QStringLiteral("the list of similar files in the target holds at "
                                            "most 1000 rows");
}

// A run whose pairs reach the memory budget or the row limit ends as if the
// user had stopped it, then says why; what it found stays whole.
void TestDesktopActions::runStopsAtLimit()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(int, pairs);
    QFETCH(QString, why);
    CTestTree tree;
    MakeFlatFiles(tree, "src", 300);
    MakeFlatFiles(tree, "tgt", 300);
    qputenv(variable.constData(), value);
    const auto restore = qScopeGuard([&variable] { qunsetenv(variable.constData()); });
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Size);
    CModalAnswerer answerer;
    w.PressStart();
    QVERIFY(w.frame->Run().IsIdle());

    const kin::CMatchStore& store = w.frame->Run().Store();
    QCOMPARE(store.TargetCount(), std::uint64_t(pairs));
    const std::uint64_t sources = store.SourceCount();
    QCOMPARE(sources, std::uint64_t((pairs + 299) / 300));
    QCOMPARE(answerer.Seen().size(), 2);
    QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Information);
    QVERIFY(answerer.Seen()[0].text.contains(
        QStringLiteral("there are %1 similar files in the target\nfor %2 files in the source")
            .arg(pairs)
            .arg(sources)));
    QCOMPARE(answerer.Seen()[1].text,
             QStringLiteral("The search stopped after %1 similar pairs: %2. Narrow the sets or "
                            "the options, or use kin-search, which keeps nothing.")
                 .arg(pairs)
                 .arg(why));
    QCOMPARE(w.frame->ResultList(kin::ESide::Target).GetItemCount(), pairs);
    QCOMPARE(std::uint64_t(w.frame->ResultList(kin::ESide::Source).GetItemCount()), sources);
    QVERIFY(w.frame->Action(ID_FILE_EXPORT)->isEnabled());

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("pairs.csv"));
    QString error;
    QVERIFY(CResultExporter::Export(store, path, EExportFormat::Csv, &error));
    QCOMPARE(ReadAll(path).count('\n'), pairs + 1);

    // The next run starts with the whole budget again.
    qunsetenv(variable.constData());
    answerer.Clear();
    w.frame->OnStart();
    QCOMPARE(store.TargetCount(), std::uint64_t(300 * 300));
    QCOMPARE(answerer.Seen().size(), 1);
}

QTEST_MAIN(TestDesktopActions)
#include "tst_desktopactions.moc"

// Copy Path on a selection of twenty million rows: a question instead of
// gigabytes; Cancel copies nothing, Export Results exports instead, and
// copying the first copies exactly the first 100 000, as the status bar says.
void TestDesktopActions::copyPathIsBounded()
{
    SSharedPairs pairs(1000, 20'000, "/home/user/target/");
    SSelectedList w(pairs.store);
    QCOMPARE(w.list->GetItemCount(), 20'000'000);
    bool exported = false;
    w.actions.SetExport([&exported] { exported = true; });
    const QString question = QStringLiteral(
        "The selection holds 20 000 000 paths. A copy holds at most 100 000 of them. "
        "Export Results writes them all to a file.");

    QString asked;
    PressInNextBox(QStringLiteral("Cancel"), &asked);
    w.actions.CopyPath();
    QCOMPARE(asked, question);
    QVERIFY(w.desktop.clipboard.isEmpty());
    QVERIFY(!exported);

    asked.clear();
    PressInNextBox(QStringLiteral("&Export Results..."), &asked);
    w.actions.CopyPath();
    QCOMPARE(asked, question);
    QVERIFY(exported);
    QVERIFY(w.desktop.clipboard.isEmpty());

    asked.clear();
    PressInNextBox(QStringLiteral("&Copy the First 100 000"), &asked);
    w.actions.CopyPath();
    QCOMPARE(asked, question);
    QCOMPARE(w.desktop.clipboard.size(), 1);
    const QStringList lines = w.desktop.clipboard[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 100'000);
    QCOMPARE(lines.first(), QStringLiteral("/home/user/target/0"));
    QCOMPARE(lines.last(), QStringLiteral("/home/user/target/999"));
    QCOMPARE(w.desktop.uriLists[0].count('\n'), 100'000);
    QCOMPARE(w.window.statusBar()->currentMessage(),
             QStringLiteral("Copied the first 100 000 of 20 000 000: a copy holds at most 100 000 "
                            "paths or 64 MB."));

    // Without an Export to offer, only the first can be copied.
    w.actions.SetExport({});
    PressInNextBox(QStringLiteral("Cancel"), &asked);
    w.actions.CopyPath();
    QCOMPARE(asked, QStringLiteral("The selection holds 20 000 000 paths. A copy holds at most "
                                   "100 000 of them."));
}

// Long paths end a copy at its size in bytes before its count of paths, and
// the status bar says how far it went.
void TestDesktopActions::copyPathBoundedByBytes()
{
    SSharedPairs pairs(1000, 50, "/" + std::string(3000, 'p') + "/");
    SSelectedList w(pairs.store);
    w.actions.CopyPathAction()->trigger();
    QCOMPARE(w.desktop.clipboard.size(), 1);
    const qsizetype bytes = w.desktop.clipboard[0].size() * 2 + w.desktop.uriLists[0].size();
    QVERIFY(bytes <= CPathCopy::kMaxBytes);
    const qsizetype copied = w.desktop.clipboard[0].count(QLatin1Char('\n')) + 1;
    QVERIFY(copied >= 1000 && copied < 50'000);
    QVERIFY(bytes > CPathCopy::kMaxBytes - 4 * 3100);
    QCOMPARE(w.window.statusBar()->currentMessage(),
             QStringLiteral("Copied the first %1 %2 of 50 000: a copy holds at most 100 000 "
                            "paths or 64 MB.")
                 .arg(copied / 1000)
                 .arg(copied % 1000, 3, 10, QLatin1Char('0')));
    // A selection within both bounds is copied whole and said so.
    w.list->selectRow(7);
    w.actions.CopyPath();
    QCOMPARE(w.window.statusBar()->currentMessage(), QStringLiteral("Copied 1 path."));
}

// Open with no program to open the file says so, and why: no xdg-open, or
// none that started.
void TestDesktopActions::openWithoutAProgram()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "d bin", "f src/a.txt", "f tgt/a.txt"});
    tree.File("bin/xdg-open", "#!/bin/sh\nexit 3\n");
    QVERIFY(QFile::setPermissions(QString::fromStdString(tree.Path("bin/xdg-open")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CWindowDriver w(tree);
    w.CheckBoth();
    w.Tick(COptionBar::Name);
    w.Search();
    CResultListCtrl& lower = w.frame->ResultList(kin::ESide::Target);
    lower.setFocus();
    lower.selectRow(0);
    CResultActions& actions = w.frame->ResultActions(kin::ESide::Target);
    w.desktop->opens = false;

    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    const QString target = QString::fromStdString(tree.Path("tgt/a.txt"));
    CModalAnswerer answerer;
    qputenv("PATH", QByteArray::fromStdString(tree.Path("src")));
    actions.Open();
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Kin"));
    QCOMPARE(answerer.Seen()[0].icon, QMessageBox::Warning);
    QCOMPARE(answerer.Seen()[0].text,
             QStringLiteral("%1 could not be opened: xdg-open, which finds the program for a "
                            "file, is not installed (it comes with the package xdg-utils).")
                 .arg(target));

    answerer.Clear();
    qputenv("PATH", QByteArray::fromStdString(tree.Path("bin")));
    actions.Open();
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(
        answerer.Seen()[0].text,
        QStringLiteral("%1 could not be opened: no program for it could be started.").arg(target));

    // The desktop's own services, with nothing on the path to open with.
    answerer.Clear();
    qputenv("PATH", QByteArray::fromStdString(tree.Path("src")));
    w.frame->SetDesktopServices(std::make_unique<CDesktopServices>());
    actions.Open();
    QCOMPARE(answerer.Seen().size(), 1);
    QVERIFY(
        answerer.Seen()[0].text.endsWith(QStringLiteral("(it comes with the package xdg-utils).")));
}
