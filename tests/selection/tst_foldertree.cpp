#include "tests/selection/TreeHelpers.h"

#include "platform/DisplayText.h"
#include "platform/FolderEntries.h"
#include "platform/KinPaths.h"
#include "selection/FolderDropPaths.h"
#include "selection/FolderTreeAccessible.h"
#include "widgets/AccessibleEvents.h"

#include <QAccessible>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

Q_DECLARE_METATYPE(std::vector<kin::EVolumeType>)

namespace {

QString Rel(const CFolderTreeCtrl& tree, const QTreeWidgetItem* item, const CTestTree& files)
{
    const std::string path = tree.GetItemPath(item);
    if (path == files.Root())
        return QStringLiteral("<root>");
    return QString::fromStdString(path.substr(files.Root().size() + 1));
}

// A level too large to decide every marker before it is shown: many empty
// folders ahead of the ones a test looks at, which sort after them.
void AddPadding(CTestTree& files, const std::string& under = {})
{
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "pad%04d", i);
        files.Folder(under.empty() ? std::string(name) : under + "/" + name);
    }
}

// Four levels below the root, three folders each, a file in every folder,
// and names that a user types with characters the tree view takes as keys.
void BuildDeepTree(CTestTree& files)
{
    std::vector<std::string> level{""};
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<std::string> next;
        for (const std::string& folder : level)
            for (const char* name : {"d1", "d2", "d3"}) {
                const std::string path = folder.empty() ? name : folder + "/" + name;
                files.Folder(path);
                files.File(path + "/f.txt", "x");
                next.push_back(path);
            }
        level = std::move(next);
    }
    files.Build({"d kin", "d kin/in", "d kin-photos", "d kin-photos/in", "d pre", "d pre/in",
                 "d pre+x", "d pre*y"});
}

// Every folder or root of the loaded tree that still has a marker unopened.
int UnopenedFolders(const CFolderTreeCtrl& tree)
{
    int count = 0;
    std::vector<const QTreeWidgetItem*> stack{tree.topLevelItem(0)};
    while (!stack.empty()) {
        const QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        if (item->childCount() > 0 && !item->isExpanded())
            ++count;
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    return count;
}

// The state changes the tree tells screen readers while it lives: the row's
// name and what changed.
struct SStateEvent
{
    QString row;
    bool checked = false;
    bool expanded = false;
};

class CStateEvents
{
public:
    CStateEvents()
    {
        SetAccessibleEventTap([this](QAccessibleEvent* event) {
            if (event->type() != QAccessible::StateChanged)
                return;
            const QAccessible::State changed =
                static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
            QAccessibleInterface* iface = event->accessibleInterface();
            seen.push_back({iface ? iface->text(QAccessible::Name) : QString(),
                            bool(changed.checked), bool(changed.expanded)});
        });
    }
    ~CStateEvents() { SetAccessibleEventTap({}); }
    CStateEvents(const CStateEvents&) = delete;
    CStateEvents& operator=(const CStateEvents&) = delete;

    int Checked(const QString& row) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [&row](const SStateEvent& e) {
            return e.checked && e.row == row;
        }));
    }
    std::vector<SStateEvent> seen;
};

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* item, const QString& name)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == name)
            return item->child(i);
    return nullptr;
}

} // namespace

class TestFolderTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walks_data()
    {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("everyChecked");
        QTest::addColumn<QStringList>("setItems");
        const char* root = "<root>";
        QTest::newRow("none") << QStringList() << QStringList() << QStringList();
        QTest::newRow("folder with a checked file")
            << L({"a", "a/x.txt"}) << L({"a", "a/x.txt"}) << L({"a"});
        QTest::newRow("file in unchecked folder")
            << L({"a/x.txt"}) << L({"a/x.txt"}) << L({"a/x.txt"});
        QTest::newRow("root and a file") << L({"", "c.txt"}) << L({root, "c.txt"}) << L({root});
        QTest::newRow("nested, then a sibling")
            << L({"a/b/y", "a", "c.txt", "a/b"}) << L({"a", "a/b", "a/b/y", "c.txt"})
            << L({"a", "c.txt"});
        QTest::newRow("deepest last leaf then next root branch")
            << L({"a/b/y", "c.txt"}) << L({"a/b/y", "c.txt"}) << L({"a/b/y", "c.txt"});
    }

    void walks()
    {
        QFETCH(QStringList, checked);
        QFETCH(QStringList, everyChecked);
        QFETCH(QStringList, setItems);
        CTestTree files;
        files.Build({"d a", "f a/x.txt 1", "d a/b", "f a/b/y 2", "d z", "f c.txt 3"});
        CFolderTreeCtrl tree;
        QVERIFY(tree.Fill(true, OneRoot(files)));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        for (const QString& path : checked) {
            QTreeWidgetItem* item = Reach(root, path);
            QVERIFY2(item, qPrintable(path));
            tree.SetCheck(item, true);
        }
        QCOMPARE(tree.GetCheckedCount(), everyChecked.size());

        QStringList seen;
        for (auto* item = tree.GetFirstCheckedItem(); item; item = tree.GetNextCheckedItem(item))
            seen << Rel(tree, item, files);
        QCOMPARE(seen, everyChecked);
        seen.clear();
        for (auto* item = tree.GetFirstCheckedItem(); item;
             item = tree.GetNextCheckedAfterBranch(item))
            seen << Rel(tree, item, files);
        QCOMPARE(seen, setItems);

        // Clearing while walking: the successor depends on the shape only.
        QSignalSpy changed(&tree, &CFolderTreeCtrl::checksChanged);
        for (auto* item = tree.GetFirstCheckedItem(); item; item = tree.GetNextCheckedItem(item))
            tree.SetCheck(item, false);
        QCOMPARE(tree.GetCheckedCount(), 0);
        QCOMPARE(changed.size(), everyChecked.size());
    }

    void collapseLosesChecksBelow()
    {
        CTestTree files;
        files.Build({"d a", "f a/x.txt 1", "d a/b", "f a/b/y 2"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* a = Reach(tree.topLevelItem(0), QStringLiteral("a"));
        tree.SetCheck(a, true);
        a->setExpanded(true);
        QCOMPARE(ChildTexts(a), (L({"b", "x.txt"})));
        QVERIFY(!tree.IsItemChecked(a->child(0)));
        tree.SetCheck(a->child(1), true);
        tree.SetCheck(Reach(a, QStringLiteral("b/y")), true);
        QCOMPARE(tree.GetCheckedCount(), 3);

        QSignalSpy changed(&tree, &CFolderTreeCtrl::checksChanged);
        a->setExpanded(false);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(tree.GetCheckedCount(), 1);
        QCOMPARE(a->childCount(), 1);
        QVERIFY(tree.IsPlaceholder(a->child(0)));
        // The walks see the placeholder as a child, never as checked.
        QCOMPARE(tree.GetNextCheckedItem(a), nullptr);

        a->setExpanded(true);
        QCOMPARE(ChildTexts(a), (L({"b", "x.txt"})));
        QCOMPARE(tree.GetCheckedCount(), 1);
        QVERIFY(tree.IsItemChecked(a));
    }

    void levelContents_data()
    {
        QTest::addColumn<bool>("showFiles");
        QTest::addColumn<QStringList>("level");
        QTest::addColumn<QStringList>("withMarker");
        // Entries: only hidden files; only a hidden folder; a visible file;
        // only links and a pipe; nothing.
        QTest::newRow("source") << true
                                << L({".hid", "empty", "file", "hidden", "odd", ".hf", "top.txt"})
                                << L({".hid", "file", "hidden"});
        QTest::newRow("target") << false << L({".hid", "empty", "file", "hidden", "odd"})
                                << L({".hid", "hidden"});
    }

    void levelContents()
    {
        QFETCH(bool, showFiles);
        QFETCH(QStringList, level);
        QFETCH(QStringList, withMarker);
        CTestTree files;
        files.Build({"d hidden", "f hidden/.secret 1", "d file", "f file/a 1", "d .hid",
                     "d .hid/.inner", "d odd", "l odd/link -> ../file", "p odd/pipe", "d empty",
                     "f top.txt 1", "f .hf 1", "l toplink -> file", "p toppipe"});
        files.Folder("hidden/.folder");
        CFolderTreeCtrl tree;
        tree.Fill(showFiles, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QCOMPARE(ChildTexts(root), level);
        QStringList marked;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->childCount() > 0)
                marked << root->child(i)->text(0);
        // "hidden" holds a hidden file and a hidden folder: the folder earns it.
        QCOMPARE(marked, withMarker);
    }

    void hiddenFileAloneEarnsNoMarker()
    {
        CTestTree files;
        files.Build({"d only", "f only/.dot 1"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* only = Reach(tree.topLevelItem(0), QStringLiteral("only"));
        QCOMPARE(only->childCount(), 0);
        // ...though its level lists it.
        only->setExpanded(true);
        QCOMPARE(ChildTexts(only), L({".dot"}));
    }

    void markersInLargeLevel_data()
    {
        QTest::addColumn<bool>("showFiles");
        QTest::addColumn<QStringList>("inside");
        QTest::addColumn<bool>("marker");
        const struct
        {
            const char* shape;
            QStringList inside;
            bool source;
            bool target;
        } shapes[] = {
            {"empty", {}, false, false},
            {"hidden file only", L({"f .dot 1"}), false, false},
            {"hidden subfolder", L({"d .sub"}), true, true},
            {"a file", L({"f file 1"}), true, false},
            {"a subfolder", L({"d sub"}), true, true},
            {"a hidden file and a subfolder", L({"f .dot 1", "d sub"}), true, true},
        };
        for (const auto& shape : shapes) {
            QTest::addRow("source, %s", shape.shape) << true << shape.inside << shape.source;
            QTest::addRow("target, %s", shape.shape) << false << shape.inside << shape.target;
        }
    }

    void markersInLargeLevel()
    {
        QFETCH(bool, showFiles);
        QFETCH(QStringList, inside);
        QFETCH(bool, marker);
        CTestTree files;
        AddPadding(files);
        files.Folder("zz");
        for (const QString& line : inside) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts[0] == QLatin1String("d"))
                files.Folder("zz/" + parts[1].toStdString());
            else
                files.File("zz/" + parts[1].toStdString(), "x");
        }
        CFolderTreeCtrl tree;
        tree.Fill(showFiles, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QCOMPARE(root->childCount(), 1001);
        QTRY_VERIFY(tree.AreMarkersSettled());
        QTreeWidgetItem* zz = ChildNamed(root, QStringLiteral("zz"));
        QVERIFY(zz);
        QCOMPARE(zz->childCount(), marker ? 1 : 0);
        if (marker)
            QVERIFY(tree.IsPlaceholder(zz->child(0)));
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(root->child(i)->childCount(), 0);
        // The marker leads to what the folder holds.
        zz->setExpanded(true);
        QCOMPARE(zz->childCount(),
                 showFiles ? int(inside.size()) : int(inside.filter(QStringLiteral("d ")).size()));
    }

    void settlingInterrupted_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : {"collapse", "collapse grandparent", "choose root", "refill",
                                   "expand and collapse an undecided folder"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    void settlingInterrupted()
    {
        QFETCH(QString, action);
        CTestTree files;
        files.Folder("top");
        AddPadding(files, "top");
        CFolderTreeCtrl tree;
        tree.resize(300, 400);
        tree.show();
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* top = root->child(0);
        top->setExpanded(true);
        QVERIFY(!tree.AreMarkersSettled());
        QTreeWidgetItem* late = top->child(999); // beyond what a listing decides at once
        QCOMPARE(late->childCount(), 1);
        QSignalSpy settled(&tree, &CFolderTreeCtrl::markersSettled);

        if (action == QLatin1String("collapse")) {
            top->setExpanded(false);
            QVERIFY(tree.AreMarkersSettled());
            QCOMPARE(settled.size(), 1);
            QCOMPARE(top->childCount(), 1);
        } else if (action == QLatin1String("collapse grandparent")) {
            root->setExpanded(false);
            QVERIFY(tree.AreMarkersSettled());
            QCOMPARE(root->childCount(), 1);
        } else if (action == QLatin1String("choose root")) {
            QVERIFY(tree.ChooseRoot(root));
            QVERIFY(tree.AreMarkersSettled());
            top = root->child(0);
            top->setExpanded(true);
            QTRY_VERIFY(tree.AreMarkersSettled());
            for (int i = 0; i < top->childCount(); ++i)
                QCOMPARE(top->child(i)->childCount(), 0);
        } else if (action == QLatin1String("refill")) {
            QVERIFY(tree.Fill(false, OneRoot(files)));
            QVERIFY(tree.AreMarkersSettled());
            QCOMPARE(tree.topLevelItemCount(), 1);
        } else {
            late->setExpanded(true);
            QCOMPARE(late->childCount(), 0);
            late->setExpanded(false);
            QTRY_VERIFY(tree.AreMarkersSettled());
            // A collapse leaves a marker even on an empty folder; the
            // settling must not take it for its own.
            QCOMPARE(late->childCount(), 1);
            QCOMPARE(top->child(998)->childCount(), 0);
        }
        QTRY_VERIFY(tree.AreMarkersSettled());
    }

    void provisionalMarkersAndWalks()
    {
        CTestTree files;
        AddPadding(files);
        files.File("zz.txt", "x");
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QVERIFY(!tree.AreMarkersSettled());
        QTreeWidgetItem* late = root->child(999);
        QTreeWidgetItem* file = root->child(1000);
        tree.SetCheck(root, true);
        tree.SetCheck(late, true);
        tree.SetCheck(file, true);
        const auto walk = [&tree] {
            QList<QTreeWidgetItem*> every;
            for (QTreeWidgetItem* at = tree.GetFirstCheckedItem(); at;
                 at = tree.GetNextCheckedItem(at))
                every << at;
            return every;
        };
        const QList<QTreeWidgetItem*> expected{root, late, file};
        QCOMPARE(late->childCount(), 1); // still provisional
        QCOMPARE(walk(), expected);
        QCOMPARE(tree.GetCheckedCount(), 3);
        QCOMPARE(tree.GetNextCheckedAfterBranch(late), file);

        // A run holds the trees: the settling waits.
        tree.EnableInput(false);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!tree.AreMarkersSettled());
        QCOMPARE(late->childCount(), 1);
        tree.EnableInput(true);
        QTRY_VERIFY(tree.AreMarkersSettled());
        QCOMPARE(late->childCount(), 0);
        QCOMPARE(walk(), expected);
        QCOMPARE(tree.GetCheckedCount(), 3);
        QCOMPARE(tree.GetNextCheckedAfterBranch(late), file);
    }

    void sortOrder()
    {
        CTestTree files;
        files.Build({"f Ba 1", "f B_x 1", "f a.txt 1", "d Zdir", "d adir", "f BA 1", "f ba 1",
                     "f bA 1", "f _first 1", "d _dir"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        const QStringList shown = ChildTexts(root);
        QCOMPARE(shown.mid(0, 3), (L({"_dir", "adir", "Zdir"})));
        QCOMPARE(shown.mid(3, 3), (L({"_first", "a.txt", "B_x"})));
        // Names equal but for case keep the order the folder gives them.
        QStringList enumerated;
        kin::CFolderEntries entries;
        QVERIFY(entries.Read(files.Root()));
        for (std::size_t i = 0; i < entries.Count(); ++i) {
            const QString name = QString::fromStdString(std::string(entries.Name(i)));
            if (name.compare(QStringLiteral("ba"), Qt::CaseInsensitive) == 0)
                enumerated << name;
        }
        QCOMPARE(shown.mid(6), enumerated);
    }

    void folderEmptiedAfterListing()
    {
        CTestTree files;
        files.Build({"d gone", "f gone/f 1", "d vanished", "d vanished/sub"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* gone = root->child(0);
        QTreeWidgetItem* vanished = root->child(1);
        QCOMPARE(gone->childCount(), 1);
        QCOMPARE(std::remove(files.Path("gone/f").c_str()), 0);
        QCOMPARE(::rmdir(files.Path("vanished/sub").c_str()), 0);
        QCOMPARE(::rmdir(files.Path("vanished").c_str()), 0);
        for (QTreeWidgetItem* item : {gone, vanished}) {
            item->setExpanded(true);
            QCOMPARE(item->childCount(), 0);
            item->setExpanded(false);
            QCOMPARE(item->childCount(), 1);
        }
    }

    void itemPaths()
    {
        CTestTree files;
        const std::string badName = "bad\xff\xfe.txt";
        const std::string newline = "line\nbreak";
        files.Folder("dir");
        files.File("dir/" + badName, "x");
        files.Folder(newline);
        files.File(newline + "/in", "y");
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QCOMPARE(tree.GetItemPath(root), files.Root());
        root->setExpanded(true);
        QTreeWidgetItem* dir = Reach(root, QStringLiteral("dir"));
        QCOMPARE(tree.GetItemPath(dir), files.Path("dir"));
        dir->setExpanded(true);
        QCOMPARE(dir->childCount(), 1);
        QCOMPARE(tree.GetItemPath(dir->child(0)), files.Path("dir/" + badName));
        // Bytes that are not UTF-8 show as escapes, not as replacement characters.
        QCOMPARE(dir->child(0)->text(0), QStringLiteral("bad\\xFF\\xFE.txt"));
        // Shown with the line feed made visible, reached by its real bytes.
        QTreeWidgetItem* odd = Reach(root, QStringLiteral("line\\nbreak"));
        QVERIFY(odd);
        QCOMPARE(tree.GetItemPath(odd), files.Path(newline));
        QCOMPARE(tree.GetItemPath(Reach(odd, QStringLiteral("in"))), files.Path(newline + "/in"));
    }

    void itemPathUnderSlash()
    {
        CFolderTreeCtrl tree;
        tree.Fill(false, {kin::SVolume{"File System", "/", kin::EVolumeType::Fixed}});
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("File System (/)"));
        QCOMPARE(tree.GetItemPath(root), std::string("/"));
        root->setExpanded(true);
        QVERIFY(root->childCount() > 0);
        const std::string path = tree.GetItemPath(root->child(0));
        QCOMPARE(path, "/" + root->child(0)->text(0).toStdString());
    }

    void initialSelection_data()
    {
        using T = kin::EVolumeType;
        QTest::addColumn<std::vector<kin::EVolumeType>>("types");
        QTest::addColumn<int>("selected");
        QTest::newRow("fixed") << std::vector<T>{T::Fixed} << 0;
        QTest::newRow("network before fixed")
            << std::vector<T>{T::Removable, T::Network, T::Fixed} << 1;
        QTest::newRow("ram disk first") << std::vector<T>{T::RamDisk, T::Fixed} << 0;
        QTest::newRow("only removable media") << std::vector<T>{T::CdRom, T::Removable} << -1;
    }

    void initialSelection()
    {
        QFETCH(std::vector<kin::EVolumeType>, types);
        QFETCH(int, selected);
        CTestTree files;
        files.Build({"d sub"});
        std::vector<kin::SVolume> roots;
        for (const auto type : types)
            roots.push_back({"V", files.Root(), type});
        // Removable media are never examined, even when absent.
        roots.push_back({"Gone", files.Path("no-medium"), kin::EVolumeType::Removable});
        CFolderTreeCtrl tree;
        QVERIFY(tree.Fill(true, roots));
        QTreeWidgetItem* current = tree.SelectedItem();
        QCOMPARE(current ? tree.indexOfTopLevelItem(current) : -1, selected);
        QTreeWidgetItem* gone = tree.topLevelItem(int(types.size()));
        QCOMPARE(gone->childCount(), 1);
        gone->setExpanded(true);
        QCOMPARE(gone->childCount(), 0);
    }

    void networkShareNotExamined()
    {
        // A server that went away must not hold up the start: the share
        // gets its marker as removable media do, and is listed only when
        // opened. An empty folder stands for a share that would not answer.
        CTestTree files;
        files.Build({"d disk", "d disk/a", "d share"});
        CFolderTreeCtrl tree;
        QVERIFY(tree.Fill(false, {{"Disk", files.Path("disk"), kin::EVolumeType::Fixed},
                                  {"Share", files.Path("share"), kin::EVolumeType::Network}}));
        QTreeWidgetItem* share = tree.topLevelItem(1);
        QCOMPARE(share->childCount(), 1);
        QVERIFY(tree.IsPlaceholder(share->child(0)));
        QCOMPARE(tree.SelectedItem(), tree.topLevelItem(0));
        share->setExpanded(true);
        QCOMPARE(share->childCount(), 0);
    }

    void fillWithoutRootsFails()
    {
        CFolderTreeCtrl tree;
        QVERIFY(!tree.Fill(true, {}));
        QCOMPARE(tree.topLevelItemCount(), 0);
    }

    void clicksAndSpaceToggleOneItem()
    {
        CTestTree files;
        files.Build({"d a", "f a/x 1", "f b 1"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.resize(400, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* a = root->child(0);
        QSignalSpy changed(&tree, &CFolderTreeCtrl::checksChanged);

        tree.setCurrentItem(nullptr);
        QTest::keyClick(&tree, Qt::Key_Space);
        QCOMPARE(tree.GetCheckedCount(), 0);

        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.CheckBoxRect(a).center());
        QVERIFY(tree.IsItemChecked(a));
        QCOMPARE(tree.GetCheckedCount(), 1);
        QCOMPARE(tree.SelectedItem(), nullptr); // the click on the box selects nothing

        const QRect text = tree.visualItemRect(root->child(1));
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(text.right() - 5, text.center().y()));
        QCOMPARE(tree.SelectedItem(), root->child(1));
        QCOMPARE(tree.GetCheckedCount(), 1);
        QTest::keyClick(&tree, Qt::Key_Space);
        QTest::keyClick(&tree, Qt::Key_Space);
        QTest::keyClick(&tree, Qt::Key_Space);
        QVERIFY(tree.IsItemChecked(root->child(1)));
        QVERIFY(!tree.IsItemChecked(root));
        QCOMPARE(tree.GetCheckedCount(), 2);
        QCOMPARE(changed.size(), 4);
    }

    void disabledInputIgnored_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"click box", "space", "click arrow", "double-click", "double-click box", "key right",
              "key left", "key plus", "key down", "programmatic expand", "programmatic collapse",
              "choose root"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    void disabledInputIgnored()
    {
        QFETCH(QString, action);
        CTestTree files;
        files.Build({"d a", "d a/in", "d b", "d b/in"});
        CFolderTreeCtrl tree;
        tree.Fill(false, OneRoot(files));
        tree.resize(400, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* a = root->child(0);
        QTreeWidgetItem* b = root->child(1);
        b->setExpanded(true);
        QTreeWidgetItem* bIn = b->child(0);
        tree.SetCheck(bIn, true);
        tree.setCurrentItem(a);
        tree.EnableInput(false);
        QSignalSpy changed(&tree, &CFolderTreeCtrl::checksChanged);

        const QRect aRect = tree.visualItemRect(a);
        const QRect bRect = tree.visualItemRect(b);
        QWidget* port = tree.viewport();
        const QPoint aArrow(aRect.left() - tree.indentation() / 2, aRect.center().y());
        if (action == QLatin1String("click box"))
            QTest::mouseClick(port, Qt::LeftButton, {}, tree.CheckBoxRect(a).center());
        else if (action == QLatin1String("space"))
            QTest::keyClick(&tree, Qt::Key_Space);
        else if (action == QLatin1String("click arrow"))
            QTest::mouseClick(port, Qt::LeftButton, {}, aArrow);
        else if (action == QLatin1String("double-click"))
            QTest::mouseDClick(port, Qt::LeftButton, {}, bRect.center());
        else if (action == QLatin1String("double-click box"))
            QTest::mouseDClick(port, Qt::LeftButton, {}, tree.CheckBoxRect(a).center());
        else if (action == QLatin1String("key right"))
            QTest::keyClick(&tree, Qt::Key_Right);
        else if (action == QLatin1String("key left")) {
            tree.EnableInput(true);
            tree.setCurrentItem(b);
            tree.EnableInput(false);
            QTest::keyClick(&tree, Qt::Key_Left);
        } else if (action == QLatin1String("key plus"))
            QTest::keyClick(&tree, Qt::Key_Plus);
        else if (action == QLatin1String("key down"))
            QTest::keyClick(&tree, Qt::Key_Down);
        else if (action == QLatin1String("programmatic expand"))
            a->setExpanded(true);
        else if (action == QLatin1String("programmatic collapse"))
            b->setExpanded(false);
        else if (action == QLatin1String("choose root"))
            QVERIFY(!tree.ChooseRoot(root));

        QCOMPARE(changed.size(), 0);
        QCOMPARE(tree.GetCheckedCount(), 1);
        QVERIFY(tree.IsItemChecked(bIn));
        QCOMPARE(b->child(0), bIn); // the walk's items are still there
        QVERIFY(b->isExpanded());
        QVERIFY(!a->isExpanded());
        QCOMPARE(a->childCount(), 1);
        QVERIFY(tree.IsPlaceholder(a->child(0)));
        QVERIFY(!tree.IsItemChecked(a));
        QVERIFY(tree.SelectedItem() == a || tree.SelectedItem() == b);

        tree.EnableInput(true);
        QTest::mouseClick(port, Qt::LeftButton, {}, tree.CheckBoxRect(a).center());
        QVERIFY(tree.IsItemChecked(a));
    }

    void mainKeyboardCharactersTypeAhead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("lands");
        QTest::newRow("dash") << "kin-photos"
                              << "kin-photos";
        QTest::newRow("plus") << "pre+x"
                              << "pre+x";
        QTest::newRow("asterisk") << "pre*y"
                                  << "pre*y";
    }

    void mainKeyboardCharactersTypeAhead()
    {
        QFETCH(QString, typed);
        QFETCH(QString, lands);
        CTestTree files;
        BuildDeepTree(files);
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.resize(400, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        // Where the typing stands when the dash comes: "kin", open with a
        // check inside; when the plus or asterisk comes: "pre", closed.
        QTreeWidgetItem* kinIn = Reach(root, QStringLiteral("kin/in"));
        tree.SetCheck(kinIn, true);
        tree.SetCheck(root, true);
        tree.setCurrentItem(root->child(0));
        const int unopenedBefore = UnopenedFolders(tree);
        // Each character as the main keyboard sends it: '*' and '+' with Shift.
        for (const QChar c : typed) {
            const Qt::KeyboardModifiers shift =
                c == QLatin1Char('*') || c == QLatin1Char('+') ? Qt::ShiftModifier : Qt::NoModifier;
            const int key = c == QLatin1Char('*')   ? Qt::Key_Asterisk
                            : c == QLatin1Char('+') ? Qt::Key_Plus
                            : c == QLatin1Char('-') ? Qt::Key_Minus
                                                    : QTest::asciiToKey(char(c.toLatin1()));
            QTest::sendKeyEvent(QTest::Click, &tree, Qt::Key(key), QString(c), shift);
        }
        QCOMPARE(tree.SelectedItem()->text(0), lands);
        QCOMPARE(tree.GetCheckedCount(), 2);
        QVERIFY(tree.IsItemChecked(kinIn));
        QVERIFY(kinIn->parent()->isExpanded());
        QVERIFY(!tree.IsExpandingBranch());
        QVERIFY(!tree.SelectedItem()->isExpanded());
        QCOMPARE(UnopenedFolders(tree), unopenedBefore);
    }

    void keypadKeys()
    {
        CTestTree files;
        BuildDeepTree(files);
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* d1 = Reach(tree.topLevelItem(0), QStringLiteral("d1"));
        tree.setCurrentItem(d1);
        QTest::keyClick(&tree, Qt::Key_Plus, Qt::KeypadModifier);
        QVERIFY(d1->isExpanded());
        QCOMPARE(tree.SelectedItem(), d1); // no type-ahead on the keypad
        tree.SetCheck(d1->child(0), true);
        QTest::keyClick(&tree, Qt::Key_Minus, Qt::KeypadModifier);
        QVERIFY(!d1->isExpanded());
        QCOMPARE(tree.GetCheckedCount(), 0);
        QTest::keyClick(&tree, Qt::Key_Right);
        QVERIFY(d1->isExpanded());
    }

    void keypadAsteriskExpandsStepwise()
    {
        CTestTree files;
        BuildDeepTree(files);
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        tree.setCurrentItem(root);
        QTest::keyClick(&tree, Qt::Key_Asterisk, Qt::KeypadModifier);
        // The key itself lists one level; the rest comes from the idle loop.
        QVERIFY(root->isExpanded());
        QVERIFY(tree.IsExpandingBranch());
        QVERIFY(UnopenedFolders(tree) > 0);
        QTRY_VERIFY(!tree.IsExpandingBranch());
        QCOMPARE(UnopenedFolders(tree), 0);
        QVERIFY(Reach(root, QStringLiteral("d3/d3/d3/d3/f.txt")));
        QVERIFY(Reach(root, QStringLiteral("d3/d3/d3/d3"))->isExpanded());
    }

    void branchExpansionStops_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"escape", "click", "run starts", "branch collapsed", "refill"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void branchExpansionStops()
    {
        QFETCH(QString, how);
        CTestTree files;
        BuildDeepTree(files);
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.resize(400, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QTreeWidgetItem* d2 = Reach(root, QStringLiteral("d2"));
        tree.setCurrentItem(d2);
        QTest::keyClick(&tree, Qt::Key_Asterisk, Qt::KeypadModifier);
        QVERIFY(tree.IsExpandingBranch());
        if (how == QLatin1String("escape")) {
            QTest::keyClick(&tree, Qt::Key_Escape);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                              tree.visualItemRect(root).center());
        } else if (how == QLatin1String("run starts")) {
            tree.EnableInput(false);
        } else if (how == QLatin1String("branch collapsed")) {
            d2->setExpanded(false);
        } else {
            tree.Fill(true, OneRoot(files));
            root = nullptr;
        }
        QVERIFY(!tree.IsExpandingBranch());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!tree.IsExpandingBranch());
        if (root && root->isExpanded())
            QVERIFY(UnopenedFolders(tree) > 0);
    }

    void screenReaderToggleChecks()
    {
        CTestTree files;
        files.Build({"d a", "f a/x 1", "f b 1"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* b = root->child(1);
        tree.setCurrentItem(b);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&tree);
        QVERIFY(view);
        QCOMPARE(view->role(), QAccessible::Tree);
        // The header comes first, as in the view's own events, and is named.
        QAccessibleInterface* header = view->child(0);
        QVERIFY(header);
        QCOMPARE(header->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Name"));
        QCOMPARE(view->childCount(), 4);

        QAccessibleInterface* row = view->focusChild();
        QVERIFY(row);
        QCOMPARE(view->indexOfChild(row), 3);
        QCOMPARE(view->child(3), row);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("b"));
        QVERIFY(row->state().checkable);
        QVERIFY(!row->state().checked);
        QAccessibleActionInterface* actions = row->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        QSignalSpy changed(&tree, &CFolderTreeCtrl::checksChanged);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(tree.IsItemChecked(b));
        QVERIFY(row->state().checked);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(tree.GetCheckedCount(), 1);
        // Another row: toggling touches only it, and not the selection.
        QAccessibleInterface* first = view->child(1);
        QCOMPARE(first->text(QAccessible::Name), root->text(0));
        first->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(tree.IsItemChecked(root));
        QCOMPARE(tree.SelectedItem(), b);
        QCOMPARE(tree.GetCheckedCount(), 2);

        tree.EnableInput(false);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(tree.IsItemChecked(b));
        tree.EnableInput(true);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!tree.IsItemChecked(b));

        // A row of a discarded level goes invalid, not dangling.
        QAccessibleInterface* inner = view->child(2);
        QCOMPARE(inner->text(QAccessible::Name), QStringLiteral("a"));
        root->setExpanded(false);
        QVERIFY(!inner->isValid());
        QCOMPARE(view->childCount(), 2);
    }

    // What Qt's own trees give a screen reader: a table of the rows as shown,
    // each a cell that knows its row and header; and more: each row's level
    // and parent, and actions to open and close it.
    void screenReaderTableAndLevels()
    {
        CTestTree files;
        files.Build({"d a", "d a/inner", "f a/inner/deep 1", "f a/x 1", "f b 1"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.resize(300, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* a = Reach(root, QStringLiteral("a"));
        QTreeWidgetItem* inner = Reach(root, QStringLiteral("a/inner"));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&tree);
        QAccessibleTableInterface* table = view->tableInterface();
        QVERIFY(table);
        // Shown: the root, a, inner, x (inner closed), b.
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->columnDescription(0), QStringLiteral("Name"));
        QCOMPARE(view->childCount(), 6);
        const QStringList names{root->text(0), QStringLiteral("a"), QStringLiteral("inner"),
                                QStringLiteral("x"), QStringLiteral("b")};
        const QList<int> levels{1, 2, 3, 3, 2};
        for (int row = 0; row < table->rowCount(); ++row) {
            QAccessibleInterface* cell = table->cellAt(row, 0);
            QVERIFY(cell);
            QCOMPARE(cell, view->child(row + 1));
            QCOMPARE(view->indexOfChild(cell), row + 1);
            QCOMPARE(cell->text(QAccessible::Name), names[row]);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            QVERIFY(place);
            QCOMPARE(place->rowIndex(), row);
            QCOMPARE(place->columnIndex(), 0);
            QCOMPARE(place->table(), view);
            QCOMPARE(place->columnHeaderCells(), QList<QAccessibleInterface*>{view->child(0)});
            QVERIFY(AsFolderRow(cell));
            QCOMPARE(AsFolderRow(cell)->Level(), levels[row]);
        }
        QCOMPARE(AsFolderRow(table->cellAt(0, 0))->ParentRow(), nullptr);
        QCOMPARE(AsFolderRow(table->cellAt(3, 0))->ParentRow(), table->cellAt(1, 0));
        QCOMPARE(AsFolderRow(table->cellAt(4, 0))->ParentRow(), table->cellAt(0, 0));

        // Open and close, by action, as a screen reader offers them.
        QAccessibleInterface* innerRow = table->cellAt(2, 0);
        QVERIFY(innerRow->state().expandable);
        QVERIFY(!innerRow->state().expanded);
        QCOMPARE(
            innerRow->actionInterface()->actionNames(),
            (QStringList{QAccessibleActionInterface::toggleAction(), QStringLiteral("Expand")}));
        CStateEvents events;
        innerRow->actionInterface()->doAction(QStringLiteral("Expand"));
        QVERIFY(inner->isExpanded());
        QVERIFY(innerRow->state().expanded);
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Name), QStringLiteral("deep"));
        QCOMPARE(AsFolderRow(table->cellAt(3, 0))->Level(), 4);
        QCOMPARE(table->cellAt(4, 0)->tableCellInterface()->rowIndex(), 4);
        QCOMPARE(events.seen.size(), std::size_t(1));
        QCOMPARE(events.seen[0].row, QStringLiteral("inner"));
        QVERIFY(events.seen[0].expanded);
        QCOMPARE(innerRow->actionInterface()->actionNames().last(), QStringLiteral("Collapse"));
        table->cellAt(1, 0)->actionInterface()->doAction(QStringLiteral("Collapse"));
        QVERIFY(!a->isExpanded());
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(!innerRow->isValid());

        QVERIFY(table->selectRow(2));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("b"));
        QVERIFY(table->isRowSelected(2));
        QCOMPARE(table->selectedRows(), QList<int>{2});
    }

    // Rows of a large level are found by their numbers, wherever the view
    // is scrolled.
    void screenReaderRowsOfLargeLevel()
    {
        CTestTree files;
        for (int i = 0; i < 3000; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%04d", i);
            files.File(name);
        }
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.resize(300, 300);
        tree.topLevelItem(0)->setExpanded(true);
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(&tree)->tableInterface();
        // Before it is ever shown, too.
        QCOMPARE(table->rowCount(), 3001);
        QCOMPARE(table->cellAt(5, 0)->text(QAccessible::Name), QStringLiteral("f0004"));
        QCOMPARE(table->cellAt(5, 0)->tableCellInterface()->rowIndex(), 5);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QCOMPARE(table->rowCount(), 3001);
        for (bool scrolled : {false, true}) {
            if (scrolled)
                tree.scrollToBottom();
            for (int row : {1, 1500, 3000}) {
                QAccessibleInterface* cell = table->cellAt(row, 0);
                QVERIFY(cell);
                QCOMPARE(cell->text(QAccessible::Name),
                         QStringLiteral("f%1").arg(row - 1, 4, 10, QLatin1Char('0')));
                QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            }
            QCOMPARE(table->cellAt(3001, 0), nullptr);
        }
    }

    // However a row's check changes, screen readers are told, as they are
    // of the option boxes: by the space bar, a click on the box, Toggle, or
    // SetCheck.
    void checkChangesAreTold()
    {
        CTestTree files;
        files.Build({"d a", "f b 1"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        root->setExpanded(true);
        QTreeWidgetItem* b = Reach(root, QStringLiteral("b"));
        tree.setCurrentItem(b);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&tree);
        QAccessibleInterface* row = view->focusChild();
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("b"));

        CStateEvents events;
        QTest::keyClick(&tree, Qt::Key_Space);
        QCOMPARE(events.Checked(QStringLiteral("b")), 1);
        QVERIFY(row->state().checked);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.CheckBoxRect(b).center());
        QCOMPARE(events.Checked(QStringLiteral("b")), 2);
        QVERIFY(!row->state().checked);
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(events.Checked(QStringLiteral("b")), 3);
        tree.SetCheck(root, true);
        QCOMPARE(events.Checked(root->text(0)), 1);
        // Nothing changed, nothing told.
        tree.SetCheck(root, true);
        QCOMPARE(events.Checked(root->text(0)), 1);
        QCOMPARE(events.seen.size(), std::size_t(4));
    }

    void checkedCountFollowsEveryChange()
    {
        CTestTree files;
        BuildDeepTree(files);
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        const auto fullCount = [&tree] {
            int count = 0;
            for (auto* at = tree.GetFirstCheckedItem(); at; at = tree.GetNextCheckedItem(at))
                ++count;
            return count;
        };
        const auto check = [&tree](QTreeWidgetItem* item, bool on) {
            QVERIFY(item);
            tree.SetCheck(item, on);
        };
        QSignalSpy changed(&tree, &CFolderTreeCtrl::checksChanged);
        const std::vector<std::function<void()>> steps = {
            [&] { check(root, true); },
            [&] { check(Reach(root, QStringLiteral("d1/d2/f.txt")), true); },
            [&] { check(Reach(root, QStringLiteral("d1/d2/d3/d1")), true); },
            [&] { check(Reach(root, QStringLiteral("d2")), true); },
            [&] { check(Reach(root, QStringLiteral("d1/d2/f.txt")), true); }, // again: no change
            [&] { check(Reach(root, QStringLiteral("d1/d2/f.txt")), false); },
            [&] { check(Reach(root, QStringLiteral("d1/d2/f.txt")), true); },
            // Through the model, as an assistive tool or a view would.
            [&] {
                QTreeWidgetItem* item = Reach(root, QStringLiteral("d3/f.txt"));
                tree.model()->setData(tree.indexFromItem(item), Qt::Checked, Qt::CheckStateRole);
            },
            [&] { QVERIFY(tree.ToggleCheck(Reach(root, QStringLiteral("d3/d3")))); },
            [&] { Reach(root, QStringLiteral("d1/d2"))->setExpanded(false); },
            [&] { Reach(root, QStringLiteral("d1/d2/d3"))->setExpanded(true); },
            [&] { QVERIFY(tree.ChooseRoot(root)); },
            [&] { check(Reach(root, QStringLiteral("d3/d3/d3")), true); },
            [&] { root->setExpanded(false); },
            [&] { check(root, false); },
            [&] { check(Reach(root, QStringLiteral("d1")), true); },
            [&] {
                tree.Fill(true, OneRoot(files));
                root = tree.topLevelItem(0);
            },
            [&] { check(Reach(root, QStringLiteral("d2/d2")), true); },
        };
        const std::vector<int> expected = {1, 2, 3, 4, 4, 3, 4, 5, 6, 4, 4, 1, 2, 1, 0, 1, 0, 1};
        QCOMPARE(steps.size(), expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const qsizetype signals = changed.size();
            const int before = tree.GetCheckedCount();
            steps[i]();
            QCOMPARE(tree.GetCheckedCount(), fullCount());
            QCOMPARE(tree.GetCheckedCount(), expected[i]);
            // A step that changes the count tells the frame.
            if (tree.GetCheckedCount() != before)
                QVERIFY2(changed.size() > signals, qPrintable(QString::number(i)));
        }
        // A placeholder takes no check, by any path.
        QTreeWidgetItem* folder = Reach(root, QStringLiteral("d3"));
        QTreeWidgetItem* marker = folder->child(0);
        QVERIFY(tree.IsPlaceholder(marker));
        tree.model()->setData(tree.indexFromItem(marker), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(!tree.IsItemChecked(marker));
        QCOMPARE(tree.GetCheckedCount(), fullCount());
    }

    void droppedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("path"); // empty: refused
        QTest::newRow("plain") << "file:///a/b" << QByteArray("/a/b");
        QTest::newRow("doubled, dot and trailing slashes")
            << "file:///a//b/./c/" << QByteArray("/a/b/c");
        QTest::newRow("the root") << "file:///" << QByteArray("/");
        QTest::newRow("localhost") << "file://localhost/x" << QByteArray("/x");
        QTest::newRow("raw bytes") << "file:///bad%FF%0Aname" << QByteArray("/bad\xff\nname");
        QTest::newRow("other host") << "file://server/x" << QByteArray();
        QTest::newRow("not a file") << "https://example.org/x" << QByteArray();
        QTest::newRow("parent step") << "file:///a/../b" << QByteArray();
    }

    void droppedUrls()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, path);
        const std::optional<std::string> local = LocalPathOfUrl(QUrl(url));
        QCOMPARE(local.has_value(), !path.isEmpty());
        if (local)
            QCOMPARE(QByteArray::fromStdString(*local), path);
        QVERIFY(IsAtOrBelow("/mnt/d", "/mnt"));
        QVERIFY(IsAtOrBelow("/mnt", "/mnt"));
        QVERIFY(!IsAtOrBelow("/mnt2", "/mnt"));
        QVERIFY(IsAtOrBelow("/x", "/"));
    }

    void droppedPaths_data()
    {
        QTest::addColumn<bool>("showFiles");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nested file") << true << "a/b/x.txt" << true;
        QTest::newRow("folder in the target tree") << false << "a/b" << true;
        QTest::newRow("the root itself") << false << "" << true;
        QTest::newRow("file in the target tree") << false << "a/b/x.txt" << false;
        QTest::newRow("link") << true << "link" << false;
        QTest::newRow("pipe") << true << "pipe" << false;
        QTest::newRow("missing") << true << "a/none" << false;
        QTest::newRow("outside every root") << true << "../elsewhere" << false;
    }

    void droppedPaths()
    {
        QFETCH(bool, showFiles);
        QFETCH(QString, relative);
        QFETCH(bool, taken);
        CTestTree files;
        files.Build({"d a", "d a/b", "f a/b/x.txt 1", "l link -> a", "p pipe", "d a/c"});
        CFolderTreeCtrl tree;
        tree.Fill(showFiles, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        // An open level keeps what it holds, its checks included.
        root->setExpanded(true);
        tree.SetCheck(Reach(root, QStringLiteral("a/c")), true);
        const std::string path =
            relative.isEmpty() ? files.Root() : files.Root() + "/" + relative.toStdString();
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));

        QMimeData mime;
        mime.setUrls({url});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(tree.GetCheckedCount(), taken ? 2 : 1);
        QVERIFY(tree.IsItemChecked(Reach(root, QStringLiteral("a/c"))));
        if (taken) {
            QCOMPARE(tree.GetItemPath(tree.SelectedItem()), kin::TrimTrailingSlashes(path));
            QVERIFY(tree.IsItemChecked(tree.SelectedItem()));
        }
        // While a run holds the tree, nothing is taken.
        tree.SetCheck(tree.GetFirstCheckedItem(), false);
        const int before = tree.GetCheckedCount();
        tree.EnableInput(false);
        QVERIFY(!tree.CheckDroppedPath(path));
        QCOMPARE(tree.GetCheckedCount(), before);
    }

    void chooseRootRelists()
    {
        CTestTree files;
        files.Build({"d a", "f a/x 1"});
        CFolderTreeCtrl tree;
        tree.Fill(true, OneRoot(files));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        tree.SetCheck(root, true);
        root->setExpanded(true);
        tree.SetCheck(root->child(0), true);
        tree.setCurrentItem(Reach(root, QStringLiteral("a/x")));
        files.Folder("b");
        QVERIFY(tree.ChooseRoot(root));
        QCOMPARE(tree.SelectedItem(), root);
        QVERIFY(root->isExpanded());
        QCOMPARE(ChildTexts(root), (L({"a", "b"})));
        QCOMPARE(tree.GetCheckedCount(), 1);
        QVERIFY(tree.IsItemChecked(root));
    }
};

QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
