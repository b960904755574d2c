#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "search/NullHost.h"
#include "search/SearchRun.h"
#include "tests/support/core/TestTree.h"
#include "walk/TreeWalker.h"
#include "walk/WalkFilter.h"

#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KIN_COUNTS_HEAP 1
// The heap's live bytes and their peak, counted here so that memory worked
// out ahead on helper threads (in arenas of their own) counts too.
namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(std::size_t size)
{
    void* block = std::malloc(size + sizeof(std::max_align_t));
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return static_cast<char*>(block) + sizeof(std::max_align_t);
}

void Uncounted(void* pointer) noexcept
{
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - sizeof(std::max_align_t);
    g_live.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return Counted(size);
}
void* operator new[](std::size_t size)
{
    return Counted(size);
}
void operator delete(void* pointer) noexcept
{
    Uncounted(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Uncounted(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    Uncounted(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    Uncounted(pointer);
}
#endif

using namespace kin;

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A host like kin-search's: pumped between stretches, pairs not kept.
class CQuietHost : public CNullHost
{
public:
    using CNullHost::CNullHost;
    bool PumpsEveryFile() const override { return false; }
    void ShowCurrentFile(ESide side, const std::string&) override
    {
        if (side == ESide::Source && onSource)
            onSource(++sources);
    }
    std::function<void(int)> onSource;
    int sources = 0;
};

// Runs `body` in a child process of its own user and mount namespaces, where
// it may mount; its exit status is the answer, 77 meaning it could not be set
// up. The child is single-threaded when it unshares, as the kernel requires.
int InOwnMounts(const std::function<int()>& body)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child < 0)
        return 77;
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        {
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 99;
    return WEXITSTATUS(status);
}

} // namespace

class TestThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpersRestWhileTheHostWaits();
    void visitsAheadBoundedInBytes();
    void helpersNeverReadWhatTheWalkRefuses();
    void listingStopsWithinAFolder();
};

// While the walk's thread sits in a host call (a question to the user), the
// helpers working ahead of it wait without using the processor.
void TestThreads::helpersRestWhileTheHostWaits()
{
    CTestTree tree;
    tree.Folder("s");
    tree.Folder("t");
    // Size and Modified over files of five sizes and one time: each source
    // has hundreds of candidates, enough for helpers to work out its visit
    // ahead (under Size alone the walk's memos answer, and no helper does).
    for (int i = 0; i < 2000; ++i) {
        const std::string body(static_cast<std::size_t>(i % 5 + 1), 'x');
        for (const char* side : {"s/", "t/"}) {
            tree.File(side + std::to_string(i), body);
            tree.SetModified(side + std::to_string(i), 1600000000);
        }
    }
    CSearchRun run;
    run.Options().size = true;
    run.Options().modified = true;
    run.SetThreadCount(8);
    run.Store().SetKeepPairs(false);
    CQuietHost host({tree.Path("s")}, {tree.Path("t")});
    double used = -1;
    host.onSource = [&](int seen) {
        if (seen != 600)
            return;
        // Long enough for the helpers to fill what they may work out ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double before = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        used = ProcessCpuSeconds() - before;
    };
    run.RunSearch(host);
    QCOMPARE(host.sources, 2000);
    QVERIFY(used >= 0);
    QVERIFY2(used < 0.04, (std::to_string(used) + " s of CPU in 0.4 s").c_str());
}

// What helpers work out ahead of the walk is bounded by its bytes, not by a
// count of files: sources with thousands of matches each hold no more than
// with one thread, give or take a few MiB.
void TestThreads::visitsAheadBoundedInBytes()
{
#ifndef KIN_COUNTS_HEAP
    QSKIP("the sanitizers keep the heap's count");
#else
    CTestTree tree;
    tree.Folder("s");
    tree.Folder("t");
    // Under Size and Modified, so that helpers work the visits out (under
    // Size alone the walk's memos answer them).
    for (int i = 0; i < 20000; ++i) {
        for (const char* side : {"s/", "t/"}) {
            tree.File(side + std::to_string(i));
            tree.SetModified(side + std::to_string(i), 1600000000);
        }
    }
    const auto peakOf = [&](int threads) {
        CSearchRun run;
        run.Options().size = true;
        run.Options().modified = true;
        run.SetThreadCount(threads);
        run.Store().SetKeepPairs(false);
        CQuietHost host({tree.Path("s")}, {tree.Path("t")});
        std::size_t base = 0;
        host.onSource = [&](int seen) {
            if (seen == 1) {
                base = g_live.load();
                g_peak.store(base);
            }
        };
        run.RunSearch(host);
        return g_peak.load() - base;
    };
    const std::size_t alone = peakOf(1);
    const std::size_t ahead = peakOf(8);
    qInfo("peak during the walk: %zu KiB with one thread, %zu KiB with eight", alone >> 10,
          ahead >> 10);
    // 256 visits of 20,000 matches each would hold 20 MB.
    QVERIFY2(ahead < alone + (std::size_t{8} << 20), std::to_string(ahead).c_str());
#endif
}

// A helper listing ahead judges a folder by the walk's rule before it reads
// anything in it: nothing of a file system left out by --one-file-system is
// listed, and listing ahead goes on after it (no count of it is kept).
void TestThreads::helpersNeverReadWhatTheWalkRefuses()
{
#ifdef __SANITIZE_THREAD__
    QSKIP("ThreadSanitizer cannot follow threads started after a fork");
#endif
    CTestTree tree;
    // Other file systems here and there among the folders, so that helpers
    // are running when the walk meets some of them.
    std::vector<std::string> others;
    for (int i = 0; i < 400; ++i) {
        tree.File("s/after" + std::to_string(i) + "/f");
        if (i % 20 == 0) {
            tree.Folder("s/after" + std::to_string(i) + "/other");
            others.push_back(tree.Path("s/after" + std::to_string(i) + "/other"));
        }
    }
    const std::string root = tree.Path("s");
    const int status = InOwnMounts([&] {
        // Folders of the other file systems, watched for being opened or read.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0)
            return 77;
        for (const std::string& other : others) {
            if (::mount("kin-test", other.c_str(), "tmpfs", 0, nullptr) != 0)
                return 77;
            std::string path = other;
            for (int depth = 0; depth < 8; ++depth) {
                for (int k = 0; k < 3; ++k)
                    if (::mkdir((path + "/e" + std::to_string(k)).c_str(), 0700) != 0)
                        return 98;
                path += "/d";
                if (::mkdir(path.c_str(), 0700) != 0 ||
                    ::inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_ACCESS) < 0)
                    return 98;
            }
        }
        CPseudoDevices pseudo;
        CTreeWalker walker(pseudo, {});
        CWalkFilter filter;
        filter.oneFileSystem = true;
        walker.SetFilter(&filter);
        walker.SetListingThreads(4, [] { return true; });
        int files = 0;
        // A walk slower than its helpers, as one that compares is.
        walker.Walk(root, nullptr, [&](const CFolderEntries&, std::size_t, std::uint32_t) {
            ++files;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
        alignas(inotify_event) char events[4096];
        if (::read(watch, events, sizeof events) > 0)
            return 1; // a helper opened or read a folder below one refused
        if (files != 400)
            return 2;
        if (walker.ListedAhead() < 100)
            return 3; // listing ahead stopped after a refusal
        return 0;
    });
    if (status == 77)
        QSKIP("no mount namespace of our own here");
    QCOMPARE(status, 0);
}

// A folder being listed on a helper stops within a few thousand entries of
// a stop, its names and its files' facts alike.
void TestThreads::listingStopsWithinAFolder()
{
    CTestTree tree;
    tree.Folder("many");
    for (int i = 0; i < 20000; ++i)
        tree.File("many/" + std::to_string(i));
    const int parent = ::open(tree.Path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(parent >= 0);
    std::stop_source running;
    std::stop_source stopped;
    stopped.request_stop();

    CFolderEntries whole;
    const std::stop_token goOn = running.get_token();
    QVERIFY(whole.ReadAt(parent, "many", tree.Path("many"), &goOn));
    QCOMPARE(whole.Count(), std::size_t(20000));
    const std::stop_token stop = stopped.get_token();
    whole.TakeEntryFacts(&stop);
    QCOMPARE(whole.Error(), ECANCELED);

    CFolderEntries cut;
    cut.ReadAt(parent, "many", tree.Path("many"), &stop);
    QCOMPARE(cut.Error(), ECANCELED);
    QVERIFY(cut.Count() < 20000);

    // The walk's own thread, asked through its wait: the same, and a walk
    // to end reports nothing of what it did not read.
    const std::function<bool()> no = [] { return false; };
    CFolderEntries own;
    own.SetGoOn(&no);
    own.ReadAt(parent, "many", tree.Path("many"));
    QCOMPARE(own.Error(), ECANCELED);
    QVERIFY(own.Count() < 20000);
    ::close(parent);
    for (const int threads : {0, 4}) {
        CPseudoDevices pseudo;
        int reported = 0;
        CTreeWalker walker(pseudo, [&](const std::string&, int) { ++reported; });
        walker.SetListingThreads(threads, no);
        std::size_t files = 0;
        walker.Walk(tree.Path("many"), nullptr,
                    [&](const CFolderEntries&, std::size_t, std::uint32_t) {
                        ++files;
                        return true;
                    });
        QVERIFY(files < 20000);
        QCOMPARE(reported, 0);
    }
}

QTEST_GUILESS_MAIN(TestThreads)
#include "tst_threads.moc"
