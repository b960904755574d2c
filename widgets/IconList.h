#pragma once

#include <QIcon>
#include <QList>

#include <string>
#include <string_view>
#include <unordered_map>

// The one icon list of the program: the trees, the drive lists and the
// result lists store only an index into it. Icons are looked up once per
// kind (volume type, folder, file extension), never once per file.
class CIconList
{
public:
    // The kinds of drive that have an icon of their own.
    enum class EDrive
    {
        Disk,
        Removable,
        Optical,
        Network,
        Other
    };

    static CIconList& Shared();

    int DriveIcon(EDrive drive);
    int FolderIcon();
    int OpenFolderIcon();
    // By the name's extension (folded to lower case); a name without one
    // gets the plain file icon.
    int FileIcon(std::string_view name);

    // An index out of range gives a null icon.
    QIcon Icon(int index) const;
    int Count() const { return static_cast<int>(m_icons.size()); }

private:
    CIconList() = default;
    int Add(const QIcon& icon);

    QList<QIcon> m_icons;
    int m_drive[5] = {-1, -1, -1, -1, -1};
    int m_folder = -1;
    int m_openFolder = -1;
    int m_file = -1;
    std::unordered_map<std::string, int> m_byExtension;
};
