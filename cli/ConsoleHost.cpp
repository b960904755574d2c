#include "cli/ConsoleHost.h"

#include "cli/Translate.h"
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
    (void)WriteWhole(fd, text);
}

// The run's own texts are English; their translations are under its context.
std::string RunText(const std::string& text)
{
    return text.empty() ? text : Translate("SearchRun", text.c_str());
}

std::string Number(std::uint64_t n)
{
    return std::to_string(n);
}

// Why a folder or a file could not be read, in the language of the messages.
std::string ReasonText(int error)
{
    if (error == kErrorChanged || error == kErrorReplaced)
        return RunText(UnreadReason(error));
    return SystemReason(error);
}

// Whether a line typed at the terminal begins with the answer `letter`, or
// with the English one: "y" answers Yes in every language.
bool Answers(std::string_view line, std::string_view letter, char english)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (!line.empty() && lower(line[0]) == english)
        return true;
    if (letter.empty() || line.size() < letter.size())
        return false;
    for (std::size_t i = 0; i < letter.size(); ++i)
        if (lower(line[i]) != lower(letter[i]))
            return false;
    return true;
}

} // namespace

CConsoleHost::CConsoleHost(CSearchRun& run, SSettings settings)
    : m_run(run), m_settings(std::move(settings)), m_writer(STDOUT_FILENO, m_settings.format),
      m_coverageWriter(STDOUT_FILENO, m_settings.coverageFormat)
{
    m_writer.SetJsonNote(m_settings.jsonNote);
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
    if (pane != 0)
        m_counted = false;
    (pane == 0 ? m_pane0 : m_pane1) = RunText(text);
    DrawProgress(false);
}

void CConsoleHost::ShowStatus(int pane, const std::string& text, std::uint64_t processed,
                              std::uint64_t total)
{
    if (pane == 0) {
        ShowStatus(pane, text);
        return;
    }
    // Worded when drawn, not for every file.
    m_counted = true;
    m_processed = processed;
    m_total = total;
    DrawProgress(false);
}

void CConsoleHost::ShowStopMessage(const std::string& text, EFocusTarget)
{
    m_failed = true;
    ToStderr("kin-search: " + RunText(text) + "\n");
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
    const std::string question = Translate("kin-search", "Interrupt the search? (y/n) ");
    //: The answer Yes to "Interrupt the search? (y/n) ", as typed.
    const std::string_view yesLetter = Translate("kin-search", "y");
    //: The answer No to "Interrupt the search? (y/n) ", as typed.
    const std::string_view noLetter = Translate("kin-search", "n");
    WriteAll(tty, question);
    bool yes = true;
    char answer[64];
    for (;;) {
        const ssize_t n = ::read(tty, answer, sizeof answer);
        // A second Ctrl+C or the end of the terminal is a Yes.
        if (n <= 0 || s_terminateSignal)
            break;
        const std::string_view line(answer, static_cast<std::size_t>(n));
        if (Answers(line, noLetter, 'n')) {
            yes = false;
            break;
        }
        if (Answers(line, yesLetter, 'y'))
            break;
        WriteAll(tty, question);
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
    if (m_settings.coverage && m_coverage.IsFinished())
        ToStderr(CCoverageWriter::VerdictText(m_coverage));
}

void CConsoleHost::ShowSummary(const std::string&, std::uint64_t pairs, std::uint64_t sources)
{
    // English says "1 similar files" as it says "2 similar files".
    ShowSummary(Format(
        Translate("SearchRun", "Under given options of similarity of files\nthere are %1\nfor %2."),
        {TranslateCount("SearchRun", "%n similar files in the target", nullptr, pairs),
         TranslateCount("SearchRun", "%n files in the source", nullptr, sources)}));
}

// English has a text of its own for a count of 1; the other forms, and every
// form of another language, come from the text with %n.
std::string CConsoleHost::VerdictText() const
{
    const std::string bytes =
        m_unmatchedBytes == 1 ? std::string(Translate("kin-search", "1 byte"))
                              : TranslateCount("kin-search", "%n bytes", nullptr, m_unmatchedBytes);
    std::string text =
        m_unmatched == 1
            ? Format(
                  Translate("kin-search", "1 of %1 source files has no similar target file (%2)."),
                  {Number(m_sources), bytes})
            : Format(TranslateCount("kin-search",
                                    "%n of %1 source files have no similar target file (%2).",
                                    nullptr, m_unmatched),
                     {Number(m_sources), bytes});
    text += "\n";
    if (m_unread == 1)
        text += Translate("kin-search", "1 folder or file could not be read or examined: what "
                                        "they hold has no verified copy.");
    else if (m_unread != 0)
        text += TranslateCount("kin-search",
                               "%n folders and files could not be read or examined: what they "
                               "hold has no verified copy.",
                               nullptr, m_unread);
    if (m_unread != 0)
        text += "\n";
    if (m_links == 1)
        text += Translate("kin-search", "1 symbolic link inside folders was not followed.");
    else if (m_links != 0)
        text += TranslateCount("kin-search", "%n symbolic links inside folders were not followed.",
                               nullptr, m_links);
    if (m_links != 0)
        text += "\n";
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
    if (m_settings.coverage)
        return;
    if (m_settings.unmatched)
        m_writer.BeginFiles();
    else
        m_writer.BeginPairs();
}

void CConsoleHost::EndFileDisplay()
{
    // Written whole once the walk is done, and only then: an interrupted run
    // has no figures to give.
    if (!m_settings.coverage || m_interrupted || m_outputClosed)
        return;
    m_coverage.Finish(m_run.SourceFolders());
    m_coverageWriter.Write(m_coverage);
}

void CConsoleHost::EndSource(const CFileRecord& source, bool copied)
{
    if (m_settings.coverage)
        m_coverage.EndSource(source, copied);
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
    const CMatchStore& store = m_run.Store();
    if (m_settings.coverage && side == ESide::Target && store.Catalog()) {
        const std::uint32_t id = store.TargetId(index);
        m_coverage.NoteTargets(*store.Catalog(), std::span<const std::uint32_t>(&id, 1));
    }
    if (m_settings.unmatched || m_settings.coverage)
        return;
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
    if (m_settings.coverage) {
        if (catalog && ids.size() == count)
            m_coverage.NoteTargets(*catalog, ids);
        else
            ISearchHost::ShowTargetRecords(first, count);
        return;
    }
    if (!catalog || ids.size() != count) {
        ISearchHost::ShowTargetRecords(first, count);
        return;
    }
    m_writer.WriteTargets(*catalog, ids);
}

void CConsoleHost::ReportSkippedLink(const std::string& path)
{
    ++m_links;
    if (m_settings.coverage)
        m_coverage.NoteLink(path);
}

void CConsoleHost::ShowCurrentFile(ESide side, const std::string&)
{
    if (side == ESide::Source)
        ++m_sources;
}

void CConsoleHost::ReportUnreadable(const std::string& path, int error)
{
    ++m_unread;
    if (m_settings.coverage)
        m_coverage.NoteUnread(path);
    if (m_settings.quiet)
        return;
    ToStderr("kin-search: " + path + ": " + ReasonText(error) + "\n");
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
    if (m_counted)
        m_pane1 = Format(Translate("SearchRun", "Source: %1 of %2"),
                         {Number(m_processed), Number(m_total)});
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
        ToStderr(std::string("kin-search: ") +
                 Translate("kin-search", "ICU's common library could not be loaded: names "
                                         "beyond ASCII were compared by ASCII case alone") +
                 "\n");
    const int refused = ThreadsRefused();
    if (refused <= 0 || m_settings.quiet)
        return;
    const auto count = static_cast<std::uint64_t>(refused);
    const std::string text =
        count == 1 ? std::string(Translate("kin-search", "warning: the system refused 1 thread; "
                                                         "the search went on with fewer"))
                   : TranslateCount("kin-search",
                                    "warning: the system refused %n threads; the search went on "
                                    "with fewer",
                                    nullptr, count);
    ToStderr("kin-search: " + text + "\n");
}

} // namespace kin
