#pragma once

#include "cli/CoverageWriter.h"
#include "cli/PairWriter.h"
#include "search/SearchHost.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace kin {

class CSearchRun;

// The search run's host on a terminal: pairs to standard output as they are
// found, messages and a progress line to standard error, Ctrl+C as Stop.
class CConsoleHost final : public ISearchHost
{
public:
    struct SSettings
    {
        std::vector<std::string> source;
        std::vector<std::string> target;
        EPairFormat format = EPairFormat::Tab;
        bool progress = false;       // draw the progress line
        bool quiet = false;          // no summary, no warnings
        bool askOnInterrupt = false; // Ctrl+C asks on the terminal
        bool unmatched = false;      // print source files with no pair, not pairs
        bool coverage = false;       // print each source folder's coverage, not pairs
        ECoverageFormat coverageFormat = ECoverageFormat::Tab;
        std::string jsonNote; // see CPairWriter::SetJsonNote
    };

    CConsoleHost(CSearchRun& run, SSettings settings);

    // Signal handlers set these; PumpMessages acts on them.
    static volatile std::sig_atomic_t s_interruptSignal;
    static volatile std::sig_atomic_t s_terminateSignal;

    bool Failed() const { return m_failed; }
    bool Unmatched() const { return m_settings.unmatched; }
    std::uint64_t UnmatchedCount() const { return m_unmatched; }
    // Why standard output could not be written (an errno), 0 when it could or
    // when only its reader went away.
    int WriteError() const
    {
        return m_writer.WriteError() != 0 ? m_writer.WriteError() : m_coverageWriter.WriteError();
    }
    // Interrupted by the user or a signal; a reader that closed the output
    // ended the run without interrupting it.
    bool WasInterrupted() const { return m_interrupted && !m_outputClosed; }
    // The reader of standard output went away before the end.
    bool OutputClosed() const { return m_writer.ReaderGone() || m_coverageWriter.ReaderGone(); }
    // Folders and files reported as not read or not examined.
    std::uint64_t UnreadCount() const { return m_unread; }
    bool Coverage() const { return m_settings.coverage; }
    // Every source folder wholly covered (see CFolderCoverage::AllCovered).
    bool AllCovered() const { return m_coverage.AllCovered(); }
    void Finish();

    std::vector<std::string> SetItems(ESide side) override;
    void EnableTreeInput(bool) override {}
    void RefreshToolBar() override {}
    void ClearResultLists() override {}
    void EnterSearchMode() override {}
    void LeaveSearchMode() override {}
    void ShowStatus(int pane, const std::string& text) override;
    void ShowStatus(int pane, const std::string& text, std::uint64_t processed,
                    std::uint64_t total) override;
    void ShowStopMessage(const std::string& text, EFocusTarget focus) override;
    bool AskInterrupt() override;
    void ShowSummary(const std::string& text) override;
    void ShowSummary(const std::string& text, std::uint64_t pairs, std::uint64_t sources) override;
    void ResetRelationshipMode() override {}
    void BeginFileDisplay() override;
    void EndFileDisplay() override;
    void ShowCurrentFile(ESide side, const std::string& path) override;
    bool ShowsCurrentFile() const override { return false; }
    void ShowProgress() override;
    void SetProgressPos(int position) override;
    void HideProgress() override;
    void PumpMessages() override;
    void ShowRecord(ESide side, std::uint64_t index) override;
    void ShowTargetRecords(std::uint64_t first, std::uint64_t count) override;
    bool PumpsEveryFile() const override { return false; }
    void ShowUnmatchedSource(const CFileRecord& source) override;
    void EndSource(const CFileRecord& source, bool copied) override;
    void ReportUnreadable(const std::string& path, int error) override;
    void ReportSkippedLink(const std::string& path) override;

private:
    void DrawProgress(bool force);
    void ClearProgress();
    void ToStderr(const std::string& text);
    // The answer of --unmatched, counted, for the end of standard error.
    std::string VerdictText() const;

    CSearchRun& m_run;
    SSettings m_settings;
    CPairWriter m_writer;
    CFolderCoverage m_coverage;
    CCoverageWriter m_coverageWriter;
    CFileRecord m_target; // reused for every pair
    std::string m_pane0;
    std::string m_pane1;
    // Pane 1 is "Source: N of M", worded when it is drawn.
    bool m_counted = false;
    std::uint64_t m_processed = 0;
    std::uint64_t m_total = 0;
    int m_position = 0;
    bool m_barShown = false;
    std::size_t m_drawnLength = 0;
    std::chrono::steady_clock::time_point m_lastDraw{};
    // The timed work of a pump (flush, redraw) looks at the clock only every
    // m_pumpStride pumps: the run pumps once per target, millions of times.
    std::uint32_t m_pumpStride = 1;
    std::uint32_t m_pumpsSkipped = 0;
    std::chrono::steady_clock::time_point m_lastPumpClock{};
    bool m_atOnce = false;
    bool m_outputClosed = false;
    bool m_failed = false;
    bool m_interrupted = false;
    std::uint64_t m_unmatched = 0;
    std::uint64_t m_unmatchedBytes = 0;
    std::uint64_t m_sources = 0; // taken up by the walk
    std::uint64_t m_unread = 0;
    std::uint64_t m_links = 0;
};

} // namespace kin
