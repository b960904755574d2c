#pragma once

#include <clocale>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// kin-search's messages in the user's language, without Qt. The build writes
// the translations of what kin-search and the engine say into a catalog per
// language (translations/CatalogGen.cpp), installed beside the window's .qm
// files; lupdate is told that Translate and TranslateCount stand for
// QCoreApplication::translate, so their literal texts are what it collects.
// Pairs, paths, JSON keys and the CSV header are never translated.
namespace kin {

// The languages messages are wanted in, best first, from the values of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG (null for unset), read as gettext
// reads them: LANGUAGE's list counts unless the messages' locale (the first
// of the other three that is set) is "C" or "POSIX". Each name is without its
// codeset and modifier ("de_DE", "fr"); none when the locale is C.
std::vector<std::string> MessageLanguages(const char* language, const char* all,
                                          const char* messages, const char* lang);

// The translations of one language. The file holds a line "kin-search
// catalog 1", a line "plural RULE", an empty line, then for each text its
// context, source, disambiguation, number of forms and forms, each ended by a
// NUL byte.
class CMessageCatalog
{
public:
    // False, holding nothing, when `path` cannot be read or is no catalog.
    bool Read(const std::string& path);
    bool Empty() const { return m_entries.empty(); }
    // The form for `count`; null when the text has no translation.
    const std::string* Find(std::string_view context, std::string_view text,
                            std::string_view comment, std::uint64_t count) const;
    // The form a count takes under the language's rule: 0 for one form,
    // 1 for "n == 1 ? first : second" (German), 2 for "n <= 1 ? first :
    // second" (French), as Qt's own rules give them.
    std::size_t FormOf(std::uint64_t count) const;

private:
    std::unordered_map<std::string, std::vector<std::string>> m_entries;
    int m_rule = 0;
};

// Loads the catalog of the first of `languages` that `folder` holds
// ("kin-search_de_DE.catalog", then "kin-search_de.catalog"); English, "C"
// and "POSIX" end the search with none. Returns the language loaded, empty
// for none. Reads nothing when the first language is English.
std::string LoadMessages(const std::vector<std::string>& languages, const std::string& folder);
// The same for the user's languages and the folder beside this program
// (../share/kin/translations from its own folder, in the build tree as once
// installed). Reads nothing when messages are English or in the C locale.
std::string LoadUserMessages();

// The text as the user reads it: its translation, or `text` itself.
const char* Translate(const char* context, const char* text, const char* comment = nullptr);
// A text with a count: its form for `count` by the language's rule, with %n
// replaced by the count's digits. English keeps the text's one form, so a
// caller gives a text of its own for a count of 1 where English has one.
std::string TranslateCount(const char* context, const char* text, const char* comment,
                           std::uint64_t count);
// `text` with %1 to %9 replaced by `args`, in one pass: an argument is never
// read for placeholders itself.
std::string Format(std::string_view text, std::initializer_list<std::string_view> args);

// The system's reason for an errno value, in the language of the messages
// when the C library has it in that language (libc-l10n) and the locale the
// environment names exists; English otherwise.
std::string SystemReason(int error);

// While it lives, the C library's own messages (getopt's) are in the language
// of the messages, as SystemReason's are. The process's locale stays "C"
// otherwise: names are matched by their bytes, whatever the locale says.
class CLibraryMessages
{
public:
    CLibraryMessages();
    ~CLibraryMessages();
    CLibraryMessages(const CLibraryMessages&) = delete;
    CLibraryMessages& operator=(const CLibraryMessages&) = delete;

private:
    locale_t m_previous = nullptr;
};

} // namespace kin
