#include "widgets/IconList.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace {

// Extensions longer than this are no file type a theme knows; they share
// the plain file icon instead of growing the cache.
constexpr std::size_t kMaxExtension = 16;

QFileIconProvider& Provider()
{
    static QFileIconProvider provider;
    return provider;
}

} // namespace

CIconList& CIconList::Shared()
{
    static CIconList list;
    return list;
}

int CIconList::Add(const QIcon& icon)
{
    m_icons.append(icon);
    return static_cast<int>(m_icons.size()) - 1;
}

QIcon CIconList::Icon(int index) const
{
    if (index < 0 || index >= m_icons.size())
        return {};
    return m_icons[index];
}

int CIconList::DriveIcon(EDrive drive)
{
    int& slot = m_drive[static_cast<int>(drive)];
    if (slot >= 0)
        return slot;
    QIcon icon;
    switch (drive) {
    case EDrive::Disk:
        icon = QIcon::fromTheme(QStringLiteral("drive-harddisk"));
        break;
    case EDrive::Removable:
        icon = QIcon::fromTheme(QStringLiteral("drive-removable-media"));
        break;
    case EDrive::Optical:
        icon = QIcon::fromTheme(QStringLiteral("drive-optical"));
        break;
    case EDrive::Network:
        icon = QIcon::fromTheme(QStringLiteral("folder-remote"),
                                Provider().icon(QAbstractFileIconProvider::Network));
        break;
    case EDrive::Other:
        break;
    }
    if (icon.isNull())
        icon = Provider().icon(QAbstractFileIconProvider::Drive);
    slot = Add(icon);
    return slot;
}

int CIconList::FolderIcon()
{
    if (m_folder < 0)
        m_folder = Add(Provider().icon(QAbstractFileIconProvider::Folder));
    return m_folder;
}

int CIconList::OpenFolderIcon()
{
    if (m_openFolder < 0) {
        QIcon icon = QIcon::fromTheme(QStringLiteral("folder-open"));
        m_openFolder = icon.isNull() ? FolderIcon() : Add(icon);
    }
    return m_openFolder;
}

int CIconList::FileIcon(std::string_view name)
{
    if (m_file < 0)
        m_file = Add(Provider().icon(QAbstractFileIconProvider::File));
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() ||
        name.size() - dot - 1 > kMaxExtension)
        return m_file;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto found = m_byExtension.find(extension);
    if (found != m_byExtension.end())
        return found->second;

    int index = m_file;
    static const QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(
        QStringLiteral("x.") + QString::fromUtf8(extension.data(), qsizetype(extension.size())),
        QMimeDatabase::MatchExtension);
    if (mime.isValid() && !mime.isDefault()) {
        QIcon icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mime.genericIconName());
        if (!icon.isNull())
            index = Add(icon);
    }
    m_byExtension.emplace(std::move(extension), index);
    return index;
}
