#include "app/help/HelpWindow.h"

#include "app/help/AboutDlg.h"
#include "app/help/HelpPage.h"
#include "widgets/ScreenFit.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHelpContentItem>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QTextBlock>

namespace {

bool IsHelpUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String("qthelp");
}

QString Css(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

CHelpBrowser::CHelpBrowser(QHelpEngine& engine, QWidget* parent)
    : QTextBrowser(parent), m_engine(engine)
{
    setOpenLinks(true);
    setOpenExternalLinks(false);
    ApplyPalette();
    connect(this, &QTextBrowser::sourceChanged, this, &CHelpBrowser::FindLinks);
}

// The colours of the pages: the palette's text on its base, with the code
// blocks and table headers on its alternate base, so a dark palette shows
// light text on dark blocks. Headings keep the help's blue, lightened where
// the base is dark.
void CHelpBrowser::ApplyPalette()
{
    const QPalette colours = palette();
    const bool dark = colours.color(QPalette::Base).lightness() < 128;
    const QString heading = dark ? QStringLiteral("#8fb3ff") : QStringLiteral("#2b5cb8");
    const QString shade = Css(colours.color(QPalette::AlternateBase));
    const QString line = Css(colours.color(QPalette::Mid));
    document()->setDefaultStyleSheet(QStringLiteral("h1, h2, h3 { color: %1; }"
                                                    "pre { background-color: %2; color: %3; }"
                                                    "th { background-color: %2; color: %3; }"
                                                    "th, td { border-color: %4; }"
                                                    "a { color: %5; }")
                                         .arg(heading, shade, Css(colours.color(QPalette::Text)),
                                              line, Css(colours.color(QPalette::Link))));
}

// Tab and Shift+Tab move the keyboard from link to link, selecting each
// link's text.
bool CHelpBrowser::focusNextPrevChild(bool next)
{
    const bool moved = QTextBrowser::focusNextPrevChild(next);
    if (const int link = FocusedLink(); moved && link >= 0)
        Q_EMIT linkFocused(link);
    return moved;
}

void CHelpBrowser::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        ApplyPalette();
        if (!source().isEmpty())
            reload();
    }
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
    // A reload of the same page gives no sourceChanged.
    FindLinks();
}

void CHelpBrowser::FindLinks()
{
    QList<SLink> links;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            // A link set in parts (a bold word in it) is one link.
            if (!links.isEmpty() && links.last().end == start &&
                links.last().href == format.anchorHref()) {
                links.last().end = end;
                links.last().text += fragment.text();
            } else {
                links.append({start, end, format.anchorHref(), fragment.text()});
            }
        }
    }
    m_links = links;
    Q_EMIT linksChanged();
}

int CHelpBrowser::FocusedLink() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return -1;
    for (int i = 0; i < m_links.size(); ++i)
        if (cursor.selectionStart() == m_links[i].start && cursor.selectionEnd() == m_links[i].end)
            return i;
    return -1;
}

void CHelpBrowser::FollowLink(int link)
{
    if (link >= 0 && link < m_links.size())
        setSource(QUrl(m_links[link].href));
}

QRect CHelpBrowser::LinkRect(int link) const
{
    if (link < 0 || link >= m_links.size())
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(m_links[link].start);
    QRect rect = cursorRect(cursor);
    cursor.setPosition(m_links[link].end);
    rect = rect.united(cursorRect(cursor));
    rect.moveTopLeft(viewport()->mapToGlobal(rect.topLeft()));
    return rect;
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
    m_browser = new CHelpBrowser(m_engine);
    m_browser->setAccessibleName(tr("Help page"));
    m_splitter->addWidget(new CHelpPage(m_browser, m_splitter));
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 3);

    setCentralWidget(m_splitter);

    const int em = fontMetrics().averageCharWidth();
    const QSize size = FitOnScreen(this, QSize(em * 150, fontMetrics().height() * 42));
    resize(size);
    m_splitter->setSizes({size.width() * 42 / 150, size.width() * 108 / 150});

    // A topic opens as soon as it is chosen in the contents: by a click, as
    // in any contents pane, by Return, or by the arrow keys moving to it.
    // The widget itself only follows activation, which takes a double click
    // on most styles.
    connect(m_contents, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& url) { ShowPage(url); });
    connect(m_contents, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (QHelpContentItem* item = m_engine.contentModel()->contentItemAt(index))
            ShowPage(item->url());
    });
    connect(m_contents->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (m_following)
                    return;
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

// The topic of exactly this address, a section's own entry included; the
// page's entry only when the section has none.
void CHelpWindow::SelectInContents(const QUrl& url)
{
    QHelpContentModel* model = m_engine.contentModel();
    const auto urlOf = [model](const QModelIndex& index) {
        QHelpContentItem* item = model->contentItemAt(index);
        return item ? item->url() : QUrl();
    };
    if (urlOf(m_contents->currentIndex()) == url)
        return;
    QModelIndex found;
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty() && !found.isValid()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (urlOf(index) == url)
                found = index;
            pending.append(index);
        }
    }
    if (!found.isValid())
        found = m_contents->indexOf(url);
    if (!found.isValid())
        return;
    m_following = true;
    m_contents->setCurrentIndex(found);
    m_following = false;
}
