#include "SearchRunImpl.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace kin {

int searchrun::ListingThreads(int setting)
{
    if (setting == 1)
        return 0;
    if (setting > 1)
        return setting;
    // Listing both trees of 200,000 small files (bench/listing) gains up to
    // one helper fewer than the cores; beyond four helpers the kernel's locks
    // on the folders, and on a busy machine the other work, take back what
    // more threads gain (fifteen list slower than four). The same holds for
    // the counting passes and the source walk.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 2u, 5u)) - 1;
}

int searchrun::KeyThreads(int setting)
{
    if (setting >= 1)
        return setting;
    // Pure computing over the index in memory: four threads make it a small
    // part of the run (0.12 s alone at 500,000 files under Name), and more
    // only compete with the rest of a busy machine.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

bool CSearchRun::CImpl::AcceptItem(const std::string& item, const SFileFacts& facts)
{
    // A file of a pseudo file system claims a size its reads need not keep
    // (often 0 with content); no walk enters such a folder either.
    if (!m_pseudo.Contains(facts.device))
        return true;
    Report(item, EOPNOTSUPP,
           facts.kind == EEntryKind::Folder ? EUnreadKind::Folder : EUnreadKind::File);
    return false;
}

void CSearchRun::CImpl::CountSet(const std::vector<std::string>& items, std::uint32_t& total,
                                 bool index)
{
    // The source count lists the files for reading ahead only when asked to;
    // what it counts is the same either way.
    CTargetIndex* const list = index ? m_index.get() : m_sourceList.get();
    const bool factsCount = index || m_filter.ChecksSize();
    const CTreeWalker::FileFn file = [&](const CFolderEntries& folder, std::size_t i,
                                         std::uint32_t) {
        if (factsCount || list) {
            SFileFacts facts;
            if (!folder.StatEntry(i, facts)) {
                if (index)
                    Report(folder.ChildPath(i), errno, EUnreadKind::File);
                if (factsCount)
                    return true;
            } else if (facts.kind != EEntryKind::File || !m_filter.AdmitsSize(facts.size)) {
                if (factsCount)
                    return true;
            } else if (list) {
                list->AddFile(folder.TableId(), folder.Name(i), facts);
            }
        }
        ++total;
        Pump();
        return !Interrupted();
    };
    m_walker.SetListingThreads(searchrun::ListingThreads(m_run.ThreadCount()),
                               [this] { return Tick(); });
    m_walker.SetFileFactsWanted(factsCount || list);
    for (const std::string& item : items) {
        if (Interrupted())
            break;
        SFileFacts facts;
        const bool known = StatPath(item, true, facts);
        if (known && !AcceptItem(item, facts))
            continue;
        if (!known || facts.kind == EEntryKind::Folder) {
            if (list) {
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
}

} // namespace kin
