// Lists one folder level of many entries and prints how long the expansion
// and its first paint took, then how long the provisional expand markers
// took to settle and the longest the event loop was held meanwhile.
// Usage: bench_tree [entries] [folders] [source|target]
#include "selection/FolderTreeCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
    const long folders = argc > 2 ? std::atol(argv[2]) : entries / 10;
    const bool showFiles = !(argc > 3 && std::strcmp(argv[3], "target") == 0);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const std::string root = dir.path().toStdString();
    const char* extensions[] = {".txt", ".jpg", ".c", ".pdf", ""};
    for (long i = 0; i < entries; ++i) {
        std::string path = root + "/entry" + std::to_string((i * 7919) % entries);
        if (i < folders) {
            if (::mkdir(path.c_str(), 0755) != 0)
                return 2;
            // A quarter hold a file, a quarter a subfolder, the rest nothing.
            if (i % 4 == 0)
                ::close(::open((path + "/inner").c_str(), O_CREAT | O_WRONLY, 0644));
            else if (i % 4 == 1)
                ::mkdir((path + "/sub").c_str(), 0755);
        } else {
            path += extensions[i % 5];
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0)
                return 2;
            ::close(fd);
        }
    }
    ::sync();

    CFolderTreeCtrl tree;
    tree.resize(400, 600);
    tree.show();
    tree.Fill(showFiles, {kin::SVolume{"Bench", root, kin::EVolumeType::Fixed}});
    QTreeWidgetItem* top = tree.topLevelItem(0);
    QElapsedTimer timer;
    timer.start();
    top->setExpanded(true);
    QApplication::processEvents(); // the first paint of the level
    const double listed = double(timer.nsecsElapsed()) / 1e6;
    const int shown = top->childCount();

    timer.restart();
    QElapsedTimer gap;
    double longestGap = 0;
    while (!tree.AreMarkersSettled()) {
        gap.start();
        QApplication::processEvents();
        longestGap = std::max(longestGap, double(gap.nsecsElapsed()) / 1e6);
    }
    const double settled = double(timer.nsecsElapsed()) / 1e6;
    int marked = 0;
    for (int i = 0; i < shown; ++i)
        marked += top->child(i)->childCount() > 0 ? 1 : 0;

    timer.restart();
    const int checked = tree.GetCheckedCount();
    tree.SetCheck(top->child(top->childCount() - 1), true);
    const QTreeWidgetItem* last = tree.GetFirstCheckedItem();
    const double walked = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    top->setExpanded(false);
    const double collapsed = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%s tree, level of %d entries (%ld folders, %d marked): expand and paint "
                "%.0f ms, markers settled %.0f ms later (longest event-loop hold %.1f ms), "
                "count + walk %.1f ms, collapse %.0f ms%s\n",
                showFiles ? "source" : "target", shown, folders, marked, listed, settled,
                longestGap, walked, collapsed, (checked == 0 && last) ? "" : " (walk failed)");
    return 0;
}
