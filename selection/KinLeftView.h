#pragma once

#include "platform/Volumes.h"
#include "widgets/PaneCaption.h"

#include <QWidget>

#include <vector>

class CCaptionStrip;
class CDriveComboBoxEx;
class CFolderTreeCtrl;

// One selection pane: a caption strip, a band with the drive list, and the
// checkable folder tree filling the rest. With h the combo height, the
// caption is h - 2 high, the band below it h + 3, the drive list sits one
// pixel into the band with 4 pixels each side, and the tree starts at 2h + 1.
class CKinLeftView : public QWidget
{
    Q_OBJECT

public:
    CFolderTreeCtrl& Tree() { return *m_tree; }
    const CFolderTreeCtrl& Tree() const { return *m_tree; }
    CDriveComboBoxEx& DriveList() { return *m_drives; }
    const QString& Caption() const { return m_caption; }

    // Up One Level: the selected item's parent becomes the selected item.
    bool CanGoUp() const;
    void OnUpOneLevel();

    int ComboHeight() const { return m_comboHeight; }
    // The frame's measurement; the view measures the same on its own.
    void SetComboHeight(int height);

Q_SIGNALS:
    // The enabling of Up One Level may have changed.
    void canGoUpChanged();

protected:
    // The drive list is named by its side: its shown text is the drive
    // chosen, which a screen reader reads as its value.
    CKinLeftView(const QString& caption, const QString& driveListName, bool showFiles,
                 QWidget* parent);
    // Fills the drive list and the tree from given volumes (tests), or from
    // the mounted ones.
    void FillFrom(const std::vector<kin::SVolume>& volumes);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void OnDriveChosen(int index);

    QString m_caption;
    bool m_showFiles;
    int m_comboHeight;
    CPaneCaption m_bandPainter;
    CCaptionStrip* m_captionStrip = nullptr;
    CDriveComboBoxEx* m_drives = nullptr;
    CFolderTreeCtrl* m_tree = nullptr;
};
