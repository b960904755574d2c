#include "app/help/HelpViewer.h"

#include "app/help/HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngine>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>

namespace {
const QString s_namespace = QStringLiteral("org.velmoralab.kin.1.0");

const char* const s_pages[] = {
    "index.html",        // HelpContents
    "choosing.html",     // HelpChoosingSets
    "options.html",      // HelpOptions
    "results.html",      // HelpResults
    "relationship.html", // HelpRelationship
    "kin-search.html",   // HelpKinSearch
    "running.html",      // HelpRunning
    "viewoptions.html",  // HelpViewOptions
};
} // namespace

QString HelpFilePath(const QString& programPath)
{
    const qsizetype nameStart = programPath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = programPath.lastIndexOf(QLatin1Char('.'));
    // A leading dot makes a hidden name, not an extension.
    if (dot > nameStart)
        return programPath.left(dot) + QLatin1String(".qhc");
    return programPath + QLatin1String(".qhc");
}

QString FindHelpCollection(const QString& programPath)
{
    const QString beside = HelpFilePath(programPath);
    if (QFileInfo::exists(beside))
        return beside;
    const QFileInfo besideInfo(beside);
    const QString installed = QDir::cleanPath(besideInfo.path() + QLatin1String("/../share/kin/") +
                                              besideInfo.fileName());
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

CHelpViewer::CHelpViewer(const QString& collectionPath, QObject* parent)
    : QObject(parent), m_collectionPath(collectionPath)
{
}

CHelpViewer::~CHelpViewer()
{
    m_window.reset();
    m_engine.reset();
}

QString CHelpViewer::TopicUrl(quint32 context)
{
    const quint32 known = sizeof(s_pages) / sizeof(s_pages[0]);
    const char* page = s_pages[context < known ? context : HelpContents];
    return QStringLiteral("qthelp://%1/doc/%2").arg(s_namespace, QLatin1String(page));
}

QString CHelpViewer::FileStamp() const
{
    struct stat facts = {};
    const QByteArray path = QFile::encodeName(m_collectionPath);
    if (path.isEmpty() || ::stat(path.constData(), &facts) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2:%3.%4:%5")
        .arg(facts.st_dev)
        .arg(facts.st_ino)
        .arg(facts.st_mtim.tv_sec)
        .arg(facts.st_mtim.tv_nsec)
        .arg(facts.st_size);
}

bool CHelpViewer::EnsureEngine()
{
    if (m_ready)
        return true;
    const QString stamp = FileStamp();
    if (stamp == m_failedStamp)
        return false;

    struct stat facts = {};
    const QByteArray path = QFile::encodeName(m_collectionPath);
    // The engine would create a missing collection, and sqlite would open a
    // folder or a device; only a regular file is handed over.
    bool ok = !path.isEmpty() && ::stat(path.constData(), &facts) == 0 && S_ISREG(facts.st_mode);
    if (ok) {
        m_engine = std::make_unique<QHelpEngine>(m_collectionPath);
        // The collection may sit in a read-only folder beside the program, and
        // is never ours to change.
        m_engine->setReadOnly(true);
        m_engine->setUsesFilterEngine(true);
        connect(m_engine.get(), &QHelpEngineCore::setupStarted, this, [this] { ++m_setupCount; });
        ok = m_engine->setupData() && m_engine->registeredDocumentations().contains(s_namespace) &&
             !m_engine->fileData(QUrl(TopicUrl(HelpContents))).isEmpty();
    }
    if (!ok) {
        m_engine.reset();
        m_failedStamp = stamp;
        return false;
    }
    m_ready = true;
    return true;
}

void CHelpViewer::ShowHelp(QWidget* owner, quint32 context)
{
    if (!EnsureEngine()) {
        QMessageBox::warning(owner, QStringLiteral("Kin"),
                             tr("The help file %1 cannot be opened.").arg(m_collectionPath));
        return;
    }
    if (!m_window) {
        m_window = std::make_unique<CHelpWindow>(*m_engine);
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
    }
    m_window->ShowPage(QUrl(TopicUrl(context)));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
