#include "app/UnreadItemsDialog.h"

#include "platform/DisplayText.h"
#include "results/PathCopy.h"
#include "results/ResultActions.h"
#include "search/SearchTypes.h"
#include "widgets/ScreenFit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

QString Counted(std::uint64_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

QString ErrorReason(int error)
{
    return QString::fromLocal8Bit(kin::UnreadReason(error).c_str());
}

QString UnreadCountText(const std::vector<SUnreadItem>& items, std::uint64_t skippedLinks)
{
    std::size_t folders = 0;
    for (const SUnreadItem& item : items)
        folders += item.kind == kin::EUnreadKind::Folder ? 1 : 0;
    const std::size_t files = items.size() - folders;
    QString text;
    if (folders > 0)
        text = Counted(folders, "folder", "folders");
    if (files > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(" and ");
        text += Counted(files, "file", "files");
    }
    if (!text.isEmpty())
        text += QStringLiteral(" could not be read");
    if (skippedLinks > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += Counted(skippedLinks, "link", "links") + QStringLiteral(" not followed");
    }
    return text;
}

CUnreadItemsDialog::CUnreadItemsDialog(const std::vector<SUnreadItem>& items,
                                       IDesktopServices* desktop, QWidget* parent)
    : QDialog(parent), m_items(items), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Unread Items"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(UnreadCountText(items) + QLatin1Char(':'), this);
    layout->addWidget(label);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Path"), QStringLiteral("Reason")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAccessibleName(QStringLiteral("Unread items"));
    label->setBuddy(m_list);
    QFont escapedFont = m_list->font();
    escapedFont.setItalic(true);
    for (const SUnreadItem& item : items) {
        bool escaped = false;
        auto* row = new QTreeWidgetItem(
            m_list, {kin::VisibleText(item.path, &escaped), ErrorReason(item.error)});
        // Set apart as in the result lists: "\n" made visible is no backslash.
        if (escaped)
            row->setFont(0, escapedFont);
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    m_copy->setEnabled(desktop != nullptr);
    connect(m_copy, &QPushButton::clicked, this, &CUnreadItemsDialog::Copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const int em = fontMetrics().averageCharWidth();
    resize(FitOnScreen(this, QSize(em * 100, fontMetrics().height() * 20)));
}

void CUnreadItemsDialog::Copy()
{
    if (!m_desktop)
        return;
    if (m_items.size() > CPathCopy::kMaxPaths &&
        AskLargeCopy(this, m_items.size(), QStringLiteral("The list holds"), QString()) ==
            ELargeCopy::Cancel)
        return;
    CPathCopy copy;
    for (const SUnreadItem& item : m_items)
        if (!copy.Add(item.path, QLatin1Char('\t') + ErrorReason(item.error)))
            break;
    m_desktop->SetClipboardPaths(copy.Text(), copy.UriList());
    m_note->setText(copy.Summary(m_items.size()));
    m_note->show();
}
