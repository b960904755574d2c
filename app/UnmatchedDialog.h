#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <cstdint>
#include <functional>

class CFrameSearchHost;
class IDesktopServices;
class QLabel;
class QPushButton;
class QTableView;

// "12 source files have no similar target file"; "Every source file has a
// similar target file" for none.
QString UnmatchedCountText(std::uint64_t count);

// The last run's unmatched source files as a table of path, size and
// modified time, made from the host's packed list when painted, so a list of
// a million files costs no string per row. Paths are escaped as the result
// lists escape them.
class CUnmatchedModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        ColumnPath,
        ColumnSize,
        ColumnModified,
        ColumnCount
    };

    explicit CUnmatchedModel(const CFrameSearchHost& host, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const CFrameSearchHost& m_host;
};

// Actions > Show Unmatched Source Files...: the source files of the last
// completed run that have no similar target file, in walk order. Copy puts
// their paths on the clipboard a line each, as Copy Path does; Export writes
// them as File > Export Unmatched Source Files does.
class CUnmatchedDialog : public QDialog
{
    Q_OBJECT

public:
    CUnmatchedDialog(const CFrameSearchHost& host, IDesktopServices* desktop,
                     QWidget* parent = nullptr);

    QTableView* List() const { return m_list; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* ExportButton() const { return m_export; }
    QLabel* Note() const { return m_note; }

private:
    void Copy();
    void Export();

    const CFrameSearchHost& m_host;
    IDesktopServices* m_desktop;
    QTableView* m_list = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_note = nullptr;
};
