#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CResultListCtrl;
class QAction;

// What the result lists ask of the desktop. The window holds one; tests put
// a recording one in its place.
class IDesktopServices
{
public:
    virtual ~IDesktopServices() = default;
    // Opens a file URL with the desktop's default application; false when
    // no program could be started for it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Shows the folder holding the file with the file selected; the desktop
    // tells the user itself when it cannot.
    virtual void ShowItems(const QUrl& file) = 0;
    // Puts the paths on the clipboard twice: as text, and as a text/uri-list
    // of file URLs (CRLF after each) that keeps their exact bytes.
    virtual void SetClipboardPaths(const QString& text, const QByteArray& uriList) = 0;
};

// The desktop's own services: the default application (xdg-open), the file
// manager's ShowItems call on the session bus (the folder alone when no file
// manager answers it), and the clipboard.
class CDesktopServices : public IDesktopServices
{
public:
    bool OpenUrl(const QUrl& url) override;
    void ShowItems(const QUrl& file) override;
    void SetClipboardPaths(const QString& text, const QByteArray& uriList) override;
};

// A file URL that keeps the exact bytes of a path: every byte that is not an
// unreserved ASCII character or "/" is percent-encoded.
QUrl FileUrlOfPath(const std::string& path);
// The same URL's encoded form appended to `out`.
void AppendFileUrl(const std::string& path, QByteArray& out);

// Tells the user, in a box titled "Kin", that `url` could not be opened and
// why: no xdg-open to find a program with, or no program that started.
void ReportOpenFailure(QWidget* parent, const QUrl& url);

// The context menu and keys of one result list: "Open" (Enter, or a
// double-click), "Open Containing Folder" and "Copy Path" (Ctrl+C). Open and
// Open Containing Folder act on the current row; Copy Path copies the full
// paths of all selected rows, one a line, in list order, as CPathCopy bounds
// them: a larger selection is asked about (copy the first, or export). Copy
// Path reads the selection's ranges, never a list of every selected row,
// shows its progress with Cancel and lets events through, and says in the
// window's status bar what it copied.
class CResultActions : public QObject
{
    Q_OBJECT

public:
    CResultActions(CResultListCtrl& list, IDesktopServices* services);

    void SetServices(IDesktopServices* services) { m_services = services; }
    // What the question about a large copy offers instead: the window's
    // Export Results. Without it only the first paths can be copied.
    void SetExport(std::function<void()> exportAll) { m_export = std::move(exportAll); }

    QAction* OpenAction() const { return m_open; }
    QAction* OpenFolderAction() const { return m_openFolder; }
    QAction* CopyPathAction() const { return m_copyPath; }

    void Open();
    void OpenContainingFolder();
    void CopyPath();

    // The longest a long copy holds events back.
    static constexpr qint64 kEventIntervalMs = 25;

private:
    void UpdateEnabled();
    // The current row's path, or the first selected row's; empty when the
    // list has neither.
    std::string ActedOnPath() const;
    // False, after telling the user, when the file is no longer there.
    bool StillThere(const std::string& path) const;

    CResultListCtrl& m_list;
    IDesktopServices* m_services;
    std::function<void()> m_export;
    QAction* m_open = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_copyPath = nullptr;
};
