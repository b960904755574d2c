#include "selection/KinLeftSourceView.h"

CKinLeftSourceView::CKinLeftSourceView(QWidget* parent)
    : CKinLeftSourceView(kin::ListVolumes(), parent)
{
}

CKinLeftSourceView::CKinLeftSourceView(const std::vector<kin::SVolume>& volumes, QWidget* parent)
    : CKinLeftView(tr("Source disks, folders or files"), tr("Source drive"), true, parent)
{
    setObjectName(QStringLiteral("CKinLeftSourceView"));
    FillFrom(volumes);
}
