#pragma once

// The private side of CSavedSetSearch, shared by SavedSetSearch.cpp (the
// search and its Content test) and SavedSetSearchTargets.cpp (the target
// set: saved sets loaded, files listed now, saved files looked at again).

#include "savedset/SavedSetSearch.h"

#include "index/Listing.h"
#include "platform/FileReader.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "savedset/SavedSetFormat.h"
#include "search/SearchRun.h"
#include "search/Similarity.h"
#include "walk/TreeWalker.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kin {

class CSavedSetSearch::CImpl final : public IContentComparer
{
public:
    // What is known of a target's bytes.
    enum class EDigest : std::uint8_t
    {
        Known,   // saved, or taken now
        Unknown, // a file listed now, not digested yet
        Failed,  // a file listed now that could not be read
    };

    CImpl(CSavedSetSearch& owner)
        : m_owner(owner), m_host(owner.m_host), m_options(owner.m_run.Options()),
          m_filter(owner.m_run.Filter()),
          m_walker(m_pseudo, [this](const std::string& path, int error) {
              Report(path, error, EUnreadKind::Folder);
          })
    {
        m_walker.SetFilter(&m_filter);
        m_walker.SetLeftOutReport([this](const std::string& path, int error) {
            if (error == 0)
                m_host.ReportSkippedLink(path);
            else
                Report(path, error, EUnreadKind::File);
        });
    }

    ~CImpl() override
    {
        for (const SSavedRoot& root : m_roots)
            if (root.fd >= 0)
                ::close(root.fd);
    }

    void Run(const std::vector<std::string>& sources, const std::vector<STargetItem>& targets);

    int CompareContents(const CFileRecord& source, const CFileRecord& target) override;

private:
    bool KeepGoing()
    {
        if (m_owner.m_stopped)
            return false;
        if (m_owner.m_keepGoing && !m_owner.m_keepGoing())
            m_owner.m_stopped = true;
        return !m_owner.m_stopped;
    }
    void Report(const std::string& path, int error, EUnreadKind kind)
    {
        if (m_reported.insert(path).second)
            m_host.ReportUnreadable(path, error, kind);
    }
    bool AcceptItem(const std::string& item, const SFileFacts& facts)
    {
        if (!m_pseudo.RefusesPath(item, facts.device))
            return true;
        Report(item, EOPNOTSUPP,
               facts.kind == EEntryKind::Folder ? EUnreadKind::Folder : EUnreadKind::File);
        return false;
    }
    // Lists live items into `list` (source or target), folders walked.
    void ListItems(const std::vector<std::string>& items, CListing& list, bool source);
    bool LoadSaved(const std::string& path);
    // Every saved set of the target, in order; false when one is refused.
    bool LoadAllSaved(const std::vector<STargetItem>& targets);
    void CompareSource(std::uint32_t slot, CFileRecord& source);
    // False for a saved file found at its path now with other facts: the
    // saved set is stale there, and its facts prove nothing. A file not
    // found (the drive away) is taken as saved.
    bool StillAsSaved(std::uint32_t id, const CFileRecord& saved);

    CSavedSetSearch& m_owner;
    ISearchHost& m_host;
    const COptionSet m_options;
    const CWalkFilter m_filter;
    CPseudoDevices m_pseudo;
    CTreeWalker m_walker;
    std::unordered_set<std::string> m_reported;

    CListing m_sources;
    // The sources in walk order: an id of m_sources, or (with the top bit)
    // a place in m_unreadSources.
    std::vector<std::uint32_t> m_order;
    struct SUnread
    {
        std::string path;
        int error;
    };
    std::vector<SUnread> m_unreadSources;
    std::shared_ptr<CListing> m_targets = std::make_shared<CListing>();
    std::vector<SSha256> m_digests;
    std::vector<EDigest> m_digestStates;
    // For each target, its saved set item, or kLive.
    static constexpr std::uint32_t kLive = ~0u;
    std::vector<std::uint32_t> m_itemOf;
    struct SSavedRoot
    {
        std::string path;
        bool file = false;
        int fd = -2; // not opened yet
    };
    std::vector<SSavedRoot> m_roots;
    std::vector<std::uint8_t> m_fresh; // 0 not looked at, 1 as saved, 2 stale
    // Saved files not read when saved, told once the saved sets are loaded.
    std::vector<std::pair<std::string, std::string>> m_savedUnread;
    // Set to end a loading of saved sets on another thread.
    std::atomic<bool> m_cancel{false};

    std::uint32_t m_aim = 0;
    std::uint32_t m_listed = 0;
    // The source at hand's digest: 0 not taken, 1 known, 2 failed.
    int m_sourceDigestState = 0;
    SSha256 m_sourceDigest{};
    CFileRecord m_target;
};

} // namespace kin
