#pragma once

#include "platform/Volumes.h"
#include "selection/KinLeftView.h"

#include <vector>

// The lower-left pane: the target tree, folders only.
class CKinLeftTargetView : public CKinLeftView
{
    Q_OBJECT

public:
    explicit CKinLeftTargetView(QWidget* parent = nullptr);
    // Built over given volumes instead of the mounted ones.
    CKinLeftTargetView(const std::vector<kin::SVolume>& volumes, QWidget* parent = nullptr);
};
