#include "app/help/AboutDlg.h"
#include "app/help/HelpViewer.h"
#include "app/help/HelpWindow.h"
#include "tests/support/widgets/ModalAnswerer.h"
#include "widgets/AccessibleEvents.h"

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <algorithm>

namespace {
// The collection is built beside kin.
QString BuiltFolder()
{
    return QFileInfo(QStringLiteral(KIN_PROGRAM_KIN)).path() + QLatin1Char('/');
}

QString BuiltCollection()
{
    return BuiltFolder() + QStringLiteral("kin.qhc");
}

// Copies the built collection and its documentation into dir, as an install
// would place them beside the program.
bool CopyCollection(const QString& dir, bool withDocumentation = true)
{
    const QString built = BuiltFolder();
    QFile::remove(dir + QStringLiteral("/kin.qhc"));
    QFile::remove(dir + QStringLiteral("/kin.qch"));
    return QFile::copy(built + QStringLiteral("kin.qhc"), dir + QStringLiteral("/kin.qhc")) &&
           (!withDocumentation ||
            QFile::copy(built + QStringLiteral("kin.qch"), dir + QStringLiteral("/kin.qch")));
}

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int MaxChannelDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                             qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

class CHelpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void helpFilePath_data();
    void helpFilePath();
    void findHelpCollection_data();
    void findHelpCollection();

    void opensTopic_data();
    void opensTopic();
    void contentsFollowPage();
    void linksAndStyleLoad();
    void secondRequestReusesEngine();
    void unusableCollection_data();
    void unusableCollection();
    void mendedCollectionIsTriedAgain();
    void windowFitsTheScreen();
    void darkPaletteColoursPages();
    void contentsByKeyboardAndSections();
    void linksForScreenReaders();
    void keysPageNamesEveryKey();

    void aboutBoxLayout();
    void aboutPictureIsSquareCentredAndCut();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void applicationIcon();

private:
    QTemporaryDir m_dir;
};

void CHelpTest::initTestCase()
{
    QVERIFY2(QFile::exists(BuiltCollection()), qPrintable(BuiltCollection()));
    QVERIFY(m_dir.isValid());
}

void CHelpTest::helpFilePath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "/usr/bin/kin"
                                  << "/usr/bin/kin.qhc";
    QTest::newRow("own extension replaced") << "/x/kin.bin"
                                            << "/x/kin.qhc";
    QTest::newRow("only last dot") << "/x/kin.tar.gz"
                                   << "/x/kin.tar.qhc";
    QTest::newRow("folder with .HLP untouched") << "/opt/a.HLP/kin"
                                                << "/opt/a.HLP/kin.qhc";
    QTest::newRow("folder and program .HLP") << "/opt/a.HLP/kin.HLP"
                                             << "/opt/a.HLP/kin.qhc";
    QTest::newRow("hidden folder") << "/x/.hidden/kin"
                                   << "/x/.hidden/kin.qhc";
    QTest::newRow("hidden program") << "/x/.kin"
                                    << "/x/.kin.qhc";
    QTest::newRow("trailing dot") << "/x/kin."
                                  << "/x/kin.qhc";
    QTest::newRow("relative") << "kin"
                              << "kin.qhc";
    QTest::newRow("root") << "/kin.exe"
                          << "/kin.qhc";
}

void CHelpTest::helpFilePath()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(HelpFilePath(program), expected);
}

void CHelpTest::findHelpCollection_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("beside the program")
        << QStringList{QStringLiteral("bin/kin.qhc")} << "bin/kin.qhc";
    QTest::newRow("installed prefix")
        << QStringList{QStringLiteral("share/kin/kin.qhc")} << "share/kin/kin.qhc";
    QTest::newRow("beside wins over installed")
        << QStringList{QStringLiteral("bin/kin.qhc"), QStringLiteral("share/kin/kin.qhc")}
        << "bin/kin.qhc";
    QTest::newRow("neither: beside, for the message") << QStringList{} << "bin/kin.qhc";
    QTest::newRow("other program's name ignored")
        << QStringList{QStringLiteral("share/kin/other.qhc")} << "bin/kin.qhc";
}

void CHelpTest::findHelpCollection()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    for (const QString& relative : present) {
        QFile file(prefix.filePath(relative));
        QVERIFY(QDir(prefix.path()).mkpath(QFileInfo(relative).path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(FindHelpCollection(prefix.filePath(QStringLiteral("bin/kin"))),
             prefix.filePath(expected));
}

void CHelpTest::opensTopic_data()
{
    QTest::addColumn<quint32>("context");
    QTest::addColumn<QString>("title");
    QTest::newRow("contents") << quint32(HelpContents) << "Kin Help";
    QTest::newRow("choosing") << quint32(HelpChoosingSets) << "Choosing the source and the target";
    QTest::newRow("options") << quint32(HelpOptions) << "The options of similarity";
    QTest::newRow("results") << quint32(HelpResults) << "Reading the results";
    QTest::newRow("relationship") << quint32(HelpRelationship) << "Relationship modes";
    QTest::newRow("kin-search") << quint32(HelpKinSearch) << "kin-search, the command-line tool";
    QTest::newRow("running") << quint32(HelpRunning) << "Running a search";
    QTest::newRow("view options") << quint32(HelpViewOptions) << "View options and Reset";
    QTest::newRow("unknown number") << 999u << "Kin Help";
    QTest::newRow("largest number") << 0xFFFFFFFFu << "Kin Help";
}

void CHelpTest::opensTopic()
{
    QFETCH(quint32, context);
    QFETCH(QString, title);
    QVERIFY(CopyCollection(m_dir.path()));
    const QString collection = m_dir.filePath(QStringLiteral("kin.qhc"));
    const QByteArray before = Digest(collection);

    CHelpViewer viewer(collection);
    viewer.ShowHelp(nullptr, context);
    QVERIFY(viewer.Window());
    QVERIFY(viewer.Window()->isVisible());
    // A window of the application for screen readers, not a bare pane.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(viewer.Window());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kin Help"));
    QCOMPARE(window->parent(), QAccessible::queryAccessibleInterface(qApp));
    QCOMPARE(viewer.Window()->Browser()->documentTitle(), title);
    QVERIFY(viewer.Window()->Browser()->toPlainText().contains(title));
    // The collection beside the program is read, never written.
    QCOMPARE(Digest(collection), before);
}

void CHelpTest::contentsFollowPage()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpRelationship);
    QHelpContentWidget* contents = viewer.Window()->Contents();
    QTRY_VERIFY(contents->model()->rowCount() > 0);
    QTRY_COMPARE(contents->currentIndex().data().toString(), QStringLiteral("Relationship modes"));

    // Choosing a topic in the contents opens its page.
    const QModelIndex running = contents->indexOf(QUrl(CHelpViewer::TopicUrl(HelpRunning)));
    QVERIFY(running.isValid());
    contents->scrollTo(running);
    const QRect rect = contents->visualRect(running);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_COMPARE(viewer.Window()->Browser()->documentTitle(), QStringLiteral("Running a search"));

    // A later request moves the contents along too.
    viewer.ShowHelp(nullptr, HelpKinSearch);
    QCOMPARE(contents->currentIndex().data().toString(),
             QStringLiteral("kin-search, the command-line tool"));
}

void CHelpTest::linksAndStyleLoad()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpContents);
    CHelpBrowser* browser = viewer.Window()->Browser();
    // The first page shown already wears the help's style sheet: its heading
    // takes the sheet's colour.
    const QTextBlock heading = browser->document()->begin();
    QCOMPARE(heading.text(), QStringLiteral("Kin Help"));
    QCOMPARE(heading.begin().fragment().charFormat().foreground().color(),
             QColor(0x2b, 0x5c, 0xb8));
    // Relative links of a page resolve inside the help namespace.
    browser->setSource(QUrl(QStringLiteral("options.html")));
    QCOMPARE(browser->documentTitle(), QStringLiteral("The options of similarity"));
    browser->setSource(QUrl(QStringLiteral("running.html#stop")));
    QCOMPARE(browser->documentTitle(), QStringLiteral("Running a search"));
    browser->backward();
    QCOMPARE(browser->documentTitle(), QStringLiteral("The options of similarity"));
}

void CHelpTest::secondRequestReusesEngine()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    QCOMPARE(viewer.SetupCount(), 0);
    viewer.ShowHelp(nullptr, HelpContents);
    QCOMPARE(viewer.SetupCount(), 1);
    CHelpWindow* first = viewer.Window();
    first->close();
    viewer.ShowHelp(nullptr, HelpOptions);
    viewer.ShowHelp(nullptr, HelpResults);
    QCOMPARE(viewer.SetupCount(), 1);
    QCOMPARE(viewer.Window(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->Browser()->documentTitle(), QStringLiteral("Reading the results"));
    // Closing the help does not hold the program open once its main window closes.
    QVERIFY(!first->testAttribute(Qt::WA_QuitOnClose));
}

void CHelpTest::unusableCollection_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("empty") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("documentation missing") << "nodoc";
}

void CHelpTest::unusableCollection()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kin.qhc"));
    QByteArray before;
    if (kind == QLatin1String("garbage")) {
        QByteArray garbage;
        for (int i = 0; i < 8192; ++i)
            garbage.append(char((i * 37 + 11) & 0xFF));
        WriteFile(path, garbage);
    } else if (kind == QLatin1String("empty"))
        WriteFile(path, {});
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kin.qhc")));
    else if (kind == QLatin1String("nodoc"))
        QVERIFY(CopyCollection(dir.path(), false));
    if (QFileInfo(path).isFile())
        before = Digest(path);

    QWidget owner;
    owner.show();
    CModalAnswerer answerer;
    CHelpViewer viewer(path);
    viewer.ShowHelp(&owner, HelpOptions);
    QCOMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen().at(0).title, QStringLiteral("Kin"));
    QCOMPARE(answerer.Seen().at(0).text,
             QStringLiteral("The help file %1 cannot be opened.").arg(path));
    QVERIFY(!viewer.Window());

    // Asking again tells the user again, without another attempt on the
    // unchanged file.
    const int setups = viewer.SetupCount();
    viewer.ShowHelp(&owner, HelpOptions);
    QCOMPARE(answerer.Seen().size(), 2);
    QCOMPARE(viewer.SetupCount(), setups);
    QVERIFY(!viewer.Window());

    // Nothing was made or changed where the collection should be.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(path));
    else if (!before.isEmpty())
        QCOMPARE(Digest(path), before);
    if (kind == QLatin1String("nodoc"))
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("kin.qch"))));
}

void CHelpTest::mendedCollectionIsTriedAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kin.qhc"));
    WriteFile(path, QByteArray(4096, 'x'));
    CModalAnswerer answerer;
    CHelpViewer viewer(path);
    viewer.ShowHelp(nullptr, HelpContents);
    QCOMPARE(answerer.Seen().size(), 1);

    QVERIFY(CopyCollection(dir.path()));
    viewer.ShowHelp(nullptr, HelpOptions);
    QCOMPARE(answerer.Seen().size(), 1);
    QVERIFY(viewer.Window());
    QCOMPARE(viewer.Window()->Browser()->documentTitle(),
             QStringLiteral("The options of similarity"));
    // One failed setup of the damaged file, one of the mended one, and no more.
    QCOMPARE(viewer.SetupCount(), 2);
    viewer.ShowHelp(nullptr, HelpResults);
    QCOMPARE(viewer.SetupCount(), 2);
}

void CHelpTest::aboutBoxLayout()
{
    CAboutDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Kin"));
    QVERIFY(dialog.isModal());

    QCOMPARE(dialog.VersionLine()->text(), QStringLiteral("Kin 1.0"));
    QCOMPARE(dialog.VersionLine()->textFormat(), Qt::PlainText);
    QVERIFY(dialog.VersionLine()->alignment() & Qt::AlignHCenter);
    QCOMPARE(dialog.OkButton()->text(), QStringLiteral("OK"));
    QVERIFY(dialog.OkButton()->isDefault());
    QCOMPARE(QApplication::focusWidget(), dialog.OkButton());
    QCOMPARE(dialog.PictureFrame()->frameShadow(), QFrame::Sunken);

    // The frame, the line and the button, nothing else.
    const QList<QWidget*> children = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), 3);
    QVERIFY(children.contains(dialog.PictureFrame()));
    QVERIFY(children.contains(dialog.VersionLine()));
    QVERIFY(children.contains(dialog.OkButton()));
    for (QWidget* child : children) {
        QVERIFY(child->isVisible());
        QVERIFY(dialog.rect().contains(child->geometry()));
    }
    // The picture stands left of the text and above the button.
    QVERIFY(dialog.PictureFrame()->geometry().right() < dialog.VersionLine()->geometry().left());
    QVERIFY(dialog.VersionLine()->geometry().bottom() < dialog.OkButton()->geometry().top());
    QVERIFY(!dialog.PictureFrame()->geometry().intersects(dialog.OkButton()->geometry()));
}

void CHelpTest::aboutPictureIsSquareCentredAndCut()
{
    CAboutDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect client = dialog.PictureFrame()->contentsRect();
    const int side = qMax(client.width(), client.height());
    QLabel* picture = dialog.Picture();
    QCOMPARE(picture->parentWidget(), dialog.PictureFrame());
    QCOMPARE(picture->geometry(), client);
    const QPixmap pixmap = picture->pixmap();
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(side, side));

    // What shows is the middle of the square picture, cut evenly at the edges
    // of the shorter side.
    const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage whole = KinPicture(side).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage backdrop(whole.size(), QImage::Format_ARGB32);
    backdrop.fill(picture->palette().color(picture->backgroundRole()));
    {
        QPainter painter(&backdrop);
        painter.drawImage(0, 0, whole);
    }
    const QImage expected = backdrop.copy((side - client.width()) / 2, (side - client.height()) / 2,
                                          client.width(), client.height());
    QCOMPARE(shown.size(), expected.size());
    // Blending rounds a little differently on screen; a shift by one pixel
    // would differ by far more.
    QVERIFY(MaxChannelDifference(shown, expected) <= 4);
}

void CHelpTest::aboutBoxCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Return presses OK") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("space on the focused OK") << int(Qt::Key_Space) << int(QDialog::Accepted);
}

void CHelpTest::aboutBoxCloses()
{
    QFETCH(int, key);
    QFETCH(int, result);
    CAboutDlg dialog;
    QTimer::singleShot(0, &dialog, [&dialog, key] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    QCOMPARE(dialog.exec(), result);

    // ShowAbout runs the box modally and returns once it is closed.
    bool shown = false;
    QTimer::singleShot(0, this, [&shown] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        QVERIFY(box);
        shown = true;
        box->OkButton()->click();
    });
    CAboutDlg::ShowAbout(nullptr);
    QVERIFY(shown);
}

void CHelpTest::applicationIcon()
{
    const QIcon icon = KinApplicationIcon();
    QVERIFY(!icon.isNull());
    for (int side : {16, 32, 48, 256}) {
        QVERIFY(icon.availableSizes().contains(QSize(side, side)));
        const QImage image = icon.pixmap(side).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        // Drawn: the middle of the picture is not transparent.
        QVERIFY(qAlpha(image.pixel(side / 2, side / 2)) > 0);
    }
    QVERIFY(KinPicture(0).isNull());
}

QTEST_MAIN(CHelpTest)
#include "tst_help.moc"

// Sized in characters, the help window still fits the screen when it is
// small beside the font, as at 200 %.
void CHelpTest::windowFitsTheScreen()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpContents);
    const QSize available = viewer.Window()->screen()->availableSize();
    QVERIFY2(viewer.Window()->width() <= available.width() * 9 / 10 &&
                 viewer.Window()->height() <= available.height() * 9 / 10,
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                            .arg(viewer.Window()->width())
                            .arg(viewer.Window()->height())
                            .arg(available.width())
                            .arg(available.height())));
}

// Under a dark palette the code blocks and table headers are dark with
// light text, as the rest of the page is, not white on a fixed light
// ground.
void CHelpTest::darkPaletteColoursPages()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpRunning);
    CHelpBrowser* browser = viewer.Window()->Browser();
    QPalette dark;
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        dark.setColor(role, QColor(0x20 + 8 * int(role == QPalette::AlternateBase), 0x22, 0x26));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    viewer.Window()->setPalette(dark);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Running a search"));

    bool sawPre = false;
    bool sawHeader = false;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.startsWith(QStringLiteral("Under given options"))) {
            sawPre = true;
            QVERIFY(block.blockFormat().background().color().lightness() < 128);
            QVERIFY(block.charFormat().foreground().color().lightness() > 128 ||
                    block.begin().fragment().charFormat().foreground().color().lightness() > 128);
        }
        if (text == QStringLiteral("Message")) {
            QTextTable* table = QTextCursor(block).currentTable();
            QVERIFY(table);
            sawHeader = true;
            const QTextTableCell cell = table->cellAt(QTextCursor(block));
            QVERIFY(cell.format().background().color().lightness() < 128);
            QVERIFY(block.begin().fragment().charFormat().foreground().color().lightness() > 128);
        }
        if (text == QStringLiteral("Running a search"))
            QVERIFY(block.begin().fragment().charFormat().foreground().color().lightness() > 128);
    }
    QVERIFY(sawPre);
    QVERIFY(sawHeader);
}

// The arrow keys in the contents show the topic they reach, as a click and
// Return do; a click on a section keeps the section chosen, not its page.
void CHelpTest::contentsByKeyboardAndSections()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpChoosingSets);
    QHelpContentWidget* contents = viewer.Window()->Contents();
    CHelpBrowser* browser = viewer.Window()->Browser();
    QTRY_COMPARE(contents->currentIndex().data().toString(),
                 QStringLiteral("Choosing the source and the target"));
    contents->setFocus();
    QTest::keyClick(contents, Qt::Key_Up);
    QTRY_COMPARE(browser->documentTitle(), QStringLiteral("Kin Help"));
    QTest::keyClick(contents, Qt::Key_Down);
    QTest::keyClick(contents, Qt::Key_Right);
    QTest::keyClick(contents, Qt::Key_Down);
    QCOMPARE(contents->currentIndex().data().toString(), QStringLiteral("Check boxes"));
    QTRY_COMPARE(browser->source().fragment(), QStringLiteral("check"));

    const QModelIndex up = contents->currentIndex().siblingAtRow(2);
    QCOMPARE(up.data().toString(), QStringLiteral("Up One Level"));
    contents->scrollTo(up);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualRect(up).center());
    QTRY_COMPARE(browser->source().fragment(), QStringLiteral("up"));
    QCOMPARE(contents->currentIndex().data().toString(), QStringLiteral("Up One Level"));
}

// A screen reader finds the page's links beside its text, each named by its
// text, and is told of the one Tab moves to; Press follows it.
void CHelpTest::linksForScreenReaders()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpContents);
    CHelpBrowser* browser = viewer.Window()->Browser();
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser)->parent();
    QVERIFY(page);
    QCOMPARE(page->child(0), QAccessible::queryAccessibleInterface(browser));
    QStringList names;
    for (int i = 1; i < page->childCount(); ++i) {
        QAccessibleInterface* link = page->child(i);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(page->indexOfChild(link), i);
        names << link->text(QAccessible::Name);
    }
    QCOMPARE(names.size(), browser->Links().size());
    QVERIFY(names.size() >= 5);
    QVERIFY(names.contains(QStringLiteral("Running a search")));

    QString told;
    SetAccessibleEventTap([&told](QAccessibleEvent* event) {
        if (event->type() == QAccessible::Focus && event->accessibleInterface() &&
            event->accessibleInterface()->role() == QAccessible::Link)
            told = event->accessibleInterface()->text(QAccessible::Name);
    });
    viewer.Window()->activateWindow();
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Tab);
    SetAccessibleEventTap({});
    QCOMPARE(told, names.first());
    QVERIFY(page->child(1)->state().focused);

    const int running = int(names.indexOf(QStringLiteral("Running a search")));
    page->child(1 + running)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(browser->documentTitle(), QStringLiteral("Running a search"));
    // The links are the new page's.
    QCOMPARE(page->childCount(), 1 + int(browser->Links().size()));
}

// The Keys topic names every key the window answers.
void CHelpTest::keysPageNamesEveryKey()
{
    QVERIFY(CopyCollection(m_dir.path()));
    CHelpViewer viewer(m_dir.filePath(QStringLiteral("kin.qhc")));
    viewer.ShowHelp(nullptr, HelpRunning);
    const QString page = viewer.Window()->Browser()->toPlainText();
    const QString keys = page.mid(page.indexOf(QStringLiteral("Keys")));
    for (const char* key :
         {"F5", "Ctrl+Enter", "Escape", "Space", "F6", "Shift+F6", "Tab", "Ctrl+E", "F1", "Ctrl+Q",
          "Shift+F10", "Menu", "Return", "Ctrl+C", "keypad +", "keypad -", "keypad *", "Ctrl+A"})
        QVERIFY2(keys.contains(QLatin1String(key)), key);
}
