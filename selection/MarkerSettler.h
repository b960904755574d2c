#pragma once

#include "selection/FolderProbe.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class CFolderTreeCtrl;
class QTreeWidgetItem;

// Decides the provisional expand markers of listed levels: a large level is
// shown before every subfolder's marker is known, its undecided rows get a
// placeholder, and this settles them from the idle loop in short batches,
// rows in view first. It only ever removes a placeholder, never a checked
// item, and does nothing while paused (a run holds the tree).
//
// A level is held by a persistent index and the listing it was made for, so
// a level discarded or listed again is noticed before any of its items is
// touched; rows stay valid because a level is only added and discarded whole.
class CMarkerSettler : public QObject
{
    Q_OBJECT

public:
    explicit CMarkerSettler(CFolderTreeCtrl& tree);
    ~CMarkerSettler() override;

    // The rows of `parent`'s level, from its listing `listing`, whose
    // markers are provisional. `folderFd` is the listed folder (-1 to probe
    // by path); the settler keeps a duplicate of it.
    void AddLevel(QTreeWidgetItem* parent, std::uint32_t listing, int folderFd,
                  const SLinkCounts& links, std::vector<int> rows);
    // Forgets the levels discarded or listed again since they were added.
    void DropStale();
    void SetPaused(bool paused);
    bool IsSettled() const { return m_jobs.empty(); }

Q_SIGNALS:
    // The last provisional marker was decided (or its level discarded).
    void settled();

private:
    struct SSettleJob;

    QTreeWidgetItem* JobParent(const SSettleJob& job) const;
    // Decides an unsettled item's marker; true when it proves to have none,
    // leaving its placeholder for RemoveMarker.
    bool ProbeItem(QTreeWidgetItem* item, const SSettleJob& job) const;
    static void RemoveMarker(QTreeWidgetItem* item);
    void SettleBatch();
    void Schedule();

    CFolderTreeCtrl& m_tree;
    bool m_paused = false;
    std::vector<std::unique_ptr<SSettleJob>> m_jobs; // one per level with undecided markers
    QTimer m_timer;
    QElapsedTimer m_removalClock; // since provisional markers were last removed
};
