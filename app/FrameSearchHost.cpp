#include "app/FrameSearchHost.h"

#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "platform/DisplayText.h"
#include "platform/KinPaths.h"
#include "results/KinRightView.h"
#include "results/RelationshipDisplay.h"
#include "results/ResultFormat.h"
#include "selection/FolderTreeCtrl.h"
#include "selection/KinLeftView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <time.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Records between two looks at the memory a run holds: a few milliseconds of
// a fast run, a few megabytes at most.
constexpr std::uint64_t kMemoryCheckEvery = 1u << 16;

std::uint64_t ReadNumber(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const std::uint64_t value = file.readAll().trimmed().toULongLong(&ok);
    return ok ? value : 0;
}

// The memory limit of this process's control group, 0 for none.
std::uint64_t CgroupLimit()
{
    QFile groups(QStringLiteral("/proc/self/cgroup"));
    if (!groups.open(QIODevice::ReadOnly))
        return 0;
    std::uint64_t limit = 0;
    const auto consider = [&limit](std::uint64_t value) {
        // v1 reports "no limit" as a huge number.
        if (value > 0 && value < (std::uint64_t(1) << 60) && (limit == 0 || value < limit))
            limit = value;
    };
    for (const QByteArray& line : groups.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QByteArray path = fields.mid(2).join(':');
        if (fields[0] == "0") {
            consider(ReadNumber(("/sys/fs/cgroup" + path + "/memory.max").constData()));
            consider(ReadNumber("/sys/fs/cgroup/memory.max"));
        } else if (fields[1].split(',').contains("memory")) {
            consider(ReadNumber(
                ("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes").constData()));
            consider(ReadNumber("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
        }
    }
    return limit;
}

std::uint64_t EnvironmentNumber(const char* name)
{
    bool ok = false;
    const std::uint64_t value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : 0;
}

} // namespace

CFrameSearchHost::CFrameSearchHost(CMainFrame& frame) : m_frame(frame) {}

std::uint64_t CFrameSearchHost::MachineMemoryBytes()
{
    if (const std::uint64_t given = EnvironmentNumber("KIN_MEMORY_BYTES"))
        return given;
    std::uint64_t total = 0;
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("MemTotal:")) {
                total = line.mid(9).trimmed().split(' ').value(0).toULongLong() * 1024;
                break;
            }
        }
    }
    const std::uint64_t group = CgroupLimit();
    if (group > 0 && (total == 0 || group < total))
        total = group;
    // Without either figure, a modest machine.
    return total > 0 ? total : std::uint64_t(4) << 30;
}

std::uint64_t CFrameSearchHost::RowLimit()
{
    const auto rows = std::uint64_t(std::numeric_limits<int>::max());
    const std::uint64_t given = EnvironmentNumber("KIN_RESULT_ROW_LIMIT");
    return given > 0 && given < rows ? given : rows;
}

std::uint64_t CFrameSearchHost::PairMemory() const
{
    return m_frame.Run().Store().MemoryAtNextGrowth();
}

void CFrameSearchHost::CheckMemory()
{
    m_nextMemoryCheck = m_frame.Run().Store().TargetCount() + kMemoryCheckEvery;
    if (m_stop == EStop::None && PairMemory() > m_memoryBudget)
        StopAtLimit(EStop::Memory);
}

// The run stops as if the user had answered Yes to "Interrupt the search?":
// the store takes no more pairs from here, so what the lists show, the
// summary counts and an export agree.
void CFrameSearchHost::StopAtLimit(EStop reason)
{
    kin::CMatchStore& store = m_frame.Run().Store();
    store.SetPairLimit(store.TargetCount());
    m_stop = reason;
    m_frame.Run().RequestStop();
}

std::vector<std::string> CFrameSearchHost::SetItems(kin::ESide side)
{
    std::vector<std::string> items;
    const CFolderTreeCtrl& tree = m_frame.Tree(side);
    for (const QTreeWidgetItem* item = tree.GetFirstCheckedItem(); item;
         item = tree.GetNextCheckedAfterBranch(item))
        items.push_back(tree.GetItemPath(item));
    return items;
}

void CFrameSearchHost::EnableTreeInput(bool enable)
{
    m_frame.Tree(kin::ESide::Source).EnableInput(enable);
    m_frame.Tree(kin::ESide::Target).EnableInput(enable);
}

void CFrameSearchHost::RefreshToolBar()
{
    m_frame.UpdateCommandStates();
}

void CFrameSearchHost::ClearResultLists()
{
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CResultListCtrl& list = m_frame.ResultList(side);
        list.DeleteAllItems();
        // At once: the run holds the thread until its next pump.
        list.viewport()->repaint();
    }
}

void CFrameSearchHost::EnterSearchMode()
{
    m_frame.OptionBar().StartButton()->setText(COptionBar::tr("Stop"));
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        m_frame.OptionBar().Option(i)->setEnabled(false);
    ClearUnreadItems();
    m_longestGap = 0;
    m_lastPumpMs = CoarseMs();
    m_lastDisplayMs = m_lastPumpMs;
    m_stop = EStop::None;
    m_memoryBudget = MachineMemoryBytes() / 2;
    m_nextMemoryCheck = kMemoryCheckEvery;
    m_frame.Run().Store().SetPairLimit(RowLimit());
    ClearUnmatched();
    m_coverage.Clear();
    m_frame.ShowVerdict();
    m_interrupted = false;
    m_frame.UpdateCommandStates();
}

void CFrameSearchHost::LeaveSearchMode()
{
    Apply();
    m_frame.OptionBar().StartButton()->setText(COptionBar::tr("Start"));
    m_status[0].clear();
    m_statusDirty[0] = false;
    m_frame.StatusPane(0).setText(UnreadCountText(m_unread, m_skippedLinks));
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        m_frame.OptionBar().Option(i)->setEnabled(true);
    m_frame.UpdateCommandStates();
    if (m_pendingFocus) {
        m_pendingFocus->setFocus(Qt::OtherFocusReason);
        m_pendingFocus = nullptr;
    }
}

void CFrameSearchHost::ShowStatus(int pane, const std::string& text)
{
    const std::size_t slot = pane == 0 ? 0 : 1;
    m_status[slot] = text;
    m_statusDirty[slot] = true;
    if (slot == 1)
        m_counted = false;
}

void CFrameSearchHost::ShowStatus(int pane, const std::string& text, std::uint64_t processed,
                                  std::uint64_t total)
{
    if (pane == 0) {
        ShowStatus(pane, text);
        return;
    }
    m_counted = true;
    m_processed = processed;
    m_total = total;
    m_statusDirty[1] = true;
}

void CFrameSearchHost::ShowStopMessage(const std::string& text, kin::EFocusTarget focus)
{
    Apply();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kin"),
                    QCoreApplication::translate("SearchRun", text.c_str()), QMessageBox::Ok,
                    &m_frame);
    box.exec();
    m_frame.activateWindow();
    QWidget* control = nullptr;
    switch (focus) {
    case kin::EFocusTarget::NameOption:
        control = m_frame.OptionBar().Option(COptionBar::Name);
        break;
    case kin::EFocusTarget::SourceTree:
        control = &m_frame.Tree(kin::ESide::Source);
        break;
    case kin::EFocusTarget::TargetTree:
        control = &m_frame.Tree(kin::ESide::Target);
        break;
    }
    // The options are disabled until the run leaves search mode; a disabled
    // control takes no focus, so the Name box gets it once it is enabled.
    if (control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    else
        m_pendingFocus = control;
}

bool CFrameSearchHost::AskInterrupt()
{
    if (m_stop != EStop::None) {
        m_interrupted = true;
        return true;
    }
    Apply();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kin"), tr("Interrupt the search?"),
                    QMessageBox::Yes | QMessageBox::No, &m_frame);
    box.setDefaultButton(QMessageBox::Yes);
    const bool yes = box.exec() == QMessageBox::Yes;
    m_interrupted = m_interrupted || yes;
    m_lastPumpMs = CoarseMs();
    return yes;
}

QString CFrameSearchHost::SummaryText(std::uint64_t pairs, std::uint64_t sources)
{
    // The lists hold at most an int's worth of rows: both counts fit %n.
    // English says "1 similar files" as it says "2 similar files".
    return QCoreApplication::translate(
               "SearchRun", "Under given options of similarity of files\nthere are %1\nfor %2.")
        .arg(QCoreApplication::translate("SearchRun", "%n similar files in the target", nullptr,
                                         kin::TextCount(pairs)),
             QCoreApplication::translate("SearchRun", "%n files in the source", nullptr,
                                         kin::TextCount(sources)));
}

void CFrameSearchHost::ShowSummary(const std::string&, std::uint64_t pairs, std::uint64_t sources)
{
    ShowSummary(SummaryText(pairs, sources).toStdString());
}

void CFrameSearchHost::ShowSummary(const std::string& text)
{
    Apply();
    // The verdict shows with the summary: both are the run's last word.
    m_unmatchedComplete = !m_interrupted;
    if (!m_interrupted)
        m_coverage.Finish(m_frame.Run().SourceFolders());
    m_frame.ShowVerdict();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kin"), QString::fromUtf8(text),
                    QMessageBox::Ok, &m_frame);
    box.exec();
    const EStop stop = std::exchange(m_stop, EStop::None);
    m_frame.UpdateCommandStates();
    if (stop == EStop::None)
        return;
    const int pairs = kin::TextCount(m_frame.Run().Store().TargetCount());
    const QString why = stop == EStop::Memory
                            ? tr("holding more would exhaust this computer's memory")
                            : tr("the list of similar files in the target holds at most %n rows",
                                 nullptr, int(RowLimit()));
    QMessageBox limit(QMessageBox::Warning, QStringLiteral("Kin"),
                      tr("The search stopped after %n similar pairs: %1. Narrow the sets or the "
                         "options, or use kin-search, which keeps nothing.",
                         nullptr, pairs)
                          .arg(why),
                      QMessageBox::Ok, &m_frame);
    limit.exec();
}

void CFrameSearchHost::ResetRelationshipMode()
{
    m_frame.Display().ResetMode();
}

void CFrameSearchHost::BeginFileDisplay()
{
    m_walking = true;
    m_frame.ResultView(kin::ESide::Source).SetRunInProgress(true);
    m_frame.ResultView(kin::ESide::Target).SetRunInProgress(true);
}

void CFrameSearchHost::EndFileDisplay()
{
    m_walking = false;
    Apply();
    m_frame.ResultView(kin::ESide::Source).SetRunInProgress(false);
    m_frame.ResultView(kin::ESide::Target).SetRunInProgress(false);
    m_currentFile = {};
    m_fileDirty = {};
}

void CFrameSearchHost::ShowCurrentFile(kin::ESide side, const std::string& path)
{
    m_currentFile[Slot(side)] = path;
    m_fileDirty[Slot(side)] = true;
}

void CFrameSearchHost::ShowProgress()
{
    QProgressBar& bar = m_frame.MakeProgressBar();
    bar.setValue(0);
    m_progressPos = 0;
    m_progressDirty = false;
    bar.show();
}

void CFrameSearchHost::SetProgressPos(int position)
{
    m_progressPos = position;
    m_progressDirty = true;
}

void CFrameSearchHost::HideProgress()
{
    m_progressDirty = false;
    if (QProgressBar* bar = m_frame.ProgressBar())
        bar->hide();
}

void CFrameSearchHost::ShowRecord(kin::ESide side, std::uint64_t index)
{
    const kin::CMatchStore& store = m_frame.Run().Store();
    if (side == kin::ESide::Target && store.Catalog()) {
        const std::uint32_t id = store.TargetId(index);
        m_coverage.NoteTargets(*store.Catalog(), std::span<const std::uint32_t>(&id, 1));
    }
    m_frame.ResultList(side).Model().NoteRecord(index);
    if (side == kin::ESide::Target && index + 1 >= m_nextMemoryCheck)
        CheckMemory();
}

void CFrameSearchHost::ShowTargetRecords(std::uint64_t first, std::uint64_t count)
{
    // A run is noted at once: the list only keeps the highest record noted,
    // and memory is looked at when the run reaches the next check.
    if (count == 0)
        return;
    const kin::CMatchStore& store = m_frame.Run().Store();
    const std::span<const std::uint32_t> ids = store.TargetIds(first, count - 1);
    if (store.Catalog() && ids.size() == count - 1)
        m_coverage.NoteTargets(*store.Catalog(), ids);
    ShowRecord(kin::ESide::Target, first + count - 1);
}

void CFrameSearchHost::ShowUnmatchedSource(const kin::CFileRecord& source)
{
    if (m_stop != EStop::None)
        return;
    m_unmatchedPaths.append(source.fullPath);
    m_unmatched.push_back({source.size, source.modified, m_unmatchedPaths.size()});
}

void CFrameSearchHost::EndSource(const kin::CFileRecord& source, bool copied)
{
    if (m_stop == EStop::None)
        m_coverage.EndSource(source, copied);
}

void CFrameSearchHost::ClearUnmatched()
{
    std::vector<SUnmatched>().swap(m_unmatched);
    std::string().swap(m_unmatchedPaths);
    m_unmatchedComplete = false;
}

std::string_view CFrameSearchHost::UnmatchedPath(std::uint64_t i) const
{
    const std::uint64_t begin = i == 0 ? 0 : m_unmatched[i - 1].pathEnd;
    return std::string_view(m_unmatchedPaths).substr(begin, m_unmatched[i].pathEnd - begin);
}

void CFrameSearchHost::Apply()
{
    for (std::size_t pane = 0; pane < 2; ++pane) {
        if (!m_statusDirty[pane])
            continue;
        QString text;
        if (pane == 1 && m_counted)
            text = QCoreApplication::translate("SearchRun", "Source: %1 of %2")
                       .arg(QString::number(m_processed), QString::number(m_total));
        else if (!m_status[pane].empty())
            text = QCoreApplication::translate("SearchRun", m_status[pane].c_str());
        m_frame.StatusPane(static_cast<int>(pane)).setText(text);
        m_statusDirty[pane] = false;
    }
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        const std::size_t slot = Slot(side);
        if (m_fileDirty[slot]) {
            m_frame.ResultView(side).SetCurrentFile(kin::VisibleText(m_currentFile[slot]));
            m_fileDirty[slot] = false;
        }
        CResultModel& model = m_frame.ResultList(side).Model();
        if (model.HasPending())
            model.Flush();
    }
    if (QProgressBar* bar = m_frame.ProgressBar(); bar && m_progressDirty) {
        // A progress bar paints its new value at once, and with it all the
        // window has waiting: with its updates held, it is painted with the
        // rest when the pump next dispatches.
        bar->setUpdatesEnabled(false);
        bar->setValue(m_progressPos);
        bar->setUpdatesEnabled(true);
        m_progressDirty = false;
    }
}

void CFrameSearchHost::PumpMessages()
{
    const kin::CSearchRun& run = m_frame.Run();
    // The store is the last run's until the walk begins.
    if (m_walking && m_stop == EStop::None && run.Store().IsFull() && !run.IsClosing())
        StopAtLimit(EStop::Rows);
    if (run.IsStopRequested() || run.IsClosing())
        return;
    // A run calls this for every candidate pair: the coarse clock answers
    // in a few nanoseconds, and its few milliseconds of grain are well
    // inside the interval.
    const qint64 now = CoarseMs();
    const qint64 elapsed = now - m_lastPumpMs;
    if (elapsed < kIntervalMs)
        return;
    m_longestGap = std::max(m_longestGap, elapsed);
    if (now - m_lastDisplayMs >= kDisplayMs) {
        Apply();
        m_lastDisplayMs = now;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_lastPumpMs = CoarseMs();
}

qint64 CFrameSearchHost::CoarseMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void CFrameSearchHost::ReportUnreadable(const std::string& path, int error, kin::EUnreadKind kind)
{
    m_unread.push_back({path, error, kind});
    m_coverage.NoteUnread(path);
}

void CFrameSearchHost::ReportSkippedLink(const std::string& path)
{
    ++m_skippedLinks;
    m_coverage.NoteLink(path);
}

void CFrameSearchHost::ClearUnreadItems()
{
    std::vector<SUnreadItem>().swap(m_unread);
    m_skippedLinks = 0;
}
