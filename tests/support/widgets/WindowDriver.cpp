#include "tests/support/widgets/WindowDriver.h"

#include "app/OptionBar.h"
#include "selection/FolderTreeCtrl.h"
#include "tests/support/core/TestTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

CWindowDriver::CWindowDriver(const CTestTree& tree, std::initializer_list<const char*> extraRoots)
{
    volumes = {{"src", tree.Path("src"), kin::EVolumeType::Fixed},
               {"tgt", tree.Path("tgt"), kin::EVolumeType::Fixed}};
    for (const char* root : extraRoots)
        volumes.push_back({root, tree.Path(root), kin::EVolumeType::Fixed});
    frame = std::make_unique<CMainFrame>(&volumes);
    auto recording = std::make_unique<SRecordingDesktop>();
    desktop = recording.get();
    frame->SetDesktopServices(std::move(recording));
    frame->show();
    Activate();
}

CWindowDriver::~CWindowDriver() = default;

void CWindowDriver::Activate()
{
    QApplication::setActiveWindow(frame.get());
    (void)QTest::qWaitForWindowActive(frame.get());
}

QTreeWidgetItem* CWindowDriver::Root(kin::ESide side)
{
    return Tree(side).RootItem(volumes[side == kin::ESide::Source ? 0 : 1].mountPath);
}

void CWindowDriver::Check(kin::ESide side, const std::string& root, bool checked)
{
    CFolderTreeCtrl& tree = Tree(side);
    tree.SetCheck(tree.RootItem(root), checked);
}

void CWindowDriver::CheckBoth()
{
    Check(kin::ESide::Source, volumes[0].mountPath);
    Check(kin::ESide::Target, volumes[1].mountPath);
}

void CWindowDriver::Tick(int option)
{
    QCheckBox* box = frame->OptionBar().Option(option);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

QPushButton* CWindowDriver::StartButton()
{
    return frame->OptionBar().StartButton();
}

void CWindowDriver::PressStart()
{
    QTest::mouseClick(StartButton(), Qt::LeftButton);
}

QList<CModalAnswerer::SSeen> CWindowDriver::Search()
{
    CModalAnswerer answerer;
    PressStart();
    Activate();
    return answerer.Seen();
}

std::vector<CWindowDriver::Pair> CWindowDriver::Pairs() const
{
    const kin::CMatchStore& store = frame->Run().Store();
    std::vector<Pair> pairs;
    for (std::uint64_t i = 0; i < store.TargetCount(); ++i) {
        const auto source = static_cast<std::uint64_t>(store.RelatedSourceIndex(i));
        pairs.emplace_back(store.SourceRecord(source).fullPath, store.TargetPath(i));
    }
    return pairs;
}

bool CWindowDriver::Enabled(int command) const
{
    return frame->Action(command)->isEnabled();
}

bool CWindowDriver::Checked(int command) const
{
    return frame->Action(command)->isChecked();
}
