#pragma once

#include "app/MainFrame.h"
#include "platform/Volumes.h"
#include "results/ResultActions.h"
#include "tests/support/widgets/ModalAnswerer.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFolderTreeCtrl;
class CTestTree;
class QPushButton;
class QTreeWidgetItem;

// What the window asked of the desktop; nothing is opened for real. Open
// answers `opens`, as a desktop with or without a program for the file would.
struct SRecordingDesktop final : IDesktopServices
{
    bool OpenUrl(const QUrl& url) override
    {
        opened.append(url);
        return opens;
    }
    void ShowItems(const QUrl& file) override { shown.append(file); }
    void SetClipboardPaths(const QString& text, const QByteArray& uriList) override
    {
        clipboard.append(text);
        uriLists.append(uriList);
    }
    QList<QUrl> opened;
    QList<QUrl> shown;
    QStringList clipboard;
    QList<QByteArray> uriLists;
    bool opens = true;
};

// The main window over folders of a test tree, driven as a user drives it.
// A press of Start returns once the run has ended: the run dispatches events
// as it goes, so a CModalAnswerer the test made beforehand answers its boxes
// and timers the test started fire during it.
class CWindowDriver
{
public:
    using Pair = std::pair<std::string, std::string>;

    // The volumes are the tree's "src" and "tgt", then each of extraRoots;
    // every one is a root of both trees. The window is shown and active, and
    // its desktop is a recording one.
    explicit CWindowDriver(const CTestTree& tree,
                           std::initializer_list<const char*> extraRoots = {});
    ~CWindowDriver();
    CWindowDriver(const CWindowDriver&) = delete;
    CWindowDriver& operator=(const CWindowDriver&) = delete;

    // Gives the window the activation back, as after a box took it away.
    void Activate();

    CFolderTreeCtrl& Tree(kin::ESide side) { return frame->Tree(side); }
    // "src" in the source tree, "tgt" in the target tree.
    QTreeWidgetItem* Root(kin::ESide side);
    void Check(kin::ESide side, const std::string& root, bool checked = true);
    void CheckBoth();
    // A click on the option's check box indicator, as a user ticks it.
    void Tick(int option);

    QPushButton* StartButton();
    void PressStart();
    // A whole run: Start pressed, every box it opens answered with OK, the
    // window active again afterwards. Returns the boxes it showed.
    QList<CModalAnswerer::SSeen> Search();

    // The store's pairs, (source path, target path), in the order found.
    std::vector<Pair> Pairs() const;
    bool Enabled(int command) const;
    bool Checked(int command) const;

    // The frame holds a pointer to the volumes, which therefore go last.
    std::vector<kin::SVolume> volumes;
    std::unique_ptr<CMainFrame> frame;
    // The frame owns it; gone once a test gives the frame other services.
    SRecordingDesktop* desktop = nullptr;
};
