// Lists one folder level of many entries in the source tree and prints how
// long the expansion took. Usage: bench_tree [entries] [folders]
#include "FolderTreeCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
    const long folders = argc > 2 ? std::atol(argv[2]) : entries / 10;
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
            if (i % 2 == 0) // half the folders hold a file and earn a marker
                ::close(::open((path + "/inner").c_str(), O_CREAT | O_WRONLY, 0644));
        } else {
            path += extensions[i % 5];
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0)
                return 2;
            ::close(fd);
        }
    }

    CFolderTreeCtrl tree;
    tree.resize(400, 600);
    tree.show();
    tree.Fill(true, {kin::SVolume{"Bench", root, kin::EVolumeType::Fixed}});
    QTreeWidgetItem* top = tree.topLevelItem(0);
    QElapsedTimer timer;
    timer.start();
    top->setExpanded(true);
    QApplication::processEvents(); // the first paint of the level
    const double listed = double(timer.nsecsElapsed()) / 1e6;
    const int shown = top->childCount();
    timer.restart();
    const int checked = tree.GetCheckedCount();
    tree.SetCheck(top->child(top->childCount() - 1), true);
    const QTreeWidgetItem* last = tree.GetFirstCheckedItem();
    const double walked = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    top->setExpanded(false);
    const double collapsed = double(timer.nsecsElapsed()) / 1e6;
    std::printf("level of %d entries (%ld folders): expand and paint %.0f ms, "
                "count + walk %.1f ms, collapse %.0f ms%s\n",
                shown, folders, listed,
                walked, collapsed, (checked == 0 && last) ? "" : " (walk failed)");
    return 0;
}
