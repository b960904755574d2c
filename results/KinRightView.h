#pragma once

#include "results/ResultListCtrl.h"
#include "widgets/PaneCaption.h"

#include <QWidget>

class CCaptionStrip;
class QLineEdit;

// One result pane: a caption strip, the result list and, while a run is in
// progress, a current-file line in a strip at the bottom. With H the combo
// height less 2, the caption is H high; during a run the list is shorter by
// H and the line sits in the bottom strip, 10 pixels in from each side.
class CKinRightView : public QWidget
{
    Q_OBJECT

public:
    CResultListCtrl& List() { return *m_list; }
    const CResultListCtrl& List() const { return *m_list; }
    QLineEdit& CurrentFileLine() { return *m_currentFile; }
    const QString& Caption() const { return m_caption; }
    int CaptionHeight() const { return m_captionHeight; }

    // Shows or hides the current-file line and lays the pane out at once.
    void SetRunInProgress(bool running);
    bool IsRunInProgress() const { return m_runInProgress; }
    void SetCurrentFile(const QString& path);

    // The frame's measurement of a one-line drop-down list.
    void SetComboHeight(int height);

protected:
    CKinRightView(const QString& caption, kin::ESide side, const kin::CMatchStore& store,
                  QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();

    QString m_caption;
    int m_captionHeight = 0;
    bool m_runInProgress = false;
    CPaneCaption m_bottomPainter;
    CCaptionStrip* m_captionStrip = nullptr;
    CResultListCtrl* m_list = nullptr;
    QLineEdit* m_currentFile = nullptr;
};

// The upper-right pane: the source files that have similar target files.
class CKinRightSourceView : public CKinRightView
{
    Q_OBJECT

public:
    explicit CKinRightSourceView(const kin::CMatchStore& store, QWidget* parent = nullptr);
};

// The lower-right pane: one row for each similar pair.
class CKinRightTargetView : public CKinRightView
{
    Q_OBJECT

public:
    explicit CKinRightTargetView(const kin::CMatchStore& store, QWidget* parent = nullptr);
};
