// A search run in the window, offscreen, against kin-search on the same
// trees: the run's time, the longest time the event loop went unanswered,
// and the window's memory per result row. Figures only, no verdict.
#include "app/MainFrame.h"
#include "app/OptionBar.h"
#include "bench/window/ResidentMemory.h"
#include "results/ResultListCtrl.h"
#include "selection/FolderTreeCtrl.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/widgets/ModalAnswerer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Calls back when a message box is shown, once the window under it has
// painted what it had waiting (the last rows of a run): what the user then
// sees is the run's end.
class CShowClock : public QObject
{
public:
    explicit CShowClock(std::function<void()> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(object)) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            m_shown();
        }
        return false;
    }

private:
    std::function<void()> m_shown;
};

struct SFigures
{
    double windowMs = 0;
    qint64 longestGapMs = 0;
    std::uint64_t pairs = 0;
    long rssGrowthKiB = 0;
    std::size_t storeBytes = 0;
};

// The option of similarity a run uses: "size", "name" or "content".
void ChooseOption(kin::COptionSet& options, const std::string& option)
{
    options = kin::COptionSet{};
    if (option == "size")
        options.size = 1;
    else if (option == "content")
        options.content = 1;
    else
        options.name = 1;
}

SFigures RunInWindow(const std::string& source, const std::string& target,
                     const std::string& option)
{
    std::vector<kin::SVolume> volumes = {{"src", source, kin::EVolumeType::Fixed},
                                         {"tgt", target, kin::EVolumeType::Fixed}};
    CMainFrame frame(&volumes);
    frame.show();
    // Let the first layout and paint happen before the clock starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& treeCtrl = frame.Tree(side);
        treeCtrl.SetCheck(treeCtrl.RootItem(volumes[side == kin::ESide::Source ? 0 : 1].mountPath),
                          true);
    }
    ChooseOption(frame.Run().Options(), option);
    frame.UpdateCommandStates();

    SFigures figures;
    QElapsedTimer clock;
    // The run ends for its user when the summary shows; the answerer, which
    // looks for boxes every few milliseconds, only closes it.
    CShowClock summaryShown([&] {
        if (figures.windowMs == 0)
            figures.windowMs = clock.nsecsElapsed() / 1e6;
    });
    CModalAnswerer answerer;

    // A 1 ms timer: the longest time between two of its ticks is the longest
    // time the window went without dispatching events.
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid() && figures.windowMs == 0)
            figures.longestGapMs = std::max(figures.longestGapMs, sinceTick.elapsed());
        sinceTick.restart();
    });

    const long before = ResidentKiB();
    QTimer::singleShot(0, &frame, [&] {
        ticker.start();
        clock.start();
        frame.OnStart();
        ticker.stop();
    });
    while (figures.windowMs == 0 || !frame.Run().IsIdle())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    figures.pairs = frame.Run().Store().TargetCount();
    figures.rssGrowthKiB = ResidentKiB() - before;
    figures.storeBytes = frame.Run().Store().MemoryUsed();
    return figures;
}

double RunKinSearch(const std::string& source, const std::string& target, const std::string& option)
{
    const QString program =
        qEnvironmentVariable("KIN_BUILD_DIR") + QStringLiteral("/cli/kin-search");
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QString::fromStdString("--" + option), QStringLiteral("--quiet"),
                            QStringLiteral("--source"), QString::fromStdString(source),
                            QStringLiteral("--target"), QString::fromStdString(target)});
    if (!process.waitForFinished(600000))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

void Case(const char* title, int sources, int targets, bool sizeOption)
{
    CTestTree tree;
    tree.Folder("src");
    tree.Folder("tgt");
    for (int i = 0; i < sources; ++i)
        tree.File("src/s" + std::to_string(i));
    for (int i = 0; i < targets; ++i)
        tree.File("tgt/t" + std::to_string(i));

    const std::string option = sizeOption ? "size" : "name";
    RunKinSearch(tree.Path("src"), tree.Path("tgt"), option); // warm the caches for both
    const double cli = RunKinSearch(tree.Path("src"), tree.Path("tgt"), option);
    const SFigures window = RunInWindow(tree.Path("src"), tree.Path("tgt"), option);
    std::printf("%s: %d x %d files, %llu pairs\n", title, sources, targets,
                static_cast<unsigned long long>(window.pairs));
    std::printf("  window run        %9.1f ms\n", window.windowMs);
    std::printf("  kin-search        %9.1f ms (whole process, output to /dev/null)\n", cli);
    if (cli > 0)
        std::printf("  ratio window/cli  %9.2f\n", window.windowMs / cli);
    std::printf("  longest gap       %9lld ms between two dispatched timer events\n",
                static_cast<long long>(window.longestGapMs));
    if (window.pairs > 0) {
        const double perRow = window.rssGrowthKiB * 1024.0 / static_cast<double>(window.pairs);
        const double storePerPair =
            static_cast<double>(window.storeBytes) / static_cast<double>(window.pairs);
        std::printf("  memory per row    %9.1f bytes resident growth (store alone %.1f)\n", perRow,
                    storePerPair);
    }
}

} // namespace

// The window against kin-search on trees given: alternating runs, medians.
void Corpus(const std::string& source, const std::string& target, const std::string& option,
            int rounds)
{
    RunKinSearch(source, target, option); // warm the caches for both
    std::vector<double> cli;
    std::vector<double> window;
    qint64 longestGap = 0;
    std::uint64_t pairs = 0;
    for (int round = 0; round < rounds; ++round) {
        cli.push_back(RunKinSearch(source, target, option));
        const SFigures figures = RunInWindow(source, target, option);
        window.push_back(figures.windowMs);
        longestGap = std::max(longestGap, figures.longestGapMs);
        pairs = figures.pairs;
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%-40s --%-8s %10llu pairs  window %9.1f ms  kin-search %9.1f ms  ratio %5.2f  "
                "longest gap %4lld ms\n",
                source.c_str(), option.c_str(), static_cast<unsigned long long>(pairs),
                median(window), median(cli), median(window) / median(cli),
                static_cast<long long>(longestGap));
}

// One window, `runs` Starts over the same trees: the window's resident
// memory after each, as a user who searches again and again sees it.
void Runs(const std::string& source, const std::string& target, const std::string& option, int runs)
{
    std::vector<kin::SVolume> volumes = {{"src", source, kin::EVolumeType::Fixed},
                                         {"tgt", target, kin::EVolumeType::Fixed}};
    CMainFrame frame(&volumes);
    frame.show();
    QApplication::processEvents();
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& treeCtrl = frame.Tree(side);
        treeCtrl.SetCheck(treeCtrl.RootItem(volumes[side == kin::ESide::Source ? 0 : 1].mountPath),
                          true);
    }
    CModalAnswerer answerer;
    std::printf("%s --%s, one window\n", source.c_str(), option.c_str());
    std::printf("  before the first run %8.1f MiB resident\n", ResidentKiB() / 1024.0);
    for (int run = 1; run <= runs; ++run) {
        ChooseOption(frame.Run().Options(), option);
        frame.UpdateCommandStates();
        bool done = false;
        QTimer::singleShot(0, &frame, [&] {
            frame.OnStart();
            done = true;
        });
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("  after run %d          %8.1f MiB resident, %llu pairs\n", run,
                    ResidentKiB() / 1024.0,
                    static_cast<unsigned long long>(frame.Run().Store().TargetCount()));
        std::fflush(stdout);
    }
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // bench_window --corpus SOURCE TARGET OPTION ROUNDS: one line of figures.
    // bench_window --runs SOURCE TARGET OPTION RUNS: memory after each run.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 6 && arguments[1] == QStringLiteral("--runs")) {
        Runs(arguments[2].toStdString(), arguments[3].toStdString(), arguments[4].toStdString(),
             std::max(1, arguments[5].toInt()));
        return 0;
    }
    if (arguments.size() == 6 && arguments[1] == QStringLiteral("--corpus")) {
        Corpus(arguments[2].toStdString(), arguments[3].toStdString(), arguments[4].toStdString(),
               std::max(1, arguments[5].toInt()));
        return 0;
    }
    Case("Size, every pair similar", 1000, 1000, true);
    Case("Name, no pair", 50000, 50000, false);
    return 0;
}
