#pragma once

#include "search/SearchTypes.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class IDesktopServices;
class QLabel;
class QPushButton;
class QTreeWidget;

// A folder or file the last search could not read, with the error it met.
struct SUnreadItem
{
    std::string path;
    int error = 0;
    kin::EUnreadKind kind = kin::EUnreadKind::File;
};

// "3 folders and 1 file could not be read", then ", 12 links not followed"
// when the run passed links by; empty when it did neither.
QString UnreadCountText(const std::vector<SUnreadItem>& items, std::uint64_t skippedLinks = 0);

// The folders and files a search could not read, each with its reason, in
// the order they were met, their names escaped as the result lists show
// them. Copy puts them on the clipboard a line each, the path and the reason
// separated by a tab, as CPathCopy writes paths (with a list of their exact
// bytes for file managers), and says below the list what it copied.
class CUnreadItemsDialog : public QDialog
{
    Q_OBJECT

public:
    CUnreadItemsDialog(const std::vector<SUnreadItem>& items, IDesktopServices* desktop,
                       QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    QPushButton* CopyButton() const { return m_copy; }
    // What the last Copy said it did; empty before.
    QLabel* Note() const { return m_note; }

private:
    void Copy();

    const std::vector<SUnreadItem>& m_items;
    IDesktopServices* m_desktop;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_copy = nullptr;
    QLabel* m_note = nullptr;
};

// The reason of an error number, in the user's language.
QString ErrorReason(int error);
