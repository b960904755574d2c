#include "walk/TreeWalker.h"

#include "platform/KinPaths.h"
#include "platform/Threads.h"
#include "walk/WalkFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

// The walk with folders listed ahead on other threads. The caller's thread
// walks exactly as the plain walk does and hands on the same things in the
// same order; only the reading of a folder (opening it from its parent's
// descriptor, its entries, its files' facts) may have happened earlier, on
// a helper thread. Helpers touch nothing but their own task, and judge a
// folder by the walk's rule before they read more of it than its names.

namespace kin {

namespace {

// A descriptor shared by the tasks of one batch, closed with the last.
struct SSharedFd
{
    explicit SSharedFd(int descriptor) : fd(descriptor) {}
    ~SSharedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SSharedFd(const SSharedFd&) = delete;
    SSharedFd& operator=(const SSharedFd&) = delete;
    int fd;
};

// The folders on the way from the set item down to a folder, for the cycle
// rule on a helper's thread: each task holds its parent's, which holds its
// own parent's, and none of them changes.
struct SAncestor
{
    SDeviceInode id;
    std::shared_ptr<const SAncestor> up;
};

bool OnPathOf(const SAncestor* ancestor, const SDeviceInode& key)
{
    for (; ancestor; ancestor = ancestor->up.get())
        if (ancestor->id == key)
            return true;
    return false;
}

// A count held while something lives: folders asked for ahead, the bytes
// of a listing read ahead. It goes with its holder, whoever drops it and
// whenever, so nothing can stay counted.
class CCountToken
{
public:
    CCountToken() = default;
    CCountToken(std::atomic<std::size_t>& total, std::size_t amount)
        : m_total(&total), m_amount(amount)
    {
        total.fetch_add(amount, std::memory_order_relaxed);
    }
    CCountToken(const CCountToken&) = delete;
    CCountToken& operator=(const CCountToken&) = delete;
    CCountToken& operator=(CCountToken&& other) noexcept
    {
        Release();
        m_total = std::exchange(other.m_total, nullptr);
        m_amount = other.m_amount;
        return *this;
    }
    ~CCountToken() { Release(); }
    void Release()
    {
        if (m_total)
            m_total->fetch_sub(m_amount, std::memory_order_relaxed);
        m_total = nullptr;
    }

private:
    std::atomic<std::size_t>* m_total = nullptr;
    std::size_t m_amount = 0;
};

// What a task is doing; waited on with WaitWhile.
enum : std::uint32_t
{
    kQueued,
    kRunning,
    kDone,
};

struct STask
{
    explicit STask(std::atomic<std::size_t>& alive) : counted(alive, 1) {}
    std::shared_ptr<SSharedFd> parent;
    std::uint64_t parentDevice = 0;
    std::shared_ptr<const SAncestor> ancestors; // its parent first
    std::string name;
    std::string path;
    std::string relative; // the folder's own path below the set item, when filtered by paths
    std::string order;    // where the walk meets it, see OrderOf
    std::unique_ptr<CFolderEntries> entries = std::make_unique<CFolderEntries>();
    bool listed = false;
    // Judged by its helper as a folder the walk will not enter: nothing more
    // of it was read.
    bool refused = false;
    // Memory or descriptors ran short while a helper listed it: the walk
    // lists it again.
    bool leftToWalk = false;
    // Subfolders the helper asked for ahead, by entry, and how far it looked.
    std::vector<std::shared_ptr<STask>> children;
    std::size_t considered = 0;
    std::size_t ahead = 0;
    std::atomic<std::uint32_t> state{kQueued};
    CCountToken counted;
    CCountToken listedBytes; // what its listing holds until the walk takes it
};

// A key that sorts folders in the order the walk enters them: the entry
// indices on the way from the set item, each big-endian. Past a depth it
// stops growing, so a deep chain's keys (one in every frame) cost no more
// than that; folders below it are taken the latest asked for first.
constexpr std::size_t kOrderLevels = 64;

std::string OrderOf(const std::string& parent, std::size_t index)
{
    if (parent.size() >= 4 * kOrderLevels)
        return parent;
    std::string order;
    order.reserve(parent.size() + 4);
    order = parent;
    const auto i = static_cast<std::uint32_t>(index);
    for (int shift = 24; shift >= 0; shift -= 8)
        order.push_back(static_cast<char>((i >> shift) & 0xFF));
    return order;
}

// A task waiting for a helper. The queue does not keep a task alive: one the
// walk gave up goes from it by itself.
struct SQueued
{
    std::string order;
    std::uint64_t sequence;
    std::weak_ptr<STask> task;
};

struct SEarlier
{
    bool operator()(const SQueued& a, const SQueued& b) const
    {
        if (a.order != b.order)
            return a.order < b.order;
        return a.sequence > b.sequence;
    }
};

// Beyond this many subfolders ahead of where it is, a folder asks for no
// more, so deeper folders, needed sooner, find room.
constexpr std::size_t kAheadPerFolder = 32;

// Folders asked for ahead and not yet taken, over the whole walk: each may
// hold a descriptor, so they stay a small part of the open-file limit.
std::size_t AheadBudget()
{
    return std::clamp<std::size_t>(CFolderTable::OpenFileLimit() / 16, 1, 256);
}

class CListingPool
{
public:
    // No helper is started until the tree turns out to be more than a few
    // folders: for a small one, starting them costs more than its listing.
    // `listedAhead` is told, at the end, how many folders helpers listed.
    CListingPool(const CTreeWalker& walker, int threads, const CWalkFilter* filter,
                 bool factsWanted, std::uint64_t rootDevice, std::size_t& listedAhead)
        : m_walker(walker), m_wanted(threads), m_filter(filter), m_factsWanted(factsWanted),
          m_rootDevice(rootDevice), m_budget(AheadBudget()), m_listedAhead(listedAhead)
    {
    }
    ~CListingPool()
    {
        m_helpers.Stop();
        m_listedAhead = m_listedByHelpers.load(std::memory_order_relaxed);
    }
    CListingPool(const CListingPool&) = delete;
    CListingPool& operator=(const CListingPool&) = delete;

    // A task for the folder `index` of `entries` (its descriptor `parent`),
    // counted as asked for ahead.
    std::shared_ptr<STask> MakeTask(const CFolderEntries& entries, std::size_t index,
                                    const std::shared_ptr<SSharedFd>& parent,
                                    const std::shared_ptr<const SAncestor>& ancestors,
                                    const std::string& parentRelative,
                                    const std::string& parentOrder)
    {
        auto task = std::make_shared<STask>(m_alive);
        task->parent = parent;
        task->parentDevice = entries.Facts().device;
        task->ancestors = ancestors;
        task->name = std::string(entries.Name(index));
        task->path = entries.ChildPath(index);
        if (m_filter && m_filter->NeedsRelativePath())
            task->relative =
                parentRelative.empty() ? task->name : JoinPath(parentRelative, task->name);
        task->order = OrderOf(parentOrder, index);
        return task;
    }

    // Listings read ahead and not yet taken hold their entries: helpers
    // list no more while they hold this many bytes.
    static constexpr std::size_t kListedBudget = std::size_t{4} << 20;
    bool RoomToList() const
    {
        return m_listedBytes.load(std::memory_order_relaxed) < kListedBudget;
    }
    // The walk has taken the task's listing: its bytes are its own now.
    void Taken(STask& task)
    {
        const bool full = !RoomToList();
        task.listedBytes.Release();
        if (full && RoomToList()) {
            {
                const std::lock_guard lock(m_mutex);
            }
            m_work.notify_all();
        }
    }

    bool RoomAhead() const
    {
        return m_alive.load(std::memory_order_relaxed) < m_budget.load(std::memory_order_relaxed);
    }
    // Fewer folders asked for ahead from now on: descriptors ran short.
    void ShrinkBudget()
    {
        m_budget = std::max<std::size_t>(1, std::min(m_budget.load(), m_alive.load()) / 2);
    }

    // Helpers take the folder the walk will enter first, wherever it was
    // asked for.
    void Submit(const std::vector<std::shared_ptr<STask>>& batch)
    {
        bool start = false;
        {
            const std::lock_guard lock(m_mutex);
            for (const auto& task : batch)
                m_queue.insert({task->order, m_sequence++, task});
            // Until helpers run, only the walk's thread submits, so only it
            // starts them; the walk takes what is queued meanwhile itself.
            start = !m_started && m_sequence >= kStartAfter;
            m_started = m_started || start;
        }
        if (start) {
            m_running = m_helpers.Start(m_wanted, [this](std::stop_token stop) { Work(stop); });
            return;
        }
        // Wake only as many helpers as there is work for: waking them all for
        // every batch costs more than the listing.
        const std::size_t wake = std::min(batch.size(), static_cast<std::size_t>(m_running.load()));
        for (std::size_t i = 0; i < wake; ++i)
            m_work.notify_one();
    }

    // Until the task is done, running it here when no helper has begun it.
    // False when `wait`, called every few milliseconds meanwhile, asked to stop.
    bool Await(STask& task, const std::function<bool()>& wait)
    {
        std::uint32_t state = kQueued;
        if (task.state.compare_exchange_strong(state, kRunning, std::memory_order_acq_rel)) {
            // On the walk's thread: its reading ends when the walk is to.
            task.entries->SetGoOn(wait ? &wait : nullptr);
            Run(task, nullptr);
            task.state.store(kDone, std::memory_order_release);
            return true;
        }
        while (state != kDone) {
            if (!WaitWhile(task.state, state, std::chrono::milliseconds(5)) && wait && !wait())
                return false;
            state = task.state.load(std::memory_order_acquire);
        }
        return true;
    }

    // Asks for the subfolders of a folder entered, or listed ahead, from
    // `considered` on, while there is room.
    void AskAhead(const CFolderEntries& entries, std::size_t& considered, std::size_t& ahead,
                  std::vector<std::shared_ptr<STask>>& tasks,
                  const std::shared_ptr<const SAncestor>& ancestors, const std::string& relative,
                  const std::string& order, const std::function<int()>& duplicate)
    {
        // Room made first, so that once a subfolder is among the tasks
        // nothing can fail before it is queued.
        std::vector<std::shared_ptr<STask>> batch;
        batch.reserve(kAheadPerFolder);
        std::shared_ptr<SSharedFd> parent;
        while (considered < entries.Count() && ahead < kAheadPerFolder && RoomAhead()) {
            const std::size_t j = considered++;
            if (entries.Kind(j) != EEntryKind::Folder)
                continue;
            if (m_filter && !m_filter->AdmitsEntry(relative, entries.Name(j)))
                continue;
            if (!parent) {
                const int copy = duplicate();
                if (copy < 0) {
                    if (errno == EMFILE || errno == ENFILE)
                        ShrinkBudget();
                    // Met again when the walk gets there.
                    --considered;
                    break;
                }
                parent = std::make_shared<SSharedFd>(copy);
            }
            auto task = MakeTask(entries, j, parent, ancestors, relative, order);
            if (tasks.empty())
                tasks.resize(entries.Count());
            tasks[j] = task;
            batch.push_back(std::move(task));
            ++ahead;
        }
        if (!batch.empty())
            Submit(batch);
    }

private:
    // Lists the task's folder; with `stop` on a helper's thread, which stops
    // within a few thousand entries of a stop. A folder the walk will refuse
    // is opened and looked at, never read.
    void Run(STask& task, const std::stop_token* stop)
    {
        CFolderEntries& entries = *task.entries;
        // Judged as the walk judges it, once open and before anything in
        // it is read.
        task.listed = entries.ReadAt(
            task.parent->fd, task.name, std::move(task.path), stop,
            [&](int fd, const SFileFacts& facts) {
                return !m_walker.Refused(
                    fd, facts, task.parentDevice, m_rootDevice,
                    [&](const SDeviceInode& key) { return OnPathOf(task.ancestors.get(), key); });
            });
        task.parent.reset();
        if (!task.listed) {
            task.refused = entries.Refused();
            task.leftToWalk = entries.Error() == EMFILE || entries.Error() == ENFILE;
            return;
        }
        if (m_factsWanted)
            entries.TakeEntryFacts(stop);
        task.listedBytes = CCountToken(m_listedBytes, entries.MemoryUsed());
        if (stop && stop->stop_requested())
            return;
        // Its subfolders are asked for at once, while there is room: the walk
        // needs them next, and helpers need work queued to keep going.
        const auto self = std::make_shared<const SAncestor>(
            SAncestor{IdentityOf(entries.Facts()), task.ancestors});
        AskAhead(entries, task.considered, task.ahead, task.children, self, task.relative,
                 task.order, [&] { return ::fcntl(entries.Fd(), F_DUPFD_CLOEXEC, 0); });
    }

    void Work(const std::stop_token& stop)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_work.wait(lock, stop, [this] { return !m_queue.empty() && RoomToList(); }))
                return;
            const SQueued queued = *m_queue.begin();
            m_queue.erase(m_queue.begin());
            const std::shared_ptr<STask> task = queued.task.lock();
            std::uint32_t state = kQueued;
            // Given up by the walk, or taken by it to list itself.
            if (!task ||
                !task->state.compare_exchange_strong(state, kRunning, std::memory_order_acq_rel))
                continue;
            lock.unlock();
            bool ran = true;
            try {
                Run(*task, &stop);
            } catch (const std::bad_alloc&) {
                ran = false;
            }
            task->leftToWalk = task->leftToWalk || !ran;
            if (task->listed)
                m_listedByHelpers.fetch_add(1, std::memory_order_relaxed);
            task->state.store(kDone, std::memory_order_release);
            Wake(task->state);
            // Short of memory: one helper fewer; the walk takes what is queued.
            if (!ran)
                return;
            lock.lock();
        }
    }

    const CTreeWalker& m_walker;
    const int m_wanted;
    const CWalkFilter* m_filter;
    const bool m_factsWanted;
    const std::uint64_t m_rootDevice;
    std::atomic<std::size_t> m_alive{0};
    std::atomic<std::size_t> m_listedBytes{0};
    std::atomic<std::size_t> m_budget;
    std::size_t& m_listedAhead;
    std::atomic<std::size_t> m_listedByHelpers{0};
    std::mutex m_mutex;
    std::condition_variable_any m_work;
    std::set<SQueued, SEarlier> m_queue;
    std::uint64_t m_sequence = 0;
    // Folders asked for before the helpers are started.
    static constexpr std::uint64_t kStartAfter = 16;
    bool m_started = false;
    std::atomic<int> m_running{0}; // helpers started
    // Last: stopped and joined before anything they use goes.
    CWorkers m_helpers;
};

struct SAheadFrame
{
    std::unique_ptr<CFolderEntries> entries;
    std::size_t next = 0;
    std::uint32_t tag = 0;
    std::string relative;
    std::vector<std::shared_ptr<STask>> tasks; // by entry, for folders asked for ahead
    std::size_t considered = 0;                // entries looked at for asking ahead
    std::size_t ahead = 0;                     // tasks asked for and not yet taken
    std::string order;                         // see OrderOf
    std::shared_ptr<const SAncestor> self;     // this folder and the ones above it
};

// A descriptor of the table's folder of its own, giving descriptors back
// when the process has run out; -1 with errno set.
int DuplicateOf(const CFolderTable& folders, std::uint32_t id)
{
    return CFolderTable::OpenGivingBack([&] {
        int error = 0;
        const int fd = folders.Descriptor(id, error);
        if (fd < 0) {
            errno = error;
            return -1;
        }
        return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    });
}

} // namespace

bool CTreeWalker::RoomToListAhead()
{
    return AheadBudget() >= 8;
}

bool CTreeWalker::WalkAhead(const std::string& folderPath, CFolderTable& folders,
                            const EnterFn& enter, const FileFn& file)
{
    SFileFacts facts;
    const int rootFd = OpenRoot(folderPath, facts);
    if (rootFd < 0)
        return true;

    SOnPath onPath;
    const std::uint64_t rootDevice = facts.device;
    CListingPool pool(*this, m_threads, m_filter, m_factsWanted, rootDevice, m_listedAhead);
    std::vector<std::unique_ptr<SAheadFrame>> stack;
    const auto askAhead = [&](SAheadFrame& frame) {
        const std::uint32_t id = frame.entries->TableId();
        pool.AskAhead(*frame.entries, frame.considered, frame.ahead, frame.tasks, frame.self,
                      frame.relative, frame.order, [&] { return DuplicateOf(folders, id); });
    };
    const auto push = [&](std::unique_ptr<CFolderEntries> entries, const SAheadFrame* parent) {
        auto frame = std::make_unique<SAheadFrame>();
        frame->entries = std::move(entries);
        frame->self = std::make_shared<const SAncestor>(
            SAncestor{IdentityOf(frame->entries->Facts()), parent ? parent->self : nullptr});
        frame->tag = enter ? enter(*frame->entries) : 0;
        stack.push_back(std::move(frame));
    };

    auto rootEntries = std::make_unique<CFolderEntries>();
    const std::uint32_t rootId =
        folders.AddRoot(TrimTrailingSlashes(folderPath), IdentityOf(facts));
    folders.Adopt(rootId, rootFd);
    rootEntries->SetGoOn(m_wait ? &m_wait : nullptr);
    rootEntries->ReadFromTable(folders, rootId, facts);
    if (rootEntries->Error() != 0)
        Report(rootEntries->Path(), rootEntries->Error());
    ReportLeftOut(*rootEntries);
    onPath.insert(IdentityOf(facts));
    push(std::move(rootEntries), nullptr);
    askAhead(*stack.back());

    while (!stack.empty()) {
        SAheadFrame& frame = *stack.back();
        CFolderEntries& entries = *frame.entries;
        if (frame.next == entries.Count()) {
            onPath.erase(IdentityOf(entries.Facts()));
            stack.pop_back();
            continue;
        }
        const std::size_t index = frame.next++;
        if (m_filter && !m_filter->AdmitsEntry(frame.relative, entries.Name(index)))
            continue;
        if (entries.Kind(index) == EEntryKind::File) {
            if (!file(entries, index, frame.tag))
                return false;
            continue;
        }
        std::shared_ptr<STask> task;
        if (index < frame.tasks.size() && frame.tasks[index]) {
            task = std::move(frame.tasks[index]);
            --frame.ahead;
        }
        frame.considered = std::max(frame.considered, index + 1);
        askAhead(frame);
        if (task && !pool.Await(*task, m_wait))
            return false;
        if (task && task->leftToWalk) {
            // A helper ran out of descriptors or of memory: fewer folders are
            // asked for ahead, and this one is listed here.
            pool.ShrinkBudget();
            task.reset();
        }
        if (task)
            pool.Taken(*task);
        auto child = task ? std::move(task->entries) : std::make_unique<CFolderEntries>();
        if (!task) {
            // Not asked for ahead: listed here as the plain walk lists it.
            if (!EnterHere(folders, entries, index, rootDevice, onPath, *child))
                continue;
            push(std::move(child), &frame);
            if (m_filter && m_filter->NeedsRelativePath())
                stack.back()->relative = frame.relative.empty()
                                             ? std::string(entries.Name(index))
                                             : JoinPath(frame.relative, entries.Name(index));
            stack.back()->order = OrderOf(frame.order, index);
            askAhead(*stack.back());
            continue;
        }
        // Not entered: what its helper asked for ahead goes with it.
        if (task->refused)
            continue;
        if (!task->listed) {
            // A link or other entry swapped in for the folder is not ours to report.
            if (child->Error() != ELOOP && child->Error() != ENOTDIR)
                Report(child->Path(), child->Error());
            continue;
        }
        // Judged here too: the walk's path is the walk's to know.
        if (Refused(child->Fd(), child->Facts(), entries.Facts().device, rootDevice,
                    [&](const SDeviceInode& key) { return onPath.count(key) != 0; }))
            continue;
        const SDeviceInode key = IdentityOf(child->Facts());
        onPath.insert(key);
        const std::uint32_t id = folders.AddChild(entries.TableId(), task->name, key);
        child->MoveToTable(folders, id);
        if (child->Error() != 0)
            Report(child->Path(), child->Error());
        ReportLeftOut(*child);
        push(std::move(child), &frame);
        SAheadFrame& pushed = *stack.back();
        pushed.tasks = std::move(task->children);
        pushed.considered = task->considered;
        pushed.ahead = task->ahead;
        pushed.relative = std::move(task->relative);
        pushed.order = std::move(task->order);
        askAhead(pushed);
    }
    return true;
}

} // namespace kin
