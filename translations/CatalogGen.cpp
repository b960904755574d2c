// Writes kin-search's catalog of one language from its .ts file: the finished
// translations of the contexts named, in the form cli/Translate.cpp reads.
//   kin-translation-catalog INPUT.ts OUTPUT CONTEXT...
// A language must have its plural rule here and in CMessageCatalog::FormOf.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

struct SMessage
{
    QString context;
    QString source;
    QString comment;
    QStringList forms;
    bool finished = true;
};

// The rule of CMessageCatalog::FormOf for a language, -1 for one not known.
int PluralRule(const QString& language)
{
    const QString code = language.section(QLatin1Char('_'), 0, 0);
    static const QHash<QString, int> rules = {
        {QStringLiteral("de"), 1}, {QStringLiteral("en"), 1}, {QStringLiteral("nl"), 1},
        {QStringLiteral("sv"), 1}, {QStringLiteral("da"), 1}, {QStringLiteral("nb"), 1},
        {QStringLiteral("it"), 1}, {QStringLiteral("es"), 1}, {QStringLiteral("fi"), 1},
        {QStringLiteral("fr"), 2}, {QStringLiteral("ja"), 0}, {QStringLiteral("zh"), 0},
        {QStringLiteral("ko"), 0},
    };
    return rules.value(code, -1);
}

bool ReadMessage(QXmlStreamReader& xml, const QString& context, SMessage& message)
{
    message.context = context;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QStringView type = xml.attributes().value(QLatin1String("type"));
            message.finished = type.isEmpty();
            bool numerus = false;
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters()) {
                    text += xml.text();
                } else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                    numerus = true;
                    message.forms << xml.readElementText();
                } else if (xml.isEndElement() && xml.name() == QLatin1String("translation")) {
                    break;
                }
            }
            if (!numerus)
                message.forms << text;
        } else {
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

void Append(QByteArray& out, const QString& field)
{
    out += field.toUtf8();
    out += '\0';
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: kin-translation-catalog INPUT.ts OUTPUT CONTEXT...\n", stderr);
        return 2;
    }
    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(input.errorString()));
        return 1;
    }
    const QStringList contexts = args.mid(3);

    QXmlStreamReader xml(&input);
    QString language;
    QList<SMessage> messages;
    if (xml.readNextStartElement() && xml.name() == QLatin1String("TS")) {
        language = xml.attributes().value(QLatin1String("language")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("context")) {
                xml.skipCurrentElement();
                continue;
            }
            QString context;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("name")) {
                    context = xml.readElementText();
                } else if (xml.name() == QLatin1String("message")) {
                    SMessage message;
                    if (ReadMessage(xml, context, message))
                        messages << message;
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    if (xml.hasError() || language.isEmpty()) {
        std::fprintf(stderr, "%s: not a translation file: %s\n", qPrintable(args[1]),
                     qPrintable(xml.errorString()));
        return 1;
    }
    const int rule = PluralRule(language);
    if (rule < 0) {
        std::fprintf(stderr,
                     "%s: no plural rule is known for %s: add it to %s and to "
                     "CMessageCatalog::FormOf in cli/Translate.cpp\n",
                     qPrintable(args[1]), qPrintable(language), __FILE__);
        return 1;
    }

    QByteArray out = "kin-search catalog 1\nplural " + QByteArray::number(rule) + "\n\n";
    for (const SMessage& message : std::as_const(messages)) {
        // An unfinished text stays English, as in the window.
        if (!contexts.contains(message.context) || !message.finished || message.forms.isEmpty() ||
            message.forms.size() > 9 || message.forms.contains(QString()))
            continue;
        Append(out, message.context);
        Append(out, message.source);
        Append(out, message.comment);
        Append(out, QString::number(message.forms.size()));
        for (const QString& form : message.forms)
            Append(out, form);
    }
    QSaveFile output(args[2]);
    if (!output.open(QIODevice::WriteOnly) || output.write(out) != out.size() || !output.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[2]), qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}
