#include "UnreadItemsDialog.h"

#include "DisplayText.h"
#include "KinPaths.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

QString Counted(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString UnreadCountText(const std::vector<SUnreadItem>& items)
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
    return text;
}

CUnreadItemsDialog::CUnreadItemsDialog(const std::vector<SUnreadItem>& items, QWidget* parent)
    : QDialog(parent)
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
    for (const SUnreadItem& item : items)
        new QTreeWidgetItem(m_list, {kin::DisplayText(item.path), Reason(item.error)});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(Text()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const int em = fontMetrics().averageCharWidth();
    resize(em * 100, fontMetrics().height() * 20);
}

QString CUnreadItemsDialog::Text() const
{
    QString text;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        text += item->text(0) + QLatin1Char('\t') + item->text(1) + QLatin1Char('\n');
    }
    return text;
}
