#include "selection/FolderDropPaths.h"

#include <QByteArray>
#include <QUrl>

std::optional<std::string> LocalPathOfUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String("file") ||
        !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return std::nullopt;
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!raw.startsWith('/'))
        return std::nullopt;
    std::string path;
    for (const QByteArray& piece : raw.split('/')) {
        if (piece.isEmpty() || piece == ".")
            continue;
        if (piece == "..")
            return std::nullopt;
        path.push_back('/');
        path.append(piece.constData(), std::size_t(piece.size()));
    }
    return path.empty() ? std::string("/") : path;
}

bool IsAtOrBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}
