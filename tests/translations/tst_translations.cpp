#include "app/CommandIds.h"
#include "app/CoverageWindow.h"
#include "app/ExportDialog.h"
#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "app/Translations.h"
#include "app/UnmatchedDialog.h"
#include "app/UnreadItemsDialog.h"
#include "app/help/AboutDlg.h"
#include "app/help/HelpViewer.h"
#include "results/PathCopy.h"
#include "results/ResultActions.h"
#include "results/ResultListCtrl.h"
#include "search/SearchTypes.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/widgets/ModalAnswerer.h"
#include "tests/support/widgets/WindowDriver.h"
#include "tests/translations/FitCheck.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

QString Folder()
{
    return QStringLiteral(KIN_TRANSLATIONS_DIR);
}

// What reads the same in the language as in English: names, and the words
// the two languages share.
QSet<QString> SameAsEnglish(const QString& language)
{
    QSet<QString> same = {QStringLiteral("Kin"), QStringLiteral("Kinfinder"),
                          QStringLiteral("Kin 1.0"), QStringLiteral("OK")};
    if (language == QLatin1String("de"))
        same += {QStringLiteral("Name"), QStringLiteral("Start"), QStringLiteral("Status")};
    if (language == QLatin1String("fr"))
        same += {QStringLiteral("Options"), QStringLiteral("Extension")};
    return same;
}

// Looks at the next modal dialog of type T once it shows, then closes it.
template <class T>
std::shared_ptr<bool> LookAtNextDialog(CFitCheck& check, const QString& where,
                                       bool mnemonics = true)
{
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, &check, where, mnemonics] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->deleteLater();
        timer->stop();
        *seen = true;
        check.Widgets(dialog, where, mnemonics);
        dialog->reject();
    });
    timer->start();
    return seen;
}

// Everything the program shows, in the language installed: the window, its
// menus, each message box and dialog it has.
void Visit(CFitCheck& check)
{
    CTestTree tree;
    tree.Build({"d src", "f src/a.txt one", "f src/b.txt two", "f src/alone.dat three",
                "f src/more.txt one", "d tgt", "f tgt/a.txt one", "f tgt/b.txt two",
                "f tgt/more.txt one", "d empty"});
    CWindowDriver w(tree, {"empty"});
    CMainFrame& frame = *w.frame;
    check.Widgets(&frame, QStringLiteral("the window"));
    check.MenuBar(frame.menuBar(), QStringLiteral("the menu bar"));
    for (int id : {ID_VIEW_MENU_BUTTON, ID_RELATIONSHIP_MENU_BUTTON})
        check.Menu(frame.ToolButton(id)->menu(), frame.ToolButton(id)->text());
    // The lists' context menu, as Qt makes it of their actions.
    QMenu context;
    context.addActions(frame.ResultList(kin::ESide::Source).actions());
    check.Menu(&context, QStringLiteral("a result list's menu"));

    CModalAnswerer answerer;
    answerer.OnEachBox([&check](QMessageBox* box) {
        check.Widgets(box, QStringLiteral("the message box \"%1\"").arg(box->text()));
    });
    // Start with no option, then with sets that hold no file.
    w.CheckBoth();
    w.PressStart();
    w.Activate();
    w.Tick(COptionBar::Name);
    w.Check(kin::ESide::Source, w.volumes[0].mountPath, false);
    w.Check(kin::ESide::Source, w.volumes[2].mountPath);
    w.PressStart();
    w.Activate();
    w.Check(kin::ESide::Source, w.volumes[2].mountPath, false);
    w.Check(kin::ESide::Source, w.volumes[0].mountPath);
    w.Check(kin::ESide::Target, w.volumes[1].mountPath, false);
    w.Check(kin::ESide::Target, w.volumes[2].mountPath);
    w.PressStart();
    w.Activate();
    w.Check(kin::ESide::Target, w.volumes[2].mountPath, false);
    w.Check(kin::ESide::Target, w.volumes[1].mountPath);

    // A search that stops at its limit, then a whole one.
    qputenv("KIN_RESULT_ROW_LIMIT", "1");
    w.PressStart();
    w.Activate();
    qunsetenv("KIN_RESULT_ROW_LIMIT");
    w.PressStart();
    w.Activate();
    check.Widgets(&frame, QStringLiteral("the window after a search"));

    // The status bar during a search, at its widest.
    kin::ISearchHost& host = frame.Host();
    host.ShowStatus(0, "Counting of files in the target...");
    host.ShowStatus(1, "Source: 999999 of 999999", 999999, 999999);
    host.EndFileDisplay();
    check.Widgets(frame.statusBar(), QStringLiteral("the status bar during a search"));
    host.ShowStatus(0, std::string());
    host.ShowStatus(1, std::string());
    host.EndFileDisplay();
    answerer.Queue(QMessageBox::No);
    (void)host.AskInterrupt();

    // The commands' dialogs.
    const auto unmatched =
        LookAtNextDialog<CUnmatchedDialog>(check, QStringLiteral("the unmatched source files"));
    frame.Action(ID_SHOW_UNMATCHED)->trigger();
    QVERIFY(*unmatched);
    const auto coverage =
        LookAtNextDialog<CCoverageWindow>(check, QStringLiteral("the folder coverage"));
    frame.Action(ID_SHOW_COVERAGE)->trigger();
    QVERIFY(*coverage);
    const auto exporting =
        LookAtNextDialog<QFileDialog>(check, QStringLiteral("the export dialog"), false);
    frame.Action(ID_FILE_EXPORT)->trigger();
    QVERIFY(*exporting);
    {
        CAboutDlg about(&frame);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        check.Widgets(&about, QStringLiteral("the About box"));
    }
    {
        const std::vector<SUnreadItem> items = {
            {tree.Path("src/closed"), EACCES, kin::EUnreadKind::Folder},
            {tree.Path("src/a.txt"), kin::kErrorChanged, kin::EUnreadKind::File},
            {tree.Path("src/b.txt"), kin::kErrorReplaced, kin::EUnreadKind::File}};
        CUnreadItemsDialog unread(items, w.desktop, &frame);
        unread.show();
        QVERIFY(QTest::qWaitForWindowExposed(&unread));
        check.Widgets(&unread, QStringLiteral("the unread items"));
    }

    // The export's question and its refusals.
    QTemporaryDir out;
    const QString existing = out.filePath(QStringLiteral("kin-results.csv"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    answerer.Queue(QMessageBox::No);
    QVERIFY(!CExportDialog::Save(&frame, frame.Run().Store(), existing, false));
    const QString folder = out.filePath(QStringLiteral("folder.csv"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(!CExportDialog::Save(&frame, frame.Run().Store(), folder, false));
    QVERIFY(!CExportDialog::Save(&frame, frame.Run().Store(),
                                 out.filePath(QStringLiteral("none/kin.csv")), false));

    // A file no program opens, then one that went.
    CResultListCtrl& list = frame.ResultList(kin::ESide::Source);
    list.setCurrentIndex(list.model()->index(0, 0));
    w.desktop->opens = false;
    frame.ResultActions(kin::ESide::Source).Open();
    for (const char* name : {"src/a.txt", "src/b.txt", "src/more.txt"})
        std::remove(tree.Path(name).c_str());
    frame.ResultActions(kin::ESide::Source).Open();

    // More rows than a copy holds, and help that is not there.
    (void)AskLargeCopy(&frame, 250'000, ELargeCopyOf::Selection,
                       frame.Action(ID_FILE_EXPORT)->text());
    CHelpViewer help(out.filePath(QStringLiteral("none.qhc")));
    help.ShowHelp(&frame, 0);
    QStringList seen;
    for (const CModalAnswerer::SSeen& box : answerer.Seen())
        seen << box.text;
    QVERIFY2(seen.size() == 14, qPrintable(seen.join(QStringLiteral(" | "))));
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everythingFits_data();
    void everythingFits();
    void loadsTheUsersLanguage_data();
    void loadsTheUsersLanguage();
    void aboutSaysTheHelpIsEnglish();
    void commandLine_data();
    void commandLine();
};

void TestTranslations::initTestCase()
{
    for (const char* language : {"de", "fr"})
        QVERIFY2(
            QFile::exists(Folder() + QStringLiteral("/kin_%1.qm").arg(QLatin1String(language))),
            qPrintable(Folder()));
}

void TestTranslations::everythingFits_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("fr") << QStringLiteral("fr");
}

// Every dialog, menu and box in the language, and in English: each text
// whole, each mnemonic once in its menu or dialog, and nothing left in
// English that the language words otherwise. English passes the same checks.
void TestTranslations::everythingFits()
{
    QFETCH(QString, language);
    CFitCheck english;
    Visit(english);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(english.Failures().isEmpty(), qPrintable(english.Failures().join(QLatin1Char('\n'))));

    CTranslations translations;
    QVERIFY(translations.Load({language}, Folder()));
    QCOMPARE(translations.Language(), language);
    translations.Install();
    CFitCheck translated;
    Visit(translated);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(translated.Failures().isEmpty(),
             qPrintable(translated.Failures().join(QLatin1Char('\n'))));

    QStringList leftInEnglish;
    const QSet<QString> same = SameAsEnglish(language);
    for (const QString& text : translated.Texts())
        if (english.Texts().contains(text) && !same.contains(text))
            leftInEnglish << text;
    leftInEnglish.sort();
    QVERIFY2(leftInEnglish.isEmpty(), qPrintable(QStringLiteral("left in English: ") +
                                                 leftInEnglish.join(QStringLiteral(" | "))));
    // The scenario reached what it looks at.
    QVERIFY(translated.Texts().size() > 100);
}

void TestTranslations::loadsTheUsersLanguage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("German") << QStringList{QStringLiteral("de")} << QStringLiteral("de");
    QTest::newRow("a country's German")
        << QStringList{QStringLiteral("de_AT"), QStringLiteral("de_Latn_AT")}
        << QStringLiteral("de");
    QTest::newRow("an unknown language, then French")
        << QStringList{QStringLiteral("xx"), QStringLiteral("fr_CA")} << QStringLiteral("fr");
    QTest::newRow("English before German")
        << QStringList{QStringLiteral("en_GB"), QStringLiteral("de")} << QString();
    QTest::newRow("the C locale") << QStringList{QStringLiteral("C")} << QString();
    QTest::newRow("none") << QStringList{} << QString();
}

void TestTranslations::loadsTheUsersLanguage()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, loaded);
    CTranslations translations;
    QCOMPARE(translations.Load(languages, Folder()), !loaded.isEmpty());
    QCOMPARE(translations.Language(), loaded);
    translations.Install();
    const QString ready = QCoreApplication::translate("CMainFrame", "Ready");
    QCOMPARE(ready == QLatin1String("Ready"), loaded.isEmpty());
    QCOMPARE(translations.Text("CMainFrame", "Ready"), ready);
}

// The language line is there exactly when the window is not English.
void TestTranslations::aboutSaysTheHelpIsEnglish()
{
    {
        CAboutDlg about;
        QVERIFY(!about.LanguageLine());
    }
    for (const char* language : {"de", "fr"}) {
        CTranslations translations;
        QVERIFY(translations.Load({QLatin1String(language)}, Folder()));
        translations.Install();
        CAboutDlg about;
        QVERIFY(about.LanguageLine());
        QVERIFY(about.LanguageLine()->text().contains(
            QLatin1String(std::strcmp(language, "de") == 0 ? "Englisch" : "anglais")));
        QVERIFY(about.LanguageLine()->geometry().top() > about.VersionLine()->geometry().bottom());
        QVERIFY(about.LanguageLine()->geometry().bottom() < about.OkButton()->geometry().top());
    }
}

void TestTranslations::commandLine_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("wanted");
    const QString english = QStringLiteral("Displays this help.");
    QTest::newRow("LANGUAGE") << QStringList{QStringLiteral("LANGUAGE=de")}
                              << QStringLiteral("Zeigt diese Hilfe an.");
    QTest::newRow("LC_MESSAGES") << QStringList{QStringLiteral("LC_ALL="),
                                                QStringLiteral("LC_MESSAGES=fr_FR.UTF-8")}
                                 << QStringLiteral("Affiche cette aide.");
    QTest::newRow("LANGUAGE in the C locale")
        << QStringList{QStringLiteral("LANGUAGE=de"), QStringLiteral("LC_ALL=C")} << english;
    QTest::newRow("English first") << QStringList{QStringLiteral("LANGUAGE=en:de")} << english;
    QTest::newRow("a language with none") << QStringList{QStringLiteral("LANGUAGE=ja")} << english;
}

// The program itself finds its translations beside it and reads the
// environment as gettext does.
void TestTranslations::commandLine()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, wanted);
    QProcess kin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    for (const QString& setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    kin.setProcessEnvironment(env);
    kin.start(QStringLiteral(KIN_PROGRAM_KIN), {QStringLiteral("--help")});
    QVERIFY(kin.waitForFinished(60000));
    QCOMPARE(kin.exitCode(), 0);
    const QString help = QString::fromUtf8(kin.readAllStandardOutput());
    QVERIFY2(help.contains(wanted), qPrintable(help));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
