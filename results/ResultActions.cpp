#include "results/ResultActions.h"

#include "platform/DisplayText.h"
#include "platform/FileFacts.h"
#include "platform/KinPaths.h"
#include "results/PathCopy.h"
#include "results/ResultListCtrl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStatusBar>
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

void AppendFileUrl(const std::string& path, QByteArray& out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append("file://");
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~' || byte == '/') {
            out.append(c);
        } else {
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0xf]);
        }
    }
}

QUrl FileUrlOfPath(const std::string& path)
{
    QByteArray encoded;
    AppendFileUrl(path, encoded);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void ReportOpenFailure(QWidget* parent, const QUrl& url)
{
    const QString path = kin::VisibleText(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    const QString why =
        QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
            ? CResultActions::tr("xdg-open, which finds the program for a file, is not installed "
                                 "(it comes with the package xdg-utils).")
            : CResultActions::tr("no program for it could be started.");
    QMessageBox::warning(parent, QStringLiteral("Kin"),
                         CResultActions::tr("%1 could not be opened: %2").arg(path, why));
}

bool CDesktopServices::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void CDesktopServices::ShowItems(const QUrl& file)
{
    const QUrl folder = FolderUrlOf(file);
    // The window that asked, for the message should the folder not open.
    const QPointer<QWidget> asking = QApplication::activeWindow();
    const auto openFolder = [folder, asking] {
        if (!QDesktopServices::openUrl(folder))
            ReportOpenFailure(asking, folder);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    // Asynchronous, so a slow or absent file manager never holds the window;
    // the bus starts one that is installed but not running. Any error, "no
    // such name" included, falls back to opening the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(file.toEncoded())} << QString();
    // Owned by the application, so a call still pending at exit is freed.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             openFolder();
                         finished->deleteLater();
                     });
}

void CDesktopServices::SetClipboardPaths(const QString& text, const QByteArray& uriList)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("text/uri-list"), uriList);
    clipboard->setMimeData(data);
}

CResultActions::CResultActions(CResultListCtrl& list, IDesktopServices* services)
    : QObject(&list), m_list(list), m_services(services)
{
    m_open = new QAction(tr("&Open"), this);
    m_open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_openFolder = new QAction(tr("Open &Containing Folder"), this);
    m_copyPath = new QAction(tr("Copy &Path"), this);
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
    connect(&m_list.Model(), &QAbstractItemModel::modelReset, this, &CResultActions::UpdateEnabled);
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

bool CResultActions::StillThere(const std::string& path) const
{
    kin::SFileFacts facts;
    if (kin::StatPath(path, true, facts))
        return true;
    QMessageBox::warning(m_list.window(), QStringLiteral("Kin"),
                         tr("The file %1 is no longer there. It may have been moved or deleted "
                            "since the search.")
                             .arg(kin::VisibleText(path)));
    return false;
}

void CResultActions::Open()
{
    const std::string path = ActedOnPath();
    if (path.empty() || !m_services || !StillThere(path))
        return;
    const QUrl url = FileUrlOfPath(path);
    if (!m_services->OpenUrl(url))
        ReportOpenFailure(m_list.window(), url);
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
    if (!m_services)
        return;
    // Rows in list order, each once, from the ranges themselves: a selection
    // of every row of a long list is one range, not millions of indexes.
    std::vector<std::pair<int, int>> rows;
    for (const QItemSelectionRange& range : m_list.selectionModel()->selection())
        rows.emplace_back(range.top(), range.bottom());
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) {
        const QModelIndex current = m_list.selectionModel()->currentIndex();
        if (!current.isValid())
            return;
        rows.emplace_back(current.row(), current.row());
    }
    std::uint64_t total = 0;
    int last = -1;
    for (const auto& [top, bottom] : rows) {
        if (bottom > last)
            total += std::uint64_t(bottom - std::max(top, last + 1) + 1);
        last = std::max(last, bottom);
    }
    if (total > CPathCopy::kMaxPaths) {
        const ELargeCopy choice = AskLargeCopy(
            m_list.window(), total, ELargeCopyOf::Selection,
            // The window's File > Export Results, by its menu text.
            m_export ? QCoreApplication::translate("CMainFrame", "&Export Results...") : QString());
        if (choice == ELargeCopy::Cancel)
            return;
        if (choice == ELargeCopy::Export) {
            m_export();
            return;
        }
    }

    // The window answers while a large selection is copied; the copy is
    // abandoned on Cancel, and the list must not change under it.
    QProgressDialog progress(tr("Copying paths..."), tr("Cancel"), 0, 1000, m_list.window());
    progress.setWindowTitle(QStringLiteral("Kin"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QElapsedTimer sinceEvents;
    sinceEvents.start();

    CPathCopy copy;
    const std::uint64_t wanted = std::min(total, CPathCopy::kMaxPaths);
    bool full = false;
    last = -1;
    for (const auto& [top, bottom] : rows) {
        for (int row = std::max(top, last + 1); row <= bottom && !full; ++row) {
            full = !copy.Add(m_list.Model().FullPath(row));
            if ((copy.Count() & 1023) == 0 && sinceEvents.elapsed() >= kEventIntervalMs) {
                progress.setValue(int(copy.Count() * 1000 / wanted));
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (progress.wasCanceled())
                    return;
                sinceEvents.restart();
            }
        }
        last = std::max(last, bottom);
    }
    m_services->SetClipboardPaths(copy.Text(), copy.UriList());
    if (auto* frame = qobject_cast<QMainWindow*>(m_list.window()))
        frame->statusBar()->showMessage(copy.Summary(total), 10000);
}
