#include "HelpWindow.h"

#include "AboutDlg.h"

#include <QDesktopServices>
#include <QHelpContentItem>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QSplitter>

namespace {
bool IsHelpUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String("qthelp");
}
} // namespace

CHelpBrowser::CHelpBrowser(QHelpEngine& engine, QWidget* parent)
    : QTextBrowser(parent), m_engine(engine)
{
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

QVariant CHelpBrowser::loadResource(int type, const QUrl& name)
{
    QUrl url = name;
    if (url.isRelative())
        url = source().resolved(url);
    if (IsHelpUrl(url)) {
        const QByteArray bytes = m_engine.fileData(url);
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    return QTextBrowser::loadResource(type, name);
}

void CHelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    QUrl url = name;
    if (url.isRelative())
        url = source().resolved(url);
    if (!IsHelpUrl(url) && !url.scheme().isEmpty()) {
        QDesktopServices::openUrl(url);
        return;
    }
    QTextBrowser::doSetSource(url, type);
}

CHelpWindow::CHelpWindow(QHelpEngine& engine, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_engine(engine)
{
    setWindowTitle(tr("Kin Help"));
    setWindowIcon(KinApplicationIcon());

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_contents = m_engine.contentWidget();
    m_contents->setAccessibleName(tr("Contents"));
    m_splitter->addWidget(m_contents);
    m_browser = new CHelpBrowser(m_engine, m_splitter);
    m_browser->setAccessibleName(tr("Help page"));
    m_splitter->addWidget(m_browser);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 3);

    setCentralWidget(m_splitter);

    const int em = fontMetrics().averageCharWidth();
    resize(em * 150, fontMetrics().height() * 42);
    m_splitter->setSizes({em * 42, em * 108});

    // A single click opens a topic, as in any contents pane; the widget itself
    // only follows activation, which takes a double click on most styles.
    connect(m_contents, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& url) { ShowPage(url); });
    connect(m_contents, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (QHelpContentItem* item = m_engine.contentModel()->contentItemAt(index))
            ShowPage(item->url());
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this](const QUrl& url) { SelectInContents(url); });
    // The model is filled in the background; select the page once it is.
    connect(m_engine.contentModel(), &QHelpContentModel::contentsCreated, this, [this] {
        m_contents->expandToDepth(0);
        SelectInContents(m_browser->source());
    });
}

void CHelpWindow::ShowPage(const QUrl& url)
{
    if (m_browser->source() == url)
        SelectInContents(url);
    else
        m_browser->setSource(url);
}

void CHelpWindow::SelectInContents(const QUrl& url)
{
    const QModelIndex index = m_contents->indexOf(url);
    if (index.isValid())
        m_contents->setCurrentIndex(index);
}
