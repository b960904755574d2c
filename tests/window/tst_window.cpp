#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "selection/FolderTreeCtrl.h"
#include "tests/support/core/TestTree.h"
#include "tests/support/widgets/ModalAnswerer.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough for the slowest machine under the sanitizers.
constexpr int kPatienceMs = 240000;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kPatienceMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::usleep(500);
    }
    return true;
}

// What a read-only run must leave alone: the bytes (for files small enough
// to read here), the size, the blocks, and every time.
struct SFileState
{
    struct stat facts
    {
    };
    QByteArray bytes;

    bool operator==(const SFileState& other) const
    {
        auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return facts.st_size == other.facts.st_size && facts.st_blocks == other.facts.st_blocks &&
               same(facts.st_mtim, other.facts.st_mtim) &&
               same(facts.st_atim, other.facts.st_atim) &&
               same(facts.st_ctim, other.facts.st_ctim) && bytes == other.bytes;
    }
};

using Snapshot = std::map<std::string, SFileState>;

void TakeSnapshot(const std::string& folder, Snapshot& snapshot)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        SFileState state;
        if (::lstat(path.c_str(), &state.facts) != 0)
            continue;
        if (S_ISDIR(state.facts.st_mode)) {
            TakeSnapshot(path, snapshot);
        } else if (S_ISREG(state.facts.st_mode) && state.facts.st_size < (16 << 20)) {
            // O_NOATIME so that taking the snapshot moves no access time.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
            QFile file;
            if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle))
                state.bytes = file.readAll();
        }
        snapshot[path] = state;
    }
    ::closedir(dir);
}

Snapshot TakeSnapshot(const CTestTree& tree)
{
    Snapshot snapshot;
    TakeSnapshot(tree.Root(), snapshot);
    return snapshot;
}

// Access times far in the past, so that a read under relatime would move them.
void AgeAccessTimes(const CTestTree& tree)
{
    const Snapshot files = TakeSnapshot(tree);
    for (const auto& [path, state] : files) {
        if (!S_ISREG(state.facts.st_mode))
            continue;
        const timespec times[2] = {{978307200, 0}, {0, UTIME_OMIT}};
        QVERIFY(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
    }
}

// Same-size sparse files alike in their first and last blocks, so Content
// reads every one to its end: a run of some seconds that holds regular
// files of the tree open.
void MakeLongContentTree(CTestTree& tree)
{
    tree.Folder("src");
    tree.Folder("tgt");
    for (int i = 0; i < 12; ++i) {
        tree.SparseFile("src/s" + std::to_string(i), 256u << 20, "end");
        tree.SparseFile("tgt/t" + std::to_string(i), 256u << 20, "end");
    }
}

// The kin program started headless, its standard error kept in a file.
class CKinProcess
{
public:
    CKinProcess(const CTestTree* tree, const QString& options)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (tree) {
            env.insert(QStringLiteral("KIN_SHOT_SOURCE"),
                       QString::fromStdString(tree->Path("src")));
            env.insert(QStringLiteral("KIN_SHOT_TARGET"),
                       QString::fromStdString(tree->Path("tgt")));
            env.insert(QStringLiteral("KIN_SHOT_OPTIONS"), options);
        }
        m_process.setProcessEnvironment(env);
        m_errors.open();
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(m_errors.fileName());
        m_process.start(QStringLiteral(KIN_PROGRAM_KIN), QStringList());
    }
    ~CKinProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool Started() { return m_process.waitForStarted(); }
    pid_t Pid() const { return static_cast<pid_t>(m_process.processId()); }
    QString Proc(const char* leaf) const
    {
        return QStringLiteral("/proc/%1/%2").arg(Pid()).arg(QLatin1String(leaf));
    }

    // The signal handlers are in place once the kernel shows them caught.
    bool CatchesSignals() const
    {
        QFile status(Proc("status"));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:")) {
                const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
                for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
                    if (!(mask & (quint64(1) << (signo - 1))))
                        return false;
                }
                return true;
            }
        }
        return false;
    }

    // A regular file under the folder is open: only a run's Content test
    // opens files, the trees open folders alone.
    bool HoldsFileUnder(const std::string& folder) const
    {
        const std::string fds = Proc("fd").toStdString();
        DIR* dir = ::opendir(fds.c_str());
        if (!dir)
            return false;
        bool holds = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string link = fds + "/" + entry->d_name;
            char target[4096];
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
            if (length <= 0)
                continue;
            const std::string path(target, static_cast<std::size_t>(length));
            struct stat facts;
            if (path.rfind(folder + "/", 0) == 0 && ::stat(link.c_str(), &facts) == 0 &&
                S_ISREG(facts.st_mode)) {
                holds = true;
                break;
            }
        }
        ::closedir(dir);
        return holds;
    }

    // Processor time used so far, in clock ticks.
    long long CpuTicks() const
    {
        QFile stat(Proc("stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command name, which may hold spaces.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
    }

    void Signal(int signo) const { ::kill(Pid(), signo); }
    bool Finished(int timeoutMs = kPatienceMs) { return m_process.waitForFinished(timeoutMs); }
    QProcess& Process() { return m_process; }
    QByteArray Errors() { return m_errors.readAll(); }

private:
    QProcess m_process;
    QTemporaryFile m_errors;
};

void VerifyCleanExit(CKinProcess& kin)
{
    QVERIFY2(kin.Finished(), "kin did not end after the signal");
    const QByteArray errors = kin.Errors();
    QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"),
             errors.constData());
    QCOMPARE(kin.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(kin.Process().exitCode(), 0);
}

constexpr int kFlatCount = 2000;

void MakeFlatFiles(CTestTree& tree, const char* folder)
{
    tree.Folder(folder);
    for (int i = 0; i < kFlatCount; ++i) {
        tree.File(std::string(folder) + "/f" + std::to_string(i));
        tree.SetModified(std::string(folder) + "/f" + std::to_string(i), 1700000000);
    }
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalEndsProgram_data();
    void signalEndsProgram();
    void contentRunChangesNothing();
    void quitDuringRun_data();
    void quitDuringRun();
};

void TestWindow::signalEndsProgram_data()
{
    QTest::addColumn<bool>("duringRun");
    QTest::addColumn<int>("signo");
    QTest::addColumn<int>("times");
    QTest::newRow("SIGTERM during a run") << true << int(SIGTERM) << 1;
    QTest::newRow("SIGINT during a run") << true << int(SIGINT) << 1;
    QTest::newRow("SIGHUP during a run") << true << int(SIGHUP) << 1;
    QTest::newRow("SIGTERM twice during a run") << true << int(SIGTERM) << 2;
    QTest::newRow("SIGTERM at an idle window") << false << int(SIGTERM) << 1;
}

void TestWindow::signalEndsProgram()
{
    QFETCH(bool, duringRun);
    QFETCH(int, signo);
    QFETCH(int, times);

    CTestTree tree;
    MakeLongContentTree(tree);
    AgeAccessTimes(tree);
    const Snapshot before = TakeSnapshot(tree);

    CKinProcess kin(duringRun ? &tree : nullptr, QStringLiteral("content"));
    QVERIFY(kin.Started());
    QVERIFY(WaitFor([&] { return kin.CatchesSignals(); }));
    if (duringRun)
        QVERIFY2(WaitFor([&] { return kin.HoldsFileUnder(tree.Root()); }),
                 "the run never opened a file of the tree");
    for (int i = 0; i < times; ++i)
        kin.Signal(signo);
    VerifyCleanExit(kin);
    QVERIFY(TakeSnapshot(tree) == before);
}

void TestWindow::contentRunChangesNothing()
{
    CTestTree tree;
    tree.Build({"d src/a", "d tgt/b", "f src/a/same.txt twins", "f tgt/b/same.txt twins",
                "f tgt/b/other.txt twin!", "f src/empty", "f tgt/empty2"});
    const std::string big(3 << 20, 'k');
    tree.File("src/big.bin", big);
    tree.File("tgt/big copy.bin", big);
    tree.File("tgt/big other.bin", big.substr(0, big.size() - 1) + "x");
    tree.SparseFile("src/hole", 5u << 20, "end");
    tree.SparseFile("tgt/hole", 5u << 20, "end");
    AgeAccessTimes(tree);
    const Snapshot before = TakeSnapshot(tree);

    CKinProcess kin(&tree, QStringLiteral("name,size,content,modified"));
    QVERIFY(kin.Started());
    QVERIFY(WaitFor([&] { return kin.CatchesSignals(); }));
    // The run starts soon after the window is up and ends in its summary
    // box, which waits without using the processor. On a machine too slow
    // for that, the signal ends a part run, which must change nothing
    // either.
    QElapsedTimer clock;
    clock.start();
    long long last = kin.CpuTicks();
    int stillFor = 0;
    QVERIFY(WaitFor([&] {
        QThread::msleep(250);
        const long long now = kin.CpuTicks();
        stillFor = now - last <= 1 ? stillFor + 1 : 0;
        last = now;
        return clock.elapsed() > 2000 && stillFor >= 4;
    }));
    kin.Signal(SIGTERM);
    VerifyCleanExit(kin);
    QVERIFY(TakeSnapshot(tree) == before);
}

void TestWindow::quitDuringRun_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::newRow("QCoreApplication::quit") << false;
    QTest::newRow("File > Exit") << true;
}

// Both ways out wait for the run to end at its next stop check, show no
// box, and end the event loop with 0 once the window has closed.
void TestWindow::quitDuringRun()
{
    QFETCH(bool, viaExit);

    CTestTree tree;
    MakeFlatFiles(tree, "src");
    MakeFlatFiles(tree, "tgt");
    std::vector<kin::SVolume> volumes = {{"src", tree.Path("src"), kin::EVolumeType::Fixed},
                                         {"tgt", tree.Path("tgt"), kin::EVolumeType::Fixed}};
    CMainFrame frame(&volumes);
    frame.show();
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& treeCtrl = frame.Tree(side);
        treeCtrl.SetCheck(treeCtrl.RootItem(volumes[side == kin::ESide::Source ? 0 : 1].mountPath),
                          true);
    }
    // Every file pairs with every other: a run of millions of pairs, each
    // decided on its own (with the times compared no source repeats an
    // earlier one's answers, which would be through too soon, and with
    // Content no helper works the answers out ahead).
    frame.Run().Options().size = 1;
    frame.Run().Options().modified = 1;
    // Content walks the source as it goes and decides each pair there.
    frame.Run().Options().content = 1;
    frame.UpdateCommandStates();

    CModalAnswerer answerer;
    bool askedDuringRun = false;
    QTimer poke;
    poke.setInterval(5);
    connect(&poke, &QTimer::timeout, &frame, [&] {
        if (askedDuringRun || frame.Run().IsIdle())
            return;
        askedDuringRun = true;
        if (viaExit)
            frame.Action(ID_APP_EXIT)->trigger();
        else
            QCoreApplication::quit();
    });
    poke.start();
    QTimer::singleShot(0, &frame, &CMainFrame::OnStart);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(kPatienceMs);
    const int status = QCoreApplication::exec();

    QCOMPARE(status, 0);
    QVERIFY(askedDuringRun);
    QVERIFY(answerer.Seen().isEmpty());
    QVERIFY(!frame.isVisible());
    QVERIFY(frame.Run().IsIdle());
    QVERIFY(frame.Run().Store().TargetCount() < std::uint64_t(kFlatCount) * kFlatCount);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
