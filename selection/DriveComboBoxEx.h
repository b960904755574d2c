#pragma once

#include "platform/Volumes.h"

#include <QComboBox>

#include <string>
#include <vector>

// The drop-down list of volumes above a folder tree, with the shared icon
// list's icons. Entries keep the drive order and are read once.
class CDriveComboBoxEx : public QComboBox
{
    Q_OBJECT

public:
    explicit CDriveComboBoxEx(QWidget* parent = nullptr);

    // Fills the list and selects the first fixed volume's entry (none when
    // no volume is fixed) without emitting a choice.
    void FillDrives(const std::vector<kin::SVolume>& volumes);
    int FirstFixedIndex() const { return m_firstFixed; }
    // The mount path of the entry; empty when out of range.
    std::string MountPathAt(int index) const;

private:
    int m_firstFixed = -1;
};
