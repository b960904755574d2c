#include "app/UnreadItemsDialog.h"

#include "platform/DisplayText.h"
#include "results/PathCopy.h"
#include "results/ResultActions.h"
#include "results/ResultFormat.h"
#include "search/SearchTypes.h"
#include "widgets/ScreenFit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

QString ErrorReason(int error)
{
    // The run's own reasons are English; the system's come in the locale's language.
    if (error == kin::kErrorChanged || error == kin::kErrorReplaced)
        return QCoreApplication::translate("SearchRun", kin::UnreadReason(error).c_str());
    return QString::fromLocal8Bit(kin::UnreadReason(error).c_str());
}

// English has a text of its own for 1; the other counts, and every count in
// another language, take the %n text's forms. A sentence is whole in each
// text, so another language can make its verb agree.
QString UnreadCountText(const std::vector<SUnreadItem>& items, std::uint64_t skippedLinks)
{
    std::size_t folders = 0;
    for (const SUnreadItem& item : items)
        folders += item.kind == kin::EUnreadKind::Folder ? 1 : 0;
    const std::size_t files = items.size() - folders;
    QString text;
    if (folders > 0 && files > 0)
        text = CUnreadItemsDialog::tr("%1 and %2 could not be read")
                   .arg(folders == 1 ? CUnreadItemsDialog::tr("1 folder")
                                     : CUnreadItemsDialog::tr("%n folders", nullptr,
                                                              kin::TextCount(folders)),
                        files == 1
                            ? CUnreadItemsDialog::tr("1 file")
                            : CUnreadItemsDialog::tr("%n files", nullptr, kin::TextCount(files)));
    else if (folders == 1)
        text = CUnreadItemsDialog::tr("1 folder could not be read");
    else if (folders > 1)
        text = CUnreadItemsDialog::tr("%n folders could not be read", nullptr,
                                      kin::TextCount(folders));
    else if (files == 1)
        text = CUnreadItemsDialog::tr("1 file could not be read");
    else if (files > 1)
        text = CUnreadItemsDialog::tr("%n files could not be read", nullptr, kin::TextCount(files));
    if (skippedLinks > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += skippedLinks == 1 ? CUnreadItemsDialog::tr("1 link not followed")
                                  : CUnreadItemsDialog::tr("%n links not followed", nullptr,
                                                           kin::TextCount(skippedLinks));
    }
    return text;
}

CUnreadItemsDialog::CUnreadItemsDialog(const std::vector<SUnreadItem>& items,
                                       IDesktopServices* desktop, QWidget* parent)
    : QDialog(parent), m_items(items), m_desktop(desktop)
{
    setWindowTitle(tr("Unread Items"));
    auto* layout = new QVBoxLayout(this);
    //: A label above the list it names, as in "3 folders could not be read:".
    auto* label = new QLabel(tr("%1:").arg(UnreadCountText(items)), this);
    layout->addWidget(label);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Path"), tr("Reason")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAccessibleName(tr("Unread items"));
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
    m_copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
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
        AskLargeCopy(this, m_items.size(), ELargeCopyOf::List, QString()) == ELargeCopy::Cancel)
        return;
    CPathCopy copy;
    for (const SUnreadItem& item : m_items)
        if (!copy.Add(item.path, QLatin1Char('\t') + ErrorReason(item.error)))
            break;
    m_desktop->SetClipboardPaths(copy.Text(), copy.UriList());
    m_note->setText(copy.Summary(m_items.size()));
    m_note->show();
}
