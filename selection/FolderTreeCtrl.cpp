#include "selection/FolderTreeCtrl.h"

#include "platform/DisplayText.h"
#include "platform/FolderEntries.h"
#include "platform/KinPaths.h"
#include "platform/Names.h"
#include "selection/FolderProbe.h"
#include "selection/FolderTreeAccessible.h"
#include "selection/FolderTreeItem.h"
#include "selection/MarkerSettler.h"
#include "selection/VolumeIcon.h"
#include "widgets/IconList.h"
#include "widgets/WaitCursor.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace {

// A level decides this many undecided markers before it is shown, within
// kInlineNs: an ordinary folder then appears with its markers final.
constexpr int kInlineProbes = 256;
constexpr qint64 kInlineNs = 20'000'000;

} // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setExpandsOnDoubleClick(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    m_delegate = new CCheckBoxDelegate(this);
    setItemDelegate(m_delegate);
    connect(this, &QTreeWidget::itemExpanded, this, &CFolderTreeCtrl::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFolderTreeCtrl::OnItemCollapsed);
    m_settler = std::make_unique<CMarkerSettler>(*this);
    connect(m_settler.get(), &CMarkerSettler::settled, this, &CFolderTreeCtrl::markersSettled);
    m_expandTimer.setInterval(0);
    connect(&m_expandTimer, &QTimer::timeout, this, &CFolderTreeCtrl::ExpandBranchStep);
    // The header is hidden, but a screen reader still meets it.
    setHeaderLabel(tr("Name"));
    InstallFolderTreeAccessibility();
}

CFolderTreeCtrl::~CFolderTreeCtrl() = default;

bool CFolderTreeCtrl::AreMarkersSettled() const
{
    return m_settler->IsSettled();
}

QString CFolderTreeCtrl::RootText(const kin::SVolume& volume)
{
    // The root's own name where its file system has no label: the system's
    // English word, shown in the user's language.
    const bool unnamedRoot = volume.mountPath == "/" && volume.label == kin::kRootVolumeLabel;
    const QString label = unnamedRoot ? tr("File System") : kin::VisibleText(volume.label);
    return label + QStringLiteral(" (") + kin::VisibleText(volume.mountPath) + QLatin1Char(')');
}

bool CFolderTreeCtrl::Fill(bool showFiles)
{
    return Fill(showFiles, kin::ListVolumes());
}

bool CFolderTreeCtrl::Fill(bool showFiles, std::vector<kin::SVolume> roots)
{
    StopExpandingBranch();
    clear();
    const bool lostChecks = m_checkedCount > 0;
    m_checkedCount = 0;
    m_settler->DropStale();
    if (lostChecks)
        Q_EMIT checksChanged();
    m_showFiles = showFiles;
    m_roots = std::move(roots);
    if (m_roots.empty())
        return false;
    QList<QTreeWidgetItem*> items;
    QTreeWidgetItem* initial = nullptr;
    for (const kin::SVolume& volume : m_roots) {
        auto* item = new CFolderTreeItem(EItemKind::Root, volume.mountPath, VolumeIcon(volume.type),
                                         int(items.size()));
        item->setText(0, RootText(volume));
        const bool removable =
            volume.type == kin::EVolumeType::Removable || volume.type == kin::EVolumeType::CdRom;
        if (!removable && !initial)
            initial = item;
        // Removable media and network shares are not examined: a slow or
        // empty drive, or a server that went away, would hold up the window.
        if (removable || volume.type == kin::EVolumeType::Network ||
            HasContent(volume.mountPath, m_showFiles))
            AddPlaceholder(item);
        items.append(item);
    }
    addTopLevelItems(items);
    if (initial)
        setCurrentItem(initial);
    return true;
}

QTreeWidgetItem* CFolderTreeCtrl::RootItem(const std::string& mountPath) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const CFolderTreeItem* item = AsFolderItem(topLevelItem(i));
        if (item && item->Raw() == mountPath)
            return topLevelItem(i);
    }
    return nullptr;
}

std::string CFolderTreeCtrl::GetItemPath(const QTreeWidgetItem* item) const
{
    std::vector<const std::string*> pieces;
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        const CFolderTreeItem* own = AsFolderItem(at);
        if (!own)
            return {};
        pieces.push_back(&own->Raw());
    }
    if (pieces.empty())
        return {};
    std::string path = kin::TrimTrailingSlashes(*pieces.back());
    for (auto piece = pieces.rbegin() + 1; piece != pieces.rend(); ++piece)
        path = kin::JoinPath(path, **piece);
    return path;
}

bool CFolderTreeCtrl::IsItemChecked(const QTreeWidgetItem* item) const
{
    return item && item->checkState(0) == Qt::Checked;
}

void CFolderTreeCtrl::SetCheck(QTreeWidgetItem* item, bool check)
{
    if (!item || IsItemChecked(item) == check || (check && IsPlaceholder(item)))
        return;
    item->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
}

void CFolderTreeCtrl::OnCheckChanged(QTreeWidgetItem* item, bool checked)
{
    m_checkedCount += checked ? 1 : -1;
    NotifyCheckChanged(*this, item);
    Q_EMIT checksChanged();
}

void CFolderTreeCtrl::Toggle(QTreeWidgetItem* item)
{
    if (item)
        SetCheck(item, !GetCheck(item));
}

bool CFolderTreeCtrl::ToggleCheck(QTreeWidgetItem* item)
{
    if (!m_inputEnabled || !item || IsPlaceholder(item) || item->treeWidget() != this)
        return false;
    Toggle(item);
    return true;
}

bool CFolderTreeCtrl::IsPlaceholder(const QTreeWidgetItem* item) const
{
    const CFolderTreeItem* own = AsFolderItem(item);
    return own && own->Kind() == EItemKind::Placeholder;
}

QModelIndex CFolderTreeCtrl::ShownRow(int row) const
{
    const QModelIndex first = model()->index(0, 0);
    if (row < 0 || !first.isValid())
        return {};
    const QRect top = visualRect(first);
    const int height = top.height();
    if (header()->sectionSize(0) <= 1 || height <= 0) {
        // Not laid out yet (never shown): no place to find a row at, so walk.
        QModelIndex at = first;
        for (int i = 0; i < row && at.isValid(); ++i)
            at = indexBelow(at);
        return at;
    }
    if (row > (std::numeric_limits<int>::max() - height) / height)
        return {};
    // The middle of the row, within the column, wherever the view is scrolled.
    const QPoint at(header()->sectionViewportPosition(0) + 1, top.y() + row * height + height / 2);
    const QModelIndex index = indexAt(at);
    return index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
}

int CFolderTreeCtrl::ShownRowOf(const QModelIndex& index) const
{
    const QModelIndex first = model()->index(0, 0);
    if (!index.isValid() || !first.isValid())
        return -1;
    const QRect top = visualRect(first);
    const QRect at = visualRect(index.siblingAtColumn(0));
    if (top.height() > 0 && at.isValid())
        return (at.y() - top.y()) / top.height();
    if (top.height() > 0)
        return -1;
    int row = 0;
    for (QModelIndex above = indexAbove(index.siblingAtColumn(0)); above.isValid();
         above = indexAbove(above))
        ++row;
    return row;
}

int CFolderTreeCtrl::ShownRowCount() const
{
    if (!ShownRow(0).isValid())
        return 0;
    // The last row shown: doubling past it, then halving back.
    int low = 0;
    int high = 1;
    while (ShownRow(high).isValid()) {
        low = high;
        if (high > std::numeric_limits<int>::max() / 2)
            break;
        high *= 2;
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (ShownRow(middle).isValid())
            low = middle;
        else
            high = middle;
    }
    return low + 1;
}

QTreeWidgetItem* CFolderTreeCtrl::PreOrderSuccessor(const QTreeWidgetItem* item, bool enterChildren)
{
    if (enterChildren && item->childCount() > 0)
        return item->child(0);
    const QTreeWidget* tree = item->treeWidget();
    for (const QTreeWidgetItem* at = item; at; at = at->parent()) {
        const QTreeWidgetItem* parent = at->parent();
        const int next = RowOf(at, parent, tree) + 1;
        if (parent) {
            if (next < parent->childCount())
                return parent->child(next);
        } else if (tree && next < tree->topLevelItemCount()) {
            return tree->topLevelItem(next);
        }
    }
    return nullptr;
}

QTreeWidgetItem* CFolderTreeCtrl::FirstCheckedFrom(QTreeWidgetItem* item) const
{
    while (item && !IsItemChecked(item))
        item = PreOrderSuccessor(item, true);
    return item;
}

QTreeWidgetItem* CFolderTreeCtrl::GetFirstCheckedItem() const
{
    return FirstCheckedFrom(topLevelItem(0));
}

QTreeWidgetItem* CFolderTreeCtrl::GetNextCheckedItem(const QTreeWidgetItem* item) const
{
    return item ? FirstCheckedFrom(PreOrderSuccessor(item, true)) : nullptr;
}

QTreeWidgetItem* CFolderTreeCtrl::GetNextCheckedAfterBranch(const QTreeWidgetItem* item) const
{
    return item ? FirstCheckedFrom(PreOrderSuccessor(item, false)) : nullptr;
}

int CFolderTreeCtrl::GetCheckedCount() const
{
    return m_checkedCount;
}

void CFolderTreeCtrl::EnableInput(bool enable)
{
    m_inputEnabled = enable;
    m_swallowRelease = false;
    m_settler->SetPaused(!enable);
    if (!enable)
        StopExpandingBranch();
}

void CFolderTreeCtrl::SelectItem(QTreeWidgetItem* item)
{
    setCurrentItem(item);
}

bool CFolderTreeCtrl::ChooseRoot(QTreeWidgetItem* root)
{
    if (!m_inputEnabled || !root || root->parent())
        return false;
    setCurrentItem(root);
    if (root->isExpanded()) {
        DiscardChildren(root);
        ListFolder(root, GetItemPath(root));
    } else if (root->childCount() > 0) {
        root->setExpanded(true);
    }
    return true;
}

QRect CFolderTreeCtrl::CheckBoxRect(const QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    const QModelIndex index = indexFromItem(item, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return m_delegate->CheckRect(option, index);
}

void CFolderTreeCtrl::AddPlaceholder(QTreeWidgetItem* item)
{
    item->addChild(new CFolderTreeItem(EItemKind::Placeholder, {}, -1, item->childCount()));
}

void CFolderTreeCtrl::DiscardChildren(QTreeWidgetItem* item)
{
    if (item->childCount() == 0)
        return;
    const int lostChecks = CountChecked(item) - (IsItemChecked(item) ? 1 : 0);
    for (QTreeWidgetItem* at = currentItem(); at; at = at->parent())
        if (at->parent() == item) {
            setCurrentItem(item);
            break;
        }
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
    m_checkedCount -= lostChecks;
    if (CFolderTreeItem* own = AsFolderItem(item)) {
        own->SetListing(0);
        own->SetUnsettled(false);
    }
    m_settler->DropStale();
    if (IsExpandingBranch()) {
        std::erase_if(m_expandStack, [this](const SExpandLevel& level) {
            const CFolderTreeItem* folder =
                level.folder.isValid() ? AsFolderItem(itemFromIndex(level.folder)) : nullptr;
            return !folder || folder->Listing() != level.listing;
        });
        if (m_expandStack.empty())
            StopExpandingBranch();
    }
    if (lostChecks > 0)
        Q_EMIT checksChanged();
}

void CFolderTreeCtrl::OnItemExpanded(QTreeWidgetItem* item)
{
    if (!m_inputEnabled) {
        // A run walks the items; put the branch back as it was.
        const QSignalBlocker blocker(this);
        item->setExpanded(false);
        return;
    }
    DiscardChildren(item);
    ListFolder(item, GetItemPath(item));
    NotifyExpandedChanged(*this, item);
}

void CFolderTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item)
{
    if (!m_inputEnabled) {
        const QSignalBlocker blocker(this);
        item->setExpanded(true);
        return;
    }
    DiscardChildren(item);
    AddPlaceholder(item);
    NotifyExpandedChanged(*this, item);
}

void CFolderTreeCtrl::ListFolder(QTreeWidgetItem* item, const std::string& path)
{
    const CWaitCursor wait;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);

    kin::CFolderEntries entries;
    entries.Read(path); // a folder that cannot be read lists as empty
    const int folderFd = entries.IsOpen() ? entries.Fd() : -1;
    const SLinkCounts links = folderFd >= 0 ? LinkCountsOf(folderFd) : SLinkCounts{};
    std::vector<std::uint32_t> folders;
    std::vector<std::uint32_t> files;
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        if (entries.Kind(i) == kin::EEntryKind::Folder)
            folders.push_back(std::uint32_t(i));
        else if (m_showFiles && entries.Kind(i) == kin::EEntryKind::File)
            files.push_back(std::uint32_t(i));
    }
    const auto byTreeOrder = [&entries](std::uint32_t a, std::uint32_t b) {
        return kin::CompareTreeOrder(entries.Name(a), entries.Name(b)) < 0;
    };
    std::stable_sort(folders.begin(), folders.end(), byTreeOrder);
    std::stable_sort(files.begin(), files.end(), byTreeOrder);

    CIconList& icons = CIconList::Shared();
    const int folderIcon = icons.FolderIcon();
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(folders.size() + files.size()));
    std::vector<int> undecided;
    QElapsedTimer clock;
    clock.start();
    int probes = 0;
    std::string name;
    for (const std::uint32_t i : folders) {
        name = entries.Name(i);
        auto* child =
            new CFolderTreeItem(EItemKind::Folder, name, folderIcon, int(children.size()));
        child->setText(0, kin::VisibleText(name));
        // Without files, a link count settles most markers at the cost of a
        // stat; with files it can only prove a marker, which a provisional
        // one shows anyway, so that stat waits for the settling.
        ELinkVerdict verdict = ELinkVerdict::Unknown;
        if (!m_showFiles && folderFd >= 0)
            verdict = MarkerByLinkCount(folderFd, name.c_str(), m_showFiles, links);
        bool content = verdict == ELinkVerdict::Marker;
        if (verdict == ELinkVerdict::Unknown) {
            if (probes < kInlineProbes && clock.nsecsElapsed() < kInlineNs) {
                ++probes;
                content = folderFd >= 0 ? HasContentAt(folderFd, name.c_str(), m_showFiles)
                                        : HasContent(kin::JoinPath(path, name), m_showFiles);
            } else {
                content = true;
                child->SetUnsettled(true);
                undecided.push_back(int(children.size()));
            }
        }
        if (content)
            AddPlaceholder(child);
        children.append(child);
    }
    for (const std::uint32_t i : files) {
        const std::string_view fileName = entries.Name(i);
        auto* child = new CFolderTreeItem(EItemKind::File, fileName, icons.FileIcon(fileName),
                                          int(children.size()));
        child->setText(0, kin::VisibleText(fileName));
        children.append(child);
    }
    item->addChildren(children);

    if (CFolderTreeItem* own = AsFolderItem(item)) {
        if (++m_lastListing == 0)
            ++m_lastListing;
        own->SetListing(m_lastListing);
        m_settler->AddLevel(item, m_lastListing, folderFd, links, std::move(undecided));
    }

    setUpdatesEnabled(updates);
}
