#pragma once

#include "SearchTypes.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

// A folder or file the last search could not read, with the error it met.
struct SUnreadItem
{
    std::string path;
    int error = 0;
    kin::EUnreadKind kind = kin::EUnreadKind::File;
};

// "3 folders and 1 file could not be read"; empty when nothing was skipped.
QString UnreadCountText(const std::vector<SUnreadItem>& items);

// The folders and files a search could not read, each with its reason, in
// the order they were met; Copy puts them on the clipboard a line each, the
// path and the reason separated by a tab.
class CUnreadItemsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CUnreadItemsDialog(const std::vector<SUnreadItem>& items, QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    QPushButton* CopyButton() const { return m_copy; }
    // What Copy puts on the clipboard.
    QString Text() const;

private:
    QTreeWidget* m_list = nullptr;
    QPushButton* m_copy = nullptr;
};
