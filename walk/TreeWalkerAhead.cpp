#include "walk/TreeWalker.h"

#include "platform/Threads.h"

#include "platform/KinPaths.h"
#include "walk/WalkFilter.h"

#include <fcntl.h>
#include <sys/resource.h>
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
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

// The walk with folders listed ahead on other threads. The caller's thread
// walks exactly as the plain walk does and hands on the same things in the
// same order; only the reading of a folder (opening it from its parent's
// descriptor, its entries, its files' facts) may have happened earlier, on
// a helper thread. Helpers touch nothing but their own task.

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

enum class ETaskState : std::uint8_t
{
    Idle,
    Queued,
    Running,
    Done
};

struct STask
{
    std::shared_ptr<SSharedFd> parent;
    std::string name;
    std::string path;
    std::string relative;       // the folder's own path below the set item, when filtered by paths
    std::string order;          // where the walk meets it, see OrderOf
    std::uint64_t sequence = 0; // when it was asked for
    std::unique_ptr<CFolderEntries> entries = std::make_unique<CFolderEntries>();
    bool listed = false;
    // Memory ran short while a helper listed it: the walk lists it again.
    bool leftToWalk = false;
    // Subfolders the helper asked for ahead, by entry, and how far it looked.
    std::vector<std::shared_ptr<STask>> children;
    std::size_t considered = 0;
    std::size_t ahead = 0;
    // Changed under the pool's mutex; Done is also read without it.
    std::atomic<ETaskState> state = ETaskState::Idle;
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

struct SEarlier
{
    bool operator()(const std::shared_ptr<STask>& a, const std::shared_ptr<STask>& b) const
    {
        if (a->order != b->order)
            return a->order < b->order;
        return a->sequence > b->sequence;
    }
};

// Beyond this many subfolders ahead of where it is, a folder asks for no
// more, so deeper folders, needed sooner, find room.
constexpr std::size_t kAheadPerFolder = 32;

class CListingPool
{
public:
    // No helper is started until the tree turns out to be more than a few
    // folders: for a small one, starting them costs more than its listing.
    CListingPool(int threads, std::size_t startBudget, const CWalkFilter* filter, bool factsWanted)
        : budget(startBudget), m_wanted(static_cast<std::size_t>(threads)), m_filter(filter),
          m_factsWanted(factsWanted)
    {
    }

    ~CListingPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_queue.clear();
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    CListingPool(const CListingPool&) = delete;
    CListingPool& operator=(const CListingPool&) = delete;

    // Helpers take the folder the walk will enter first, wherever it was
    // asked for.
    void Submit(const std::vector<std::shared_ptr<STask>>& batch)
    {
        bool started = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            for (const auto& task : batch) {
                task->state = ETaskState::Queued;
                task->sequence = m_sequence++;
                m_queue.insert(task);
            }
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
            // Until helpers run, only the walk's thread submits, so only it
            // starts them; the walk takes what is queued meanwhile itself.
            if (!m_started && m_sequence >= kStartAfter) {
                m_started = true;
                for (std::size_t i = 0; i < m_wanted && StartThread(m_threads, [this] { Work(); });
                     ++i) {
                }
                return;
            }
            started = m_started;
        }
        // Wake only as many helpers as there is work for: waking them all for
        // every batch costs more than the listing.
        const std::size_t wake = started ? std::min(batch.size(), m_wanted) : 0;
        for (std::size_t i = 0; i < wake; ++i)
            m_work.notify_one();
    }

    // Until the task is done, running it here when no helper has begun it.
    // False when `wait` asked to stop.
    bool Await(const std::shared_ptr<STask>& task, const std::function<bool()>& wait)
    {
        // A folder takes a helper some microseconds: sleeping on the condition
        // for each one would cost more than the listing.
        if (task->state.load(std::memory_order_acquire) == ETaskState::Running) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (task->state.load(std::memory_order_acquire) == ETaskState::Running &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        if (task->state.load(std::memory_order_acquire) == ETaskState::Done)
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (task->state == ETaskState::Queued || task->state == ETaskState::Idle) {
            if (task->state == ETaskState::Queued)
                m_queue.erase(task);
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
            task->state = ETaskState::Running;
            lock.unlock();
            Run(*task);
            lock.lock();
            task->state = ETaskState::Done;
            return true;
        }
        while (task->state != ETaskState::Done) {
            ++m_waiting;
            const std::cv_status status = m_done.wait_for(lock, std::chrono::milliseconds(5));
            --m_waiting;
            if (status == std::cv_status::timeout && task->state != ETaskState::Done && wait) {
                lock.unlock();
                const bool goOn = wait();
                lock.lock();
                if (!goOn)
                    return false;
            }
        }
        return true;
    }

    // Folders asked for and not yet taken by the walk, helpers' included.
    std::atomic<std::size_t> alive{0};
    // How many of them there may be; lowered when descriptors run short.
    std::atomic<std::size_t> budget;

private:
    void Run(STask& task)
    {
        CFolderEntries& entries = *task.entries;
        task.listed = entries.ReadAt(task.parent->fd, task.name, std::move(task.path));
        task.parent.reset();
        if (!task.listed)
            return;
        if (m_factsWanted)
            entries.TakeEntryFacts();
        // Its subfolders are asked for at once, while there is room: the walk
        // needs them next, and helpers need work queued to keep going.
        // Room made first, so that once a subfolder is among the task's
        // children nothing can fail before it is counted.
        std::vector<std::shared_ptr<STask>> batch;
        batch.reserve(kAheadPerFolder);
        std::shared_ptr<SSharedFd> self;
        while (task.considered < entries.Count() && task.ahead < kAheadPerFolder &&
               alive.load(std::memory_order_relaxed) < budget.load(std::memory_order_relaxed)) {
            const std::size_t j = task.considered++;
            if (entries.Kind(j) != EEntryKind::Folder)
                continue;
            if (m_filter && !m_filter->AdmitsEntry(task.relative, entries.Name(j)))
                continue;
            if (!self) {
                const int copy = ::fcntl(entries.Fd(), F_DUPFD_CLOEXEC, 0);
                if (copy < 0) {
                    --task.considered;
                    break;
                }
                self = std::make_shared<SSharedFd>(copy);
            }
            auto child = std::make_shared<STask>();
            child->parent = self;
            child->name = std::string(entries.Name(j));
            child->path = entries.ChildPath(j);
            child->order = OrderOf(task.order, j);
            if (m_filter && m_filter->NeedsRelativePath())
                child->relative =
                    task.relative.empty() ? child->name : JoinPath(task.relative, child->name);
            if (task.children.empty())
                task.children.resize(entries.Count());
            task.children[j] = child;
            batch.push_back(std::move(child));
            ++task.ahead;
            alive.fetch_add(1, std::memory_order_relaxed);
        }
        if (!batch.empty())
            Submit(batch);
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_queue.empty() && !m_stop) {
                // More work usually comes within microseconds; a short spin
                // saves a sleep and a wake-up per folder.
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                while (m_queued.load(std::memory_order_relaxed) == 0 &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                lock.lock();
            }
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            std::shared_ptr<STask> task = *m_queue.begin();
            m_queue.erase(m_queue.begin());
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
            task->state = ETaskState::Running;
            lock.unlock();
            bool ran = true;
            try {
                Run(*task);
            } catch (const std::bad_alloc&) {
                ran = false;
            }
            lock.lock();
            task->leftToWalk = !ran;
            task->state.store(ETaskState::Done, std::memory_order_release);
            if (m_waiting != 0)
                m_done.notify_all();
            // Short of memory: one helper fewer; the walk takes what is queued.
            if (!ran)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::set<std::shared_ptr<STask>, SEarlier> m_queue;
    std::vector<std::thread> m_threads;
    std::atomic<std::size_t> m_queued{0};
    std::uint64_t m_sequence = 0;
    // Folders asked for before the helpers are started.
    static constexpr std::uint64_t kStartAfter = 16;
    const std::size_t m_wanted;
    bool m_started = false; // set once, by the walk's thread, under the mutex
    const CWalkFilter* m_filter;
    const bool m_factsWanted;
    int m_waiting = 0; // the walk, waiting for a task
    bool m_stop = false;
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
};

// Folders asked for ahead and not yet taken, over the whole walk: each may
// hold a descriptor, so they stay a small part of the open-file limit.
std::size_t AheadBudget()
{
    return std::clamp<std::size_t>(CFolderTable::OpenFileLimit() / 16, 1, 256);
}

// Fewer folders asked for ahead from now on: each may hold a descriptor.
void ShrinkBudget(std::atomic<std::size_t>& budget, const std::atomic<std::size_t>& alive)
{
    budget = std::max<std::size_t>(1, std::min(budget.load(), alive.load()) / 2);
}

// A descriptor of the table's folder of its own, giving descriptors back
// when the process has run out; -1 with `error` set.
int DuplicateOf(const CFolderTable& folders, std::uint32_t id, int& error)
{
    const int copy = CFolderTable::OpenGivingBack([&] {
        const int fd = folders.Descriptor(id, error);
        if (fd < 0) {
            errno = error;
            return -1;
        }
        return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    });
    if (copy < 0)
        error = errno;
    return copy;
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

    CListingPool pool(m_threads, AheadBudget(), m_filter, m_factsWanted);
    std::atomic<std::size_t>& budget = pool.budget;
    std::atomic<std::size_t>& alive = pool.alive;
    std::vector<std::unique_ptr<SAheadFrame>> stack;
    std::unordered_set<SDeviceInode, SDeviceInodeHash> onPath;
    const std::uint64_t rootDevice = facts.device;

    const auto relativeOf = [&](const SAheadFrame& frame, const std::string& name) {
        if (!m_filter || !m_filter->NeedsRelativePath())
            return std::string();
        return frame.relative.empty() ? name : JoinPath(frame.relative, name);
    };
    const auto askAhead = [&](SAheadFrame& frame) {
        std::vector<std::shared_ptr<STask>> batch;
        std::shared_ptr<SSharedFd> parent;
        const CFolderEntries& entries = *frame.entries;
        while (frame.considered < entries.Count() && frame.ahead < kAheadPerFolder &&
               alive < budget.load()) {
            const std::size_t j = frame.considered++;
            if (entries.Kind(j) != EEntryKind::Folder)
                continue;
            if (m_filter && !m_filter->AdmitsEntry(frame.relative, entries.Name(j)))
                continue;
            if (!parent) {
                int error = 0;
                const int fd = folders.Descriptor(entries.TableId(), error);
                const int copy = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
                if (copy < 0 && (errno == EMFILE || errno == ENFILE))
                    ShrinkBudget(budget, alive);
                if (copy < 0) {
                    // Met again when the walk gets there, and reported then.
                    --frame.considered;
                    break;
                }
                parent = std::make_shared<SSharedFd>(copy);
            }
            auto task = std::make_shared<STask>();
            task->parent = parent;
            task->name = std::string(entries.Name(j));
            task->path = entries.ChildPath(j);
            task->relative = relativeOf(frame, task->name);
            task->order = OrderOf(frame.order, j);
            if (frame.tasks.empty())
                frame.tasks.resize(entries.Count());
            frame.tasks[j] = task;
            batch.push_back(std::move(task));
            ++frame.ahead;
            ++alive;
        }
        if (!batch.empty())
            pool.Submit(batch);
    };
    const auto pop = [&] {
        SAheadFrame& frame = *stack.back();
        for (const auto& task : frame.tasks)
            alive -= task ? 1 : 0;
        onPath.erase(IdentityOf(frame.entries->Facts()));
        stack.pop_back();
    };

    auto root = std::make_unique<SAheadFrame>();
    root->entries = std::make_unique<CFolderEntries>();
    const std::uint32_t rootId =
        folders.AddRoot(TrimTrailingSlashes(folderPath), IdentityOf(facts));
    folders.Adopt(rootId, rootFd);
    root->entries->ReadFromTable(folders, rootId, facts);
    if (root->entries->Error() != 0)
        Report(root->entries->Path(), root->entries->Error());
    ReportLeftOut(*root->entries);
    onPath.insert(IdentityOf(facts));
    root->tag = enter ? enter(*root->entries) : 0;
    stack.push_back(std::move(root));
    askAhead(*stack.back());

    while (!stack.empty()) {
        SAheadFrame& frame = *stack.back();
        CFolderEntries& entries = *frame.entries;
        if (frame.next == entries.Count()) {
            pop();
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
            --alive;
        } else {
            // Not asked for ahead: read here, from the folder's descriptor,
            // which is refused when the folder is no longer the one listed.
            int error = 0;
            const int copy = DuplicateOf(folders, entries.TableId(), error);
            if (copy < 0) {
                Report(entries.Path(), error);
                for (std::size_t j = index; j < frame.tasks.size(); ++j) {
                    if (frame.tasks[j]) {
                        frame.tasks[j].reset();
                        --frame.ahead;
                        --alive;
                    }
                }
                frame.next = entries.Count();
                continue;
            }
            task = std::make_shared<STask>();
            task->parent = std::make_shared<SSharedFd>(copy);
            task->name = std::string(entries.Name(index));
            task->path = entries.ChildPath(index);
            task->relative = relativeOf(frame, task->name);
            task->order = OrderOf(frame.order, index);
            frame.considered = std::max(frame.considered, index + 1);
        }
        askAhead(frame);
        if (!pool.Await(task, m_wait))
            return false;
        const int listError = task->entries->Error();
        if (task->leftToWalk || (!task->listed && (listError == EMFILE || listError == ENFILE))) {
            // A helper ran out of descriptors or of memory: fewer folders are
            // asked for ahead, and this one is listed here, giving
            // descriptors back if need be.
            ShrinkBudget(budget, alive);
            for (const auto& grandchild : task->children)
                alive -= grandchild ? 1 : 0;
            int error = 0;
            const int copy = DuplicateOf(folders, entries.TableId(), error);
            auto again = std::make_shared<STask>();
            again->name = std::move(task->name);
            again->path = task->entries->Path().empty() ? task->path : task->entries->Path();
            again->relative = std::move(task->relative);
            again->order = std::move(task->order);
            task = std::move(again);
            if (copy < 0) {
                Report(task->path, error);
                continue;
            }
            task->parent = std::make_shared<SSharedFd>(copy);
            if (!pool.Await(task, m_wait))
                return false;
        }
        CFolderEntries& child = *task->entries;
        if (!task->listed) {
            // A link or other entry swapped in for the folder is not ours to report.
            if (child.Error() != ELOOP && child.Error() != ENOTDIR)
                Report(child.Path(), child.Error());
            continue;
        }
        const SDeviceInode key = IdentityOf(child.Facts());
        if (Refused(child.Fd(), child.Facts(), entries.Facts().device, rootDevice, onPath)) {
            // Not entered: what its helper asked for ahead is given up.
            for (const auto& grandchild : task->children)
                alive -= grandchild ? 1 : 0;
            continue;
        }
        onPath.insert(key);
        const std::uint32_t id = folders.AddChild(entries.TableId(), task->name, key);
        child.MoveToTable(folders, id);
        if (child.Error() != 0)
            Report(child.Path(), child.Error());
        ReportLeftOut(child);
        auto pushed = std::make_unique<SAheadFrame>();
        pushed->entries = std::move(task->entries);
        pushed->tasks = std::move(task->children);
        pushed->considered = task->considered;
        pushed->ahead = task->ahead;
        pushed->tag = enter ? enter(*pushed->entries) : 0;
        pushed->relative = std::move(task->relative);
        pushed->order = std::move(task->order);
        stack.push_back(std::move(pushed));
        askAhead(*stack.back());
    }
    return true;
}

} // namespace kin
