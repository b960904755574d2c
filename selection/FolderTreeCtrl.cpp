#include "FolderTreeCtrl.h"

#include "DisplayText.h"
#include "FolderEntries.h"
#include "FolderProbe.h"
#include "FolderTreeAccessible.h"
#include "IconList.h"
#include "KinPaths.h"
#include "Names.h"
#include "VolumeIcon.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

enum class EItemKind : std::uint8_t { Root, Folder, File, Placeholder };

// An item keeps its raw name (a root: its mount path) and an index into the
// shared icon list; the icon itself is fetched only when painted. It also
// knows its row, because a level can hold 100,000 siblings and Qt finds a
// child's row by a linear search. Rows stay right because a level is only
// ever added whole and discarded whole.
class CFolderTreeItem final : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    CFolderTreeItem(EItemKind kind, std::string_view rawName, int icon, int row)
        : QTreeWidgetItem(kType), m_raw(rawName), m_icon(icon), m_row(row), m_kind(kind)
    {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setCheckState(0, Qt::Unchecked);
    }

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DecorationRole && column == 0) {
            if (m_icon < 0)
                return {};
            return CIconList::Shared().Icon(m_icon);
        }
        return QTreeWidgetItem::data(column, role);
    }

    EItemKind Kind() const { return m_kind; }
    const std::string& Raw() const { return m_raw; }
    int Row() const { return m_row; }
    // Which listing of this folder its children come from; 0 when unlisted.
    std::uint32_t Listing() const { return m_listing; }
    void SetListing(std::uint32_t listing) { m_listing = listing; }
    // Its placeholder is a provisional marker, still to be decided.
    bool Unsettled() const { return m_unsettled; }
    void SetUnsettled(bool unsettled) { m_unsettled = unsettled; }

private:
    std::string m_raw;
    int m_icon;
    int m_row;
    std::uint32_t m_listing = 0;
    EItemKind m_kind;
    bool m_unsettled = false;
};

const CFolderTreeItem* AsFolderItem(const QTreeWidgetItem* item)
{
    return item && item->type() == CFolderTreeItem::kType
               ? static_cast<const CFolderTreeItem*>(item)
               : nullptr;
}

CFolderTreeItem* AsFolderItem(QTreeWidgetItem* item)
{
    return item && item->type() == CFolderTreeItem::kType ? static_cast<CFolderTreeItem*>(item)
                                                          : nullptr;
}

// A level decides this many undecided markers before it is shown, within
// kInlineNs: an ordinary folder then appears with its markers final.
constexpr int kInlineProbes = 256;
constexpr qint64 kInlineNs = 20'000'000;
// One idle batch of settling, short enough to keep the window responsive.
constexpr qint64 kBatchNs = 5'000'000;
// Removing a row makes the view lay out the whole tree again, which for a
// level of 100,000 rows costs several batches' worth; rows out of view
// therefore lose their provisional markers together, at most this often.
constexpr qint64 kRemovalIntervalNs = 250'000'000;

// The row of an item among its siblings, cheaply when the item is ours.
int RowOf(const QTreeWidgetItem* item, const QTreeWidgetItem* parent, const QTreeWidget* tree)
{
    if (const CFolderTreeItem* own = AsFolderItem(item)) {
        const int row = own->Row();
        const QTreeWidgetItem* at = parent ? parent->child(row) : tree->topLevelItem(row);
        if (at == item)
            return row;
    }
    QTreeWidgetItem* mutableItem = const_cast<QTreeWidgetItem*>(item);
    return parent ? parent->indexOfChild(mutableItem) : tree->indexOfTopLevelItem(mutableItem);
}

bool BranchHasCheck(const QTreeWidgetItem* item)
{
    const int count = item->childCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (child->checkState(0) == Qt::Checked || BranchHasCheck(child))
            return true;
    }
    return false;
}

int CountChecked(const QTreeWidgetItem* item)
{
    int count = item->checkState(0) == Qt::Checked ? 1 : 0;
    const int children = item->childCount();
    for (int i = 0; i < children; ++i)
        count += CountChecked(item->child(i));
    return count;
}

// The raw path of a local file URL, made absolute and plain: no empty or "."
// components, no trailing "/". A ".." component is refused rather than
// resolved, as resolving it lexically could name a different folder.
std::optional<std::string> LocalPathOfUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String("file") ||
        !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return std::nullopt;
    const QByteArray raw =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!raw.startsWith('/'))
        return std::nullopt;
    std::string path;
    for (const QByteArray& piece : raw.split('/')) {
        if (piece.isEmpty() || piece == ".")
            continue;
        if (piece == "..")
            return std::nullopt;
        path.push_back('/');
        path.append(piece.constData(), std::size_t(piece.size()));
    }
    return path.empty() ? std::string("/") : path;
}

// Whether `path` is `folder` itself or below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

// The undecided markers of one listed level. The parent is held by a
// persistent index and the listing it was made for, so a level discarded
// or listed again is noticed before any of its items is touched; rows stay
// valid because a level is only added and discarded whole.
struct CFolderTreeCtrl::SSettleJob
{
    QPersistentModelIndex parent;
    std::uint32_t listing = 0;
    int fd = -1; // the listed folder, or -1 to go by path
    SLinkCounts links;
    std::vector<int> rows;
    std::size_t next = 0;
    std::vector<int> empty; // probed and found empty; the placeholder still there

    SSettleJob() = default;
    SSettleJob(const SSettleJob&) = delete;
    SSettleJob& operator=(const SSettleJob&) = delete;
    ~SSettleJob()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Draws the check boxes but never changes them: the tree toggles checks
// itself so that a toggle touches exactly one item.
class CCheckBoxDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        return false;
    }

    QRect CheckRect(QStyleOptionViewItem option, const QModelIndex& index) const
    {
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    }
};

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
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(0);
    connect(&m_settleTimer, &QTimer::timeout, this, &CFolderTreeCtrl::SettleBatch);
    m_expandTimer.setInterval(0);
    connect(&m_expandTimer, &QTimer::timeout, this, &CFolderTreeCtrl::ExpandBranchStep);
    // The header is hidden, but a screen reader still meets it.
    setHeaderLabel(QStringLiteral("Name"));
    InstallFolderTreeAccessibility();
}

CFolderTreeCtrl::~CFolderTreeCtrl() = default;

QString CFolderTreeCtrl::RootText(const kin::SVolume& volume)
{
    return kin::DisplayText(volume.label) + QStringLiteral(" (") +
           kin::DisplayText(volume.mountPath) + QLatin1Char(')');
}

bool CFolderTreeCtrl::Fill(bool showFiles)
{
    return Fill(showFiles, kin::ListVolumes());
}

bool CFolderTreeCtrl::Fill(bool showFiles, std::vector<kin::SVolume> roots)
{
    StopExpandingBranch();
    clear();
    DropStaleJobs();
    m_showFiles = showFiles;
    m_roots = std::move(roots);
    if (m_roots.empty())
        return false;
    QList<QTreeWidgetItem*> items;
    QTreeWidgetItem* initial = nullptr;
    for (const kin::SVolume& volume : m_roots) {
        auto* item = new CFolderTreeItem(EItemKind::Root, volume.mountPath,
                                         VolumeIcon(volume.type), int(items.size()));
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

QTreeWidgetItem* CFolderTreeCtrl::PreOrderSuccessor(const QTreeWidgetItem* item,
                                                    bool enterChildren)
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
    int count = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        count += CountChecked(topLevelItem(i));
    return count;
}

void CFolderTreeCtrl::EnableInput(bool enable)
{
    m_inputEnabled = enable;
    m_swallowRelease = false;
    if (enable) {
        ScheduleSettling();
    } else {
        m_settleTimer.stop();
        StopExpandingBranch();
    }
}

void CFolderTreeCtrl::ExpandBranch(QTreeWidgetItem* item)
{
    StopExpandingBranch();
    CFolderTreeItem* own = AsFolderItem(item);
    if (!m_inputEnabled || !own || own->Kind() == EItemKind::File ||
        own->Kind() == EItemKind::Placeholder)
        return;
    if (!item->isExpanded())
        item->setExpanded(true);
    if (!item->isExpanded() || own->Listing() == 0)
        return;
    m_expandStack.push_back({QPersistentModelIndex(indexFromItem(item, 0)), own->Listing(), 0});
    m_expandTimer.start();
}

void CFolderTreeCtrl::StopExpandingBranch()
{
    m_expandStack.clear();
    m_expandTimer.stop();
}

// Depth first, one folder listed at a time, for a few milliseconds per
// step: a level collapsed or listed again meanwhile is left where it is.
void CFolderTreeCtrl::ExpandBranchStep()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_expandStack.empty() && m_inputEnabled && clock.nsecsElapsed() < kBatchNs) {
        SExpandLevel& level = m_expandStack.back();
        QTreeWidgetItem* folder =
            level.folder.isValid() ? itemFromIndex(level.folder) : nullptr;
        const CFolderTreeItem* own = AsFolderItem(folder);
        if (!own || own->Listing() != level.listing || !folder->isExpanded() ||
            level.nextRow >= folder->childCount()) {
            m_expandStack.pop_back();
            continue;
        }
        QTreeWidgetItem* child = folder->child(level.nextRow++);
        CFolderTreeItem* next = AsFolderItem(child);
        if (!next || next->Kind() != EItemKind::Folder || child->childCount() == 0)
            continue;
        if (!child->isExpanded())
            child->setExpanded(true);
        if (child->isExpanded() && next->Listing() != 0)
            m_expandStack.push_back(
                {QPersistentModelIndex(indexFromItem(child, 0)), next->Listing(), 0});
    }
    if (m_expandStack.empty() || !m_inputEnabled)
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
    const bool lostChecks = BranchHasCheck(item);
    for (QTreeWidgetItem* at = currentItem(); at; at = at->parent())
        if (at->parent() == item) {
            setCurrentItem(item);
            break;
        }
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
    if (CFolderTreeItem* own = AsFolderItem(item)) {
        own->SetListing(0);
        own->SetUnsettled(false);
    }
    DropStaleJobs();
    if (IsExpandingBranch()) {
        std::erase_if(m_expandStack, [this](const SExpandLevel& level) {
            const CFolderTreeItem* folder =
                level.folder.isValid() ? AsFolderItem(itemFromIndex(level.folder)) : nullptr;
            return !folder || folder->Listing() != level.listing;
        });
        if (m_expandStack.empty())
            StopExpandingBranch();
    }
    if (lostChecks)
        Q_EMIT checksChanged();
}

QTreeWidgetItem* CFolderTreeCtrl::JobParent(const SSettleJob& job) const
{
    if (!job.parent.isValid())
        return nullptr;
    QTreeWidgetItem* parent = itemFromIndex(job.parent);
    const CFolderTreeItem* own = AsFolderItem(parent);
    return own && own->Listing() == job.listing ? parent : nullptr;
}

void CFolderTreeCtrl::DropStaleJobs()
{
    if (m_jobs.empty())
        return;
    std::erase_if(m_jobs, [this](const std::unique_ptr<SSettleJob>& job) {
        return (job->next >= job->rows.size() && job->empty.empty()) || !JobParent(*job);
    });
    if (m_jobs.empty()) {
        m_settleTimer.stop();
        Q_EMIT markersSettled();
    }
}

void CFolderTreeCtrl::ScheduleSettling()
{
    if (!m_jobs.empty() && m_inputEnabled && !m_settleTimer.isActive())
        m_settleTimer.start();
}

bool CFolderTreeCtrl::ProbeItem(QTreeWidgetItem* item, const SSettleJob& job)
{
    CFolderTreeItem* own = AsFolderItem(item);
    if (!own || !own->Unsettled())
        return false;
    if (item->isExpanded() || item->childCount() != 1 || !IsPlaceholder(item->child(0))) {
        own->SetUnsettled(false);
        return false;
    }
    bool content = false;
    if (job.fd >= 0) {
        const char* name = own->Raw().c_str();
        const ELinkVerdict verdict = MarkerByLinkCount(job.fd, name, m_showFiles, job.links);
        content = verdict == ELinkVerdict::Marker ||
                  (verdict == ELinkVerdict::Unknown && HasContentAt(job.fd, name, m_showFiles));
    } else {
        content = HasContent(GetItemPath(item), m_showFiles);
    }
    if (content)
        own->SetUnsettled(false);
    return !content;
}

void CFolderTreeCtrl::RemoveMarker(QTreeWidgetItem* item)
{
    CFolderTreeItem* own = AsFolderItem(item);
    // Still unsettled means not expanded since it was probed: an expansion
    // clears the flag, and a later collapse's marker is a real one.
    if (!own || !own->Unsettled())
        return;
    own->SetUnsettled(false);
    if (!item->isExpanded() && item->childCount() == 1 && IsPlaceholder(item->child(0)))
        delete item->takeChild(0);
}

void CFolderTreeCtrl::SettleBatch()
{
    if (!m_inputEnabled)
        return; // resumed by EnableInput
    QElapsedTimer clock;
    clock.start();
    DropStaleJobs();
    if (m_jobs.empty())
        return;

    // Rows in view first. They are gathered before any is settled: removing
    // a placeholder makes the view lay its rows out again.
    std::vector<std::pair<QTreeWidgetItem*, const SSettleJob*>> inView;
    const int height = viewport()->height();
    for (QModelIndex at = indexAt(QPoint(0, 0)); at.isValid(); at = indexBelow(at)) {
        if (visualRect(at).top() >= height)
            break;
        QTreeWidgetItem* item = itemFromIndex(at);
        const CFolderTreeItem* own = AsFolderItem(item);
        if (!own || !own->Unsettled() || !item->parent())
            continue;
        for (const std::unique_ptr<SSettleJob>& job : m_jobs)
            if (JobParent(*job) == item->parent()) {
                inView.emplace_back(item, job.get());
                break;
            }
    }
    for (const auto& [item, job] : inView)
        if (ProbeItem(item, *job))
            RemoveMarker(item);

    bool probing = false;
    for (const std::unique_ptr<SSettleJob>& job : m_jobs) {
        QTreeWidgetItem* parent = JobParent(*job);
        while (parent && job->next < job->rows.size() && clock.nsecsElapsed() < kBatchNs) {
            const int row = job->rows[job->next++];
            if (ProbeItem(parent->child(row), *job))
                job->empty.push_back(row);
        }
        probing = probing || (parent && job->next < job->rows.size());
        if (clock.nsecsElapsed() >= kBatchNs)
            break;
    }
    if (!probing || !m_removalClock.isValid() ||
        m_removalClock.nsecsElapsed() >= kRemovalIntervalNs) {
        for (const std::unique_ptr<SSettleJob>& job : m_jobs) {
            if (QTreeWidgetItem* parent = JobParent(*job))
                for (const int row : job->empty)
                    RemoveMarker(parent->child(row));
            job->empty.clear();
        }
        m_removalClock.start();
    }
    DropStaleJobs();
    ScheduleSettling();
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
        if (!undecided.empty()) {
            auto job = std::make_unique<SSettleJob>();
            job->parent = QPersistentModelIndex(indexFromItem(item, 0));
            job->listing = m_lastListing;
            job->fd = folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
            job->links = job->fd >= 0 ? links : SLinkCounts{};
            job->rows = std::move(undecided);
            m_jobs.push_back(std::move(job));
            ScheduleSettling();
        }
    }

    setUpdatesEnabled(updates);
}

// A left press on an item's check box toggles that item and goes no
// further (the item is not selected by it); true when it was one.
bool CFolderTreeCtrl::ToggleAtCheckBox(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    if (!item || IsPlaceholder(item) || !CheckBoxRect(item).contains(at))
        return false;
    Toggle(item);
    m_swallowRelease = true;
    event->accept();
    return true;
}

void CFolderTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    StopExpandingBranch();
    if (!ToggleAtCheckBox(event))
        QTreeWidget::mousePressEvent(event);
}

void CFolderTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_inputEnabled || m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    // The second click of a quick double click on a check box is one more
    // toggle, not an expansion.
    if (!ToggleAtCheckBox(event))
        QTreeWidget::mouseDoubleClickEvent(event);
}

void CFolderTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_inputEnabled || m_swallowRelease) {
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && IsExpandingBranch()) {
        StopExpandingBranch();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        Toggle(currentItem());
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Asterisk:
        if (event->modifiers() & Qt::KeypadModifier) {
            if (QTreeWidgetItem* item = currentItem()) {
                if (event->key() == Qt::Key_Plus)
                    item->setExpanded(true);
                else if (event->key() == Qt::Key_Minus)
                    item->setExpanded(false);
                else
                    ExpandBranch(item);
            }
            event->accept();
        } else {
            // A character typed on the main keyboard is part of a name
            // being typed: the tree view would collapse or expand on it.
            QAbstractItemView::keyPressEvent(event);
        }
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CFolderTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void CFolderTreeCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_inputEnabled) {
        event->accept();
        return;
    }
    QTreeWidget::inputMethodEvent(event);
}

void CFolderTreeCtrl::keyboardSearch(const QString& search)
{
    // A space never reaches the type-ahead search: it is the check key.
    if (!m_inputEnabled || search.trimmed().isEmpty())
        return;
    QTreeWidget::keyboardSearch(search);
}

QTreeWidgetItem* CFolderTreeCtrl::RootOfPath(const std::string& path) const
{
    QTreeWidgetItem* best = nullptr;
    std::size_t bestLength = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const CFolderTreeItem* root = AsFolderItem(topLevelItem(i));
        if (!root)
            continue;
        const std::string mount = kin::TrimTrailingSlashes(root->Raw());
        if (IsAtOrBelow(path, mount) && (!best || mount.size() > bestLength)) {
            best = topLevelItem(i);
            bestLength = mount.size();
        }
    }
    return best;
}

bool CFolderTreeCtrl::CanTakePath(const std::string& path) const
{
    const QTreeWidgetItem* root = RootOfPath(path);
    if (!root)
        return false;
    // A root is taken as mounted, links followed; below it the tree lists
    // no links, so one dropped is refused.
    const bool isRoot = path == kin::TrimTrailingSlashes(AsFolderItem(root)->Raw());
    struct stat facts {};
    if ((isRoot ? ::stat(path.c_str(), &facts) : ::lstat(path.c_str(), &facts)) != 0)
        return false;
    return S_ISDIR(facts.st_mode) || (m_showFiles && S_ISREG(facts.st_mode));
}

std::vector<std::string> CFolderTreeCtrl::DroppablePaths(const QMimeData* mime) const
{
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        std::optional<std::string> path = LocalPathOfUrl(url);
        if (path && CanTakePath(*path))
            paths.push_back(std::move(*path));
    }
    return paths;
}

bool CFolderTreeCtrl::CheckDroppedPath(const std::string& path)
{
    if (!m_inputEnabled || !CanTakePath(path))
        return false;
    QTreeWidgetItem* item = RootOfPath(path);
    const std::string mount = kin::TrimTrailingSlashes(AsFolderItem(item)->Raw());
    std::string_view rest = std::string_view(path).substr(mount == "/" ? 0 : mount.size());
    while (!rest.empty()) {
        rest.remove_prefix(1); // the "/" before the next name
        const std::size_t end = rest.find('/');
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // Expanding lists a level that was never listed; an open level is
        // kept as it is, with its checks.
        if (!item->isExpanded())
            item->setExpanded(true);
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < item->childCount() && !found; ++i) {
            const CFolderTreeItem* child = AsFolderItem(item->child(i));
            if (child && child->Kind() != EItemKind::Placeholder && child->Raw() == name)
                found = item->child(i);
        }
        if (!found)
            return false;
        item = found;
    }
    SetCheck(item, true);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

void CFolderTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragAcceptable = m_inputEnabled && !DroppablePaths(event->mimeData()).empty();
    if (m_dragAcceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CFolderTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_dragAcceptable && m_inputEnabled) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CFolderTreeCtrl::dropEvent(QDropEvent* event)
{
    m_dragAcceptable = false;
    bool taken = false;
    if (m_inputEnabled) {
        for (const std::string& path : DroppablePaths(event->mimeData()))
            taken = CheckDroppedPath(path) || taken;
    }
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
