#include "cli/MirrorHost.h"

#include "cli/Translate.h"
#include "index/Listing.h"
#include "search/SearchRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kin {

namespace {

// A set folder as the walk begins the paths below it: its trailing slashes
// become one.
std::string PrefixOf(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::size_t StateIndex(EMirrorState state)
{
    return static_cast<std::size_t>(state);
}

std::string Number(std::uint64_t n)
{
    return std::to_string(n);
}

} // namespace

CMirrorHost::CMirrorHost(CSearchRun& run, CConsoleHost::SSettings settings)
    : m_run(run), m_console(run, settings), m_writer(STDOUT_FILENO, settings.format),
      m_quiet(settings.quiet), m_sourcePrefix(PrefixOf(settings.source.front())),
      m_targetPrefix(PrefixOf(settings.target.front()))
{
}

std::string_view CMirrorHost::Below(std::string_view path, std::string_view prefix)
{
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix)
        return {};
    return path.substr(prefix.size());
}

void CMirrorHost::IndexTargets()
{
    m_catalog = m_run.Store().Catalog();
    if (!m_catalog)
        return;
    m_listing = dynamic_cast<const CListing*>(m_catalog);
    const std::uint32_t count = m_catalog->Count();
    m_accounted.assign(count, 0);
    // The arena is filled first: views into it stay valid once it stops growing.
    std::vector<std::size_t> ends(count);
    for (std::uint32_t id = 0; id < count; ++id) {
        m_path.clear();
        m_catalog->AppendFullPath(id, m_path);
        m_targetPaths.append(Below(m_path, m_targetPrefix));
        ends[id] = m_targetPaths.size();
    }
    m_byPath.reserve(count);
    std::size_t begin = 0;
    for (std::uint32_t id = 0; id < count; ++id) {
        const std::string_view relative =
            std::string_view(m_targetPaths).substr(begin, ends[id] - begin);
        begin = ends[id];
        if (!relative.empty())
            m_byPath.emplace(relative, id);
    }
    // Which identities the target holds, so that the pairs of a source file
    // the target does not hold itself need no look at theirs.
    m_identities.reserve(count);
    for (std::uint32_t id = 0; id < count; ++id)
        m_identities.push_back(IdentityKey(TargetDevice(id), TargetInode(id)));
    std::sort(m_identities.begin(), m_identities.end());
}

std::uint64_t CMirrorHost::IdentityKey(std::uint64_t device, std::uint64_t inode)
{
    return inode * 0x9E3779B97F4A7C15ull ^ device;
}

std::uint64_t CMirrorHost::TargetDevice(std::uint32_t id) const
{
    if (m_listing)
        return m_listing->Device(id);
    CFileRecord target;
    m_catalog->Load(id, target);
    return target.device;
}

std::uint64_t CMirrorHost::TargetInode(std::uint32_t id) const
{
    if (m_listing)
        return m_listing->Inode(id);
    CFileRecord target;
    m_catalog->Load(id, target);
    return target.inode;
}

void CMirrorHost::BeginFileDisplay()
{
    IndexTargets();
    m_writer.Begin();
}

void CMirrorHost::ShowCurrentFile(ESide side, const std::string& path)
{
    m_console.ShowCurrentFile(side, path);
    if (side != ESide::Source)
        return;
    CloseSource();
    m_sourceOpen = true;
    m_source = path;
    m_atPath = kNone;
    m_atPathSimilar = false;
    m_atPathItself = false;
    m_firstSimilar = kNone;
    m_identityKnown = false;
    const std::string_view relative = Below(m_source, m_sourcePrefix);
    const auto found = relative.empty() ? m_byPath.end() : m_byPath.find(relative);
    if (found != m_byPath.end()) {
        m_atPath = found->second;
        m_accounted[m_atPath] = 1;
    }
}

void CMirrorHost::ShowRecord(ESide side, std::uint64_t index)
{
    const CMatchStore& store = m_run.Store();
    if (side == ESide::Source) {
        const CFileRecord& source = store.SourceRecord(index);
        m_identityKnown =
            source.inode != 0 && std::binary_search(m_identities.begin(), m_identities.end(),
                                                    IdentityKey(source.device, source.inode));
        m_device = source.device;
        m_inode = source.inode;
        return;
    }
    NoteSimilar(store.TargetId(index));
}

void CMirrorHost::ShowTargetRecords(std::uint64_t first, std::uint64_t count)
{
    const std::span<const std::uint32_t> ids = m_run.Store().TargetIds(first, count);
    if (ids.size() != count) {
        ISearchHost::ShowTargetRecords(first, count);
        return;
    }
    if (!m_sourceOpen)
        return;
    if (m_identityKnown) {
        for (const std::uint32_t id : ids)
            NoteSimilar(id);
        return;
    }
    // Under Content every empty source file meets every empty target file:
    // billions of pairs go through here, and this loop is all they cost.
    std::uint32_t firstSimilar = m_firstSimilar;
    bool atPath = false;
    for (const std::uint32_t id : ids) {
        m_accounted[id] = 1;
        firstSimilar = std::min(firstSimilar, id);
        atPath |= id == m_atPath;
    }
    m_firstSimilar = firstSimilar;
    m_atPathSimilar = m_atPathSimilar || atPath;
}

void CMirrorHost::NoteSimilar(std::uint32_t id)
{
    if (!m_sourceOpen || id >= m_accounted.size())
        return;
    if (m_identityKnown && TargetInode(id) == m_inode && TargetDevice(id) == m_device) {
        m_atPathItself = m_atPathItself || id == m_atPath;
        return;
    }
    m_accounted[id] = 1;
    if (id == m_atPath)
        m_atPathSimilar = true;
    if (id < m_firstSimilar)
        m_firstSimilar = id;
}

namespace {

// What lstat says of a path: nothing there (ENOENT, ENOTDIR), something
// (a file, a folder, a link...), or no answer, which is no proof of nothing.
enum class EPathHolds : std::uint8_t
{
    Nothing,
    File,
    Other
};

EPathHolds Holds(const std::string& path)
{
    struct stat facts
    {
    };
    if (::lstat(path.c_str(), &facts) == 0)
        return S_ISREG(facts.st_mode) ? EPathHolds::File : EPathHolds::Other;
    return errno == ENOENT || errno == ENOTDIR ? EPathHolds::Nothing : EPathHolds::Other;
}

} // namespace

bool CMirrorHost::HoldsUnlisted(std::string_view relative)
{
    if (relative.empty())
        return true;
    // Source files come folder by folder: below a folder the target lacks
    // (or holds as a file) nothing can be, and its files need no call.
    if (!m_absentFolder.empty() && relative.starts_with(m_absentFolder))
        return false;
    // A folder, a link, a file left out by the filters or one that could not
    // be examined: whatever takes the path, it is no copy.
    m_there.assign(m_targetPrefix).append(relative);
    if (Holds(m_there) != EPathHolds::Nothing)
        return true;
    // The highest folder on the way that the target lacks.
    m_absentFolder.clear();
    for (std::size_t slash = relative.rfind('/'); slash != std::string_view::npos && slash != 0;
         slash = relative.rfind('/', slash - 1)) {
        m_there.assign(m_targetPrefix).append(relative.substr(0, slash));
        if (Holds(m_there) == EPathHolds::Other)
            break;
        m_absentFolder.assign(relative.substr(0, slash + 1));
    }
    return false;
}

void CMirrorHost::CloseSource()
{
    if (!m_sourceOpen)
        return;
    m_sourceOpen = false;
    EMirrorState state = EMirrorState::Missing;
    m_path.clear();
    if (m_atPathSimilar) {
        state = EMirrorState::Same;
    } else if (m_atPath != kNone) {
        state = EMirrorState::Differs;
        m_itself += m_atPathItself ? 1 : 0;
    } else if (HoldsUnlisted(Below(m_source, m_sourcePrefix))) {
        state = EMirrorState::Differs;
    } else if (m_firstSimilar != kNone) {
        state = EMirrorState::Moved;
        m_catalog->AppendFullPath(m_firstSimilar, m_path);
    }
    ++m_counts[StateIndex(state)];
    m_writer.Write(state, m_source, m_path);
}

void CMirrorHost::EndFileDisplay()
{
    CloseSource();
    m_displayEnded = true;
    // An interrupted run has not compared every source file: a target file
    // no source file has claimed yet is not known to be extra.
    if (m_console.WasInterrupted() || m_outputClosed || !m_catalog)
        return;
    WriteExtras();
}

void CMirrorHost::WriteExtras()
{
    for (std::uint32_t id = 0; id < m_accounted.size(); ++id) {
        if (m_accounted[id])
            continue;
        m_path.clear();
        m_catalog->AppendFullPath(id, m_path);
        ++m_counts[StateIndex(EMirrorState::Extra)];
        m_writer.Write(EMirrorState::Extra, {}, m_path);
        if (m_writer.Broken())
            break;
    }
    m_extrasWritten = true;
}

bool CMirrorHost::AllSame() const
{
    std::uint64_t lines = 0;
    for (const std::uint64_t count : m_counts)
        lines += count;
    return m_extrasWritten && lines != 0 && m_counts[StateIndex(EMirrorState::Same)] == lines &&
           m_sourceLinks == 0;
}

bool CMirrorHost::AskInterrupt()
{
    if (m_outputClosed)
        return true;
    m_writer.Flush();
    return m_console.AskInterrupt();
}

void CMirrorHost::PumpMessages()
{
    m_console.PumpMessages();
    // The clock is read every few pumps only: the run pumps once per target.
    if (++m_pumps % 64 == 0)
        m_writer.FlushIfDue();
    if (m_writer.Broken() && !m_outputClosed) {
        m_outputClosed = true;
        m_run.RequestStop();
    }
}

void CMirrorHost::ReportSkippedLink(const std::string& path)
{
    m_console.ReportSkippedLink(path);
    if (!Below(path, m_sourcePrefix).empty())
        ++m_sourceLinks;
}

void CMirrorHost::ToStderr(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void CMirrorHost::ShowSummary(const std::string&)
{
    m_writer.Flush();
    if (m_quiet || m_writer.Broken() || m_console.WasInterrupted() || !m_displayEnded)
        return;
    const auto count = [this](EMirrorState state) { return Number(m_counts[StateIndex(state)]); };
    std::string text =
        Format(Translate("kin-search", "%1 same, %2 differ, %3 moved, %4 missing, "
                                       "%5 extra."),
               {count(EMirrorState::Same), count(EMirrorState::Differs), count(EMirrorState::Moved),
                count(EMirrorState::Missing), count(EMirrorState::Extra)});
    text += "\n";
    const std::uint64_t unread = m_console.UnreadCount();
    if (unread == 1)
        text += Translate("kin-search", "1 folder or file could not be read or examined: what "
                                        "they hold has no verified copy.");
    else if (unread != 0)
        text += TranslateCount("kin-search",
                               "%n folders and files could not be read or examined: what they "
                               "hold has no verified copy.",
                               nullptr, unread);
    if (unread != 0)
        text += "\n";
    if (m_sourceLinks == 1)
        text += Translate("kin-search", "1 symbolic link inside the source folder was not "
                                        "followed: the target was not checked for it.");
    else if (m_sourceLinks != 0)
        text += TranslateCount("kin-search",
                               "%n symbolic links inside the source folder were not followed: "
                               "the target was not checked for them.",
                               nullptr, m_sourceLinks);
    if (m_sourceLinks != 0)
        text += "\n";
    if (m_itself == 1)
        text +=
            Translate("kin-search", "1 source file is itself at its path in the target (a hard "
                                    "link, or the source reached again): it has no copy there.");
    else if (m_itself != 0)
        text += TranslateCount("kin-search",
                               "%n source files are themselves at their paths in the target (hard "
                               "links, or the source reached again): they have no copy there.",
                               nullptr, m_itself);
    if (m_itself != 0)
        text += "\n";
    ToStderr(text);
}

void CMirrorHost::Finish()
{
    m_writer.Flush();
    m_console.Finish();
}

} // namespace kin
