#include "cli/Translate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kin {

namespace {

constexpr std::string_view kMagic = "kin-search catalog 1\n";

// The catalog of the process, read once at start, before anything is said.
CMessageCatalog g_catalog;
// The user's locale for the C library's own messages; null for none.
locale_t g_libraryLocale = nullptr;

std::string Key(std::string_view context, std::string_view text, std::string_view comment)
{
    std::string key;
    key.reserve(context.size() + text.size() + comment.size() + 2);
    key.append(context).append(1, '\x04').append(text).append(1, '\x04').append(comment);
    return key;
}

bool ReadFile(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// The next field ended by a NUL at `at`; false when none is left.
bool NextField(std::string_view data, std::size_t& at, std::string_view& field)
{
    const std::size_t end = data.find('\0', at);
    if (end == std::string_view::npos)
        return false;
    field = data.substr(at, end - at);
    at = end + 1;
    return true;
}

std::string_view Name(std::string_view language)
{
    // "de_DE.UTF-8@euro" names the language "de_DE".
    return language.substr(0, language.find_first_of(".@"));
}

bool IsEnglishOrC(std::string_view name)
{
    return name == "C" || name == "POSIX" || name == "en" || name.substr(0, 3) == "en_";
}

const char* Set(const char* value)
{
    return value && *value ? value : nullptr;
}

std::string ProgramFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string program(path, static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

} // namespace

std::vector<std::string> MessageLanguages(const char* language, const char* all,
                                          const char* messages, const char* lang)
{
    const char* locale = Set(all) ? all : Set(messages) ? messages : Set(lang) ? lang : nullptr;
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        return {};
    std::vector<std::string> names;
    const std::string_view list = Set(language) ? language : locale;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view name = Name(list.substr(start, end - start));
        if (!name.empty())
            names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

bool CMessageCatalog::Read(const std::string& path)
{
    m_entries.clear();
    std::string bytes;
    if (!ReadFile(path, bytes) || bytes.compare(0, kMagic.size(), kMagic) != 0)
        return false;
    const std::string_view data(bytes);
    std::size_t at = kMagic.size();
    const std::size_t lineEnd = data.find('\n', at);
    const std::string_view rule = "plural ";
    if (lineEnd == std::string_view::npos || data.compare(at, rule.size(), rule) != 0 ||
        lineEnd + 1 >= data.size() || data[lineEnd + 1] != '\n')
        return false;
    const std::string_view ruleText = data.substr(at + rule.size(), lineEnd - at - rule.size());
    if (ruleText != "0" && ruleText != "1" && ruleText != "2")
        return false;
    m_rule = ruleText[0] - '0';
    at = lineEnd + 2;
    std::unordered_map<std::string, std::vector<std::string>> entries;
    while (at < data.size()) {
        std::string_view context, source, comment, count;
        if (!NextField(data, at, context) || !NextField(data, at, source) ||
            !NextField(data, at, comment) || !NextField(data, at, count) || count.size() != 1 ||
            count[0] < '1' || count[0] > '9')
            return false;
        std::vector<std::string> forms;
        for (int i = 0; i < count[0] - '0'; ++i) {
            std::string_view form;
            if (!NextField(data, at, form))
                return false;
            forms.emplace_back(form);
        }
        entries[Key(context, source, comment)] = std::move(forms);
    }
    m_entries = std::move(entries);
    return true;
}

std::size_t CMessageCatalog::FormOf(std::uint64_t count) const
{
    switch (m_rule) {
    case 1:
        return count == 1 ? 0 : 1;
    case 2:
        return count <= 1 ? 0 : 1;
    default:
        return 0;
    }
}

const std::string* CMessageCatalog::Find(std::string_view context, std::string_view text,
                                         std::string_view comment, std::uint64_t count) const
{
    if (m_entries.empty())
        return nullptr;
    const auto found = m_entries.find(Key(context, text, comment));
    if (found == m_entries.end())
        return nullptr;
    const std::vector<std::string>& forms = found->second;
    const std::size_t form = FormOf(count);
    return &forms[form < forms.size() ? form : forms.size() - 1];
}

std::string LoadMessages(const std::vector<std::string>& languages, const std::string& folder)
{
    for (const std::string& name : languages) {
        if (IsEnglishOrC(name))
            return {};
        const std::string language = name.substr(0, name.find('_'));
        for (const std::string& candidate : {name, language}) {
            if (g_catalog.Read(folder + "/kin-search_" + candidate + ".catalog")) {
                if (g_libraryLocale)
                    ::freelocale(g_libraryLocale);
                g_libraryLocale = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", nullptr);
                return candidate;
            }
            if (candidate == language)
                break;
        }
    }
    return {};
}

std::string LoadUserMessages()
{
    const std::vector<std::string> languages =
        MessageLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                         std::getenv("LANG"));
    if (languages.empty() || IsEnglishOrC(languages.front()))
        return {};
    return LoadMessages(languages, ProgramFolder() + "/../share/kin/translations");
}

const char* Translate(const char* context, const char* text, const char* comment)
{
    const std::string* found = g_catalog.Find(context, text, comment ? comment : "", 1);
    return found ? found->c_str() : text;
}

std::string TranslateCount(const char* context, const char* text, const char* comment,
                           std::uint64_t count)
{
    const std::string* found = g_catalog.Find(context, text, comment ? comment : "", count);
    const std::string_view form = found ? std::string_view(*found) : std::string_view(text);
    const std::string digits = std::to_string(count);
    std::string out;
    out.reserve(form.size() + digits.size());
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 'n') {
            out += digits;
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

std::string Format(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '1');
            if (index < args.size()) {
                out.append(args.begin()[index]);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string SystemReason(int error)
{
    return g_libraryLocale ? ::strerror_l(error, g_libraryLocale) : std::strerror(error);
}

CLibraryMessages::CLibraryMessages()
{
    if (g_libraryLocale)
        m_previous = ::uselocale(g_libraryLocale);
}

CLibraryMessages::~CLibraryMessages()
{
    if (m_previous)
        ::uselocale(m_previous);
}

} // namespace kin
