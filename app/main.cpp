#include "KinApp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>

namespace {
constexpr int kExitUsage = 2;

// The same form as kin-search's.
const char kVersion[] =
    "kin (Kin) " KIN_VERSION "\n"
    "Copyright (C) 2026 Velmora Lab\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Find similar files: check a source and a target set in the window, tick the\n"
        "options of similarity and press Start. kin-search is the same engine for the\n"
        "command line. Qt's own options, such as -platform NAME, are accepted too."));
    // "-platform" is one of Qt's words, never the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

int UsageError(const QString& text)
{
    std::fprintf(stderr, "kin: %s\nTry 'kin --help'.\n", qPrintable(text));
    return kExitUsage;
}
} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");

    // --help and --version are answered before anything opens the window
    // system, so they work with no display. Qt's own options are unknown to
    // this first reading and are left to QApplication.
    QCommandLineParser parser;
    Describe(parser);
    // Not addHelpOption(): its --help-all lists Qt's options, which only a
    // QApplication connected to a display knows.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(version)) {
        // The usage line names the program as it was started.
        const QCoreApplication core(argc, argv);
        const QString text = parser.isSet(help) ? parser.helpText() : QString::fromUtf8(kVersion);
        std::fputs(qPrintable(text), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    CKinApp app(argc, argv);
    // QApplication has taken its own options out; whatever is left is not ours.
    if (!parser.parse(app.arguments()))
        return UsageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument '%1'")
                              .arg(parser.positionalArguments().constFirst()));
    if (!app.InitInstance())
        return 0;
    app.exec();
    return 0;
}
