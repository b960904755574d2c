#include "platform/Names.h"

#include "platform/KinPaths.h"

#include <dlfcn.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdint>

// ICU's functions carry its version in their names (u_strFoldCase_72): the
// names are written out through its own renaming.
#define KIN_ICU_NAME2(name) #name
#define KIN_ICU_NAME(name) KIN_ICU_NAME2(name)

namespace kin {

namespace {

// ICU's common library, loaded the first time a name needs more than ASCII:
// most runs meet none, and a program that starts without it starts sooner
// (the window's Qt has it loaded already).
struct SIcu
{
    decltype(&u_strFromUTF8) fromUtf8 = nullptr;
    decltype(&u_strToUTF8) toUtf8 = nullptr;
    decltype(&u_strFoldCase) foldCase = nullptr;
    decltype(&unorm2_getNFDInstance) nfdInstance = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
    const UNormalizer2* nfd = nullptr;
};

std::atomic<bool> g_icuMissing{false};

template <typename Fn> void Bind(void* library, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(::dlsym(library, name));
}

const SIcu* Icu()
{
    static const SIcu icu = [] {
        SIcu loaded;
        void* library =
            ::dlopen("libicuuc.so." KIN_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return loaded;
        Bind(library, KIN_ICU_NAME(u_strFromUTF8), loaded.fromUtf8);
        Bind(library, KIN_ICU_NAME(u_strToUTF8), loaded.toUtf8);
        Bind(library, KIN_ICU_NAME(u_strFoldCase), loaded.foldCase);
        Bind(library, KIN_ICU_NAME(unorm2_getNFDInstance), loaded.nfdInstance);
        Bind(library, KIN_ICU_NAME(unorm2_normalize), loaded.normalize);
        if (loaded.fromUtf8 && loaded.toUtf8 && loaded.foldCase && loaded.nfdInstance &&
            loaded.normalize) {
            UErrorCode status = U_ZERO_ERROR;
            const UNormalizer2* instance = loaded.nfdInstance(&status);
            if (U_SUCCESS(status))
                loaded.nfd = instance;
        }
        return loaded;
    }();
    if (!icu.nfd) {
        g_icuMissing = true;
        return nullptr;
    }
    return &icu;
}

void AppendAsciiFolded(std::string& out, std::string_view s)
{
    const std::size_t at = out.size();
    out.append(s);
    for (std::size_t i = at; i < out.size(); ++i)
        out[i] = AsciiLower(out[i]);
}

// Runs one of ICU's conversions into `out`, which is grown once when the
// first guess of its length was short.
template <typename Step> bool Convert(std::u16string& out, std::size_t guess, Step step)
{
    out.resize(guess);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = step(out.data(), static_cast<std::int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(length));
        status = U_ZERO_ERROR;
        length = step(out.data(), length, status);
    }
    if (U_FAILURE(status))
        return false;
    out.resize(static_cast<std::size_t>(length));
    return true;
}

bool Decompose(const SIcu& icu, const std::u16string& from, std::u16string& to)
{
    return Convert(
        to, from.size() * 2 + 8, [&](char16_t* dest, std::int32_t capacity, UErrorCode& status) {
            return icu.normalize(icu.nfd, from.data(), static_cast<std::int32_t>(from.size()), dest,
                                 capacity, &status);
        });
}

// NFD(full case folding(NFD(name))) of a name that is valid UTF-8, appended
// to `out`; false when ICU fails, which leaves `out` as it was.
bool AppendCaselessKey(std::string& out, std::string_view name)
{
    const SIcu* const loaded = Icu();
    if (!loaded)
        return false;
    const SIcu& icu = *loaded;
    // Names are folded by the listing and by helper threads at once.
    thread_local std::u16string a;
    thread_local std::u16string b;
    if (!Convert(a, name.size(), [&](char16_t* dest, std::int32_t capacity, UErrorCode& status) {
            std::int32_t length = 0;
            icu.fromUtf8(dest, capacity, &length, name.data(),
                         static_cast<std::int32_t>(name.size()), &status);
            return length;
        }))
        return false;
    if (!Decompose(icu, a, b))
        return false;
    if (!Convert(a, b.size() + 8, [&](char16_t* dest, std::int32_t capacity, UErrorCode& status) {
            return icu.foldCase(dest, capacity, b.data(), static_cast<std::int32_t>(b.size()),
                                U_FOLD_CASE_DEFAULT, &status);
        }))
        return false;
    if (!Decompose(icu, a, b))
        return false;
    const std::size_t at = out.size();
    out.resize(at + b.size() * 3);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    icu.toUtf8(out.data() + at, static_cast<std::int32_t>(b.size() * 3), &length, b.data(),
               static_cast<std::int32_t>(b.size()), &status);
    if (U_FAILURE(status)) {
        out.resize(at);
        return false;
    }
    out.resize(at + static_cast<std::size_t>(length));
    return true;
}

} // namespace

bool CaselessMatchingMissing()
{
    return g_icuMissing.load(std::memory_order_relaxed);
}

bool AppendFoldCase(std::string& out, std::string_view name)
{
    const std::size_t at = out.size();
    if (HasNonAscii(name) && IsValidUtf8(name) && AppendCaselessKey(out, name))
        return !EqualsAsciiLowered(std::string_view(out).substr(at), name);
    AppendAsciiFolded(out, name);
    return false;
}

std::string FoldCase(std::string_view name)
{
    std::string key;
    AppendFoldCase(key, name);
    return key;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (!HasNonAscii(a) && !HasNonAscii(b))
        return EqualAsciiIgnoringCase(a, b);
    return FoldCase(a) == FoldCase(b);
}

int CompareTreeOrder(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace kin
