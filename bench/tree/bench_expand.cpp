// Expands a folder's whole branch the way the keypad's "*" does and prints
// how many rows were loaded, how long it took, and the longest the event
// loop was held meanwhile (the window's worst moment of not answering).
// Usage: bench_expand [folder] [seconds]
#include "selection/FolderTreeCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int CountRows(const QTreeWidgetItem* item)
{
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i)
        count += CountRows(item->child(i));
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "/usr/share";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    CFolderTreeCtrl tree;
    tree.resize(400, 600);
    tree.show();
    tree.Fill(true, {kin::SVolume{"Bench", folder, kin::EVolumeType::Fixed}});
    QTreeWidgetItem* top = tree.topLevelItem(0);
    tree.setCurrentItem(top);

    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longestNs = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    clock.start();
    sinceTick.start();
    ticker.start();
    tree.ExpandBranch(top);
    while (tree.IsExpandingBranch() && clock.nsecsElapsed() < qint64(seconds * 1e9))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const bool finished = !tree.IsExpandingBranch();
    tree.StopExpandingBranch();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    const int rows = CountRows(top);
    std::printf("%s: %d rows in %.2f s (%s), %.0f rows/s, event loop held at most %.1f ms\n",
                folder.c_str(), rows, elapsed, finished ? "whole branch" : "stopped",
                rows / elapsed, double(longestNs) / 1e6);
    return 0;
}
