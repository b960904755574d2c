#include "search/SearchRunImpl.h"

#include "content/Disks.h"
#include "platform/CpuBudget.h"
#include "platform/Threads.h"

#include <algorithm>
#include <cerrno>

namespace kin {

int searchrun::ListingThreads(int setting)
{
    if (setting == 1)
        return 0;
    if (setting > 1)
        return ThreadsWithinAddressSpace(setting);
    // Listing both trees of 200,000 small files (bench/listing): beyond six
    // helpers the kernel's locks on the folders, and on a busy machine the
    // other work, take back what more threads gain (on 15 cores, `--size
    // --modified`: four helpers 0.38 s, six 0.29 s, eight 0.32 s, fifteen
    // 0.33 s). Below that, one helper a free CPU: the helpers wait on the
    // kernel often enough that pinned to two CPUs, two helpers beside the
    // walk's thread still gain (bench/search/threads.sh). The same holds for
    // the counting passes and the source walk. With one CPU free the walk's
    // thread lists alone.
    const int budget = MachineCpuBudget(6);
    return budget > 1 ? ThreadsWithinAddressSpace(budget) : 0;
}

int searchrun::KeyThreads(int setting)
{
    if (setting >= 1)
        return std::max(1, ThreadsWithinAddressSpace(setting));
    // Pure computing over the index in memory: four threads make it a small
    // part of the run (0.12 s alone at 500,000 files under Name), and more
    // only compete with the rest of a busy machine.
    return std::max(1, ThreadsWithinAddressSpace(MachineCpuBudget(4)));
}

bool CSearchRun::CImpl::AcceptItem(const std::string& item, const SFileFacts& facts)
{
    // A file of a pseudo file system claims a size its reads need not keep
    // (often 0 with content); no walk enters such a folder either.
    if (!m_pseudo.RefusesPath(item, facts.device))
        return true;
    Report(item, EOPNOTSUPP,
           facts.kind == EEntryKind::Folder ? EUnreadKind::Folder : EUnreadKind::File);
    return false;
}

void CSearchRun::CImpl::CountSet(const std::vector<std::string>& items, std::uint32_t& total,
                                 bool index)
{
    // The source count lists the files for reading ahead only when asked to;
    // what it counts is the same either way. With one thread free to read
    // (a busy machine) nothing is read ahead: the listing would only cost
    // every file's facts.
    if (!index && m_sourceList && ChooseReadThreads(m_run.ThreadCount()) <= 1)
        m_sourceList.reset();
    CListing* const list = index ? m_index.get() : m_sourceList.get();
    SSourceWalk* kept = index ? nullptr : m_sourceWalk.get();
    bool dropped = false;
    const bool factsCount = index || m_filter.ChecksSize();
    const auto keep = [&](const CFolderEntries& folder, std::size_t i, const SFileFacts& facts,
                          int error) {
        const std::string_view name = folder.Name(i);
        SSourceWalk::SFile& entry = kept->files.emplace_back();
        entry.facts = facts;
        entry.nameStart = kept->names.size();
        entry.folder = folder.TableId();
        entry.nameLength = static_cast<std::uint32_t>(name.size());
        entry.error = error;
        kept->names.append(name);
        // Kept within a bound: a source larger than that is listed again by
        // the walk, which costs time but holds nothing beyond one folder.
        if (kept->files.capacity() * sizeof(SSourceWalk::SFile) + kept->names.capacity() >
            m_run.m_keptSourceBytes) {
            std::vector<SSourceWalk::SFile>().swap(kept->files);
            std::string().swap(kept->names);
            kept = nullptr;
            dropped = true;
        }
    };
    const CTreeWalker::FileFn file = [&](const CFolderEntries& folder, std::size_t i,
                                         std::uint32_t) {
        if (factsCount || list || kept) {
            SFileFacts facts;
            if (!folder.StatEntry(i, facts)) {
                // Counted all the same: a file of the set that could not be
                // examined, whatever a filter would have said of it.
                const int error = errno != 0 ? errno : EIO;
                if (index)
                    Report(folder.ChildPath(i), error, EUnreadKind::File);
                if (kept)
                    keep(folder, i, facts, error);
            } else if (facts.kind != EEntryKind::File || !m_filter.AdmitsSize(facts.size)) {
                if (factsCount)
                    return true;
            } else {
                if (list)
                    list->AddFile(folder.TableId(), folder.Name(i), facts);
                if (kept)
                    keep(folder, i, facts, 0);
            }
        }
        ++total;
        Pump();
        return !Interrupted();
    };
    m_walker.SetListingThreads(searchrun::ListingThreads(m_run.ThreadCount()),
                               [this] { return Tick(); });
    m_walker.SetFileFactsWanted(factsCount || list || kept);
    if (kept)
        kept->items.resize(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        if (Interrupted())
            break;
        SFileFacts facts;
        const bool known = StatPath(item, true, facts);
        if (known && !AcceptItem(item, facts))
            continue;
        if (!known || facts.kind == EEntryKind::Folder) {
            if (kept) {
                // Walked into the run's source folders, which the records
                // of the walk refer to.
                SSourceWalk::SItem& walked = kept->items[k];
                walked.begin = kept->files.size();
                m_walker.Walk(item, m_sourceFolders, nullptr, file);
                walked.end = kept ? kept->files.size() : walked.begin;
                walked.walked = kept && !Interrupted();
            } else if (list) {
                m_walker.Walk(item, list->Folders(), nullptr, file);
            } else {
                CFolderTable folders;
                m_walker.Walk(item, folders, nullptr, file);
            }
        } else if (facts.kind == EEntryKind::File && m_filter.AdmitsSize(facts.size)) {
            if (list)
                list->AddItemFile(item, facts);
            ++total;
            Pump();
        }
    }
    m_walker.SetListingThreads(0, {});
    m_walker.SetFileFactsWanted(true);
    if (dropped) {
        // Nothing refers to the folders the count entered: the walk enters
        // them again.
        m_sourceWalk.reset();
        m_sourceFolders.Clear();
    }
}

} // namespace kin
