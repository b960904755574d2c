#include "selection/KinLeftTargetView.h"

CKinLeftTargetView::CKinLeftTargetView(QWidget* parent)
    : CKinLeftTargetView(kin::ListVolumes(), parent)
{
}

CKinLeftTargetView::CKinLeftTargetView(const std::vector<kin::SVolume>& volumes, QWidget* parent)
    : CKinLeftView(tr("Target disks or folders"), tr("Target drive"), false, parent)
{
    setObjectName(QStringLiteral("CKinLeftTargetView"));
    FillFrom(volumes);
}
