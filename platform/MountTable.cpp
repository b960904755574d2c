#include "MountTable.h"

#include <sys/sysmacros.h>

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kin {

namespace {

std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> SplitSpaces(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

template <typename T> bool ToNumber(std::string_view s, T& value)
{
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

} // namespace

std::vector<SMountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<SMountEntry> table;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        const auto fields = SplitSpaces(line);
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        std::size_t dash = 0;
        for (std::size_t i = 6; i < fields.size(); ++i)
            if (fields[i] == "-") {
                dash = i;
                break;
            }
        if (dash == 0 || dash + 2 >= fields.size())
            continue;
        SMountEntry entry;
        const auto colon = fields[2].find(':');
        unsigned major = 0, minor = 0;
        if (colon == std::string_view::npos || !ToNumber(fields[0], entry.mountId) ||
            !ToNumber(fields[1], entry.parentId) || !ToNumber(fields[2].substr(0, colon), major) ||
            !ToNumber(fields[2].substr(colon + 1), minor))
            continue;
        entry.device = makedev(major, minor);
        entry.root = Unescape(fields[3]);
        entry.mountPoint = Unescape(fields[4]);
        entry.options = std::string(fields[5]);
        entry.fsType = Unescape(fields[dash + 1]);
        entry.source = Unescape(fields[dash + 2]);
        if (dash + 3 < fields.size())
            entry.superOptions = std::string(fields[dash + 3]);
        table.push_back(std::move(entry));
    }
    return table;
}

std::vector<SMountEntry> ReadMountTable()
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

bool IsPseudoFileSystemType(std::string_view fsType)
{
    static constexpr std::array<std::string_view, 28> kPseudo = {
        "proc",       "sysfs",       "devtmpfs",   "devpts",      "cgroup",    "cgroup2",
        "securityfs", "debugfs",     "tracefs",    "bpf",         "mqueue",    "autofs",
        "binfmt_misc", "configfs",   "fusectl",    "efivarfs",    "hugetlbfs", "pstore",
        "rpc_pipefs", "nsfs",        "selinuxfs",  "smackfs",     "nfsd",
        "fuse.gvfsd-fuse", "fuse.portal", "fuse.xdg-document-portal", "sockfs", "pipefs"};
    for (const auto pseudo : kPseudo)
        if (fsType == pseudo)
            return true;
    return false;
}

CPseudoDevices::CPseudoDevices() : CPseudoDevices(ReadMountTable()) {}

CPseudoDevices::CPseudoDevices(const std::vector<SMountEntry>& table)
{
    for (const auto& entry : table)
        if (IsPseudoFileSystemType(entry.fsType))
            m_devices.insert(entry.device);
}

} // namespace kin
