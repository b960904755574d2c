#include "selection/KinLeftView.h"

#include "selection/DriveComboBoxEx.h"
#include "selection/FolderTreeCtrl.h"
#include "widgets/CaptionStrip.h"
#include "widgets/ComboHeight.h"

#include <QLabel>
#include <QPainter>

CKinLeftView::CKinLeftView(const QString& caption, const QString& driveListName, bool showFiles,
                           QWidget* parent)
    : QWidget(parent), m_caption(caption), m_showFiles(showFiles),
      m_comboHeight(MeasureComboHeight())
{
    setAccessibleName(caption);
    m_captionStrip = new CCaptionStrip(caption, this);
    m_drives = new CDriveComboBoxEx(this);
    m_drives->setAccessibleName(driveListName);
    // On this platform a drop-down list's name is its current text, and
    // screen readers take what it is from the label that names it.
    auto* driveLabel = new QLabel(driveListName, this);
    driveLabel->setBuddy(m_drives);
    driveLabel->hide();
    m_tree = new CFolderTreeCtrl(this);
    m_tree->setAccessibleName(caption);
    connect(m_drives, &QComboBox::activated, this, &CKinLeftView::OnDriveChosen);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CKinLeftView::canGoUpChanged);
    Layout();
}

void CKinLeftView::FillFrom(const std::vector<kin::SVolume>& volumes)
{
    m_drives->FillDrives(volumes);
    m_tree->Fill(m_showFiles, volumes);
    Q_EMIT canGoUpChanged();
}

bool CKinLeftView::CanGoUp() const
{
    const QTreeWidgetItem* item = m_tree->SelectedItem();
    return item && item->parent();
}

void CKinLeftView::OnUpOneLevel()
{
    QTreeWidgetItem* item = m_tree->SelectedItem();
    if (item && item->parent())
        m_tree->SelectItem(item->parent());
    Q_EMIT canGoUpChanged();
}

void CKinLeftView::SetComboHeight(int height)
{
    if (height <= 0 || height == m_comboHeight)
        return;
    m_comboHeight = height;
    Layout();
    update();
}

void CKinLeftView::OnDriveChosen(int index)
{
    // While a run holds the tree, the list may change but the tree does not.
    if (!m_tree->IsInputEnabled())
        return;
    m_tree->ChooseRoot(m_tree->RootItem(m_drives->MountPathAt(index)));
}

void CKinLeftView::Layout()
{
    const int h = m_comboHeight;
    const int w = width();
    m_captionStrip->setGeometry(0, 0, w, h - 2);
    m_drives->setGeometry(4, h - 1, std::max(0, w - 8), h);
    const int treeTop = 2 * h + 1;
    m_tree->setGeometry(0, treeTop, w, std::max(0, height() - treeTop));
}

void CKinLeftView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CKinLeftView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect band = rect();
    band.setTop(band.top() + m_comboHeight - 2);
    m_bandPainter.Begin(painter, band, palette());
    m_bandPainter.FillStrip(m_comboHeight + 3, CPaneCaption::kTop);
}
