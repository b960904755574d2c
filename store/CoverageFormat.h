#pragma once

#include "store/FolderCoverage.h"

#include <string>

// The records of folder coverage, as kin-search writes them and the
// window's coverage view copies and exports them.
namespace kin {

enum class ECoverageFormat : std::uint8_t
{
    Tab,  // PERCENT TAB COVERED/FILES TAB BYTES TAB FOLDER, one a line
    Null, // the same, each record ended by a NUL instead
    Json, // one object a line
    Csv   // a header, then one record a folder
};

// "99.9%", "100.0%", or "-" for a folder whose subtree holds no file.
std::string CoveragePercentText(const CFolderCoverage::SFolder& folder);

inline constexpr std::string_view kCsvCoverageHeader =
    "percent,covered,tree_covered_files,tree_files,tree_covered_bytes,tree_bytes,"
    "covered_files,files,covered_bytes,bytes,tree_unread,unread,tree_links,links,main_target,"
    "main_target_files,"
    "folder\r\n";

// The header, if the format has one.
void AppendCoverageHeader(std::string& out, ECoverageFormat format);
// The record of coverage.Folders()[i].
void AppendCoverageRecord(std::string& out, const CFolderCoverage& coverage, std::size_t i,
                          ECoverageFormat format);
// The whole output: the header and every folder in order.
std::string CoverageText(const CFolderCoverage& coverage, ECoverageFormat format);

} // namespace kin
