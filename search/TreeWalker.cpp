#include "TreeWalker.h"

#include "KinPaths.h"
#include "WalkFilter.h"

#include <cerrno>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kin {

namespace {

struct SFolderKey
{
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const SFolderKey&) const = default;
};

struct SFolderKeyHash
{
    std::size_t operator()(const SFolderKey& key) const
    {
        return std::hash<std::uint64_t>()(key.inode * 0x9E3779B97F4A7C15ull ^ key.device);
    }
};

struct SFrame
{
    CFolderEntries entries;
    std::size_t next = 0;
    std::uint32_t tag = 0;
    std::string relative; // below the set item, when the filter needs it
};

SFolderKey KeyOf(const CFolderEntries& entries)
{
    return {entries.Facts().device, entries.Facts().inode};
}

} // namespace

CTreeWalker::CTreeWalker(const CPseudoDevices& pseudo, ReportFn report)
    : m_pseudo(pseudo), m_report(std::move(report))
{
}

bool CTreeWalker::Walk(const std::string& folderPath, const EnterFn& enter, const FileFn& file)
{
    std::vector<std::unique_ptr<SFrame>> stack;
    std::unordered_set<SFolderKey, SFolderKeyHash> onPath;

    auto root = std::make_unique<SFrame>();
    if (!root->entries.Read(folderPath)) {
        if (m_report)
            m_report(folderPath, root->entries.Error());
        return true;
    }
    if (root->entries.Error() != 0 && m_report)
        m_report(root->entries.Path(), root->entries.Error());
    if (m_pseudo.Contains(root->entries.Facts().device))
        return true;
    onPath.insert(KeyOf(root->entries));
    root->tag = enter ? enter(root->entries) : 0;
    stack.push_back(std::move(root));

    while (!stack.empty()) {
        SFrame& frame = *stack.back();
        if (frame.next == frame.entries.Count()) {
            onPath.erase(KeyOf(frame.entries));
            stack.pop_back();
            continue;
        }
        const std::size_t index = frame.next++;
        if (m_filter && !m_filter->AdmitsEntry(frame.relative, frame.entries.Name(index)))
            continue;
        if (frame.entries.Kind(index) == EEntryKind::File) {
            if (!file(frame.entries, index, frame.tag))
                return false;
            continue;
        }
        if (m_filter && m_filter->oneFileSystem) {
            SFileFacts facts;
            if (!frame.entries.StatEntry(index, facts) ||
                facts.device != stack.front()->entries.Facts().device)
                continue;
        }
        auto child = std::make_unique<SFrame>();
        if (!child->entries.ReadChild(frame.entries, index)) {
            // A link or other entry swapped in for the folder is not ours to report.
            if (m_report && child->entries.Error() != ELOOP && child->entries.Error() != ENOTDIR)
                m_report(child->entries.Path(), child->entries.Error());
            continue;
        }
        if (child->entries.Error() != 0 && m_report)
            m_report(child->entries.Path(), child->entries.Error());
        const SFolderKey key = KeyOf(child->entries);
        if (key.device != frame.entries.Facts().device && m_pseudo.Contains(key.device))
            continue;
        if (!onPath.insert(key).second)
            continue;
        if (stack.size() >= kOpenDepth)
            frame.entries.Close();
        child->tag = enter ? enter(child->entries) : 0;
        if (m_filter && m_filter->NeedsRelativePath())
            child->relative = frame.relative.empty()
                                  ? std::string(frame.entries.Name(index))
                                  : JoinPath(frame.relative, frame.entries.Name(index));
        stack.push_back(std::move(child));
    }
    return true;
}

} // namespace kin
