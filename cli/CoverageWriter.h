#pragma once

#include "store/CoverageFormat.h"

#include <string>

namespace kin {

// Writes the folder coverage of a finished run to a descriptor, whole:
// nothing is written for a run that did not end, so a partial answer never
// reads as one.
class CCoverageWriter
{
public:
    CCoverageWriter(int fd, ECoverageFormat format) : m_fd(fd), m_format(format) {}

    void Write(const CFolderCoverage& coverage);
    // The errno of a failed write other than a closed pipe, else 0.
    int WriteError() const { return m_writeError; }
    bool ReaderGone() const { return m_readerGone; }

    // The verdict at the end of standard error: how many source folders are
    // wholly covered.
    static std::string VerdictText(const CFolderCoverage& coverage);

private:
    int m_fd;
    ECoverageFormat m_format;
    int m_writeError = 0;
    bool m_readerGone = false;
};

} // namespace kin
