#include "app/CommandIds.h"
#include "app/CoverageWindow.h"
#include "app/ExportDialog.h"
#include "app/FrameSearchHost.h"
#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "platform/DisplayText.h"
#include "results/ResultFormat.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/widgets/ModalAnswerer.h"
#include "tests/support/widgets/WindowDriver.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>

// Actions > Show Folder Coverage after a run, as a screen reader reads it,
// against what kin-search --coverage prints for the same folders.
class TestCoverageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAsKinSearchPrintsThem();
};

namespace {

QByteArray KinSearch(const CTestTree& tree, const QString& form)
{
    QProcess process;
    process.start(QStringLiteral(KIN_PROGRAM_KIN_SEARCH),
                  {QStringLiteral("--coverage"), form, QStringLiteral("--content"),
                   QStringLiteral("--quiet"), QStringLiteral("--source"),
                   QString::fromStdString(tree.Path("src")), QStringLiteral("--target"),
                   QString::fromStdString(tree.Path("tgt"))});
    if (!process.waitForFinished(60000))
        return {};
    return process.readAllStandardOutput();
}

QByteArray PathOf(const QJsonObject& object)
{
    const QJsonValue exact = object.value(QStringLiteral("folder_base64"));
    if (exact.isString())
        return QByteArray::fromBase64(exact.toString().toLatin1());
    return object.value(QStringLiteral("folder")).toString().toUtf8();
}

// The cells of a folder's row as the window words them, from its JSON record.
QStringList ExpectedRow(const QJsonObject& folder, const QByteArray& root)
{
    const QByteArray path = PathOf(folder);
    const QByteArray name = path == root ? path : path.mid(path.lastIndexOf('/') + 1);
    const QJsonValue percent = folder.value(QStringLiteral("percent"));
    const QJsonArray targets = folder.value(QStringLiteral("targets")).toArray();
    const auto number = [&folder](const char* key) {
        return static_cast<std::uint64_t>(folder.value(QLatin1String(key)).toInteger());
    };
    return {
        kin::VisibleText(name.toStdString()),
        percent.isNull() ? QStringLiteral("-")
                         : QString::number(percent.toDouble(), 'f', 1) + QLatin1Char('%'),
        QStringLiteral("%1 of %2").arg(number("tree_covered_files")).arg(number("tree_files")),
        QStringLiteral("%1 of %2")
            .arg(kin::SizeText(number("tree_covered_bytes")), kin::SizeText(number("tree_bytes"))),
        targets.isEmpty() ? QString()
                          : kin::VisibleText(PathOf(targets[0].toObject()).toStdString())};
}

QList<QStringList> ReadRows(QTreeView* view)
{
    QList<QStringList> rows;
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view);
    if (!tree || !tree->tableInterface())
        return rows;
    QAccessibleTableInterface* table = tree->tableInterface();
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->cellAt(row, column)->text(QAccessible::Name);
        rows << cells;
    }
    return rows;
}

} // namespace

void TestCoverageView::rowsAsKinSearchPrintsThem()
{
    CTestTree tree;
    tree.Build({"d src", "d tgt", "f src/a one", "f src/b two", "f src/2018/c three",
                "f src/2018/d four", "d src/empty", "f tgt/x/a one", "f tgt/y/c three",
                "f tgt/y/d four", "f tgt/z/e five"});
    tree.File("src/caf\xe9/e", "five");
    CWindowDriver w(tree);
    CMainFrame& frame = *w.frame;
    QAction* show = frame.Action(ID_SHOW_COVERAGE);
    QVERIFY(show && !show->isEnabled());
    w.CheckBoth();
    w.Tick(COptionBar::Content);
    w.Search();
    QVERIFY(show->isEnabled());

    const QByteArray json = KinSearch(tree, QStringLiteral("--json"));
    QList<QStringList> expected;
    for (const QByteArray& line : json.split('\n')) {
        if (!line.isEmpty())
            expected << ExpectedRow(QJsonDocument::fromJson(line).object(),
                                    QByteArray::fromStdString(tree.Path("src")));
    }
    QCOMPARE(expected.size(), 4);

    QList<QStringList> read;
    QList<QStringList> sorted;
    QStringList header;
    QString name;
    Qt::SortOrder order = Qt::AscendingOrder;
    QTimer::singleShot(0, &frame, [&] {
        auto* window = qobject_cast<CCoverageWindow*>(QApplication::activeModalWidget());
        QVERIFY(window);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window->Tree());
        name = view->text(QAccessible::Name);
        for (int column = 0; column < view->tableInterface()->columnCount(); ++column)
            header << view->tableInterface()->columnDescription(column);
        read = ReadRows(window->Tree());
        // A click on the header sorts the folders by how much is covered.
        QHeaderView* columns = window->Tree()->header();
        QTest::mouseClick(
            columns->viewport(), Qt::LeftButton, {},
            QPoint(columns->sectionViewportPosition(CCoverageWindow::ColumnPercent) + 5,
                   columns->height() / 2));
        sorted = ReadRows(window->Tree());
        order = columns->sortIndicatorOrder();
        window->CopyButton()->click();
        window->reject();
    });
    show->trigger();
    QCOMPARE(name, QStringLiteral("Folder coverage"));
    QCOMPARE(header, (QStringList{QStringLiteral("Folder"), QStringLiteral("Covered"),
                                  QStringLiteral("Files"), QStringLiteral("Bytes"),
                                  QStringLiteral("Main target folder")}));
    QCOMPARE(read, expected);
    // The set item first, then its subfolders by how much is covered, a
    // folder without files below any other.
    QCOMPARE(sorted.size(), 4);
    QCOMPARE(sorted[0], expected[0]);
    QStringList percents;
    for (int row = 1; row < sorted.size(); ++row)
        percents << sorted[row][CCoverageWindow::ColumnPercent];
    QStringList rising = {QStringLiteral("-"), QStringLiteral("100.0%"), QStringLiteral("100.0%")};
    if (order == Qt::DescendingOrder)
        std::reverse(rising.begin(), rising.end());
    QCOMPARE(percents, rising);
    QCOMPARE(w.desktop->clipboard.size(), 1);
    QCOMPARE(w.desktop->clipboard[0].toUtf8(), KinSearch(tree, QStringLiteral("--csv")));

    // Export writes what kin-search writes, byte for byte.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("coverage.jsonl"));
    QVERIFY(CExportDialog::SaveCoverage(
        &frame, static_cast<CFrameSearchHost&>(frame.Host()).Coverage(), file, true));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), json);

    frame.OnReset();
    QVERIFY(!show->isEnabled());
}

QTEST_MAIN(TestCoverageView)
#include "tst_coverageview.moc"
