#include "results/ResultModel.h"

#include "platform/DisplayText.h"
#include "platform/KinPaths.h"
#include "results/ResultFormat.h"

#include <QFont>

#include <algorithm>
#include <limits>

namespace {
// Qt counts rows in int.
constexpr std::uint64_t kMaxRows = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
} // namespace

CResultModel::CResultModel(kin::ESide side, const kin::CMatchStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_side(side), m_store(store)
{
}

void CResultModel::SetIcons(IconIndexFn indexOf, IconFn iconOf)
{
    m_iconIndexOf = std::move(indexOf);
    m_iconOf = std::move(iconOf);
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, ColumnName), index(m_rows - 1, ColumnName),
                           {Qt::DecorationRole});
}

int CResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

std::uint64_t CResultModel::StorePosition(int row) const
{
    if (m_relatedSource >= 0)
        return m_store.RelationList(m_relatedSource).first + static_cast<std::uint64_t>(row);
    return static_cast<std::uint64_t>(row);
}

int CResultModel::RowOfPosition(std::uint64_t position) const
{
    std::uint64_t first = 0;
    if (m_relatedSource >= 0)
        first = m_store.RelationList(m_relatedSource).first;
    if (position < first || position - first >= static_cast<std::uint64_t>(m_rows))
        return -1;
    return static_cast<int>(position - first);
}

kin::CFileRecord CResultModel::Record(int row) const
{
    if (m_side == kin::ESide::Source)
        return m_store.SourceRecord(static_cast<std::uint64_t>(row));
    return m_store.TargetRecord(StorePosition(row));
}

std::string CResultModel::FullPath(int row) const
{
    if (row < 0 || row >= m_rows)
        return {};
    if (m_side == kin::ESide::Source)
        return m_store.SourceRecord(static_cast<std::uint64_t>(row)).fullPath;
    return m_store.TargetPath(StorePosition(row));
}

QVariant CResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= ColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal =
            index.column() == ColumnSize ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    if (role == Qt::DecorationRole) {
        if (index.column() != ColumnName || !m_iconIndexOf || !m_iconOf)
            return {};
        return m_iconOf(m_iconIndexOf(kin::NameOf(FullPath(index.row()))));
    }
    if (role == Qt::FontRole) {
        // A name or folder written with escapes is set apart, so "\n" made
        // visible reads differently from a real backslash and n.
        if (index.column() != ColumnName && index.column() != ColumnFolder)
            return {};
        const std::string path = FullPath(index.row());
        bool escaped = false;
        kin::VisibleText(index.column() == ColumnName ? kin::NameOf(path) : kin::FolderOf(path),
                         &escaped);
        if (!escaped)
            return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};

    if (role == Qt::ToolTipRole && index.column() != ColumnFolder)
        return {};
    const kin::CFileRecord record = Record(index.row());
    switch (index.column()) {
    case ColumnName:
        return kin::VisibleText(record.Name());
    case ColumnFolder:
        return kin::FolderText(record.fullPath);
    case ColumnSize:
        return kin::SizeText(record.size);
    case ColumnModified:
        return kin::ModifiedText(record.modified);
    default:
        return {};
    }
}

QVariant CResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal = section == ColumnSize ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColumnName:
        return tr("Name");
    case ColumnFolder:
        return tr("In Folder");
    case ColumnSize:
        return tr("Size");
    case ColumnModified:
        return tr("Modified");
    default:
        return {};
    }
}

Qt::ItemFlags CResultModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CResultModel::NoteRecord(std::uint64_t index)
{
    m_noted = std::max(m_noted, index + 1);
}

std::uint64_t CResultModel::WantedRows() const
{
    std::uint64_t wanted = m_noted;
    if (m_relatedSource >= 0)
        wanted = m_store.RelationList(m_relatedSource).count;
    else if (m_relatedEmpty)
        wanted = 0;
    else if (m_side == kin::ESide::Source)
        wanted = std::min(wanted, m_store.SourceCount());
    else
        wanted = std::min(wanted, m_store.TargetCount());
    return std::min(wanted, kMaxRows);
}

bool CResultModel::HasPending() const
{
    return WantedRows() > static_cast<std::uint64_t>(m_rows);
}

void CResultModel::Flush()
{
    const std::uint64_t wanted = WantedRows();
    if (wanted <= static_cast<std::uint64_t>(m_rows))
        return;
    beginInsertRows({}, m_rows, static_cast<int>(wanted) - 1);
    m_rows = static_cast<int>(wanted);
    endInsertRows();
}

void CResultModel::Clear()
{
    beginResetModel();
    m_rows = 0;
    m_noted = 0;
    m_relatedSource = -1;
    m_relatedEmpty = false;
    endResetModel();
}

void CResultModel::ShowAll()
{
    beginResetModel();
    m_relatedSource = -1;
    m_relatedEmpty = false;
    m_noted = m_side == kin::ESide::Source ? m_store.SourceCount() : m_store.TargetCount();
    m_rows = static_cast<int>(std::min(m_noted, kMaxRows));
    endResetModel();
}

void CResultModel::ShowRelated(std::int64_t sourceIndex)
{
    beginResetModel();
    const bool known = sourceIndex >= 0 && m_store.RelationList(sourceIndex).count > 0;
    m_relatedSource = known ? sourceIndex : -1;
    m_relatedEmpty = !known;
    m_rows =
        known ? static_cast<int>(std::min(m_store.RelationList(sourceIndex).count, kMaxRows)) : 0;
    endResetModel();
}
