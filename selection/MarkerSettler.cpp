#include "selection/MarkerSettler.h"

#include "selection/FolderTreeCtrl.h"
#include "selection/FolderTreeItem.h"

#include <QPersistentModelIndex>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// One idle batch of settling, short enough to keep the window responsive.
constexpr qint64 kBatchNs = 5'000'000;
// Removing a row makes the view lay out the whole tree again, which for a
// level of 100,000 rows costs several batches' worth; rows out of view
// therefore lose their provisional markers together, at most this often.
constexpr qint64 kRemovalIntervalNs = 250'000'000;

} // namespace

struct CMarkerSettler::SSettleJob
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

CMarkerSettler::CMarkerSettler(CFolderTreeCtrl& tree) : m_tree(tree)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CMarkerSettler::SettleBatch);
}

CMarkerSettler::~CMarkerSettler() = default;

void CMarkerSettler::AddLevel(QTreeWidgetItem* parent, std::uint32_t listing, int folderFd,
                              const SLinkCounts& links, std::vector<int> rows)
{
    if (rows.empty())
        return;
    auto job = std::make_unique<SSettleJob>();
    job->parent = QPersistentModelIndex(m_tree.indexFromItem(parent, 0));
    job->listing = listing;
    job->fd = folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    job->links = job->fd >= 0 ? links : SLinkCounts{};
    job->rows = std::move(rows);
    m_jobs.push_back(std::move(job));
    Schedule();
}

void CMarkerSettler::SetPaused(bool paused)
{
    m_paused = paused;
    if (paused)
        m_timer.stop();
    else
        Schedule();
}

QTreeWidgetItem* CMarkerSettler::JobParent(const SSettleJob& job) const
{
    if (!job.parent.isValid())
        return nullptr;
    QTreeWidgetItem* parent = m_tree.itemFromIndex(job.parent);
    const CFolderTreeItem* own = AsFolderItem(parent);
    return own && own->Listing() == job.listing ? parent : nullptr;
}

void CMarkerSettler::DropStale()
{
    if (m_jobs.empty())
        return;
    std::erase_if(m_jobs, [this](const std::unique_ptr<SSettleJob>& job) {
        return (job->next >= job->rows.size() && job->empty.empty()) || !JobParent(*job);
    });
    if (m_jobs.empty()) {
        m_timer.stop();
        Q_EMIT settled();
    }
}

void CMarkerSettler::Schedule()
{
    if (!m_jobs.empty() && !m_paused && !m_timer.isActive())
        m_timer.start();
}

bool CMarkerSettler::ProbeItem(QTreeWidgetItem* item, const SSettleJob& job) const
{
    CFolderTreeItem* own = AsFolderItem(item);
    if (!own || !own->Unsettled())
        return false;
    if (item->isExpanded() || item->childCount() != 1 || !m_tree.IsPlaceholder(item->child(0))) {
        own->SetUnsettled(false);
        return false;
    }
    const bool showFiles = m_tree.ShowsFiles();
    bool content = false;
    if (job.fd >= 0) {
        const char* name = own->Raw().c_str();
        const ELinkVerdict verdict = MarkerByLinkCount(job.fd, name, showFiles, job.links);
        content = verdict == ELinkVerdict::Marker ||
                  (verdict == ELinkVerdict::Unknown && HasContentAt(job.fd, name, showFiles));
    } else {
        content = HasContent(m_tree.GetItemPath(item), showFiles);
    }
    if (content)
        own->SetUnsettled(false);
    return !content;
}

void CMarkerSettler::RemoveMarker(QTreeWidgetItem* item)
{
    CFolderTreeItem* own = AsFolderItem(item);
    // Still unsettled means not expanded since it was probed: an expansion
    // clears the flag, and a later collapse's marker is a real one.
    if (!own || !own->Unsettled())
        return;
    own->SetUnsettled(false);
    if (!item->isExpanded() && item->childCount() == 1) {
        const CFolderTreeItem* child = AsFolderItem(item->child(0));
        if (child && child->Kind() == EItemKind::Placeholder)
            delete item->takeChild(0);
    }
}

void CMarkerSettler::SettleBatch()
{
    if (m_paused)
        return; // resumed by SetPaused
    QElapsedTimer clock;
    clock.start();
    DropStale();
    if (m_jobs.empty())
        return;

    // Rows in view first. They are gathered before any is settled: removing
    // a placeholder makes the view lay its rows out again.
    std::vector<std::pair<QTreeWidgetItem*, const SSettleJob*>> inView;
    const int height = m_tree.viewport()->height();
    for (QModelIndex at = m_tree.indexAt(QPoint(0, 0)); at.isValid(); at = m_tree.indexBelow(at)) {
        if (m_tree.visualRect(at).top() >= height)
            break;
        QTreeWidgetItem* item = m_tree.itemFromIndex(at);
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
    DropStale();
    Schedule();
}
