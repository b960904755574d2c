#include "tests/selection/TreeHelpers.h"

#include "selection/DriveComboBoxEx.h"
#include "selection/KinLeftSourceView.h"
#include "selection/KinLeftTargetView.h"
#include "widgets/CaptionStrip.h"
#include "widgets/ComboHeight.h"
#include "widgets/PaneCaption.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Two volumes over one test tree: "first" (a network share before the
// fixed disk, so tree and drive list start on different entries) and "disk".
struct SFixture
{
    CTestTree files;
    std::vector<kin::SVolume> volumes;

    SFixture()
    {
        files.Build(
            {"d net", "d net/share", "d disk", "d disk/a", "f disk/a/x 1", "d disk/b", "d bare"});
        volumes = {{"Share", files.Path("net"), kin::EVolumeType::Network},
                   {"Disk", files.Path("disk"), kin::EVolumeType::Fixed},
                   {"Bare", files.Path("bare"), kin::EVolumeType::Fixed}};
    }
};

void Choose(CKinLeftView& view, int index)
{
    view.DriveList().setCurrentIndex(index);
    Q_EMIT view.DriveList().activated(index);
}

} // namespace

class TestSelectionViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startingSelections()
    {
        SFixture fx;
        CKinLeftSourceView view(fx.volumes);
        QCOMPARE(view.Caption(), QStringLiteral("Source disks, folders or files"));
        QVERIFY(view.Tree().ShowsFiles());
        QCOMPARE(view.Tree().SelectedItem(), view.Tree().topLevelItem(0));
        QCOMPARE(view.DriveList().currentIndex(), 1);
        QCOMPARE(view.DriveList().count(), 3);
        QCOMPARE(view.DriveList().itemText(1), view.Tree().topLevelItem(1)->text(0));
        CKinLeftTargetView target(fx.volumes);
        QCOMPARE(target.Caption(), QStringLiteral("Target disks or folders"));
        QVERIFY(!target.Tree().ShowsFiles());
    }

    void choosingDriveRelists()
    {
        SFixture fx;
        CKinLeftSourceView view(fx.volumes);
        CFolderTreeCtrl& tree = view.Tree();
        QTreeWidgetItem* disk = tree.topLevelItem(1);

        // Never expanded, with a marker: selected and listed.
        Choose(view, 1);
        QCOMPARE(tree.SelectedItem(), disk);
        QVERIFY(disk->isExpanded());
        QCOMPARE(ChildTexts(disk), L({"a", "b"}));

        tree.SetCheck(disk, true);
        tree.SetCheck(Reach(disk, QStringLiteral("a/x")), true);
        fx.files.Folder("disk/c");
        tree.setCurrentItem(disk->child(0));
        Choose(view, 1);
        QCOMPARE(tree.SelectedItem(), disk);
        QCOMPARE(ChildTexts(disk), L({"a", "b", "c"}));
        QCOMPARE(tree.GetCheckedCount(), 1);
        QVERIFY(tree.IsItemChecked(disk));

        // No marker and never expanded: only selected.
        QTreeWidgetItem* bare = tree.topLevelItem(2);
        QCOMPARE(bare->childCount(), 0);
        Choose(view, 2);
        QCOMPARE(tree.SelectedItem(), bare);
        QCOMPARE(bare->childCount(), 0);
    }

    void driveChoiceIgnoredDuringRun()
    {
        SFixture fx;
        CKinLeftSourceView view(fx.volumes);
        CFolderTreeCtrl& tree = view.Tree();
        QTreeWidgetItem* disk = tree.topLevelItem(1);
        disk->setExpanded(true);
        QTreeWidgetItem* a = disk->child(0);
        tree.SetCheck(a, true);
        tree.EnableInput(false);
        Choose(view, 1);
        Choose(view, 0);
        QCOMPARE(disk->child(0), a);
        QVERIFY(tree.IsItemChecked(a));
        QVERIFY(!tree.topLevelItem(0)->isExpanded());
        QCOMPARE(tree.SelectedItem(), tree.topLevelItem(0));
    }

    void upOneLevel()
    {
        SFixture fx;
        CKinLeftTargetView view(fx.volumes);
        CFolderTreeCtrl& tree = view.Tree();
        QSignalSpy changed(&view, &CKinLeftView::canGoUpChanged);
        QVERIFY(!view.CanGoUp());
        QTreeWidgetItem* a = Reach(tree.topLevelItem(1), QStringLiteral("a"));
        tree.SetCheck(a, true);
        tree.SelectItem(a);
        QVERIFY(view.CanGoUp());
        changed.clear();
        view.OnUpOneLevel();
        QCOMPARE(tree.SelectedItem(), tree.topLevelItem(1));
        QVERIFY(!view.CanGoUp());
        QVERIFY(changed.size() >= 1);
        // Moving up neither collapses nor touches checks.
        QVERIFY(tree.topLevelItem(1)->isExpanded());
        QVERIFY(tree.IsItemChecked(a));
        tree.SelectItem(nullptr);
        QVERIFY(!view.CanGoUp());
        view.OnUpOneLevel();
        QCOMPARE(tree.SelectedItem(), nullptr);
    }

    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 300;
        QTest::newRow("narrow") << 60;
    }

    void layout()
    {
        QFETCH(int, width);
        SFixture fx;
        CKinLeftSourceView view(fx.volumes);
        view.SetComboHeight(22);
        view.resize(width, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto* strip = view.findChild<CCaptionStrip*>();
        QVERIFY(strip);
        QCOMPARE(strip->geometry(), QRect(0, 0, width, 20));
        QCOMPARE(view.DriveList().geometry(), QRect(4, 21, width - 8, 22));
        QCOMPARE(view.Tree().geometry(), QRect(0, 45, width, 400 - 45));
        QCOMPARE(view.ComboHeight(), 22);
    }

    void captionReachesScreenReaders()
    {
        SFixture fx;
        CKinLeftTargetView view(fx.volumes);
        auto* strip = view.findChild<CCaptionStrip*>();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(strip);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Target disks or folders"));
    }

    void screenReaderNames_data()
    {
        QTest::addColumn<bool>("source");
        QTest::addColumn<QString>("driveList");
        QTest::newRow("source") << true << "Source drive";
        QTest::newRow("target") << false << "Target drive";
    }

    void screenReaderNames()
    {
        QFETCH(bool, source);
        QFETCH(QString, driveList);
        SFixture fx;
        std::unique_ptr<CKinLeftView> view;
        if (source)
            view = std::make_unique<CKinLeftSourceView>(fx.volumes);
        else
            view = std::make_unique<CKinLeftTargetView>(fx.volumes);
        QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(&view->DriveList());
        QVERIFY(drives);
        QCOMPARE(view->DriveList().accessibleName(), driveList);
        QStringList labels;
        for (const auto& [label, relation] : drives->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QCOMPARE(labels, QStringList{driveList});
        QCOMPARE(drives->text(QAccessible::Value), view->DriveList().currentText());
        QVERIFY(!view->DriveList().currentText().isEmpty());

        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view->Tree());
        QVERIFY(tree);
        QCOMPARE(tree->text(QAccessible::Name), view->Caption());
        QAccessibleInterface* header = tree->child(0);
        QVERIFY(header);
        QCOMPARE(header->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Name"));
        QVERIFY(header->state().invisible);
        QCOMPARE(tree->child(1)->text(QAccessible::Name), view->Tree().topLevelItem(0)->text(0));
    }

    void measuredHeightSuitsOneLine()
    {
        const int h = MeasureComboHeight();
        QVERIFY(h >= QFontMetrics(QApplication::font()).height());
        QVERIFY(h < 80);
    }

    void captionStrips_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("strip");
        QTest::newRow("top") << 20 << CPaneCaption::kTop << QRect(0, 20, 100, 20);
        QTest::newRow("bottom") << 20 << CPaneCaption::kBottom << QRect(0, 60, 100, 20);
        QTest::newRow("taller than the area, top")
            << 80 << CPaneCaption::kTop << QRect(0, 20, 100, 80);
        QTest::newRow("taller than the area, bottom")
            << 80 << CPaneCaption::kBottom << QRect(0, 0, 100, 80);
    }

    void captionStrips()
    {
        QFETCH(int, height);
        QFETCH(int, side);
        QFETCH(QRect, strip);
        QPalette palette;
        palette.setColor(QPalette::Button, Qt::gray);
        palette.setColor(QPalette::Light, Qt::white);
        palette.setColor(QPalette::Dark, Qt::black);
        QImage image(100, 120, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            QPainter painter(&image);
            CPaneCaption caption;
            caption.Begin(painter, QRect(0, 20, 100, 60), palette);
            caption.FillStrip(height, side);
            QCOMPARE(caption.Rect(), strip);
        }
        QCOMPARE(QColor(image.pixel(strip.topLeft())), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(strip.bottomRight())), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(strip.center())), QColor(Qt::gray));
    }

    void titleIsCutAtStripEdge()
    {
        QPalette palette;
        palette.setColor(QPalette::Button, Qt::gray);
        palette.setColor(QPalette::ButtonText, Qt::blue);
        QImage image(200, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            QPainter painter(&image);
            CPaneCaption caption;
            caption.Begin(painter, QRect(0, 0, 60, 40), palette);
            caption.FillStrip(20, CPaneCaption::kTop);
            caption.DrawTitle(QString(40, QLatin1Char('W')), 10);
        }
        bool inked = false;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) {
                const QColor c(image.pixel(x, y));
                if (c.blue() > 128 && c.red() < 128) {
                    inked = true;
                    QVERIFY2(x >= 10 && x < 60 && y < 20, "title drawn outside its strip");
                }
            }
        QVERIFY(inked);
    }
};

QTEST_MAIN(TestSelectionViews)
#include "tst_selectionviews.moc"
