#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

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
    // Opens a file URL with the desktop's default application.
    virtual void OpenUrl(const QUrl& url) = 0;
    // Shows the folder holding the file with the file selected.
    virtual void ShowItems(const QUrl& file) = 0;
    virtual void SetClipboardText(const QString& text) = 0;
};

// The desktop's own services: the default application, the file manager's
// ShowItems call on the session bus (the folder alone when no file manager
// answers it), and the clipboard.
class CDesktopServices : public IDesktopServices
{
public:
    void OpenUrl(const QUrl& url) override;
    void ShowItems(const QUrl& file) override;
    void SetClipboardText(const QString& text) override;
};

// A file URL that keeps the exact bytes of a path: every byte that is not an
// unreserved ASCII character or "/" is percent-encoded.
QUrl FileUrlOfPath(const std::string& path);

// The context menu and keys of one result list: "Open" (Enter, or a
// double-click), "Open Containing Folder" and "Copy Path" (Ctrl+C). Open and
// Open Containing Folder act on the current row; Copy Path copies the full
// paths of all selected rows, one a line.
class CResultActions : public QObject
{
    Q_OBJECT

public:
    CResultActions(CResultListCtrl& list, IDesktopServices* services);

    void SetServices(IDesktopServices* services) { m_services = services; }

    QAction* OpenAction() const { return m_open; }
    QAction* OpenFolderAction() const { return m_openFolder; }
    QAction* CopyPathAction() const { return m_copyPath; }

    void Open();
    void OpenContainingFolder();
    void CopyPath();

private:
    void UpdateEnabled();
    // The current row's path, or the first selected row's; empty when the
    // list has neither.
    std::string ActedOnPath() const;
    // False, after telling the user, when the file is no longer there.
    bool StillThere(const std::string& path) const;
    std::vector<std::string> SelectedPaths() const;

    CResultListCtrl& m_list;
    IDesktopServices* m_services;
    QAction* m_open = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_copyPath = nullptr;
};
