#pragma once

#include "index/Side.h"
#include "store/MatchStore.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string_view>

// One result list over the match store. A row holds nothing: its texts and
// its icon are made from the store when the row is painted, so a list of
// tens of millions of rows costs no more than the store itself.
//
// Rows are store positions. The upper list shows source records in order
// (row = source index). The lower list shows either every target match
// (row = position in target matches) or the relation list of one source
// (row = first + offset), which is one contiguous range of target matches.
//
// New records are only noted; Flush() tells the view about all of them with
// one insertion, so a run that finds a match per file does not pay one
// model signal per match.
class CResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColumnName,
        ColumnFolder,
        ColumnSize,
        ColumnModified,
        ColumnCount
    };

    // The icon index of a file name, and the icon of an index (the shared
    // icon list); either may be left empty for a list without icons.
    using IconIndexFn = std::function<int(std::string_view name)>;
    using IconFn = std::function<QVariant(int index)>;

    CResultModel(kin::ESide side, const kin::CMatchStore& store, QObject* parent = nullptr);

    void SetIcons(IconIndexFn indexOf, IconFn iconOf);

    kin::ESide Side() const { return m_side; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The record at store position `index` of this list's side is in the
    // store; it becomes a row at the next Flush.
    void NoteRecord(std::uint64_t index);
    bool HasPending() const;
    // Inserts every noted row at once.
    void Flush();

    // Empties the list; the store keeps its records. The lower list goes
    // back to showing every target match.
    void Clear();
    // Lower list: every target match now in the store.
    void ShowAll();
    // Lower list: the relation list of one source (-1 or an unknown source:
    // no rows). Records the run adds to that source later are shown too.
    void ShowRelated(std::int64_t sourceIndex);
    bool IsShowingRelated() const { return m_relatedSource >= 0 || m_relatedEmpty; }

    // The store position that a row shows.
    std::uint64_t StorePosition(int row) const;
    // The row that shows a store position, or -1.
    int RowOfPosition(std::uint64_t position) const;
    // The full path of the record a row shows.
    std::string FullPath(int row) const;

private:
    std::uint64_t WantedRows() const;
    kin::CFileRecord Record(int row) const;

    kin::ESide m_side;
    const kin::CMatchStore& m_store;
    IconIndexFn m_iconIndexOf;
    IconFn m_iconOf;
    int m_rows = 0;
    std::uint64_t m_noted = 0;
    std::int64_t m_relatedSource = -1;
    bool m_relatedEmpty = false;
};
