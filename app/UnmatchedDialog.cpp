#include "app/UnmatchedDialog.h"

#include "app/ExportDialog.h"
#include "app/FrameSearchHost.h"
#include "platform/DisplayText.h"
#include "results/PathCopy.h"
#include "results/ResultActions.h"
#include "results/ResultFormat.h"
#include "widgets/LongTableView.h"
#include "widgets/ScreenFit.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {
// Qt counts rows in int.
constexpr std::uint64_t kMaxRows = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
} // namespace

QString UnmatchedCountText(std::uint64_t count)
{
    // English has a text of its own for 1; the other counts, and every count
    // in another language, take the %n text's forms.
    if (count == 0)
        return CUnmatchedDialog::tr("Every source file has a similar target file");
    if (count == 1)
        return CUnmatchedDialog::tr("1 source file has no similar target file");
    return CUnmatchedDialog::tr("%1 source files have no similar target file", nullptr,
                                kin::TextCount(count))
        .arg(count);
}

CUnmatchedModel::CUnmatchedModel(const CFrameSearchHost& host, QObject* parent)
    : QAbstractTableModel(parent), m_host(host)
{
}

int CUnmatchedModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(std::min(m_host.UnmatchedCount(), kMaxRows));
}

int CUnmatchedModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CUnmatchedModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::uint64_t>(index.row());
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal =
            index.column() == ColumnSize ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    if (role == Qt::FontRole) {
        bool escaped = false;
        if (index.column() == ColumnPath)
            kin::VisibleText(m_host.UnmatchedPath(row), &escaped);
        if (!escaped)
            return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColumnPath:
        return kin::VisibleText(m_host.UnmatchedPath(row));
    case ColumnSize:
        return kin::SizeText(m_host.Unmatched(row).size);
    case ColumnModified:
        return kin::ModifiedText(m_host.Unmatched(row).modified);
    default:
        return {};
    }
}

QVariant CUnmatchedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColumnPath:
        return CUnmatchedDialog::tr("Path");
    case ColumnSize:
        return CUnmatchedDialog::tr("Size");
    case ColumnModified:
        return CUnmatchedDialog::tr("Modified");
    default:
        return {};
    }
}

CUnmatchedDialog::CUnmatchedDialog(const CFrameSearchHost& host, IDesktopServices* desktop,
                                   QWidget* parent)
    : QDialog(parent), m_host(host), m_desktop(desktop)
{
    setWindowTitle(tr("Unmatched Source Files"));
    auto* layout = new QVBoxLayout(this);
    const std::uint64_t count = host.UnmatchedCount();
    //: A label above the list it names, as in "12 source files have no similar target file:".
    const QString above =
        count > 0 ? tr("%1:").arg(UnmatchedCountText(count)) : UnmatchedCountText(count);
    auto* label = new QLabel(above, this);
    layout->addWidget(label);

    m_list = new CLongTableView(this);
    m_list->setModel(new CUnmatchedModel(host, m_list));
    m_list->setAccessibleName(tr("Unmatched source files"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTabKeyNavigation(false);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setCornerButtonEnabled(false);
    m_list->verticalHeader()->hide();
    // One height for every row: the header then keeps no size per row.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* columns = m_list->horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(CUnmatchedModel::ColumnPath, QHeaderView::Stretch);
    const int padding = 12;
    m_list->setColumnWidth(CUnmatchedModel::ColumnSize,
                           fontMetrics().horizontalAdvance(kin::SizeText(9'999'999'999)) + padding);
    m_list->setColumnWidth(CUnmatchedModel::ColumnModified,
                           fontMetrics().horizontalAdvance(kin::ModifiedText(1700000000)) +
                               padding);
    label->setBuddy(m_list);
    layout->addWidget(m_list, 1);

    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    m_export = buttons->addButton(tr("&Export..."), QDialogButtonBox::ActionRole);
    const bool any = count > 0;
    m_copy->setEnabled(any && desktop != nullptr);
    m_export->setEnabled(any);
    connect(m_copy, &QPushButton::clicked, this, &CUnmatchedDialog::Copy);
    connect(m_export, &QPushButton::clicked, this, &CUnmatchedDialog::Export);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const int em = fontMetrics().averageCharWidth();
    resize(FitOnScreen(this, QSize(em * 120, fontMetrics().height() * 24)));
}

void CUnmatchedDialog::Copy()
{
    if (!m_desktop)
        return;
    const std::uint64_t count = m_host.UnmatchedCount();
    if (count > CPathCopy::kMaxPaths) {
        const ELargeCopy choice = AskLargeCopy(this, count, ELargeCopyOf::List, m_export->text());
        if (choice == ELargeCopy::Cancel)
            return;
        if (choice == ELargeCopy::Export) {
            Export();
            return;
        }
    }
    CPathCopy copy;
    for (std::uint64_t i = 0; i < count && copy.Add(m_host.UnmatchedPath(i)); ++i) {
    }
    m_desktop->SetClipboardPaths(copy.Text(), copy.UriList());
    m_note->setText(copy.Summary(count));
    m_note->show();
}

void CUnmatchedDialog::Export()
{
    CExportDialog::RunUnmatched(this, m_host);
}
