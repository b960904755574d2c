#include "store/CoverageFormat.h"

#include "store/PairFormat.h"

#include <charconv>

namespace kin {

namespace {

void AppendNumber(std::string& out, std::uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendMember(std::string& out, std::string_view name, std::uint64_t value)
{
    out.append(",\"");
    out.append(name);
    out.append("\":");
    AppendNumber(out, value);
}

void AppendField(std::string& out, std::uint64_t value)
{
    AppendNumber(out, value);
    out.push_back(',');
}

// Tenths as a decimal with one digit after the point.
void AppendTenths(std::string& out, int tenths)
{
    AppendNumber(out, static_cast<std::uint64_t>(tenths / 10));
    out.push_back('.');
    out.push_back(static_cast<char>('0' + tenths % 10));
}

} // namespace

std::string CoveragePercentText(const CFolderCoverage::SFolder& folder)
{
    const int tenths = folder.PercentTenths();
    if (tenths < 0)
        return "-";
    std::string text;
    AppendTenths(text, tenths);
    text.push_back('%');
    return text;
}

void AppendCoverageHeader(std::string& out, ECoverageFormat format)
{
    if (format == ECoverageFormat::Csv)
        out.append(kCsvCoverageHeader);
}

void AppendCoverageRecord(std::string& out, const CFolderCoverage& coverage, std::size_t i,
                          ECoverageFormat format)
{
    const CFolderCoverage::SFolder& folder = coverage.Folders()[i];
    switch (format) {
    case ECoverageFormat::Tab:
    case ECoverageFormat::Null:
        out.append(CoveragePercentText(folder));
        out.push_back('\t');
        AppendNumber(out, folder.treeCoveredFiles);
        out.push_back('/');
        AppendNumber(out, folder.treeFiles);
        out.push_back('\t');
        AppendNumber(out, folder.treeBytes);
        out.push_back('\t');
        out.append(folder.path);
        out.push_back(format == ECoverageFormat::Null ? '\0' : '\n');
        break;
    case ECoverageFormat::Json: {
        out.push_back('{');
        AppendJsonPathMember(out, "folder", folder.path);
        out.append(",\"percent\":");
        const int tenths = folder.PercentTenths();
        if (tenths < 0)
            out.append("null");
        else
            AppendTenths(out, tenths);
        out.append(folder.Covered() ? ",\"covered\":true" : ",\"covered\":false");
        AppendMember(out, "files", folder.files);
        AppendMember(out, "bytes", folder.bytes);
        AppendMember(out, "covered_files", folder.coveredFiles);
        AppendMember(out, "covered_bytes", folder.coveredBytes);
        AppendMember(out, "unread", folder.unread);
        AppendMember(out, "links", folder.links);
        AppendMember(out, "tree_files", folder.treeFiles);
        AppendMember(out, "tree_bytes", folder.treeBytes);
        AppendMember(out, "tree_covered_files", folder.treeCoveredFiles);
        AppendMember(out, "tree_covered_bytes", folder.treeCoveredBytes);
        AppendMember(out, "tree_unread", folder.treeUnread);
        AppendMember(out, "tree_links", folder.treeLinks);
        out.append(",\"targets\":[");
        const std::vector<CFolderCoverage::STarget> targets = coverage.Targets(i);
        for (const CFolderCoverage::STarget& target : targets) {
            if (&target != targets.data())
                out.push_back(',');
            out.push_back('{');
            AppendJsonPathMember(out, "folder", target.folder);
            AppendMember(out, "files", target.files);
            out.push_back('}');
        }
        out.append("]}\n");
        break;
    }
    case ECoverageFormat::Csv: {
        const std::string percent = CoveragePercentText(folder);
        out.append(percent == "-" ? std::string_view()
                                  : std::string_view(percent).substr(0, percent.size() - 1));
        out.append(folder.Covered() ? ",true," : ",false,");
        AppendField(out, folder.treeCoveredFiles);
        AppendField(out, folder.treeFiles);
        AppendField(out, folder.treeCoveredBytes);
        AppendField(out, folder.treeBytes);
        AppendField(out, folder.coveredFiles);
        AppendField(out, folder.files);
        AppendField(out, folder.coveredBytes);
        AppendField(out, folder.bytes);
        AppendField(out, folder.treeUnread);
        AppendField(out, folder.unread);
        AppendField(out, folder.treeLinks);
        AppendField(out, folder.links);
        const CFolderCoverage::STarget main = coverage.MainTarget(i);
        if (main.files != 0) {
            AppendCsvField(out, main.folder);
            out.push_back(',');
            AppendNumber(out, main.files);
        } else {
            out.push_back(',');
        }
        out.push_back(',');
        AppendCsvField(out, folder.path);
        out.append("\r\n");
        break;
    }
    }
}

std::string CoverageText(const CFolderCoverage& coverage, ECoverageFormat format)
{
    std::string out;
    AppendCoverageHeader(out, format);
    for (std::size_t i = 0; i < coverage.Folders().size(); ++i)
        AppendCoverageRecord(out, coverage, i, format);
    return out;
}

} // namespace kin
