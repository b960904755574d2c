#include "cli/CoverageWriter.h"

#include "cli/PairWriter.h"
#include "cli/Translate.h"

#include <unistd.h>

#include <cerrno>

namespace kin {

void CCoverageWriter::Write(const CFolderCoverage& coverage)
{
    const std::string text = CoverageText(coverage, m_format);
    const int error = WriteWhole(m_fd, text);
    if (error == EPIPE)
        m_readerGone = true;
    else if (error != 0)
        m_writeError = error;
}

std::string CCoverageWriter::VerdictText(const CFolderCoverage& coverage)
{
    std::uint64_t covered = 0;
    for (const CFolderCoverage::SFolder& folder : coverage.Folders())
        covered += folder.Covered() ? 1 : 0;
    const auto all = static_cast<std::uint64_t>(coverage.Folders().size());
    const std::string text =
        all == 1 ? Format(Translate("kin-search",
                                    "%1 of 1 source folder is wholly covered by the target."),
                          {std::to_string(covered)})
                 : Format(TranslateCount("kin-search",
                                         "%1 of %n source folders are wholly covered by the "
                                         "target.",
                                         nullptr, all),
                          {std::to_string(covered)});
    return text + "\n";
}

} // namespace kin
