#pragma once

#include "app/UnreadItemsDialog.h"
#include "search/SearchHost.h"
#include "store/FolderCoverage.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CMainFrame;
class QWidget;

// The search run's host operations carried out on the main window. A run
// calls the display operations for every file, so they only store the latest
// values; the window shows them, and the lists take their new rows, on the
// first pump at least 40 ms after they last did (about 20 times a second),
// and always before a message box and at the end of a run.
class CFrameSearchHost final : public kin::ISearchHost
{
    Q_DECLARE_TR_FUNCTIONS(CFrameSearchHost)

public:
    explicit CFrameSearchHost(CMainFrame& frame);

    std::vector<std::string> SetItems(kin::ESide side) override;
    void EnableTreeInput(bool enable) override;
    void RefreshToolBar() override;
    void ClearResultLists() override;
    void EnterSearchMode() override;
    void LeaveSearchMode() override;
    void ShowStatus(int pane, const std::string& text) override;
    void ShowStatus(int pane, const std::string& text, std::uint64_t processed,
                    std::uint64_t total) override;
    void ShowStopMessage(const std::string& text, kin::EFocusTarget focus) override;
    bool AskInterrupt() override;
    void ShowSummary(const std::string& text) override;
    void ShowSummary(const std::string& text, std::uint64_t pairs, std::uint64_t sources) override;
    // The summary's words for these numbers.
    static QString SummaryText(std::uint64_t pairs, std::uint64_t sources);
    void ResetRelationshipMode() override;
    void BeginFileDisplay() override;
    void EndFileDisplay() override;
    void ShowCurrentFile(kin::ESide side, const std::string& path) override;
    void ShowProgress() override;
    void SetProgressPos(int position) override;
    void HideProgress() override;
    // The window pumps on a clock of its own and shows the current file
    // when it pumps: long runs of candidates between pumps do.
    bool PumpsEveryFile() const override { return false; }
    void ShowTargetRecords(std::uint64_t first, std::uint64_t count) override;
    void PumpMessages() override;
    void ShowRecord(kin::ESide side, std::uint64_t index) override;
    void ShowUnmatchedSource(const kin::CFileRecord& source) override;
    void EndSource(const kin::CFileRecord& source, bool copied) override;

    // The memory this computer is taken to have: the KIN_MEMORY_BYTES
    // environment variable when set (for tests), else the smaller of
    // MemTotal and the memory limit of this process's control group.
    static std::uint64_t MachineMemoryBytes();
    // What a run's pairs may take before the run stops: half the machine's
    // memory, read again at each run.
    std::uint64_t MemoryBudget() const { return m_memoryBudget; }
    // The most pairs a run keeps: the lower list's row limit, or the
    // KIN_RESULT_ROW_LIMIT environment variable when smaller (for tests).
    static std::uint64_t RowLimit();
    // A run's memory use as counted against the budget: the store's after
    // its next growth (the lists keep nothing per row).
    std::uint64_t PairMemory() const;

    // The source files of the last run that are similar to no target, in
    // walk order: path, size and modified time, packed.
    struct SUnmatched
    {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::uint64_t pathEnd = 0; // where its path ends in the packed paths
    };
    std::uint64_t UnmatchedCount() const { return m_unmatched.size(); }
    const SUnmatched& Unmatched(std::uint64_t i) const { return m_unmatched[i]; }
    std::string_view UnmatchedPath(std::uint64_t i) const;
    // Whether the last run ended by itself, so its list is whole.
    bool UnmatchedComplete() const { return m_unmatchedComplete; }
    void ClearUnmatched();

    // How much of each source folder the last run found copies of, gathered
    // as it went; complete, as the unmatched files are, once it ended by itself.
    const kin::CFolderCoverage& Coverage() const { return m_coverage; }
    bool CoverageComplete() const { return m_coverage.IsFinished(); }
    void ClearCoverage() { m_coverage.Clear(); }

    // Puts every stored value on the screen and every noted row in its list.
    void Apply();
    // Longest time between two event dispatches of the last run, in ms.
    qint64 LongestPumpGap() const { return m_longestGap; }

    // How often events are let through, and how often the screen is brought
    // up to date with them (on the first pump that far from the last): a
    // paint of the lists and lines the run changes costs a few milliseconds,
    // which about 20 times a second keeps small beside the run and still
    // looks continuous.
    static constexpr qint64 kIntervalMs = 15;
    static constexpr qint64 kDisplayMs = 40;

    // What the last run could not read, in the order it was met, and how
    // many links inside its folders it did not follow; emptied when a run
    // starts.
    using kin::ISearchHost::ReportUnreadable;
    void ReportUnreadable(const std::string& path, int error, kin::EUnreadKind kind) override;
    void ReportSkippedLink(const std::string& path) override;
    const std::vector<SUnreadItem>& UnreadItems() const { return m_unread; }
    std::uint64_t SkippedLinks() const { return m_skippedLinks; }
    void ClearUnreadItems();

private:
    enum class EStop
    {
        None,
        Memory,
        Rows
    };
    void StopAtLimit(EStop reason);
    void CheckMemory();

    static std::size_t Slot(kin::ESide side) { return side == kin::ESide::Source ? 0 : 1; }

    CMainFrame& m_frame;
    // The run's English texts, translated when they are put on the screen.
    std::array<std::string, 2> m_status;
    // Pane 1 shows "Source: N of M", worded when it is put on the screen.
    bool m_counted = false;
    std::uint64_t m_processed = 0;
    std::uint64_t m_total = 0;
    std::array<bool, 2> m_statusDirty{};
    std::array<std::string, 2> m_currentFile;
    std::array<bool, 2> m_fileDirty{};
    int m_progressPos = 0;
    bool m_progressDirty = false;
    QWidget* m_pendingFocus = nullptr;
    static qint64 CoarseMs();
    qint64 m_lastPumpMs = 0;
    qint64 m_lastDisplayMs = 0;
    qint64 m_longestGap = 0;
    EStop m_stop = EStop::None;
    std::uint64_t m_memoryBudget = 0;
    std::uint64_t m_nextMemoryCheck = 0;
    std::vector<SUnmatched> m_unmatched;
    std::string m_unmatchedPaths;
    bool m_unmatchedComplete = false;
    kin::CFolderCoverage m_coverage;
    bool m_interrupted = false;
    bool m_walking = false;

    std::vector<SUnreadItem> m_unread;
    std::uint64_t m_skippedLinks = 0;
};
