#include "cli/ConsoleHost.h"

#include "platform/Names.h"
#include "platform/Threads.h"
#include "search/SearchRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kin {

volatile std::sig_atomic_t CConsoleHost::s_interruptSignal = 0;
volatile std::sig_atomic_t CConsoleHost::s_terminateSignal = 0;

namespace {

constexpr auto kDrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

void WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitWritable(fd);
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

CConsoleHost::CConsoleHost(CSearchRun& run, SSettings settings)
    : m_run(run), m_settings(std::move(settings)), m_writer(STDOUT_FILENO, m_settings.format)
{
}

std::vector<std::string> CConsoleHost::SetItems(ESide side)
{
    return side == ESide::Source ? m_settings.source : m_settings.target;
}

void CConsoleHost::ToStderr(const std::string& text)
{
    ClearProgress();
    WriteAll(STDERR_FILENO, text);
}

void CConsoleHost::ShowStatus(int pane, const std::string& text)
{
    (pane == 0 ? m_pane0 : m_pane1) = text;
    DrawProgress(false);
}

void CConsoleHost::ShowStopMessage(const std::string& text, EFocusTarget)
{
    m_failed = true;
    ToStderr("kin-search: " + text + "\n");
}

bool CConsoleHost::AskInterrupt()
{
    if (m_atOnce) {
        m_interrupted = true;
        return true;
    }
    m_writer.Flush();
    ClearProgress();
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        m_interrupted = true;
        return true;
    }
    WriteAll(tty, "Interrupt the search? (y/n) ");
    bool yes = true;
    char answer[64];
    for (;;) {
        const ssize_t n = ::read(tty, answer, sizeof answer);
        // A second Ctrl+C or the end of the terminal is a Yes.
        if (n <= 0 || s_terminateSignal)
            break;
        const char first = answer[0];
        if (first == 'n' || first == 'N') {
            yes = false;
            break;
        }
        if (first == 'y' || first == 'Y')
            break;
        WriteAll(tty, "Interrupt the search? (y/n) ");
    }
    ::close(tty);
    s_interruptSignal = 0;
    m_interrupted = yes;
    m_lastDraw = {};
    return yes;
}

void CConsoleHost::ShowSummary(const std::string& text)
{
    m_writer.Flush();
    // Counts of pairs that could not be written, or that nobody read to the
    // end, would read as a whole answer.
    if (m_settings.quiet || m_writer.Broken())
        return;
    ToStderr(text + "\n");
    // An interrupted search has no answer to count.
    if (m_settings.unmatched && !m_interrupted)
        ToStderr(VerdictText());
}

std::string CConsoleHost::VerdictText() const
{
    const auto count = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = std::to_string(m_unmatched) + " of " + std::to_string(m_sources) +
                       " source files" + (m_unmatched == 1 ? " has" : " have") +
                       " no similar target file (" + count(m_unmatchedBytes, "byte", "bytes") +
                       ").\n";
    if (m_unread != 0)
        text += count(m_unread, "folder or file", "folders and files") +
                " could not be read or examined: what they hold has no verified copy.\n";
    if (m_links != 0)
        text += count(m_links, "symbolic link", "symbolic links") + " inside folders " +
                (m_links == 1 ? "was" : "were") + " not followed.\n";
    return text;
}

void CConsoleHost::ShowProgress()
{
    m_barShown = true;
    m_position = 0;
    DrawProgress(false);
}

void CConsoleHost::SetProgressPos(int position)
{
    m_position = position;
    DrawProgress(false);
}

void CConsoleHost::HideProgress()
{
    m_barShown = false;
    ClearProgress();
}

void CConsoleHost::PumpMessages()
{
    if (s_terminateSignal || (s_interruptSignal && !m_settings.askOnInterrupt)) {
        m_atOnce = true;
        m_run.RequestStop();
    } else if (s_interruptSignal) {
        s_interruptSignal = 0;
        m_run.RequestStop();
    }
    // Nobody reads the pairs any more (`kin-search ... | head`) or they cannot
    // be written: end the run at once, but not as an interruption.
    if (m_writer.Broken()) {
        m_outputClosed = true;
        m_atOnce = true;
        m_run.RequestStop();
    }
    if (++m_pumpsSkipped < m_pumpStride)
        return;
    m_pumpsSkipped = 0;
    // Pumps a millisecond apart or more read the clock every time; a burst of
    // quick ones widens the stride, kept small so a burst that turns slow
    // delays a flush or a redraw by a fraction of a second at most.
    constexpr std::uint32_t kMaxStride = 32;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPumpClock < std::chrono::milliseconds(1))
        m_pumpStride = std::min(m_pumpStride * 2, kMaxStride);
    else
        m_pumpStride = 1;
    m_lastPumpClock = now;
    m_writer.FlushIfDue();
    DrawProgress(false);
}

void CConsoleHost::BeginFileDisplay()
{
    // Output starts once both sets are known to hold files, so a run that
    // ends with a stop message writes nothing.
    if (m_settings.unmatched)
        m_writer.BeginFiles();
    else
        m_writer.BeginPairs();
}

void CConsoleHost::ShowUnmatchedSource(const CFileRecord& source)
{
    if (!m_settings.unmatched)
        return;
    ++m_unmatched;
    m_unmatchedBytes += source.size;
    m_writer.WriteFile(source.fullPath, source.size, source.modified);
}

void CConsoleHost::ShowRecord(ESide side, std::uint64_t index)
{
    if (m_settings.unmatched)
        return;
    const CMatchStore& store = m_run.Store();
    if (side == ESide::Source) {
        m_writer.SetSource(store.SourceRecord(index).fullPath);
        return;
    }
    if (const IFileCatalog* catalog = store.Catalog()) {
        const std::uint32_t id = store.TargetId(index);
        m_writer.WriteTargets(*catalog, std::span<const std::uint32_t>(&id, 1));
        return;
    }
    store.LoadTargetRecord(index, m_target);
    m_writer.Write(m_target.fullPath, m_target.size, m_target.modified);
}

void CConsoleHost::ShowTargetRecords(std::uint64_t first, std::uint64_t count)
{
    if (m_settings.unmatched)
        return;
    const CMatchStore& store = m_run.Store();
    const IFileCatalog* catalog = store.Catalog();
    const std::span<const std::uint32_t> ids = store.TargetIds(first, count);
    if (!catalog || ids.size() != count) {
        ISearchHost::ShowTargetRecords(first, count);
        return;
    }
    m_writer.WriteTargets(*catalog, ids);
}

void CConsoleHost::ReportSkippedLink(const std::string&)
{
    ++m_links;
}

void CConsoleHost::ShowCurrentFile(ESide side, const std::string&)
{
    if (side == ESide::Source)
        ++m_sources;
}

void CConsoleHost::ReportUnreadable(const std::string& path, int error)
{
    ++m_unread;
    if (m_settings.quiet)
        return;
    ToStderr("kin-search: " + path + ": " + UnreadReason(error) + "\n");
    DrawProgress(true);
}

void CConsoleHost::DrawProgress(bool force)
{
    if (!m_settings.progress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastDraw < kDrawInterval)
        return;
    m_lastDraw = now;
    std::string line = "\r";
    if (!m_pane0.empty())
        line += m_pane0;
    if (!m_pane1.empty()) {
        if (!m_pane0.empty())
            line += "  ";
        line += m_pane1;
    }
    if (m_barShown) {
        const int filled = std::min(kBarWidth, m_position * kBarWidth / 1000);
        line += " [";
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
        line += "]";
    }
    const std::size_t length = line.size() - 1;
    if (length < m_drawnLength)
        line.append(m_drawnLength - length, ' ');
    m_drawnLength = length;
    if (length == 0 && line.size() == 1)
        return;
    WriteAll(STDERR_FILENO, line);
}

void CConsoleHost::ClearProgress()
{
    if (!m_settings.progress || m_drawnLength == 0)
        return;
    std::string line = "\r";
    line.append(m_drawnLength, ' ');
    line += "\r";
    WriteAll(STDERR_FILENO, line);
    m_drawnLength = 0;
    m_lastDraw = {};
}

void CConsoleHost::Finish()
{
    m_writer.Flush();
    ClearProgress();
    if (CaselessMatchingMissing() && !m_settings.quiet)
        ToStderr("kin-search: ICU's common library could not be loaded: names beyond ASCII "
                 "were compared by ASCII case alone\n");
    if (const int refused = ThreadsRefused(); refused > 0 && !m_settings.quiet)
        ToStderr("kin-search: warning: the system refused " + std::to_string(refused) +
                 (refused == 1 ? " thread" : " threads") + "; the search went on with fewer\n");
}

} // namespace kin
