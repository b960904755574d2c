// The result lists at millions of rows, offscreen, figures only:
//   bench_rows memory N shared|distinct  resident bytes per pair of the store
//                                        and both lists, filled as a run fills
//                                        them
//   bench_rows copy N                    Ctrl+A, Copy Path on the lower list
//                                        (the question a large selection
//                                        asks answered with its first button)
//   bench_rows export N                  Export Results to a file
//   bench_rows selectall N               Ctrl+A on the lower list with
//                                        accessibility on, a stand-in for
//                                        the bridge reading each event
// Each prints the time, the longest time between two dispatched events and
// the peak memory beyond what the lists held before.
#include "app/ExportDialog.h"
#include "app/FrameSearchHost.h"
#include "bench/window/ResidentMemory.h"
#include "results/ResultActions.h"
#include "results/ResultListCtrl.h"
#include "search/NullHost.h"
#include "store/MatchStore.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTargets = 1000;

class CNumberedCatalog final : public kin::IFileCatalog
{
public:
    std::uint32_t Count() const override { return kTargets; }
    void Load(std::uint32_t id, kin::CFileRecord& record) const override
    {
        record.fullPath = FullPath(id);
        record.size = 4096;
        record.modified = 1700000000;
    }
    std::string FullPath(std::uint32_t id) const override
    {
        return "/home/user/target/folder/file-" + std::to_string(id);
    }
};

struct SNullDesktop : IDesktopServices
{
    bool OpenUrl(const QUrl&) override { return true; }
    void ShowItems(const QUrl&) override {}
    void SetClipboardPaths(const QString& text, const QByteArray& uris) override
    {
        // Kept, as a clipboard keeps them.
        kept = text;
        keptUris = uris;
        textChars = text.size();
        uriBytes = uris.size();
    }
    QString kept;
    QByteArray keptUris;
    qsizetype textChars = 0;
    qsizetype uriBytes = 0;
};

// The two lists of the window over one store, shown.
struct SLists
{
    SLists()
    {
        auto* layout = new QVBoxLayout(&window);
        upper = new CResultListCtrl(kin::ESide::Source, store);
        lower = new CResultListCtrl(kin::ESide::Target, store);
        layout->addWidget(upper);
        layout->addWidget(lower);
        upper->InsertColumns();
        lower->InsertColumns();
        window.resize(900, 700);
        window.show();
        store.SetTargetCatalog(std::make_shared<CNumberedCatalog>());
    }
    void Flush()
    {
        upper->Model().NoteRecord(store.SourceCount() - 1);
        lower->Model().NoteRecord(store.TargetCount() - 1);
        upper->Model().Flush();
        lower->Model().Flush();
        QApplication::processEvents();
    }
    // Pairs as a run records them, one call each, the lists brought up to
    // date every million. Shared: every source matches the same targets;
    // distinct: each source's list is its own scramble, so none repeats.
    void Fill(std::uint64_t pairs, bool shared)
    {
        kin::CNullHost host;
        kin::CFileRecord source;
        std::uint64_t done = 0;
        for (std::uint64_t s = 0; done < pairs; ++s) {
            source.fullPath = "/home/user/source/folder/file-" + std::to_string(s);
            int newSource = 1;
            for (std::uint32_t t = 0; t < kTargets && done < pairs; ++t, ++done) {
                // Distinct lists: a scramble of the source and the place.
                const std::uint32_t id =
                    shared
                        ? t
                        : std::uint32_t((s * 2654435761u + t * 40503u + (s * t) % 7919) % kTargets);
                store.RecordMatch(source, id, newSource, host);
                if (done % 1'000'000 == 999'999)
                    Flush();
            }
        }
        Flush();
    }

    QWidget window;
    kin::CMatchStore store;
    CResultListCtrl* upper = nullptr;
    CResultListCtrl* lower = nullptr;
};

// The longest time between two ticks of a 1 ms timer while `work` runs, and
// the highest resident size the ticks saw.
template <typename Work> qint64 LongestGap(Work work, long* peakKiB)
{
    qint64 longest = 0;
    *peakKiB = ResidentKiB();
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            longest = std::max(longest, sinceTick.elapsed());
        if (qEnvironmentVariableIsSet("KIN_BENCH_GAPS") && sinceTick.elapsed() > 40)
            std::printf("  gap of %lld ms ending at %lld ms\n",
                        static_cast<long long>(sinceTick.elapsed()),
                        static_cast<long long>(sinceStart.elapsed()));
        *peakKiB = std::max(*peakKiB, ResidentKiB());
        sinceTick.restart();
    });
    ticker.start();
    sinceTick.start();
    work();
    if (sinceTick.isValid())
        longest = std::max(longest, sinceTick.elapsed());
    *peakKiB = std::max(*peakKiB, ResidentKiB());
    return longest;
}

// What a screen reader's bridge does with an event: find what it names and
// read its state and name.
int s_accessibleEvents = 0;
void ReadEvent(QAccessibleEvent* event)
{
    ++s_accessibleEvents;
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        (void)iface->state();
        (void)iface->text(QAccessible::Name);
    }
}

// Presses the first button of any message box that shows.
void AnswerBoxes(QTimer& timer, QString* seen)
{
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *seen = box->text();
            box->buttons().value(0)->click();
        }
    });
    timer.start();
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_rows memory|copy|export PAIRS [shared|distinct]\n");
        return 2;
    }
    const std::string what = argv[1];
    const std::uint64_t pairs = std::strtoull(argv[2], nullptr, 10);
    const bool shared = argc < 4 || std::strcmp(argv[3], "distinct") != 0;

    SLists lists;
    QApplication::processEvents();
    const long empty = ResidentKiB();
    lists.Fill(pairs, what == "memory" ? shared : true);
    const long filled = ResidentKiB();

    // A picture of the filled lists, to look at.
    if (qEnvironmentVariableIsSet("KIN_BENCH_SHOT")) {
        lists.lower->selectRow(3);
        lists.lower->scrollTo(lists.lower->Model().index(2, 0));
        lists.lower->setFocus();
        QApplication::processEvents();
        lists.window.grab().save(qEnvironmentVariable("KIN_BENCH_SHOT"));
    }
    if (what == "memory") {
        const double perPair = double(filled - empty) * 1024.0 / double(pairs);
        std::printf("%s, %llu pairs, %llu source rows\n",
                    shared ? "shared lists" : "distinct lists",
                    static_cast<unsigned long long>(lists.store.TargetCount()),
                    static_cast<unsigned long long>(lists.store.SourceCount()));
        std::printf("  resident per pair   %6.2f bytes (store and both lists)\n", perPair);
        std::printf("  store per pair      %6.2f bytes (MemoryUsed)\n",
                    double(lists.store.MemoryUsed()) / double(pairs));
        std::printf("  window before       %6.1f MiB resident\n", double(empty) / 1024.0);
        return 0;
    }

    if (qEnvironmentVariableIsSet("KIN_BENCH_WARM_DIALOG")) {
        QProgressDialog warm(QStringLiteral("warm"), QStringLiteral("Cancel"), 0, 10,
                             &lists.window);
        warm.setWindowModality(Qt::WindowModal);
        warm.show();
        QApplication::processEvents();
    }
    CResultListCtrl& lower = *lists.lower;
    lower.setFocus();
    if (what == "selectall") {
        QAccessible::installUpdateHandler(ReadEvent);
        QAccessible::setActive(true);
        const long residentBefore = ResidentKiB();
        long peak = 0;
        QElapsedTimer clock;
        double ms = 0;
        const qint64 gap = LongestGap(
            [&] {
                clock.start();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
                QApplication::sendEvent(&lower, &press);
                QApplication::processEvents();
                ms = double(clock.nsecsElapsed()) / 1e6;
            },
            &peak);
        std::printf("select all with accessibility on, %llu rows\n",
                    static_cast<unsigned long long>(pairs));
        std::printf("  events to the bridge %7d\n", s_accessibleEvents);
        std::printf("  time                %8.1f ms (key, paint)\n", ms);
        std::printf("  longest gap         %8lld ms between two dispatched timer events\n",
                    static_cast<long long>(gap));
        std::printf("  peak memory beyond the filled lists %8.1f MiB\n",
                    double(peak - residentBefore) / 1024.0);
        return 0;
    }
    lower.selectAll();
    QApplication::processEvents();
    const long residentBefore = ResidentKiB();
    long peak = 0;
    QElapsedTimer clock;
    double ms = 0;
    qint64 gap = 0;
    double outputMiB = 0;
    if (what == "copy") {
        SNullDesktop desktop;
        CResultActions actions(lower, &desktop);
        QTimer answering;
        QString asked;
        AnswerBoxes(answering, &asked);
        gap = LongestGap(
            [&] {
                clock.start();
                actions.CopyPath();
                ms = double(clock.nsecsElapsed()) / 1e6;
            },
            &peak);
        outputMiB = double(desktop.textChars * 2 + desktop.uriBytes) / (1024.0 * 1024.0);
        std::printf("copy, %llu rows selected\n", static_cast<unsigned long long>(pairs));
        if (!asked.isEmpty())
            std::printf("  asked               %s\n", asked.toUtf8().constData());
        std::printf("  lines copied        %8lld\n",
                    static_cast<long long>(
                        desktop.kept.isEmpty() ? 0 : desktop.kept.count(QLatin1Char('\n')) + 1));
        std::printf("  text + uri-list     %8.1f MiB (UTF-16 text and the URL bytes)\n", outputMiB);
    } else {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pairs.csv"));
        gap = LongestGap(
            [&] {
                clock.start();
                CExportDialog::Save(&lists.window, lists.store, path, false);
                ms = double(clock.nsecsElapsed()) / 1e6;
            },
            &peak);
        outputMiB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        std::printf("export, %llu pairs\n", static_cast<unsigned long long>(pairs));
        std::printf("  file                %8.1f MiB\n", outputMiB);
    }
    std::printf("  time                %8.1f ms\n", ms);
    std::printf("  longest gap         %8lld ms between two dispatched timer events\n",
                static_cast<long long>(gap));
    std::printf("  peak memory beyond the filled lists %8.1f MiB\n",
                double(peak - residentBefore) / 1024.0);
    (void)filled;
    return 0;
}
