#include "platform/Volumes.h"

#include <QTest>

#include <sys/sysmacros.h>

#include <cerrno>

#include <algorithm>
#include <map>

using kin::EVolumeType;

namespace {

class CFakeFacts final : public kin::CVolumeFacts
{
public:
    std::map<std::uint64_t, std::string> labels;
    std::vector<std::uint64_t> removable;
    std::vector<std::uint64_t> optical;

    bool IsRemovable(std::uint64_t device) const override
    {
        return std::find(removable.begin(), removable.end(), device) != removable.end();
    }
    bool IsOptical(std::uint64_t device) const override
    {
        return std::find(optical.begin(), optical.end(), device) != optical.end();
    }
    std::string LabelOf(std::uint64_t device) const override
    {
        const auto found = labels.find(device);
        return found == labels.end() ? std::string() : found->second;
    }
};

// A desktop with a container runtime and snaps: most of it must stay out.
constexpr const char* kDesktopTable =
    "22 1 0:21 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
    "23 1 0:22 / /proc rw,nosuid shared:13 - proc proc rw\n"
    "24 1 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=8G\n"
    "25 24 0:23 / /dev/pts rw shared:3 - devpts devpts rw\n"
    "26 1 0:24 / /run rw,nosuid shared:5 - tmpfs tmpfs rw\n"
    "1 0 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "27 22 0:6 / /sys/kernel/security rw shared:8 - securityfs securityfs rw\n"
    "28 24 0:25 / /dev/shm rw shared:4 - tmpfs tmpfs rw\n"
    "29 26 0:26 / /run/lock rw shared:6 - tmpfs tmpfs rw\n"
    "30 22 0:27 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
    "40 1 7:1 / /snap/core22/1380 ro shared:20 - squashfs /dev/loop1 ro\n"
    "41 1 8:1 / /boot/efi rw shared:21 - vfat /dev/sda1 rw\n"
    "42 1 8:3 / /home rw,relatime shared:22 - ext4 /dev/sda3 rw\n"
    "43 1 8:17 / /mnt/data rw shared:23 - xfs /dev/sdb1 rw\n"
    "44 1 8:17 / /srv/data-again rw shared:23 - xfs /dev/sdb1 rw\n"
    "45 1 8:17 /photos /mnt/photos rw shared:23 - xfs /dev/sdb1 rw\n"
    "46 1 0:50 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n"
    "47 26 0:51 / /run/user/1000 rw shared:30 - tmpfs tmpfs rw\n"
    "48 47 0:52 / /run/user/1000/gvfs rw shared:31 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "49 26 8:33 / /run/media/ann/USB\\040STICK rw shared:32 - vfat /dev/sdc1 rw\n"
    "50 1 11:0 / /media/ann/DVD ro shared:33 - iso9660 /dev/sr0 ro\n"
    "51 1 0:60 / /mnt/nas rw shared:34 - nfs4 nas:/export rw\n"
    "52 1 0:61 / /mnt/ram rw shared:35 - tmpfs tmpfs rw\n"
    "53 1 0:62 / /mnt/box rw shared:36 - fuse.sshfs box:/ rw\n"
    "54 1 8:2 /home/ann/shared /mnt/shared rw shared:1 - ext4 /dev/sda2 rw\n"
    "55 1 8:2 / /mnt/rootagain rw shared:1 - ext4 /dev/sda2 rw\n"
    "56 22 0:28 / /sys/fs/bpf rw shared:10 - bpf bpf rw\n"
    "57 1 0:29 / /proc/sys/fs/binfmt_misc rw shared:11 - autofs systemd-1 rw\n"
    "58 1 0:63 / /tmp rw shared:37 - tmpfs tmpfs rw\n";

std::vector<kin::SVolume> Volumes(const char* table, const CFakeFacts& facts)
{
    return kin::ListVolumesFrom(kin::ParseMountInfo(table), facts);
}

QStringList Paths(const std::vector<kin::SVolume>& volumes)
{
    QStringList paths;
    for (const auto& volume : volumes)
        paths << QString::fromStdString(volume.mountPath);
    return paths;
}

} // namespace

class TestVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopTable()
    {
        CFakeFacts facts;
        facts.removable = {makedev(8, 33)};
        facts.labels[makedev(8, 3)] = "Home Disk";
        const auto volumes = Volumes(kDesktopTable, facts);
        // "/" first, then table order. /srv/data-again is /mnt/data again;
        // /mnt/photos and /mnt/shared are other folders of mounted disks;
        // /mnt/rootagain is "/" again.
        QCOMPARE(Paths(volumes), QStringList({
                                     QStringLiteral("/"),
                                     QStringLiteral("/home"),
                                     QStringLiteral("/mnt/data"),
                                     QStringLiteral("/mnt/photos"),
                                     QStringLiteral("/run/media/ann/USB STICK"),
                                     QStringLiteral("/media/ann/DVD"),
                                     QStringLiteral("/mnt/nas"),
                                     QStringLiteral("/mnt/ram"),
                                     QStringLiteral("/mnt/box"),
                                     QStringLiteral("/mnt/shared"),
                                 }));
    }

    void typesAndLabels_data()
    {
        QTest::addColumn<QString>("mountPath");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("root") << "/" << int(EVolumeType::Fixed) << "File System";
        QTest::newRow("labelled disk") << "/home" << int(EVolumeType::Fixed) << "Home Disk";
        QTest::newRow("unlabelled disk") << "/mnt/data" << int(EVolumeType::Fixed) << "data";
        QTest::newRow("usb stick")
            << "/run/media/ann/USB STICK" << int(EVolumeType::Removable) << "USB STICK";
        QTest::newRow("optical") << "/media/ann/DVD" << int(EVolumeType::CdRom) << "DVD";
        QTest::newRow("nfs") << "/mnt/nas" << int(EVolumeType::Network) << "nas";
        QTest::newRow("sshfs") << "/mnt/box" << int(EVolumeType::Network) << "box";
        QTest::newRow("tmpfs elsewhere") << "/mnt/ram" << int(EVolumeType::RamDisk) << "ram";
    }

    void typesAndLabels()
    {
        QFETCH(QString, mountPath);
        QFETCH(int, type);
        QFETCH(QString, label);
        CFakeFacts facts;
        facts.removable = {makedev(8, 33)};
        facts.labels[makedev(8, 3)] = "Home Disk";
        const auto volumes = Volumes(kDesktopTable, facts);
        const auto found = std::find_if(volumes.begin(), volumes.end(), [&](const auto& v) {
            return QString::fromStdString(v.mountPath) == mountPath;
        });
        QVERIFY(found != volumes.end());
        QCOMPARE(int(found->type), type);
        QCOMPARE(QString::fromStdString(found->label), label);
    }

    void fileSystemKinds_data()
    {
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<bool>("pseudo");
        QTest::addColumn<int>("type");
        const int fixed = int(EVolumeType::Fixed);
        const int network = int(EVolumeType::Network);
        QTest::newRow("proc") << "proc" << true << fixed;
        QTest::newRow("cgroup2") << "cgroup2" << true << fixed;
        QTest::newRow("gvfs") << "fuse.gvfsd-fuse" << true << int(EVolumeType::Unknown);
        QTest::newRow("document portal") << "fuse.portal" << true << int(EVolumeType::Unknown);
        // File systems without a device that hold files all the same.
        QTest::newRow("tmpfs") << "tmpfs" << false << int(EVolumeType::RamDisk);
        QTest::newRow("overlay") << "overlay" << false << fixed;
        QTest::newRow("virtiofs") << "virtiofs" << false << fixed;
        QTest::newRow("ext4") << "ext4" << false << fixed;
        QTest::newRow("nfs4") << "nfs4" << false << network;
        QTest::newRow("cifs") << "cifs" << false << network;
        QTest::newRow("9p") << "9p" << false << network;
        QTest::newRow("sshfs") << "fuse.sshfs" << false << network;
        QTest::newRow("webdav") << "fuse.davfs2" << false << network;
    }

    void fileSystemKinds()
    {
        QFETCH(QString, fsType);
        QFETCH(bool, pseudo);
        QFETCH(int, type);
        const std::string name = fsType.toStdString();
        QCOMPARE(kin::IsPseudoFileSystemType(name), pseudo);
        kin::SMountEntry entry;
        entry.fsType = name;
        entry.device = makedev(8, 1);
        QCOMPARE(int(kin::VolumeTypeOf(entry, CFakeFacts())), type);
    }

    void bindMountPrefersShortestPath()
    {
        const char* table = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                            "2 1 8:17 / /mnt/long/path/disk rw - ext4 /dev/sdb1 rw\n"
                            "3 1 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n";
        QCOMPARE(Paths(Volumes(table, CFakeFacts())),
                 QStringList({QStringLiteral("/"), QStringLiteral("/mnt/d")}));
    }

    void laterMountHidesEarlierOnSamePoint()
    {
        // A container: the overlay over the first "/" is what is seen.
        const char* table = "1 0 0:1 / / rw - rootfs rootfs rw\n"
                            "2 1 0:40 / / rw - overlay overlay rw,lowerdir=/a\n"
                            "3 2 8:1 / /etc/hosts rw - ext4 /dev/sda1 rw\n"
                            "4 2 8:17 / /mnt/x rw - ext4 /dev/sdb1 rw\n"
                            "5 2 8:18 / /mnt/x rw - ext4 /dev/sdb2 rw\n";
        CFakeFacts facts;
        facts.labels[makedev(8, 18)] = "Second";
        const auto volumes = Volumes(table, facts);
        QCOMPARE(Paths(volumes), QStringList({QStringLiteral("/"), QStringLiteral("/mnt/x")}));
        QCOMPARE(volumes[1].label, std::string("Second"));
        QCOMPARE(volumes[0].type, EVolumeType::Fixed);
    }

    void rootAlwaysFirst()
    {
        // Even when the table lacks "/" or lists it late.
        const char* table = "2 1 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n";
        QCOMPARE(Paths(Volumes(table, CFakeFacts())),
                 QStringList({QStringLiteral("/"), QStringLiteral("/mnt/d")}));
        QCOMPARE(Paths(Volumes("", CFakeFacts())), QStringList({QStringLiteral("/")}));
    }

    void mountPointsExaminedFromCache()
    {
        std::string text = kDesktopTable;
        text += "60 1 8:2 /etc/hostname /srv/hostname rw - ext4 /dev/sda2 rw\n"
                "61 1 0:70 / /mnt/gone rw - nfs4 old:/export rw\n";
        const auto table = kin::ParseMountInfo(text);
        QStringList examined;
        QStringList waited; // examined in a way that waits on the file system
        const auto examine = [&](const char* path, int flags, unsigned mask, struct statx* facts) {
            const QString shown = QString::fromUtf8(path);
            examined << shown;
            if (!(flags & AT_STATX_DONT_SYNC) || !(flags & AT_NO_AUTOMOUNT) ||
                (flags & AT_STATX_FORCE_SYNC))
                waited << shown;
            if (shown == QLatin1String("/mnt/gone")) {
                errno = EIO;
                return -1;
            }
            facts->stx_mask = mask & STATX_TYPE;
            facts->stx_mode = shown == QLatin1String("/srv/hostname") ? S_IFREG : S_IFDIR;
            return 0;
        };
        const auto folders = kin::FolderMounts(table, examine);
        QCOMPARE(examined.size(), int(table.size()));
        QCOMPARE(waited, QStringList());
        QCOMPARE(folders.size(), table.size() - 2);
        for (const auto& entry : folders) {
            QVERIFY(entry.mountPoint != "/srv/hostname");
            QVERIFY(entry.mountPoint != "/mnt/gone");
        }
        const auto volumes = kin::ListVolumesFrom(folders, CFakeFacts());
        QVERIFY(Paths(volumes).contains(QStringLiteral("/mnt/nas")));
    }

    void liveSystemListsRootFirst()
    {
        const auto volumes = kin::ListVolumes();
        QVERIFY(!volumes.empty());
        QCOMPARE(volumes.front().mountPath, std::string("/"));
        for (const auto& volume : volumes) {
            QVERIFY(volume.mountPath.rfind("/proc", 0) != 0);
            QVERIFY(volume.mountPath.rfind("/sys", 0) != 0);
            QVERIFY(!volume.label.empty());
        }
    }
};

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
