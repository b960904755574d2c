#include "app/KinApp.h"
#include "app/Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

// The translations, loaded before anything is said; installed once an
// application exists. Main's own.
const CTranslations* g_translations = nullptr;

// The same form as kin-search's.
QString VersionText()
{
    return QStringLiteral("kin (Kin) " KIN_VERSION "\n") +
           QCoreApplication::translate(
               "main",
               "Copyright (C) 2026 Velmora Lab\n"
               "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n");
}

QCommandLineOption HelpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                              QCoreApplication::translate("main", "Displays this help."));
}

void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Find similar files: check a source and a target set in the window, tick the\n"
                "options of similarity and press Start. kin-search is the same engine for the\n"
                "command line. Qt's own options, such as -platform NAME, are accepted too."));
    // "-platform" is one of Qt's words, never the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

int UsageError(const QString& text)
{
    std::fprintf(stderr, "kin: %s\n%s\n", qPrintable(text),
                 qPrintable(QCoreApplication::translate("main", "Try 'kin --help'.")));
    return kExitUsage;
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether Qt has a window system to try: a display in the environment, or a
// platform chosen in it or on the command line (-platform offscreen needs no
// display at all). Without one, Qt would abort with a core dump.
bool HasWindowSystem(int argc, char* argv[])
{
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0)
            ++arg;
        if (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "-display") == 0)
            return true;
    }
    return false;
}

// "DISPLAY=:1, QT_QPA_PLATFORM=xcb": what Qt was told to open.
std::string WindowSystemSettings()
{
    std::string settings;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (IsSet(name))
            settings +=
                (settings.empty() ? "" : ", ") + std::string(name) + "=" + std::getenv(name);
    }
    return settings.empty() ? std::string() : settings;
}

// Said before any application exists, so the translations are asked directly.
int NoDisplay(const char* why, const std::string& settings = {})
{
    const char* need = QT_TRANSLATE_NOOP(
        "main", "%1; kin needs a graphical session: start it from one (or set DISPLAY), or "
                "use kin-search on the command line");
    QString reason = g_translations->Text("main", why);
    if (!settings.empty())
        reason = reason.arg(QString::fromStdString(settings));
    std::fprintf(stderr, "kin: %s\n", qPrintable(g_translations->Text("main", need).arg(reason)));
    return kExitNoDisplay;
}

// While QApplication opens the window system, Qt's verdict on a display it
// cannot reach is a fatal message and an abort, which would tell the user to
// reinstall. Its notes on the plugins it tried are held back until the
// application stands, and dropped if it never does.
struct SHeldMessage
{
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};
QtMessageHandler g_previousHandler = nullptr;
std::vector<SHeldMessage> g_heldMessages;

void WhileOpeningDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const std::string settings = WindowSystemSettings();
        if (settings.empty())
            NoDisplay(QT_TRANSLATE_NOOP("main", "no window system could be reached (DISPLAY and "
                                                "WAYLAND_DISPLAY are unset)"));
        else
            NoDisplay(QT_TRANSLATE_NOOP("main", "no window system could be reached (%1)"),
                      settings);
        std::fflush(stderr);
        std::_Exit(kExitNoDisplay);
    }
    if (context.category && std::strcmp(context.category, "qt.qpa.plugin") == 0) {
        g_heldMessages.push_back(
            {type, context.category, context.file, context.function, context.line, text});
        return;
    }
    g_previousHandler(type, context, text);
}

void OpenedDisplay()
{
    qInstallMessageHandler(g_previousHandler);
    for (const SHeldMessage& m : g_heldMessages) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                         m.category.constData());
        g_previousHandler(m.type, context, m.text);
    }
    g_heldMessages.clear();
}
} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    CTranslations translations;
    translations.Load(CTranslations::UserLanguages(), CTranslations::ProgramFolder());
    g_translations = &translations;

    // --help and --version are answered before anything opens the window
    // system, so they work with no display. Qt's own options are unknown to
    // this first reading and are left to QApplication.
    QCommandLineParser parser;
    Describe(parser);
    // Not addHelpOption(): its --help-all lists Qt's options, which only a
    // QApplication connected to a display knows.
    const QCommandLineOption help = HelpOption();
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(version)) {
        // The usage line names the program as it was started.
        const QCoreApplication core(argc, argv);
        translations.Install();
        // Described again now that its texts can be translated.
        QCommandLineParser shown;
        Describe(shown);
        shown.addOption(HelpOption());
        shown.addVersionOption();
        const QString text = parser.isSet(help) ? shown.helpText() : VersionText();
        std::fputs(qPrintable(text), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    if (!HasWindowSystem(argc, argv))
        return NoDisplay(
            QT_TRANSLATE_NOOP("main", "no display (DISPLAY and WAYLAND_DISPLAY are unset)"));

    g_previousHandler = qInstallMessageHandler(WhileOpeningDisplay);
    CKinApp app(argc, argv);
    OpenedDisplay();
    translations.Install();
    // QApplication has taken its own options out; whatever is left is not ours.
    if (!parser.parse(app.arguments()))
        return UsageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return UsageError(QCoreApplication::translate("main", "unexpected argument '%1'")
                              .arg(parser.positionalArguments().constFirst()));
    if (!app.InitInstance())
        return 0;
    app.exec();
    return 0;
}
