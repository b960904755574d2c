#include "results/KinRightView.h"

#include "widgets/CaptionStrip.h"
#include "widgets/ComboHeight.h"

#include <QLineEdit>
#include <QPainter>

CKinRightView::CKinRightView(const QString& caption, kin::ESide side, const kin::CMatchStore& store,
                             QWidget* parent)
    : QWidget(parent), m_caption(caption), m_captionHeight(MeasureComboHeight() - 2),
      m_captionStrip(new CCaptionStrip(caption, this)),
      m_list(new CResultListCtrl(side, store, this)), m_currentFile(new QLineEdit(this))
{
    setAccessibleName(caption);
    m_list->setAccessibleName(caption);
    m_list->InsertColumns();
    m_list->AttachSystemImageList();

    m_currentFile->setReadOnly(true);
    m_currentFile->setFocusPolicy(Qt::TabFocus);
    m_currentFile->setAccessibleName(side == kin::ESide::Source ? tr("Source file being compared")
                                                                : tr("Target file being compared"));
    QFont small = m_currentFile->font();
    small.setPointSize(8);
    small.setWeight(QFont::Normal);
    m_currentFile->setFont(small);
    m_currentFile->hide();
    Layout();
}

void CKinRightView::SetComboHeight(int height)
{
    m_captionHeight = height - 2;
    Layout();
    update();
}

void CKinRightView::SetRunInProgress(bool running)
{
    m_runInProgress = running;
    m_currentFile->setVisible(running);
    if (!running)
        m_currentFile->clear();
    Layout();
    update();
}

void CKinRightView::SetCurrentFile(const QString& path)
{
    if (m_currentFile->text() != path) {
        m_currentFile->setText(path);
        m_currentFile->setCursorPosition(0);
    }
}

void CKinRightView::Layout()
{
    const int cx = width();
    const int cy = height();
    const int h = m_captionHeight;
    m_captionStrip->setGeometry(0, 0, cx, h);
    if (m_runInProgress) {
        m_list->setGeometry(0, h, cx, std::max(0, cy - 2 * h));
        m_currentFile->setGeometry(10, cy - h + 3, std::max(0, cx - 20), std::max(0, h - 5));
    } else {
        m_list->setGeometry(0, h, cx, std::max(0, cy - h));
    }
}

void CKinRightView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CKinRightView::paintEvent(QPaintEvent*)
{
    if (!m_runInProgress)
        return;
    QPainter painter(this);
    QRect below = rect();
    below.setTop(below.top() + m_captionHeight);
    m_bottomPainter.Begin(painter, below, palette());
    m_bottomPainter.FillStrip(m_captionHeight, CPaneCaption::kBottom);
}

CKinRightSourceView::CKinRightSourceView(const kin::CMatchStore& store, QWidget* parent)
    : CKinRightView(tr("Similar files in source"), kin::ESide::Source, store, parent)
{
}

CKinRightTargetView::CKinRightTargetView(const kin::CMatchStore& store, QWidget* parent)
    : CKinRightView(tr("Similar files in target"), kin::ESide::Target, store, parent)
{
}
