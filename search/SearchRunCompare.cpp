#include "search/SearchRunImpl.h"

#include "platform/Threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace kin {

namespace {

// A file proven to be met again is passed by every test but the names'
// without reading it.
class CSameFileComparer final : public IContentComparer
{
public:
    int CompareContents(const CFileRecord& source, const CFileRecord& target) override
    {
        return IsSameFile(source, target) ? 1 : 0;
    }
};

} // namespace

void CSearchRun::CImpl::WalkSourceFolder(const std::string& path, std::size_t item)
{
    if (Interrupted())
        return;
    if (m_sourceWalk && item < m_sourceWalk->items.size() && m_sourceWalk->items[item].walked) {
        ReplaySourceFolder(item);
        return;
    }
    // Folders are listed ahead, their files' facts with them, while this
    // thread compares: it still meets every file in the walk's order.
    m_walker.SetListingThreads(searchrun::ListingThreads(m_run.ThreadCount()),
                               [this] { return Tick(); });
    m_walker.Walk(path, m_sourceFolders, nullptr,
                  [&](const CFolderEntries& folder, std::size_t i, std::uint32_t) {
                      SFileFacts facts;
                      if (!folder.StatEntry(i, facts)) {
                          const int error = errno != 0 ? errno : EIO;
                          ProcessUnreadSource(folder.ChildPath(i), error,
                                              {&m_sourceFolders, folder.TableId()});
                          Pump();
                          return !Interrupted();
                      }
                      if (facts.kind != EEntryKind::File || !m_filter.AdmitsSize(facts.size))
                          return true;
                      LoadFileRecord(m_source, folder.ChildPath(i), facts,
                                     {&m_sourceFolders, folder.TableId()});
                      ProcessSource();
                      Pump();
                      return !Interrupted();
                  });
    m_walker.SetListingThreads(0, {});
}

namespace {

// A stretch takes a few microseconds, so the host is still pumped far more
// often than every 15 ms.
constexpr std::size_t kCandidatesPerStretch = 1024;

// Works out the visits of a range of kept source files ahead of the walk,
// on helper threads; the walk takes them in order. Helpers read only what
// stays unchanged during the walk (the index, the table of identities, the
// kept files) and write only their own slots. What is worked out and not
// yet taken is bounded twice: by a count of visits (the slots) and by the
// bytes of their matches, reserved before a visit is begun from its
// candidates' count, so one source with a million matches holds the rest
// back. Every wait is on a condition variable that a stop ends, and each is
// woken only when it has something to do: helpers when half the slots are
// free again (or bytes given back), the walk when the visit it waits for is
// done. A small visit a helper has begun and not finished the walk works
// out itself, which costs less than waiting for it.
template <typename Visit> class CVisitsAhead
{
public:
    // The bytes a visit of `i` may hold, at most (cheap: before it is begun).
    using Prepare = std::function<std::size_t(std::size_t, Visit&)>;
    using Compute = std::function<void(std::size_t, Visit&)>;

    CVisitsAhead(std::size_t begin, std::size_t end, int threads, Prepare prepare, Compute compute)
        : m_prepare(std::move(prepare)), m_compute(std::move(compute)), m_end(end), m_next(begin),
          m_taken(begin)
    {
        m_workers.Start(threads, [this](std::stop_token stop) { Work(stop); });
    }
    ~CVisitsAhead() { m_workers.Stop(); }
    CVisitsAhead(const CVisitsAhead&) = delete;
    CVisitsAhead& operator=(const CVisitsAhead&) = delete;

    // The visit of `i`, taken in order, every file once; worked out here
    // when no helper has begun it. Valid until the next call. The walk
    // takes no lock here unless helpers wait for room.
    const Visit& TakeVisit(std::size_t i, const std::function<void()>& waiting)
    {
        SVisitSlot& slot = m_slots[i % kWindow];
        // Visits that take less than handing them over are not worth
        // helpers, which only compete with the walk for them: once the
        // first visits show it, the helpers are let go.
        if (m_seen == kJudgedAfter && m_seenBytes < kJudgedAfter * kWorthFrom)
            m_workers.Stop();
        const bool released = ReleaseTaken();
        m_taken.store(i, std::memory_order_seq_cst);
        // Helpers waiting for room are woken once half the slots are free
        // again, or the bytes held have halved: not for every visit taken.
        if (m_roomWaiters.load(std::memory_order_seq_cst) != 0 &&
            (m_next.load(std::memory_order_seq_cst) <= i + kWindow / 2 ||
             (released && m_bytes.load(std::memory_order_seq_cst) <= kBudget / 2))) {
            const std::lock_guard lock(m_mutex);
            m_room.notify_all();
        }
        std::size_t expected = i;
        if (m_next.compare_exchange_strong(expected, i + 1, std::memory_order_acq_rel)) {
            // A slot a helper still fills (a visit the walk did not wait
            // for) is left to it.
            const bool busy = slot.busy.load(std::memory_order_acquire);
            Visit& here = busy ? m_own : slot.visit;
            if (!busy)
                m_held = &slot;
            const std::size_t need = m_prepare(i, here);
            if (m_seen < kJudgedAfter) {
                ++m_seen;
                m_seenBytes += need;
            }
            m_compute(i, here);
            return here;
        }
        m_held = &slot;
        if (m_seen < kJudgedAfter) {
            ++m_seen;
            m_seenBytes += slot.bytes.load(std::memory_order_acquire);
        }
        if (slot.ready.load(std::memory_order_acquire) != Word(i)) {
            // A small visit costs less to work out again than to wait for.
            if (slot.bytes.load(std::memory_order_acquire) <= kWorkOutHereUpTo) {
                m_prepare(i, m_own);
                m_compute(i, m_own);
                return m_own;
            }
            // A host pumped while a helper finishes.
            m_walkWaiting.store(true, std::memory_order_seq_cst);
            for (std::uint32_t seen = slot.ready.load(std::memory_order_seq_cst); seen != Word(i);
                 seen = slot.ready.load(std::memory_order_seq_cst)) {
                if (!WaitWhile(slot.ready, seen, std::chrono::milliseconds(10)))
                    waiting();
            }
            m_walkWaiting.store(false, std::memory_order_relaxed);
        }
        // A helper short of memory left it to this thread.
        if (slot.failed) {
            m_prepare(i, slot.visit);
            m_compute(i, slot.visit);
        }
        return slot.visit;
    }

private:
    // Visits worked out and not yet taken, at most.
    static constexpr std::size_t kWindow = 256;
    // The bytes of their matches, at most, unless a single visit needs more.
    static constexpr std::size_t kBudget = std::size_t{4} << 20;
    // A slot's lists keep their room for the next visit up to this much.
    static constexpr std::size_t kKeptRoom = std::size_t{16} << 10;
    // A visit of up to this many bytes of candidates is worked out by the
    // walk rather than waited for.
    static constexpr std::size_t kWorkOutHereUpTo = 4096;
    // Visits looked at before the helpers are judged, and the bytes of
    // candidates a visit has on average for helpers to be worth it.
    static constexpr std::size_t kJudgedAfter = 256;
    static constexpr std::size_t kWorthFrom = 1024;
    // What a slot's ready word says once visit `i` is in it: never 0, so a
    // slot not yet filled is told apart.
    static std::uint32_t Word(std::size_t i)
    {
        return static_cast<std::uint32_t>(i % 0xFFFFFFFFu) + 1;
    }
    struct SVisitSlot
    {
        Visit visit;
        std::atomic<std::size_t> bytes{0};   // reserved for it, set before it is claimed
        std::atomic<bool> busy{false};       // a helper fills it
        bool failed = false;                 // a helper could not work it out; before `ready`
        std::atomic<std::uint32_t> ready{0}; // Word of the visit in it, once worked out
    };

    // The slot the walk last took is let go: its reservation, and the room
    // of a visit that was large. Whether it held bytes.
    bool ReleaseTaken()
    {
        if (!m_held)
            return false;
        const std::size_t bytes = m_held->bytes.exchange(0, std::memory_order_acq_rel);
        m_bytes.fetch_sub(bytes, std::memory_order_acq_rel);
        if (!m_held->busy.load(std::memory_order_acquire))
            m_held->visit.ShrinkTo(kKeptRoom);
        m_held = nullptr;
        return bytes != 0;
    }

    // Whether visit `i` may be begun now: a free slot in the window, and its
    // bytes within the budget (or nothing else held).
    bool RoomFor(std::size_t i, std::size_t need) const
    {
        const std::size_t held = m_bytes.load(std::memory_order_acquire);
        return i < m_taken.load(std::memory_order_seq_cst) + kWindow &&
               !m_slots[i % kWindow].busy.load(std::memory_order_acquire) &&
               (held == 0 || held + need <= kBudget);
    }

    void Work(const std::stop_token& stop)
    {
        // Helpers claim one at a time, in order, under the lock; the walk
        // claims without it, so a claim is a compare-and-swap.
        Visit scratch;
        std::unique_lock lock(m_mutex);
        for (;;) {
            const std::size_t i = m_next.load(std::memory_order_acquire);
            if (i >= m_end)
                return;
            SVisitSlot& slot = m_slots[i % kWindow];
            if (!RoomFor(i, 0)) {
                if (!WaitForRoom(lock, stop, i, 0))
                    return;
                continue;
            }
            // Prepared aside: the slot is not this helper's until it has
            // claimed the visit, and the walk may claim it first.
            std::size_t need = 0;
            try {
                need = m_prepare(i, scratch);
            } catch (const std::bad_alloc&) {
                return;
            }
            // Whatever is reserved belongs to an earlier visit the walk
            // will take, so the wait ends.
            if (!RoomFor(i, need)) {
                if (!WaitForRoom(lock, stop, i, need))
                    return;
                continue;
            }
            slot.bytes.store(need, std::memory_order_relaxed);
            slot.busy.store(true, std::memory_order_relaxed);
            std::size_t expected = i;
            if (!m_next.compare_exchange_strong(expected, i + 1, std::memory_order_acq_rel)) {
                // The walk took it first.
                slot.busy.store(false, std::memory_order_release);
                slot.bytes.store(0, std::memory_order_relaxed);
                continue;
            }
            m_bytes.fetch_add(need, std::memory_order_acq_rel);
            std::swap(slot.visit, scratch);
            lock.unlock();
            bool failed = false;
            try {
                m_compute(i, slot.visit);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            slot.failed = failed;
            slot.busy.store(false, std::memory_order_release);
            slot.ready.store(Word(i), std::memory_order_seq_cst);
            if (m_walkWaiting.load(std::memory_order_seq_cst))
                Wake(slot.ready);
            lock.lock();
            // The next claim may wait for this very slot, which the walk
            // passed by while it was filled.
            if (m_roomWaiters.load(std::memory_order_relaxed) != 0 &&
                &m_slots[m_next.load(std::memory_order_acquire) % kWindow] == &slot)
                m_room.notify_all();
            // Short of memory: one helper fewer; the walk works out the rest.
            if (failed)
                return;
        }
    }

    // Until visit `i` may be begun or is no longer the next; false on a stop.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock, const std::stop_token& stop, std::size_t i,
                     std::size_t need)
    {
        m_roomWaiters.fetch_add(1, std::memory_order_seq_cst);
        const bool go = m_room.wait(lock, stop, [&] {
            return m_next.load(std::memory_order_seq_cst) != i || RoomFor(i, need);
        });
        m_roomWaiters.fetch_sub(1, std::memory_order_relaxed);
        return go;
    }

    Prepare m_prepare;
    Compute m_compute;
    const std::size_t m_end;
    std::mutex m_mutex;                     // helpers' claims and waits
    std::condition_variable_any m_room;     // a slot or bytes let go, a stop
    std::atomic<int> m_roomWaiters{0};      // helpers waiting on m_room
    std::atomic<bool> m_walkWaiting{false}; // the walk waits for a ready word
    std::atomic<std::size_t> m_next;        // the first visit nobody has begun
    std::atomic<std::size_t> m_taken;       // the visit the walk is at
    std::atomic<std::size_t> m_bytes{0};    // reserved by visits not let go
    SVisitSlot* m_held = nullptr;           // the walk's: the slot it took last
    std::array<SVisitSlot, kWindow> m_slots;
    Visit m_own;                 // the walk's own, for a visit it works out beside a helper
    std::size_t m_seen = 0;      // the walk's: visits judged so far
    std::size_t m_seenBytes = 0; // and their candidates' bytes
    CWorkers m_workers;          // last: stopped and joined before the rest goes
};

// Without Content no contents are compared.
class CNoContent final : public IContentComparer
{
public:
    int CompareContents(const CFileRecord&, const CFileRecord&) override { return 0; }
};

} // namespace

std::size_t CSearchRun::CImpl::PrepareVisit(const SSourceWalk::SFile& file,
                                            SAheadVisit& visit) const
{
    visit.chain = {};
    visit.deferred = m_same.First(file.facts.device, file.facts.inode) != CSameFileTable::kNone;
    if (visit.deferred)
        return 0;
    const std::string_view name =
        std::string_view(m_sourceWalk->names).substr(file.nameStart, file.nameLength);
    CFileRecord source;
    LoadFileRecord(source, std::string(), file.facts);
    source.listedName = name;
    const SNameParts sourceParts(m_options.name || m_options.extension ? name : std::string_view());
    visit.chain = m_index->Chain(m_index->KeyOf(source, sourceParts.key));
    const std::size_t stretches = visit.chain.size() / kCandidatesPerStretch + 1;
    return visit.chain.size() * sizeof(std::uint32_t) +
           stretches * (2 * sizeof(std::uint32_t) + sizeof(std::uint8_t));
}

void CSearchRun::CImpl::ComputeVisit(const SSourceWalk::SFile& file, SAheadVisit& visit) const
{
    visit.matched.clear();
    visit.perStretch.clear();
    visit.lastIds.clear();
    visit.folderFile.clear();
    if (visit.deferred)
        return;
    const std::string_view name =
        std::string_view(m_sourceWalk->names).substr(file.nameStart, file.nameLength);
    CFileRecord source;
    LoadFileRecord(source, std::string(), file.facts);
    source.listedName = name;
    const bool names = m_options.name || m_options.extension;
    const SNameParts sourceParts(names ? name : std::string_view());
    const SNameKey sourceName = sourceParts.key;
    const std::span<const std::uint32_t> ids = visit.chain;
    CFileRecord target;
    CNoContent none;
    constexpr std::size_t kAhead = 16;
    const std::size_t n = ids.size();
    for (std::size_t k = 0; k < std::min(n, 2 * kAhead); ++k)
        m_index->PrefetchEntry(ids[k]);
    if (names) {
        for (std::size_t k = 0; k < std::min(n, kAhead); ++k)
            m_index->PrefetchName(ids[k]);
    }
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kCandidatesPerStretch);
        const std::size_t before = visit.matched.size();
        bool folderFile = false;
        for (; i < end; ++i) {
            if (i + 2 * kAhead < n)
                m_index->PrefetchEntry(ids[i + 2 * kAhead]);
            if (names && i + kAhead < n)
                m_index->PrefetchName(ids[i + kAhead]);
            const std::uint32_t id = ids[i];
            m_index->LoadFacts(id, target);
            if (!(m_filter.skipSameFile && source.SameInodeAs(target)) &&
                IsSimilarWith(m_options, source, sourceName, target, none))
                visit.matched.push_back(id);
            folderFile = folderFile || !m_index->IsItemFile(id);
        }
        visit.perStretch.push_back(static_cast<std::uint32_t>(visit.matched.size() - before));
        visit.lastIds.push_back(ids[end - 1]);
        visit.folderFile.push_back(folderFile ? 1 : 0);
    }
}

bool CSearchRun::CImpl::ReplayVisit(const SAheadVisit& visit)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < visit.perStretch.size(); ++k) {
        const std::size_t count = visit.perStretch[k];
        if (!EndStretch(std::span<const std::uint32_t>(visit.matched).subspan(at, count),
                        visit.lastIds[k], visit.folderFile[k] != 0))
            return false;
        at += count;
    }
    return true;
}

void CSearchRun::CImpl::ReplaySourceFolder(std::size_t item)
{
    // What the walk's own listing would hand on, in its order: a file whose
    // facts could not be taken is reported in its place and passed over.
    const SSourceWalk& kept = *m_sourceWalk;
    const SSourceWalk::SItem& range = kept.items[item];
    // For a host pumped between stretches, the candidates of the files to
    // come are worked out ahead by helpers; this thread only tells the host.
    // A few files are not worth a thread.
    constexpr std::size_t kAheadFrom = 512;
    std::unique_ptr<CVisitsAhead<SAheadVisit>> ahead;
    const int helpers = searchrun::KeyThreads(m_run.ThreadCount()) - 1;
    // Where a pair's answer rests on the size alone, the walk's memos
    // answer each later source of a size at once: visits worked out ahead
    // would be work it never needs (a million empty files, a million times).
    const bool bySizeAlone =
        !m_options.name && !m_options.extension && !m_options.created && !m_options.modified;
    if (m_stretches && helpers > 0 && !bySizeAlone && range.end - range.begin >= kAheadFrom)
        ahead = std::make_unique<CVisitsAhead<SAheadVisit>>(
            range.begin, range.end, helpers,
            [this, &kept](std::size_t i, SAheadVisit& visit) -> std::size_t {
                return kept.files[i].error == 0 ? PrepareVisit(kept.files[i], visit) : 0;
            },
            [this, &kept](std::size_t i, SAheadVisit& visit) {
                if (kept.files[i].error == 0)
                    ComputeVisit(kept.files[i], visit);
            });
    std::string path;
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const SSourceWalk::SFile& file = kept.files[i];
        const SAheadVisit* visit = ahead ? &ahead->TakeVisit(i, [this] { Tick(); }) : nullptr;
        path.clear();
        m_sourceFolders.AppendChildPath(
            file.folder, std::string_view(kept.names).substr(file.nameStart, file.nameLength),
            path);
        if (file.error != 0) {
            ProcessUnreadSource(path, file.error, {&m_sourceFolders, file.folder});
            Pump();
            if (Interrupted())
                return;
            continue;
        }
        LoadFileRecord(m_source, path, file.facts, {&m_sourceFolders, file.folder});
        m_aheadVisit = visit;
        ProcessSource();
        m_aheadVisit = nullptr;
        Pump();
        if (Interrupted())
            return;
    }
}

void CSearchRun::CImpl::TakeUpSource()
{
    m_host.ShowCurrentFile(ESide::Source, m_source.fullPath);
    ++m_processed;
    char text[64];
    std::snprintf(text, sizeof text, "Source: %lu of %lu", static_cast<unsigned long>(m_processed),
                  static_cast<unsigned long>(m_sourceTotal));
    m_status = text;
    m_host.ShowStatus(1, m_status, static_cast<std::uint64_t>(m_processed), m_sourceTotal);
    const auto position = static_cast<std::int32_t>(static_cast<float>(m_processed) * m_factor);
    if (position != m_lastPosition) {
        m_lastPosition = position;
        m_host.SetProgressPos(position);
    }
}

void CSearchRun::CImpl::ProcessSource()
{
    TakeUpSource();
    m_newSource = 1;
    m_matchedOther = false;
    CheckSelf();
    CompareWithTargets();
    if (Interrupted())
        return;
    if (!m_matchedOther)
        m_host.ShowUnmatchedSource(m_source);
    m_host.EndSource(m_source, m_matchedOther);
}

void CSearchRun::CImpl::ProcessUnreadSource(const std::string& path, int error,
                                            const SFileLocation& location)
{
    Report(path, error, EUnreadKind::File);
    LoadFileRecord(m_source, path, SFileFacts{}, location);
    TakeUpSource();
    m_host.ShowUnmatchedSource(m_source);
    m_host.EndSource(m_source, false);
}

bool CSearchRun::CImpl::StillAsListed(const CFileRecord& listed, const SFileLocation& where,
                                      const std::string& path) const
{
    SFileFacts now;
    const bool known = StatListedFile(where, path, now);
    CFileRecord found;
    LoadFileRecord(found, std::string(), now);
    return known && IsSameFile(listed, found);
}

void CSearchRun::CImpl::CheckSelf()
{
    m_refuted.clear();
    // Looked up once: the table stays as it is for the whole walk.
    m_selfFirst = m_same.First(m_source.device, m_source.inode);
    // Only Content and a Created test without birth times rest on a file
    // being itself: every other test compares facts, which are equal anyway.
    if (m_source.inode == 0 || !(m_options.content || m_options.created))
        return;
    std::uint32_t id = m_selfFirst;
    CFileReader source;
    bool sourceChecked = false;
    for (; id != CSameFileTable::kNone; id = m_same.Next(id)) {
        m_index->LoadFacts(id, m_target);
        if (!IsSameFile(m_source, m_target))
            continue;
        // Listed as the same file. Two files can still share those numbers
        // (one given again within a clock tick, a file system that lies):
        // both names are opened at once and must lead to one file, as listed.
        if (!sourceChecked) {
            sourceChecked = true;
            if (!source.Open(m_source.location, m_source.fullPath) &&
                !StillAsListed(m_source, m_source.location, m_source.fullPath)) {
                m_source.unproven = true;
                return;
            }
            if (source.IsOpen() && !SameVersion(source.Facts(), FactsOf(m_source))) {
                m_source.unproven = true;
                return;
            }
        }
        m_checkPath.clear();
        m_index->AppendFullPath(id, m_checkPath);
        CFileReader target;
        const bool proven =
            source.IsOpen() && target.Open(m_index->Location(id), m_checkPath)
                ? OneFile(source, target) && SameVersion(target.Facts(), FactsOf(m_target))
                // A file that cannot be opened is looked at by its names alone.
                : StillAsListed(m_target, m_index->Location(id), m_checkPath) &&
                      (source.IsOpen() ||
                       StillAsListed(m_source, m_source.location, m_source.fullPath));
        if (!proven)
            m_refuted.push_back(id);
    }
}

void CSearchRun::CImpl::NoteMatches(std::span<const std::uint32_t> ids)
{
    if (m_matchedOther)
        return;
    for (const std::uint32_t id : ids) {
        if (m_source.inode == 0 || m_index->Device(id) != m_source.device ||
            m_index->Inode(id) != m_source.inode) {
            m_matchedOther = true;
            return;
        }
    }
}

bool CSearchRun::CImpl::VisitTarget(std::uint32_t id)
{
    // Only what the host shows, or the contents of a file without an
    // identity (compared by reading both straight through), needs the path;
    // the tests read facts and the name from the index.
    m_index->LoadFacts(id, m_target);
    if (!m_refuted.empty() && std::binary_search(m_refuted.begin(), m_refuted.end(), id))
        m_target.unproven = true;
    if (m_showTarget || (m_options.content && (m_source.inode == 0 || m_target.inode == 0)))
        m_index->AppendFullPath(id, m_target.fullPath);
    if (m_showTarget)
        m_host.ShowCurrentFile(ESide::Target, m_target.fullPath);
    m_comparer.Aim(id);
    if (!(m_filter.skipSameFile && m_source.SameInodeAs(m_target)) &&
        IsSimilarWith(m_options, m_source, m_sourceName.key, m_target, m_comparer)) {
        m_run.m_store.RecordMatch(m_source, id, m_newSource, m_host);
        NoteMatches(std::span<const std::uint32_t>(&id, 1));
    }
    if (!m_index->IsItemFile(id))
        Pump();
    else if (++m_sinceTick % 256 == 0)
        Tick();
    return !Interrupted();
}

const CSearchRun::CImpl::SPartition* CSearchRun::CImpl::PartitionOf(std::uint64_t key)
{
    const auto found = m_partitions.find(key);
    if (found != m_partitions.end())
        return &found->second;
    SPartition partition;
    const std::span<const std::uint32_t> chain = m_index->Chain(key);
    for (const std::uint32_t id : chain) {
        XXH128_hash_t digest;
        if (m_content.TargetPrefix(id, digest))
            partition.byPrefix[digest].push_back(id);
        if (!Tick())
            return nullptr;
    }
    return &m_partitions.emplace(key, std::move(partition)).first->second;
}

void CSearchRun::CImpl::CompareWithTargets()
{
    if (m_aheadVisit && !m_aheadVisit->deferred) {
        ReplayVisit(*m_aheadVisit);
        return;
    }
    // The source's name is folded once, for its key and all its candidates.
    m_sourceName.Set(m_options.name || m_options.extension ? m_source.Name() : std::string_view());
    const std::uint64_t key = m_index->KeyOf(m_source, m_sourceName.key);
    const std::span<const std::uint32_t> chain = m_index->Chain(key);
    if (!m_options.content) {
        VisitWithSelf(chain);
        return;
    }
    // The source shares what is known of a target only when proven to be it.
    std::uint32_t self = m_selfFirst;
    if (self != CSameFileTable::kNone) {
        m_index->LoadFacts(self, m_target);
        if (!IsSameFile(m_source, m_target) ||
            std::binary_search(m_refuted.begin(), m_refuted.end(), self))
            self = CSameFileTable::kNone;
    }
    m_content.BeginSource(m_source, self);
    // Under Content only targets whose first block agrees can be equal, and
    // the source file itself wherever it is listed, even when it cannot be read.
    // The targets first: a small source then meets their classes' bytes.
    const SPartition* partition = chain.empty() ? nullptr : PartitionOf(key);
    if (!chain.empty() && !partition)
        return;
    XXH128_hash_t digest;
    if (!partition || !m_content.SourcePrefix(digest)) {
        VisitWithSelf({});
        return;
    }
    const auto same = partition->byPrefix.find(digest);
    VisitWithSelf(same == partition->byPrefix.end() ? std::span<const std::uint32_t>()
                                                    : std::span<const std::uint32_t>(same->second));
}

void CSearchRun::CImpl::VisitWithSelf(std::span<const std::uint32_t> ids)
{
    const std::uint32_t self = m_selfFirst;
    if (self == CSameFileTable::kNone) {
        m_selfFree = true;
        VisitTargets(ids);
        m_selfFree = false;
        return;
    }
    CSameFileComparer itself;
    MergeSelf(self, ids, m_source, m_sourceName.key, m_target, itself, m_merged);
    if (m_merged.empty()) {
        VisitTargets(ids);
        return;
    }
    // Visiting may not touch m_merged: a source's visits end before the next one's.
    VisitTargets(m_merged);
}

void CSearchRun::CImpl::MergeSelf(std::uint32_t self, std::span<const std::uint32_t> ids,
                                  const CFileRecord& source, const SNameKey& sourceName,
                                  CFileRecord& target, IContentComparer& contents,
                                  std::vector<std::uint32_t>& merged) const
{
    merged.clear();
    std::size_t next = 0;
    for (; self != CSameFileTable::kNone; self = m_same.Next(self)) {
        const auto at =
            std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end(), self);
        if (at != ids.end() && *at == self)
            continue;
        // Only an entry the tests would pass: its name may differ.
        m_index->LoadFacts(self, target);
        if (!m_refuted.empty() && std::binary_search(m_refuted.begin(), m_refuted.end(), self))
            target.unproven = true;
        if (!IsSimilarWith(m_options, source, sourceName, target, contents))
            continue;
        const auto upTo = static_cast<std::size_t>(at - ids.begin());
        merged.insert(merged.end(), ids.begin() + static_cast<std::ptrdiff_t>(next),
                      ids.begin() + static_cast<std::ptrdiff_t>(upTo));
        merged.push_back(self);
        next = upTo;
    }
    if (!merged.empty())
        merged.insert(merged.end(), ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end());
}

void CSearchRun::CImpl::VisitTargets(std::span<const std::uint32_t> ids)
{
    if (m_stretches) {
        VisitInStretches(ids);
        return;
    }
    // The records of a chain lie anywhere in the index; asking for them a
    // few visits ahead hides most of the wait for memory.
    constexpr std::size_t kAhead = 4;
    const std::size_t n = ids.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 3 * kAhead < n)
            m_index->PrefetchEntry(ids[i + 3 * kAhead]);
        if (i + 2 * kAhead < n)
            m_index->PrefetchName(ids[i + 2 * kAhead]);
        if (i + kAhead < n)
            m_index->PrefetchFolder(ids[i + kAhead]);
        if (!VisitTarget(ids[i]))
            return;
    }
}

namespace {

// Memos are kept of runs of at least this many candidates, a few at a time.
constexpr std::size_t kMemoFrom = kCandidatesPerStretch;
constexpr std::size_t kMemos = 4;

} // namespace

bool CSearchRun::CImpl::StillHolds(const SStretchMemo& memo) const
{
    return !m_options.content || (memo.sourceClass == m_content.SourceClass() &&
                                  memo.generation == m_content.ClassGeneration());
}

CSearchRun::CImpl::SStretchMemo* CSearchRun::CImpl::FindMemo(std::span<const std::uint32_t> ids,
                                                             std::size_t from)
{
    for (SStretchMemo& memo : m_memos) {
        if (memo.complete && memo.ids == ids.data() && memo.count == ids.size() &&
            memo.from == from && memo.size == m_source.size && StillHolds(memo))
            return &memo;
    }
    return nullptr;
}

CSearchRun::CImpl::SStretchMemo& CSearchRun::CImpl::StartMemo(std::span<const std::uint32_t> ids,
                                                              std::size_t from)
{
    // One given up, or else the oldest, makes room. Never moved: a visit
    // holds the one it records into.
    m_memos.reserve(kMemos);
    SStretchMemo* free = nullptr;
    for (SStretchMemo& memo : m_memos) {
        if (!memo.complete) {
            free = &memo;
            break;
        }
    }
    if (!free && m_memos.size() < kMemos)
        free = &m_memos.emplace_back();
    if (!free)
        free = &m_memos[m_nextMemo++ % m_memos.size()];
    SStretchMemo& memo = *free;
    memo.complete = false;
    memo.ids = ids.data();
    memo.count = ids.size();
    memo.from = from;
    memo.size = m_source.size;
    memo.sourceClass = m_options.content ? m_content.SourceClass() : -1;
    memo.generation = m_options.content ? m_content.ClassGeneration() : 0;
    memo.matched.clear();
    memo.matchedPerStretch.clear();
    memo.folderFile.clear();
    return memo;
}

bool CSearchRun::CImpl::EndStretch(std::span<const std::uint32_t> matched, std::uint32_t lastId,
                                   bool folderFile)
{
    if (!matched.empty()) {
        m_run.m_store.RecordMatchRun(m_source, matched, m_newSource, m_host);
        NoteMatches(matched);
    }
    if (m_showTarget) {
        m_currentTarget.clear();
        m_index->AppendFullPath(lastId, m_currentTarget);
        m_host.ShowCurrentFile(ESide::Target, m_currentTarget);
    }
    // Set items that are files are compared without dispatching, as in a
    // visit of one.
    if (folderFile)
        Pump();
    else
        Tick();
    return !Interrupted();
}

bool CSearchRun::CImpl::Replay(const SStretchMemo& memo, std::span<const std::uint32_t> ids)
{
    std::size_t i = memo.from;
    std::size_t at = 0;
    for (std::size_t k = 0; k < memo.matchedPerStretch.size(); ++k) {
        i = std::min(ids.size(), i + kCandidatesPerStretch);
        const std::size_t count = memo.matchedPerStretch[k];
        if (!EndStretch(std::span<const std::uint32_t>(memo.matched).subspan(at, count), ids[i - 1],
                        memo.folderFile[k] != 0))
            return false;
        at += count;
    }
    return true;
}

void CSearchRun::CImpl::VisitInStretches(std::span<const std::uint32_t> ids)
{
    constexpr std::size_t kAhead = 16;
    const bool names = m_options.name || m_options.extension;
    searchrun::CKnownComparer known(m_content);
    const SNameKey sourceName = m_sourceName.key;
    const std::size_t n = ids.size();
    // Without names, times or the file itself among the candidates, a pair's
    // answer depends on the source's size and class alone.
    const bool memos =
        m_selfFree && m_source.inode != 0 && !names && !m_options.created && !m_options.modified;
    SStretchMemo* recording = nullptr;
    // Most chains under names end before the prefetches below, made a
    // distance ahead, would help: their first entries are all asked for at
    // once, so the misses overlap, and then their names.
    const std::size_t entriesFirst = std::min(n, 2 * kAhead);
    for (std::size_t k = 0; k < entriesFirst; ++k)
        m_index->PrefetchEntry(ids[k]);
    if (names) {
        const std::size_t namesFirst = std::min(n, kAhead);
        for (std::size_t k = 0; k < namesFirst; ++k)
            m_index->PrefetchName(ids[k]);
    }
    std::size_t i = 0;
    while (i < n) {
        // Under Content a source not yet in a class meets a candidate that
        // needs reading first.
        if (memos && !recording && n - i >= kMemoFrom &&
            (!m_options.content || m_content.SourceClass() >= 0)) {
            if (const SStretchMemo* memo = FindMemo(ids, i)) {
                Replay(*memo, ids);
                return;
            }
            recording = &StartMemo(ids, i);
        }
        const std::size_t end = std::min(n, i + kCandidatesPerStretch);
        const std::size_t begin = i;
        bool folderFile = false;
        bool deferred = false;
        m_matched.clear();
        for (; i < end; ++i) {
            // The entry first; a name is asked for once its entry is near.
            if (i + 2 * kAhead < n)
                m_index->PrefetchEntry(ids[i + 2 * kAhead]);
            if (names && i + kAhead < n)
                m_index->PrefetchName(ids[i + kAhead]);
            const std::uint32_t id = ids[i];
            m_index->LoadFacts(id, m_target);
            if (!m_refuted.empty() && std::binary_search(m_refuted.begin(), m_refuted.end(), id))
                m_target.unproven = true;
            if (!(m_filter.skipSameFile && m_source.SameInodeAs(m_target))) {
                known.Aim(id);
                const int similar = IsSimilarWith(m_options, m_source, sourceName, m_target, known);
                if (known.Deferred()) {
                    known.ClearDeferred();
                    deferred = true;
                    break;
                }
                if (similar)
                    m_matched.push_back(id);
            }
            folderFile = folderFile || !m_index->IsItemFile(id);
        }
        if (recording) {
            if (deferred) {
                recording = nullptr;
            } else {
                recording->matched.insert(recording->matched.end(), m_matched.begin(),
                                          m_matched.end());
                recording->matchedPerStretch.push_back(
                    static_cast<std::uint32_t>(m_matched.size()));
                recording->folderFile.push_back(folderFile ? 1 : 0);
            }
        }
        if (i > begin && !EndStretch(m_matched, ids[i - 1], folderFile))
            return;
        // A pair that needs its files read is visited alone, in its place.
        if (deferred && !VisitTarget(ids[i++]))
            return;
    }
    // A pump may have taken in what a worker read: the memo holds only if no
    // class changed meanwhile.
    if (recording && StillHolds(*recording))
        recording->complete = true;
}

} // namespace kin
