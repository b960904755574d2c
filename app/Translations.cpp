#include "app/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

namespace {

bool IsEnglishOrC(const QString& name)
{
    return name == QLatin1String("C") || name == QLatin1String("POSIX") ||
           name.section(QLatin1Char('_'), 0, 0) == QLatin1String("en");
}

QByteArray MessagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

QStringList CTranslations::UserLanguages()
{
    // Qt reads LANGUAGE even in the C locale, where gettext, and so every
    // other program on the desktop and kin-search, ignores it.
    const QByteArray locale = MessagesLocale();
    if (locale.isEmpty() || locale == "C" || locale == "POSIX")
        return {};
    QStringList names;
    for (QString name : QLocale::system().uiLanguages()) {
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QString CTranslations::ProgramFolder()
{
    const QFileInfo program(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return program.absolutePath() + QLatin1String("/../share/kin/translations");
}

bool CTranslations::Load(const QStringList& languages, const QString& folder)
{
    for (const QString& name : languages) {
        if (IsEnglishOrC(name))
            return false;
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        for (const QString& candidate : {name, language}) {
            const QString file = folder + QLatin1String("/kin_") + candidate + QLatin1String(".qm");
            if (QFileInfo::exists(file) && m_kin.load(file)) {
                m_language = candidate;
                const QString qt = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
                m_qtLoaded = m_qt.load(QLatin1String("qtbase_") + candidate, qt) ||
                             m_qt.load(QLatin1String("qtbase_") + language, qt);
                return true;
            }
            if (candidate == language)
                break;
        }
    }
    return false;
}

void CTranslations::Install()
{
    if (m_language.isEmpty())
        return;
    if (m_qtLoaded)
        QCoreApplication::installTranslator(&m_qt);
    QCoreApplication::installTranslator(&m_kin);
}

QString CTranslations::Text(const char* context, const char* source) const
{
    const QString text = m_language.isEmpty() ? QString() : m_kin.translate(context, source);
    return text.isEmpty() ? QString::fromUtf8(source) : text;
}
