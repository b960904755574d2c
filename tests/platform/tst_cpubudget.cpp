#include "platform/CpuBudget.h"
#include "tests/support/core/TestTree.h"

#include <QTest>

#include <sched.h>

#include <string>

using kin::SCpuFacts;

namespace {

// Fixture files as "path=text", the path under the fake root.
void WriteFiles(CTestTree& tree, const QByteArrayList& files)
{
    for (const QByteArray& file : files) {
        const qsizetype at = file.indexOf('=');
        tree.File(file.left(at).toStdString(), file.mid(at + 1).toStdString());
    }
}

const QByteArray kV2Mount = "proc/self/mountinfo=30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - "
                            "cgroup2 cgroup2 rw,nsdelegate\n";
// A hybrid machine's: the cpu controller on v1, the cpuset one beside it.
const QByteArray kV1Mount =
    "proc/self/mountinfo="
    "35 30 0:30 / /sys/fs/cgroup/cpu,cpuacct rw shared:12 - cgroup cgroup "
    "rw,cpu,cpuacct\n"
    "36 30 0:31 / /sys/fs/cgroup/cpuset rw shared:13 - cgroup cgroup "
    "rw,cpuset\n"
    "37 30 0:32 / /sys/fs/cgroup/unified rw shared:14 - cgroup2 cgroup2 rw\n";

SCpuFacts Facts(int allowed, int online, int runnable, int own = 1, double waiting = -1,
                double quota = 0)
{
    SCpuFacts facts;
    facts.allowed = allowed;
    facts.online = online;
    facts.runnable = runnable;
    facts.ownThreads = own;
    facts.waiting = waiting;
    facts.quota = quota;
    return facts;
}

} // namespace

Q_DECLARE_METATYPE(kin::SCpuFacts)

class TestCpuBudget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quota_data();
    void quota();
    void readsTheLoad();
    void nothingToRead();
    void budget_data();
    void budget();
    void affinity();
};

void TestCpuBudget::quota_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<double>("cpus");

    QTest::newRow("v2 quota")
        << QByteArrayList{kV2Mount, "proc/self/cgroup=0::/user.slice/app\n",
                          "sys/fs/cgroup/user.slice/app/cpu.max=150000 100000\n"}
        << 1.5;
    QTest::newRow("v2 unlimited") << QByteArrayList{kV2Mount, "proc/self/cgroup=0::/app\n",
                                                    "sys/fs/cgroup/app/cpu.max=max 100000\n"}
                                  << 0.0;
    // A parent's quota holds for every cgroup below it.
    QTest::newRow("v2 parent's quota")
        << QByteArrayList{kV2Mount, "proc/self/cgroup=0::/user.slice/app\n",
                          "sys/fs/cgroup/user.slice/app/cpu.max=max 100000\n",
                          "sys/fs/cgroup/user.slice/cpu.max=50000 100000\n"}
        << 0.5;
    QTest::newRow("v2 smaller of two")
        << QByteArrayList{kV2Mount, "proc/self/cgroup=0::/a/b\n",
                          "sys/fs/cgroup/a/b/cpu.max=300000 100000\n",
                          "sys/fs/cgroup/a/cpu.max=400000 100000\n"}
        << 3.0;
    // A container sees its own cgroup as the hierarchy's root.
    QTest::newRow("v2 container")
        << QByteArrayList{"proc/self/mountinfo=40 30 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 "
                          "cgroup rw\n",
                          "proc/self/cgroup=0::/docker/abc\n",
                          "sys/fs/cgroup/cpu.max=200000 100000\n"}
        << 2.0;
    QTest::newRow("v1 quota")
        << QByteArrayList{kV1Mount, "proc/self/cgroup=4:cpu,cpuacct:/box\n3:cpuset:/\n0::/\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us=300000\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us=100000\n"}
        << 3.0;
    QTest::newRow("v1 unlimited")
        << QByteArrayList{kV1Mount, "proc/self/cgroup=4:cpu,cpuacct:/box\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us=-1\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us=100000\n"}
        << 0.0;
    // cpuset is another controller, whatever its name begins with.
    QTest::newRow("v1 cpuset only")
        << QByteArrayList{kV1Mount, "proc/self/cgroup=3:cpuset:/box\n",
                          "sys/fs/cgroup/cpuset/box/cpu.cfs_quota_us=100000\n",
                          "sys/fs/cgroup/cpuset/box/cpu.cfs_period_us=100000\n"}
        << 0.0;
    QTest::newRow("v1 and v2, the smaller")
        << QByteArrayList{kV1Mount, "proc/self/cgroup=4:cpu,cpuacct:/box\n0::/box\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us=400000\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us=100000\n",
                          "sys/fs/cgroup/unified/box/cpu.max=250000 100000\n"}
        << 2.5;
    // Found in the usual places without the mount table.
    QTest::newRow("v2 usual place")
        << QByteArrayList{"proc/self/cgroup=0::/app\n", "sys/fs/cgroup/app/cgroup.procs=",
                          "sys/fs/cgroup/app/cpu.max=70000 100000\n"}
        << 0.7;
    QTest::newRow("v1 usual place")
        << QByteArrayList{"proc/self/cgroup=4:cpu,cpuacct:/box\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cgroup.procs=",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us=50000\n",
                          "sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us=100000\n"}
        << 0.5;
    QTest::newRow("no mount table")
        << QByteArrayList{"proc/self/cgroup=0::/app\n", "sys/fs/cgroup/app/cpu.max=100000 100000\n"}
        << 1.0;
    QTest::newRow("malformed") << QByteArrayList{kV2Mount, "proc/self/cgroup=0::/app\nnonsense\n",
                                                 "sys/fs/cgroup/app/cpu.max=lots 0\n"}
                               << 0.0;
}

void TestCpuBudget::quota()
{
    QFETCH(QByteArrayList, files);
    QFETCH(double, cpus);
    CTestTree tree;
    WriteFiles(tree, files);
    QCOMPARE(kin::CgroupCpuQuota(tree.Root()), cpus);
}

void TestCpuBudget::readsTheLoad()
{
    CTestTree tree;
    WriteFiles(tree,
               {kV2Mount, "proc/self/cgroup=0::/app\n", "sys/fs/cgroup/app/cpu.max=200000 100000\n",
                "sys/devices/system/cpu/online=0-11,14-15\n",
                "proc/loadavg=16.52 9.10 4.00 18/1203 4242\n",
                "proc/self/status=Name:\tkin-search\nThreads:\t3\nSigQ:\t0/1\n",
                // Two of the three threads run; a name may hold parentheses.
                "proc/self/task/40/stat=40 (kin-search) R 1 40 40 0",
                "proc/self/task/41/stat=41 (a (b) c) R 1 40 40 0",
                "proc/self/task/42/stat=42 (idle) S 1 40 40 0",
                "proc/pressure/cpu=some avg10=87.50 avg60=40.00 avg300=9.00 total=1\n"
                "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"});
    const SCpuFacts facts = kin::ReadCpuFacts(tree.Root(), 6);
    QCOMPARE(facts.allowed, 6);
    QCOMPARE(facts.quota, 2.0);
    QCOMPARE(facts.online, 14);
    QCOMPARE(facts.runnable, 18);
    QCOMPARE(facts.ownThreads, 2);
    QCOMPARE(facts.waiting, 87.5);
    QCOMPARE(kin::UsableCpus(facts), 2);
}

void TestCpuBudget::nothingToRead()
{
    // What cannot be read leaves the affinity alone to decide; without the
    // tasks' folder all the process's threads count as its own.
    CTestTree tree;
    tree.File("proc/self/status", "Name:\tkin\nThreads:\t3\n");
    const SCpuFacts facts = kin::ReadCpuFacts(tree.Root(), 4);
    QCOMPARE(facts.ownThreads, 3);
    QCOMPARE(facts.quota, 0.0);
    QCOMPARE(facts.runnable, -1);
    QCOMPARE(facts.waiting, -1.0);
    QCOMPARE(kin::CpuBudget(facts, 8), 4);
    QCOMPARE(kin::CpuBudget(facts, 3), 3);
}

void TestCpuBudget::budget_data()
{
    QTest::addColumn<SCpuFacts>("facts");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("budget");

    QTest::newRow("idle, all cores") << Facts(15, 15, 1) << 8 << 8;
    QTest::newRow("idle, pinned to 2") << Facts(2, 15, 2) << 8 << 2;
    QTest::newRow("one cpu") << Facts(1, 15, 1) << 8 << 1;
    QTest::newRow("quota rounds up") << Facts(15, 15, 1, 1, -1, 1.5) << 8 << 2;
    QTest::newRow("quota below one") << Facts(15, 15, 1, 1, -1, 0.3) << 8 << 1;
    QTest::newRow("quota beside affinity") << Facts(2, 15, 1, 1, -1, 4) << 8 << 2;
    // 17 threads of other work on 15 cores, waiting for them.
    QTest::newRow("busy machine") << Facts(15, 15, 18, 1, 95) << 8 << 1;
    QTest::newRow("busy, pinned") << Facts(2, 15, 18, 1, 95) << 8 << 1;
    QTest::newRow("half busy") << Facts(15, 15, 9, 1, 30) << 8 << 7;
    // The process's own threads are no load it must make room beside.
    QTest::newRow("own threads") << Facts(15, 15, 9, 8, 30) << 8 << 8;
    // Many runnable at one moment, but none waited lately: a burst.
    QTest::newRow("burst") << Facts(15, 15, 18, 1, 0.5) << 8 << 8;
    // A load that began a moment ago shows little in the ten seconds' share.
    QTest::newRow("just over the cores") << Facts(15, 15, 18, 1, 5) << 8 << 1;
    // Pinned, the others are held by the rest of the machine until it is full.
    QTest::newRow("pinned, others elsewhere") << Facts(2, 15, 12, 1, 30) << 8 << 2;
    QTest::newRow("pinned, machine full") << Facts(2, 15, 16, 1, 60) << 8 << 1;
    QTest::newRow("load unknown") << Facts(6, 0, -1) << 8 << 6;
    QTest::newRow("most below one") << Facts(4, 4, 1) << 0 << 1;
}

void TestCpuBudget::budget()
{
    QFETCH(SCpuFacts, facts);
    QFETCH(int, most);
    QFETCH(int, budget);
    QCOMPARE(kin::CpuBudget(facts, most), budget);
}

void TestCpuBudget::affinity()
{
    // What the calling thread may run on, not what the machine has.
    cpu_set_t before;
    CPU_ZERO(&before);
    QVERIFY(::sched_getaffinity(0, sizeof(before), &before) == 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QVERIFY(::sched_setaffinity(0, sizeof(one), &one) == 0);
    const int pinned = kin::AffinityCpus();
    const int budget = kin::CpuBudget(kin::ReadCpuFacts("/", kin::AffinityCpus()), 8);
    QVERIFY(::sched_setaffinity(0, sizeof(before), &before) == 0);
    QCOMPARE(pinned, 1);
    QCOMPARE(budget, 1);
    QCOMPARE(kin::AffinityCpus(), CPU_COUNT(&before));
}

QTEST_GUILESS_MAIN(TestCpuBudget)
#include "tst_cpubudget.moc"
