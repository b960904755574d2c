#include "FrameSearchHost.h"

#include "DisplayText.h"
#include "FolderTreeCtrl.h"
#include "KinLeftView.h"
#include "KinPaths.h"
#include "KinRightView.h"
#include "MainFrame.h"
#include "OptionBar.h"
#include "RelationshipDisplay.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

CFrameSearchHost::CFrameSearchHost(CMainFrame& frame) : m_frame(frame)
{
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
    m_frame.OptionBar().StartButton()->setText(QStringLiteral("Stop"));
    for (int i = 0; i < COptionBar::OptionCount; ++i)
        m_frame.OptionBar().Option(i)->setEnabled(false);
    m_unread.clear();
    m_longestGap = 0;
    m_sincePump.start();
    m_frame.UpdateCommandStates();
}

void CFrameSearchHost::LeaveSearchMode()
{
    Apply();
    m_frame.OptionBar().StartButton()->setText(QStringLiteral("Start"));
    m_status[0].clear();
    m_statusDirty[0] = false;
    m_frame.StatusPane(0).setText(UnreadCountText(m_unread));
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
}

void CFrameSearchHost::ShowStopMessage(const std::string& text, kin::EFocusTarget focus)
{
    Apply();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kin"), QString::fromUtf8(text),
                    QMessageBox::Ok, &m_frame);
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
    Apply();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kin"),
                    QStringLiteral("Interrupt the search?"), QMessageBox::Yes | QMessageBox::No,
                    &m_frame);
    box.setDefaultButton(QMessageBox::Yes);
    const bool yes = box.exec() == QMessageBox::Yes;
    m_sincePump.restart();
    return yes;
}

void CFrameSearchHost::ShowSummary(const std::string& text)
{
    Apply();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kin"), QString::fromUtf8(text),
                    QMessageBox::Ok, &m_frame);
    box.exec();
}

void CFrameSearchHost::ResetRelationshipMode()
{
    m_frame.Display().ResetMode();
}

void CFrameSearchHost::BeginFileDisplay()
{
    m_frame.ResultView(kin::ESide::Source).SetRunInProgress(true);
    m_frame.ResultView(kin::ESide::Target).SetRunInProgress(true);
}

void CFrameSearchHost::EndFileDisplay()
{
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
    m_frame.ResultList(side).Model().NoteRecord(index);
}

void CFrameSearchHost::Apply()
{
    for (std::size_t pane = 0; pane < 2; ++pane) {
        if (m_statusDirty[pane]) {
            m_frame.StatusPane(static_cast<int>(pane)).setText(QString::fromUtf8(m_status[pane]));
            m_statusDirty[pane] = false;
        }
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
        bar->setValue(m_progressPos);
        m_progressDirty = false;
    }
}

void CFrameSearchHost::PumpMessages()
{
    const kin::CSearchRun& run = m_frame.Run();
    if (run.IsStopRequested() || run.IsClosing())
        return;
    const qint64 elapsed = m_sincePump.elapsed();
    if (elapsed < kIntervalMs)
        return;
    m_longestGap = std::max(m_longestGap, elapsed);
    Apply();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_sincePump.restart();
}

void CFrameSearchHost::ReportUnreadable(const std::string& path, int error, kin::EUnreadKind kind)
{
    m_unread.push_back({path, error, kind});
}
