#include "ResultActions.h"

#include "FileFacts.h"
#include "KinPaths.h"
#include "ResultListCtrl.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>

#include <algorithm>

namespace {

QUrl FolderUrlOf(const QUrl& file)
{
    QUrl folder = file.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    if (folder.path().isEmpty())
        folder.setPath(QStringLiteral("/"));
    return folder;
}

} // namespace

QUrl FileUrlOfPath(const std::string& path)
{
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + encoded, QUrl::StrictMode);
}

void CDesktopServices::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void CDesktopServices::ShowItems(const QUrl& file)
{
    const QUrl folder = FolderUrlOf(file);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // Asynchronous, so a slow or absent file manager never holds the window;
    // the bus starts one that is installed but not running. Any error, "no
    // such name" included, falls back to opening the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(file.toEncoded())} << QString();
    // Owned by the application, so a call still pending at exit is freed.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             QDesktopServices::openUrl(folder);
                         finished->deleteLater();
                     });
}

void CDesktopServices::SetClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

CResultActions::CResultActions(CResultListCtrl& list, IDesktopServices* services)
    : QObject(&list), m_list(list), m_services(services)
{
    m_open = new QAction(QStringLiteral("&Open"), this);
    m_open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_openFolder = new QAction(QStringLiteral("Open &Containing Folder"), this);
    m_copyPath = new QAction(QStringLiteral("Copy &Path"), this);
    m_copyPath->setShortcut(QKeySequence::Copy);
    for (QAction* action : {m_open, m_openFolder, m_copyPath}) {
        // Only while the list has the focus: the trees keep their keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        m_list.addAction(action);
    }
    m_list.setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_open, &QAction::triggered, this, &CResultActions::Open);
    connect(m_openFolder, &QAction::triggered, this, &CResultActions::OpenContainingFolder);
    connect(m_copyPath, &QAction::triggered, this, &CResultActions::CopyPath);
    connect(&m_list, &QAbstractItemView::doubleClicked, this, &CResultActions::Open);

    connect(m_list.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CResultActions::UpdateEnabled);
    connect(m_list.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CResultActions::UpdateEnabled);
    connect(&m_list.Model(), &QAbstractItemModel::modelReset, this,
            &CResultActions::UpdateEnabled);
    connect(&m_list.Model(), &QAbstractItemModel::rowsInserted, this,
            &CResultActions::UpdateEnabled);
    UpdateEnabled();
}

void CResultActions::UpdateEnabled()
{
    const bool any = m_list.selectionModel()->hasSelection() ||
                     m_list.selectionModel()->currentIndex().isValid();
    for (QAction* action : {m_open, m_openFolder, m_copyPath})
        action->setEnabled(any);
}

std::string CResultActions::ActedOnPath() const
{
    const QModelIndex current = m_list.selectionModel()->currentIndex();
    int row = current.isValid() ? current.row() : m_list.FirstSelectedRow();
    if (row < 0 || row >= m_list.GetItemCount())
        return {};
    return m_list.Model().FullPath(row);
}

std::vector<std::string> CResultActions::SelectedPaths() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list.selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (int row : rows)
        paths.push_back(m_list.Model().FullPath(row));
    if (paths.empty()) {
        std::string current = ActedOnPath();
        if (!current.empty())
            paths.push_back(std::move(current));
    }
    return paths;
}

bool CResultActions::StillThere(const std::string& path) const
{
    kin::SFileFacts facts;
    if (kin::StatPath(path, true, facts))
        return true;
    QMessageBox::warning(m_list.window(), QStringLiteral("Kin"),
                         QStringLiteral("The file %1 is no longer there. It may have been "
                                        "moved or deleted since the search.")
                             .arg(kin::DisplayText(path)));
    return false;
}

void CResultActions::Open()
{
    const std::string path = ActedOnPath();
    if (path.empty() || !m_services || !StillThere(path))
        return;
    m_services->OpenUrl(FileUrlOfPath(path));
}

void CResultActions::OpenContainingFolder()
{
    const std::string path = ActedOnPath();
    if (path.empty() || !m_services || !StillThere(path))
        return;
    m_services->ShowItems(FileUrlOfPath(path));
}

void CResultActions::CopyPath()
{
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty() || !m_services)
        return;
    QStringList lines;
    lines.reserve(qsizetype(paths.size()));
    for (const std::string& path : paths)
        lines.append(kin::DisplayText(path));
    m_services->SetClipboardText(lines.join(QLatin1Char('\n')));
}
