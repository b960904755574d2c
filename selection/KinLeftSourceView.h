#pragma once

#include "platform/Volumes.h"
#include "selection/KinLeftView.h"

#include <vector>

// The upper-left pane: the source tree, files shown.
class CKinLeftSourceView : public CKinLeftView
{
    Q_OBJECT

public:
    explicit CKinLeftSourceView(QWidget* parent = nullptr);
    // Built over given volumes instead of the mounted ones.
    CKinLeftSourceView(const std::vector<kin::SVolume>& volumes, QWidget* parent = nullptr);
};
