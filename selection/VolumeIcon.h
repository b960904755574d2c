#pragma once

#include "platform/Volumes.h"
#include "widgets/IconList.h"

// The shared icon list's index for a root of this type.
inline int VolumeIcon(kin::EVolumeType type)
{
    using EDrive = CIconList::EDrive;
    EDrive drive = EDrive::Other;
    switch (type) {
    case kin::EVolumeType::Fixed:
        drive = EDrive::Disk;
        break;
    case kin::EVolumeType::Removable:
        drive = EDrive::Removable;
        break;
    case kin::EVolumeType::CdRom:
        drive = EDrive::Optical;
        break;
    case kin::EVolumeType::Network:
        drive = EDrive::Network;
        break;
    case kin::EVolumeType::RamDisk:
    case kin::EVolumeType::Unknown:
        break;
    }
    return CIconList::Shared().DriveIcon(drive);
}
