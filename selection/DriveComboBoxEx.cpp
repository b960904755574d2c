#include "selection/DriveComboBoxEx.h"

#include "selection/FolderTreeCtrl.h"
#include "selection/VolumeIcon.h"
#include "widgets/IconList.h"

#include <QSignalBlocker>

namespace {

constexpr int kMountPathRole = Qt::UserRole;

} // namespace

CDriveComboBoxEx::CDriveComboBoxEx(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
}

void CDriveComboBoxEx::FillDrives(const std::vector<kin::SVolume>& volumes)
{
    const QSignalBlocker blocker(this);
    clear();
    m_firstFixed = -1;
    CIconList& icons = CIconList::Shared();
    for (const kin::SVolume& volume : volumes) {
        const QString text = CFolderTreeCtrl::RootText(volume);
        addItem(icons.Icon(VolumeIcon(volume.type)), text,
                QByteArray(volume.mountPath.data(), qsizetype(volume.mountPath.size())));
        if (m_firstFixed < 0 && volume.type == kin::EVolumeType::Fixed)
            m_firstFixed = count() - 1;
    }
    setCurrentIndex(m_firstFixed);
}

std::string CDriveComboBoxEx::MountPathAt(int index) const
{
    const QByteArray bytes = itemData(index, kMountPathRole).toByteArray();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
