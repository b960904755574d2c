#include "app/CoverageWindow.h"

#include "app/ExportDialog.h"
#include "platform/DisplayText.h"
#include "results/ResultActions.h"
#include "results/ResultFormat.h"
#include "store/CoverageFormat.h"
#include "widgets/ScreenFit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

QString CoverageCountText(const kin::CFolderCoverage& coverage)
{
    int covered = 0;
    for (const kin::CFolderCoverage::SFolder& folder : coverage.Folders())
        covered += folder.Covered() ? 1 : 0;
    const auto all = static_cast<int>(coverage.Folders().size());
    if (all == 1)
        return CCoverageWindow::tr("%1 of 1 source folder is wholly covered by the target.")
            .arg(covered);
    return CCoverageWindow::tr("%1 of %n source folders are wholly covered by the target.", nullptr,
                               all)
        .arg(covered);
}

namespace {

QStandardItem* Cell(const QString& text, const QVariant& sortKey, Qt::Alignment alignment)
{
    auto* item = new QStandardItem(text);
    item->setData(sortKey, CCoverageWindow::kSortRole);
    item->setData(QVariant::fromValue(alignment | Qt::AlignVCenter), Qt::TextAlignmentRole);
    item->setEditable(false);
    return item;
}

// A folder is named within its parent; a set item by its whole path.
std::string_view ShownName(const kin::CFolderCoverage::SFolder& folder)
{
    const std::string_view path = folder.path;
    if (folder.parent == kin::CFolderCoverage::kNoParent)
        return path;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

CCoverageWindow::CCoverageWindow(const kin::CFolderCoverage& coverage, IDesktopServices* desktop,
                                 QWidget* parent)
    : QDialog(parent), m_coverage(coverage), m_desktop(desktop)
{
    setWindowTitle(tr("Folder Coverage"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(CoverageCountText(coverage), this);
    layout->addWidget(label);

    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels(
        {tr("Folder"), tr("Covered"), tr("Files"), tr("Bytes"), tr("Main target folder")});
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(kSortRole);
    m_sorted->setSortLocaleAware(true);
    Fill();

    m_tree = new QTreeView(this);
    m_tree->setModel(m_sorted);
    m_tree->setAccessibleName(tr("Folder coverage"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    // The walk's order until a column is chosen.
    m_tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_tree->setSortingEnabled(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->expandAll();
    const QFontMetrics metrics = fontMetrics();
    const auto wide = [&metrics](const QString& a, const QString& b) {
        return std::max(metrics.horizontalAdvance(a), metrics.horizontalAdvance(b)) + 24;
    };
    m_tree->setColumnWidth(ColumnFolder, metrics.averageCharWidth() * 32);
    m_tree->setColumnWidth(ColumnPercent, wide(tr("Covered"), QStringLiteral("100.0%")));
    m_tree->setColumnWidth(ColumnFiles, wide(tr("Files"), tr("%1 of %2").arg(99999).arg(99999)));
    m_tree->setColumnWidth(
        ColumnBytes,
        wide(tr("Bytes"),
             tr("%1 of %2").arg(kin::SizeText(999'999'999), kin::SizeText(999'999'999))));
    label->setBuddy(m_tree);
    layout->addWidget(m_tree, 1);

    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    m_export = buttons->addButton(tr("&Export..."), QDialogButtonBox::ActionRole);
    const bool any = !coverage.Folders().empty();
    m_copy->setEnabled(any && desktop != nullptr);
    m_export->setEnabled(any);
    connect(m_copy, &QPushButton::clicked, this, &CCoverageWindow::Copy);
    connect(m_export, &QPushButton::clicked, this, &CCoverageWindow::Export);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const int em = fontMetrics().averageCharWidth();
    resize(FitOnScreen(this, QSize(em * 140, fontMetrics().height() * 28)));
}

void CCoverageWindow::Fill()
{
    using SFolder = kin::CFolderCoverage::SFolder;
    const std::vector<SFolder>& folders = m_coverage.Folders();
    std::vector<QStandardItem*> first(folders.size(), nullptr);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const SFolder& folder = folders[i];
        const QString name = kin::VisibleText(ShownName(folder));
        const kin::CFolderCoverage::STarget main = m_coverage.MainTarget(i);
        const QString target = main.files == 0 ? QString() : kin::VisibleText(main.folder);
        const QList<QStandardItem*> row = {
            Cell(name, name, Qt::AlignLeft),
            Cell(QString::fromStdString(kin::CoveragePercentText(folder)), folder.PercentTenths(),
                 Qt::AlignRight),
            Cell(tr("%1 of %2").arg(folder.treeCoveredFiles).arg(folder.treeFiles),
                 QVariant::fromValue(folder.treeCoveredFiles), Qt::AlignRight),
            Cell(tr("%1 of %2")
                     .arg(kin::SizeText(folder.treeCoveredBytes), kin::SizeText(folder.treeBytes)),
                 QVariant::fromValue(folder.treeCoveredBytes), Qt::AlignRight),
            Cell(target, target, Qt::AlignLeft)};
        // The whole path where the name alone may not say which folder it is.
        row.front()->setToolTip(kin::VisibleText(folder.path));
        first[i] = row.front();
        if (folder.parent == kin::CFolderCoverage::kNoParent || folder.parent >= i)
            m_model->appendRow(row);
        else
            first[folder.parent]->appendRow(row);
    }
}

void CCoverageWindow::Copy()
{
    if (!m_desktop)
        return;
    const std::string text = kin::CoverageText(m_coverage, kin::ECoverageFormat::Csv);
    m_desktop->SetClipboardPaths(QString::fromStdString(text), QByteArray());
    m_note->setText(tr("The coverage of %n folders was copied as CSV.", nullptr,
                       static_cast<int>(m_coverage.Folders().size())));
    m_note->show();
}

void CCoverageWindow::Export()
{
    CExportDialog::RunCoverage(this, m_coverage);
}
