#include "results/ResultFormat.h"

#include "platform/DisplayText.h"
#include "platform/KinPaths.h"
#include "platform/LocalTime.h"

#include <QCoreApplication>

#include <limits>
#include <string>

namespace kin {

QString SizeText(std::uint64_t size)
{
    const std::string digits = std::to_string(size);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(' ');
        text.push_back(digits[i]);
    }
    return QCoreApplication::translate("ResultFormat", "%1 bytes", nullptr, TextCount(size))
        .arg(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

int TextCount(std::uint64_t count)
{
    constexpr std::uint64_t kMost = std::numeric_limits<int>::max();
    constexpr std::uint64_t kBillion = 1'000'000'000;
    return static_cast<int>(count <= kMost ? count : kBillion + count % kBillion);
}

QString FolderText(std::string_view fullPath)
{
    return VisibleText(FolderOf(fullPath));
}

QString ModifiedText(std::int64_t seconds)
{
    // strftime writes in the locale's own encoding.
    const std::string text = FormatLocalTime(seconds);
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kin
