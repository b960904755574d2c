#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QHelpEngine;
class QWidget;
class CHelpWindow;

// The compiled help collection of a program: its own path with its own
// extension replaced by ".qhc" ("/opt/kin.bin" -> "/opt/kin.qhc"), or ".qhc"
// appended when the program's file name has no extension. Dots in folder
// names never count.
QString HelpFilePath(const QString& programPath);

// The help collection kin opens: HelpFilePath's file beside the program when
// it exists (the build tree), else the same name in ../share/kin/ relative to
// the program's folder (an installed prefix) when that exists, else the path
// beside the program, which the help's error message then names.
QString FindHelpCollection(const QString& programPath);

// Context numbers of the help topics. Any number not listed opens the
// contents page.
//   0  contents: what Kin does, and the table of contents
//   1  choosing the source and the target
//   2  the options of similarity
//   3  reading the results
//   4  the relationship modes
//   5  kin-search, the command-line tool
//   6  running a search
//   7  view options and Reset
enum EHelpContext : quint32
{
    HelpContents = 0,
    HelpChoosingSets = 1,
    HelpOptions = 2,
    HelpResults = 3,
    HelpRelationship = 4,
    HelpKinSearch = 5,
    HelpRunning = 6,
    HelpViewOptions = 7,
};

// The program's one help viewer, owned by the main window. The help engine is
// set up on the first request and reused; the help window is made once and
// shown again on later requests. The window has no parent and does not keep
// the program running once the main window has closed.
class CHelpViewer : public QObject
{
    Q_OBJECT

public:
    explicit CHelpViewer(const QString& collectionPath, QObject* parent = nullptr);
    ~CHelpViewer() override;

    // Shows the help window at the topic of the context number. A missing or
    // damaged collection is reported in a message box titled "Kin" parented to
    // owner; it is tried again only once the file has changed.
    void ShowHelp(QWidget* owner, quint32 context);

    // The page of a context number, as a qthelp:// URL string.
    static QString TopicUrl(quint32 context);

    QString CollectionPath() const { return m_collectionPath; }
    // How many times the help engine has been set up; stays 1 however often
    // help is shown.
    int SetupCount() const { return m_setupCount; }
    // The help window once made (null before the first good request).
    CHelpWindow* Window() const { return m_window.get(); }

private:
    bool EnsureEngine();
    QString FileStamp() const;

    QString m_collectionPath;
    std::unique_ptr<QHelpEngine> m_engine;
    // Declared after the engine so it goes first: the engine's contents
    // widget lives in it, and the engine keeps a raw pointer to that widget.
    std::unique_ptr<CHelpWindow> m_window;
    int m_setupCount = 0;
    bool m_ready = false;
    // Stamp (size, time, inode) of the collection when it last failed to open.
    QString m_failedStamp;
};
