#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// The window's translations for the user's language: ours (kin_LANG.qm) and
// Qt's own, for its standard buttons and dialogs (qtbase_LANG.qm). Texts
// with no translation stay English.
class CTranslations
{
public:
    // The user's languages, best first, as gettext reads the environment:
    // LANGUAGE's list unless the messages' locale (LC_ALL, LC_MESSAGES, LANG)
    // is "C" or "POSIX", else the locale's language; none in the C locale.
    static QStringList UserLanguages();
    // Our .qm files beside this program: share/kin/translations next to its
    // folder, in the build tree as once installed.
    static QString ProgramFolder();

    // Loads ours for the first of `languages` that `folder` has ("de_AT" is
    // looked for as "de_AT", then "de"), and Qt's of the same language where
    // it has them. English, "C" and "POSIX" end the search with none. Reads
    // nothing when the first language is English. False when none was loaded.
    bool Load(const QStringList& languages, const QString& folder);
    // The language loaded ("de"); empty for English.
    const QString& Language() const { return m_language; }
    // Puts them in the application's use (once it exists); they leave it when
    // this object goes.
    void Install();
    // A text of `context` in the language loaded, before any application
    // exists to ask.
    QString Text(const char* context, const char* source) const;

private:
    QTranslator m_kin;
    QTranslator m_qt;
    QString m_language;
    bool m_qtLoaded = false;
};
