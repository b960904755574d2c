#include "results/ResultFormat.h"

#include "platform/DisplayText.h"
#include "platform/KinPaths.h"
#include "platform/LocalTime.h"

#include <string>

namespace kin {

QString SizeText(std::uint64_t size)
{
    const std::string digits = std::to_string(size);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3 + 6);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(' ');
        text.push_back(digits[i]);
    }
    text.append(" bytes");
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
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
