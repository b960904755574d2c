#include "cli/Translate.h"
#include "tests/support/core/TestTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace {

QByteArray Catalog(const QByteArray& rule, const QList<QByteArrayList>& entries)
{
    QByteArray bytes = "kin-search catalog 1\nplural " + rule + "\n\n";
    for (const QByteArrayList& fields : entries)
        for (const QByteArray& field : fields)
            bytes += field + '\0';
    return bytes;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct SResult
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// kin-search with the environment's language settings replaced by `settings`.
SResult Run(const QStringList& args, const QStringList& settings,
            const QString& program = QStringLiteral(KIN_PROGRAM_KIN_SEARCH))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const QString& setting : settings)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.closeWriteChannel();
    SResult result;
    if (!process.waitForFinished(60000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QStringList Sets(const CTestTree& tree)
{
    return {QStringLiteral("--source"), QString::fromStdString(tree.Path("src")),
            QStringLiteral("--target"), QString::fromStdString(tree.Path("tgt"))};
}

} // namespace

class TestCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageLanguages_data();
    void messageLanguages();
    void format();
    void readsCatalogs_data();
    void readsCatalogs();
    void pluralRules_data();
    void pluralRules();
    void helpAndMessages_data();
    void helpAndMessages();
    void summaryAndCounts_data();
    void summaryAndCounts();
    void pairsAreNeverTranslated();
    void englishWithoutACatalog();
};

void TestCatalog::messageLanguages_data()
{
    QTest::addColumn<QStringList>("environment"); // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    QTest::addColumn<QStringList>("languages");
    const QString unset = QStringLiteral("-");
    QTest::newRow("nothing set") << QStringList{unset, unset, unset, unset} << QStringList{};
    QTest::newRow("LANG") << QStringList{unset, unset, unset, QStringLiteral("de_DE.UTF-8")}
                          << QStringList{QStringLiteral("de_DE")};
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{unset, unset, QStringLiteral("fr_FR@euro"), QStringLiteral("de_DE")}
        << QStringList{QStringLiteral("fr_FR")};
    QTest::newRow("LC_ALL before both")
        << QStringList{unset, QStringLiteral("fr_CA.UTF-8"), QStringLiteral("de"), unset}
        << QStringList{QStringLiteral("fr_CA")};
    QTest::newRow("LANGUAGE's list")
        << QStringList{QStringLiteral("fr:de_AT::en"), unset, unset, QStringLiteral("C.UTF-8")}
        << QStringList{QStringLiteral("fr"), QStringLiteral("de_AT"), QStringLiteral("en")};
    QTest::newRow("LANGUAGE in the C locale")
        << QStringList{QStringLiteral("de"), QStringLiteral("C"), unset, unset} << QStringList{};
    QTest::newRow("LANGUAGE in the POSIX locale")
        << QStringList{QStringLiteral("de"), unset, unset, QStringLiteral("POSIX")}
        << QStringList{};
    QTest::newRow("LANGUAGE with no locale set")
        << QStringList{QStringLiteral("de"), unset, unset, unset} << QStringList{};
    QTest::newRow("an empty LC_ALL counts as unset")
        << QStringList{unset, QString(), unset, QStringLiteral("de_DE")}
        << QStringList{QStringLiteral("de_DE")};
}

void TestCatalog::messageLanguages()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, languages);
    std::vector<QByteArray> values;
    for (const QString& value : environment)
        values.push_back(value.toUtf8());
    const auto at = [&](int i) {
        return environment[i] == QLatin1String("-") ? nullptr : values[std::size_t(i)].constData();
    };
    QStringList got;
    for (const std::string& name : kin::MessageLanguages(at(0), at(1), at(2), at(3)))
        got << QString::fromStdString(name);
    QCOMPARE(got, languages);
}

void TestCatalog::format()
{
    QCOMPARE(kin::Format("%2 and %1", {"a", "b"}), std::string("b and a"));
    // An argument is not read again for placeholders.
    QCOMPARE(kin::Format("%1: %2", {"%2", "x"}), std::string("%2: x"));
    QCOMPARE(kin::Format("100% of %1, %3", {"it"}), std::string("100% of it, %3"));
}

void TestCatalog::readsCatalogs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    const QByteArrayList entry = {"kin-search", "no --source given", "", "1", "kein --source"};
    QTest::newRow("a catalog") << Catalog("1", {entry}) << true;
    QTest::newRow("no entries") << Catalog("2", {}) << true;
    QTest::newRow("another magic")
        << Catalog("1", {entry}).replace("catalog 1", "catalog 2") << false;
    QTest::newRow("an unknown rule") << Catalog("7", {entry}) << false;
    QTest::newRow("cut short") << Catalog("1", {entry}).chopped(3) << false;
    QTest::newRow("too few forms")
        << Catalog("1", {{"kin-search", "%n bytes", "", "2", "%n Byte"}}) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestCatalog::readsCatalogs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kin-search_de.catalog"));
    QVERIFY(Write(path, bytes));
    kin::CMessageCatalog catalog;
    QCOMPARE(catalog.Read(path.toStdString()), read);
    if (!read)
        QVERIFY(catalog.Empty());
}

void TestCatalog::pluralRules_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QStringList>("forms"); // of 0, 1, 2, 11
    QTest::newRow("German") << QByteArray("1")
                            << QStringList{QStringLiteral("0 Bytes"), QStringLiteral("1 Byte"),
                                           QStringLiteral("2 Bytes"), QStringLiteral("11 Bytes")};
    QTest::newRow("French") << QByteArray("2")
                            << QStringList{QStringLiteral("0 octet"), QStringLiteral("1 octet"),
                                           QStringLiteral("2 octets"), QStringLiteral("11 octets")};
}

// The process's catalog, loaded from a folder of its own: the form a count
// takes, and English for what the catalog does not hold.
void TestCatalog::pluralRules()
{
    QFETCH(QByteArray, rule);
    QFETCH(QStringList, forms);
    const QByteArray one = forms[1].section(QLatin1Char(' '), 1).toUtf8();
    const QByteArray many = forms[2].section(QLatin1Char(' '), 1).toUtf8();
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("kin-search_xx.catalog")),
                  Catalog(rule, {{"kin-search", "%n bytes", "", "2", "%n " + one, "%n " + many},
                                 {"kin-search", "y", "", "1", "j"}})));
    QCOMPARE(kin::LoadMessages({"xx_YY"}, dir.path().toStdString()), std::string("xx"));
    const std::uint64_t counts[] = {0, 1, 2, 11};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(QString::fromStdString(
                     kin::TranslateCount("kin-search", "%n bytes", nullptr, counts[i])),
                 forms[i]);
    QCOMPARE(std::string(kin::Translate("kin-search", "y")), std::string("j"));
    QCOMPARE(std::string(kin::Translate("kin-search", "n")), std::string("n"));
    QCOMPARE(std::string(kin::Translate("SearchRun", "y")), std::string("y"));
    // English, C and POSIX end the search before any catalog is read.
    QCOMPARE(kin::LoadMessages({"en_GB", "xx"}, dir.path().toStdString()), std::string());
    QCOMPARE(kin::LoadMessages({"C", "xx"}, dir.path().toStdString()), std::string());
}

void TestCatalog::helpAndMessages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("wanted"); // in standard output and error together
    const QStringList de{QStringLiteral("LANGUAGE=de")};
    const QStringList fr{QStringLiteral("LANGUAGE=fr")};
    QTest::newRow("German help") << QStringList{QStringLiteral("--help")} << de << 0
                                 << QStringLiteral("Aufruf: kin-search [--name]");
    QTest::newRow("French help") << QStringList{QStringLiteral("--help")} << fr << 0
                                 << QStringLiteral("Options de similarité (au moins une)\u00a0:");
    QTest::newRow("German version")
        << QStringList{QStringLiteral("--version")} << de << 0
        << QStringLiteral("kin-search (Kin) %1\nCopyright (C) 2026 Velmora Lab\nLizenz GPLv3+")
               .arg(QLatin1String(KIN_VERSION));
    QTest::newRow("a usage error")
        << QStringList{QStringLiteral("--size"), QStringLiteral("--target"), QStringLiteral("x")}
        << de << 2 << QStringLiteral("kin-search: kein --source angegeben\nAufruf: kin-search");
    QTest::newRow("its hint") << QStringList{QStringLiteral("--size")} << fr << 2
                              << QStringLiteral("Saisissez «\u00a0kin-search --help\u00a0» pour");
    QTest::newRow("a stop message")
        << QStringList{QStringLiteral("--source"), QStringLiteral("/dev/null/x"),
                       QStringLiteral("--target"), QStringLiteral("/")}
        << de << 2 << QStringLiteral("kin-search: Wählen Sie mindestens eine Option");
    QTest::newRow("LC_MESSAGES alone")
        << QStringList{QStringLiteral("--help")}
        << QStringList{QStringLiteral("LC_ALL="), QStringLiteral("LC_MESSAGES=fr_FR.UTF-8")} << 0
        << QStringLiteral("Utilisation\u00a0: kin-search");
    QTest::newRow("a region's German")
        << QStringList{QStringLiteral("--help")}
        << QStringList{QStringLiteral("LANGUAGE=de_CH.UTF-8")} << 0 << QStringLiteral("Aufruf:");
    QTest::newRow("LANGUAGE in the C locale")
        << QStringList{QStringLiteral("--help")}
        << QStringList{QStringLiteral("LANGUAGE=de"), QStringLiteral("LC_ALL=C")} << 0
        << QStringLiteral("Usage: kin-search");
    QTest::newRow("English first")
        << QStringList{QStringLiteral("--help")} << QStringList{QStringLiteral("LANGUAGE=en:de")}
        << 0 << QStringLiteral("Usage: kin-search");
    QTest::newRow("a language with none, then French")
        << QStringList{QStringLiteral("--help")} << QStringList{QStringLiteral("LANGUAGE=ja:fr")}
        << 0 << QStringLiteral("Utilisation\u00a0:");
}

void TestCatalog::helpAndMessages()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, settings);
    QFETCH(int, status);
    QFETCH(QString, wanted);
    const SResult result = Run(args, settings);
    QCOMPARE(result.status, status);
    const QString said = QString::fromUtf8(result.out + result.err);
    QVERIFY2(said.contains(wanted), qPrintable(said));
}

void TestCatalog::summaryAndCounts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("German, one") << QStringLiteral("de") << 1
                                 << QStringLiteral("Bei den gewählten Optionen der Ähnlichkeit\n"
                                                   "gibt es 1 ähnliche Datei im Ziel\n"
                                                   "zu 1 Datei der Quelle.\n")
                                 << QStringLiteral("1 von 2 Quelldateien hat keine ähnliche "
                                                   "Zieldatei (1 Byte).\n");
    QTest::newRow("German, none")
        << QStringLiteral("de") << 0
        << QStringLiteral("Bei den gewählten Optionen der Ähnlichkeit\n"
                          "gibt es 0 ähnliche Dateien im Ziel\nzu 0 Dateien der Quelle.\n")
        << QStringLiteral("2 von 2 Quelldateien haben keine ähnliche Zieldatei (2 Bytes).\n");
    QTest::newRow("French, none")
        << QStringLiteral("fr") << 0
        << QStringLiteral(
               "Selon les options de similarité choisies,\n"
               "il y a 0 fichier similaire dans la cible\npour 0 fichier de la source.\n")
        << QStringLiteral("2 fichiers sources sur 2 n’ont aucun fichier cible similaire "
                          "(2 octets).\n");
    QTest::newRow("French, one")
        << QStringLiteral("fr") << 1
        << QStringLiteral(
               "Selon les options de similarité choisies,\n"
               "il y a 1 fichier similaire dans la cible\npour 1 fichier de la source.\n")
        << QStringLiteral("1 fichier source sur 2 n’a aucun fichier cible similaire (1 octet).\n");
}

// The summary and --unmatched's count in each form the languages' rules give.
void TestCatalog::summaryAndCounts()
{
    QFETCH(QString, language);
    QFETCH(int, pairs);
    QFETCH(QString, summary);
    QFETCH(QString, verdict);
    CTestTree tree;
    tree.Build({"d src", "f src/a x", "f src/b y", "d tgt", "f tgt/c z"});
    if (pairs == 1)
        tree.File("tgt/a", "x");
    const QStringList settings{QStringLiteral("LANGUAGE=") + language};
    const SResult found = Run(QStringList{QStringLiteral("--content")} + Sets(tree), settings);
    QCOMPARE(found.status, pairs == 1 ? 0 : 1);
    QCOMPARE(QString::fromUtf8(found.err), summary);
    const SResult unmatched =
        Run(QStringList{QStringLiteral("--content"), QStringLiteral("--unmatched")} + Sets(tree),
            settings);
    QCOMPARE(QString::fromUtf8(unmatched.err), summary + verdict);
}

// Paths, JSON keys and the CSV header are the same in every language.
void TestCatalog::pairsAreNeverTranslated()
{
    CTestTree tree;
    tree.Build({"d src", "f src/a x", "d tgt", "f tgt/a x"});
    for (const char* format : {"--print0", "--json", "--csv"}) {
        for (const char* option : {"--name", "--unmatched"}) {
            const QStringList args = QStringList{QLatin1String(format), QLatin1String(option),
                                                 QStringLiteral("--name")} +
                                     Sets(tree);
            const SResult english = Run(args, {});
            const SResult german = Run(args, {QStringLiteral("LANGUAGE=de")});
            QCOMPARE(german.status, english.status);
            QCOMPARE(german.out, english.out);
            QVERIFY(german.err != english.err);
        }
    }
}

// A copy of the program away from its share folder speaks English.
void TestCatalog::englishWithoutACatalog()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("kin-search"));
    QVERIFY(QFile::copy(QStringLiteral(KIN_PROGRAM_KIN_SEARCH), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    const SResult result = Run({QStringLiteral("--help")}, {QStringLiteral("LANGUAGE=de")}, copy);
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.startsWith("Usage: kin-search"));
}

QTEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
