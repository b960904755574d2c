#include "TreeWalker.h"

#include "KinPaths.h"
#include "WalkFilter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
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

enum class ETaskState : std::uint8_t { Idle, Queued, Running, Done };

struct STask
{
    std::shared_ptr<SSharedFd> parent;
    std::string name;
    std::string path;
    std::unique_ptr<CFolderEntries> entries = std::make_unique<CFolderEntries>();
    bool listed = false;
    ETaskState state = ETaskState::Idle; // guarded by the pool's mutex

    void Run()
    {
        listed = entries->ReadAt(parent->fd, name, std::move(path));
        if (listed)
            entries->TakeEntryFacts();
        parent.reset();
    }
};

class CListingPool
{
public:
    explicit CListingPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Work(); });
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

    // The earliest of the batch is taken first.
    void Submit(const std::vector<std::shared_ptr<STask>>& batch)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                (*it)->state = ETaskState::Queued;
                m_queue.push_back(*it);
            }
        }
        m_work.notify_all();
    }

    // Until the task is done, running it here when no helper has begun it.
    // False when `wait` asked to stop.
    bool Await(const std::shared_ptr<STask>& task, const std::function<bool()>& wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (task->state == ETaskState::Queued || task->state == ETaskState::Idle) {
            const auto at = std::find(m_queue.begin(), m_queue.end(), task);
            if (at != m_queue.end())
                m_queue.erase(at);
            task->state = ETaskState::Running;
            lock.unlock();
            task->Run();
            lock.lock();
            task->state = ETaskState::Done;
            return true;
        }
        while (task->state != ETaskState::Done) {
            if (m_done.wait_for(lock, std::chrono::milliseconds(5)) == std::cv_status::timeout &&
                task->state != ETaskState::Done && wait) {
                lock.unlock();
                const bool goOn = wait();
                lock.lock();
                if (!goOn)
                    return false;
            }
        }
        return true;
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            std::shared_ptr<STask> task = std::move(m_queue.back());
            m_queue.pop_back();
            task->state = ETaskState::Running;
            lock.unlock();
            task->Run();
            lock.lock();
            task->state = ETaskState::Done;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<STask>> m_queue;
    std::vector<std::thread> m_threads;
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
};

// Folders asked for ahead and not yet taken, over the whole walk: each may
// hold a descriptor, so they stay a small part of the open-file limit.
std::size_t AheadBudget()
{
    struct rlimit limit {};
    std::size_t soft = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        soft = static_cast<std::size_t>(limit.rlim_cur);
    return std::clamp<std::size_t>(soft / 16, 4, 256);
}

// Beyond this many subfolders ahead of where it is, a folder asks for no
// more, so deeper folders, needed sooner, find room.
constexpr std::size_t kAheadPerFolder = 32;

} // namespace

bool CTreeWalker::WalkAhead(const std::string& folderPath, CFolderTable& folders,
                            const EnterFn& enter, const FileFn& file)
{
    const auto report = [&](const std::string& path, int error) {
        if (m_report)
            m_report(path, error);
    };

    const int rootFd = OpenFolderAt(AT_FDCWD, folderPath.c_str(), true);
    SFileFacts facts;
    if (rootFd < 0) {
        report(folderPath, errno);
        return true;
    }
    if (!StatFd(rootFd, facts) || facts.kind != EEntryKind::Folder) {
        ::close(rootFd);
        report(folderPath, ENOTDIR);
        return true;
    }
    if (m_pseudo.Contains(facts.device)) {
        ::close(rootFd);
        return true;
    }

    CListingPool pool(m_threads);
    const std::size_t budget = AheadBudget();
    std::size_t alive = 0;
    std::vector<std::unique_ptr<SAheadFrame>> stack;
    std::unordered_set<SDeviceInode, SDeviceInodeHash> onPath;
    const std::uint64_t rootDevice = facts.device;

    const auto askAhead = [&](SAheadFrame& frame) {
        std::vector<std::shared_ptr<STask>> batch;
        std::shared_ptr<SSharedFd> parent;
        const CFolderEntries& entries = *frame.entries;
        while (frame.considered < entries.Count() && frame.ahead < kAheadPerFolder &&
               alive < budget) {
            const std::size_t j = frame.considered++;
            if (entries.Kind(j) != EEntryKind::Folder)
                continue;
            if (m_filter && !m_filter->AdmitsEntry(frame.relative, entries.Name(j)))
                continue;
            if (!parent) {
                int error = 0;
                const int fd = folders.Descriptor(entries.TableId(), error);
                const int copy = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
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
        report(root->entries->Path(), root->entries->Error());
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
            const int fd = folders.Descriptor(entries.TableId(), error);
            const int copy = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (copy < 0) {
                report(entries.Path(), fd < 0 ? error : errno);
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
            frame.considered = std::max(frame.considered, index + 1);
        }
        askAhead(frame);
        if (!pool.Await(task, m_wait))
            return false;
        CFolderEntries& child = *task->entries;
        if (!task->listed) {
            // A link or other entry swapped in for the folder is not ours to report.
            if (child.Error() != ELOOP && child.Error() != ENOTDIR)
                report(child.Path(), child.Error());
            continue;
        }
        const SDeviceInode key = IdentityOf(child.Facts());
        if ((key.device != entries.Facts().device && m_pseudo.Contains(key.device)) ||
            (m_filter && m_filter->oneFileSystem && key.device != rootDevice) ||
            onPath.count(key) != 0)
            continue;
        onPath.insert(key);
        const std::uint32_t id = folders.AddChild(entries.TableId(), task->name, key);
        child.MoveToTable(folders, id);
        if (child.Error() != 0)
            report(child.Path(), child.Error());
        auto pushed = std::make_unique<SAheadFrame>();
        pushed->entries = std::move(task->entries);
        pushed->tag = enter ? enter(*pushed->entries) : 0;
        if (m_filter && m_filter->NeedsRelativePath())
            pushed->relative = frame.relative.empty()
                                   ? std::string(entries.Name(index))
                                   : JoinPath(frame.relative, entries.Name(index));
        stack.push_back(std::move(pushed));
        askAhead(*stack.back());
    }
    return true;
}

} // namespace kin
