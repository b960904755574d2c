// One search run in the window, offscreen, over two given folders: the run's
// time from Start to the summary, the longest time the event loop went
// without dispatching, and the pairs found. window.sh runs it under
// /usr/bin/time for the peak memory.
//   bench_load_window SOURCE TARGET OPTION[,OPTION...]
#include "app/MainFrame.h"
#include "selection/FolderTreeCtrl.h"
#include "tests/support/widgets/ModalAnswerer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_load_window SOURCE TARGET OPTION[,OPTION...]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<kin::SVolume> volumes = {{"src", argv[1], kin::EVolumeType::Fixed},
                                         {"tgt", argv[2], kin::EVolumeType::Fixed}};
    CMainFrame frame(&volumes);
    frame.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (std::size_t i = 0; i < 2; ++i) {
        CFolderTreeCtrl& tree = frame.Tree(i == 0 ? kin::ESide::Source : kin::ESide::Target);
        tree.SetCheck(tree.RootItem(volumes[i].mountPath), true);
    }
    kin::COptionSet& options = frame.Run().Options();
    for (const QByteArray& option : QByteArray(argv[3]).split(',')) {
        if (int* flag = options.FlagNamed(std::string_view(option.constData(), option.size())))
            *flag = 1;
    }
    frame.UpdateCommandStates();

    double runMs = 0;
    QElapsedTimer clock;
    CModalAnswerer answerer;
    answerer.OnEachBox(
        [&](QMessageBox*) { runMs = static_cast<double>(clock.nsecsElapsed()) / 1e6; });

    // A 1 ms timer: the longest time between two of its ticks is the longest
    // time the window went without dispatching events.
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid() && runMs == 0)
            longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
        // Where the long gaps fall, with the status the window shows then.
        if (qEnvironmentVariableIsSet("KIN_BENCH_GAPS") && sinceTick.isValid() &&
            sinceTick.elapsed() > 50 && runMs == 0)
            std::fprintf(stderr, "gap %lld ms at %.1f s, %llu pairs, status \"%s\" / \"%s\"\n",
                         static_cast<long long>(sinceTick.elapsed()),
                         static_cast<double>(clock.nsecsElapsed()) / 1e9,
                         static_cast<unsigned long long>(frame.Run().Store().TargetCount()),
                         qPrintable(frame.StatusPane(0).text()),
                         qPrintable(frame.StatusPane(1).text()));
        sinceTick.restart();
    });
    QTimer::singleShot(0, &frame, [&] {
        ticker.start();
        clock.start();
        frame.OnStart();
        ticker.stop();
    });
    while (runMs == 0 || !frame.Run().IsIdle())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%.1f %lld %llu\n", runMs, static_cast<long long>(longestGapMs),
                static_cast<unsigned long long>(frame.Run().Store().TargetCount()));
    if (qEnvironmentVariableIsSet("KIN_BENCH_SHOT"))
        frame.grab().save(qEnvironmentVariable("KIN_BENCH_SHOT"));
    // The boxes the run showed, for the record (the summary, and a stop's
    // reason if the run had to stop).
    for (const CModalAnswerer::SSeen& seen : answerer.Seen())
        std::fprintf(stderr, "box: %s\n", qPrintable(seen.text));
    return 0;
}
