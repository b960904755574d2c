#pragma once

#include "FileFacts.h"

#include <string>
#include <string_view>
#include <vector>

namespace kin {

// One folder level, read whole when opened: its real directories and regular
// files in the order the file system gives them, "." and ".." skipped,
// everything else (links, pipes, sockets, devices) left out, kinds decided
// without following links. Reading the level at once lets a walk close the
// folder before it descends, so ten thousand nested folders do not need ten
// thousand descriptors.
class CFolderEntries
{
public:
    CFolderEntries() = default;
    ~CFolderEntries();
    CFolderEntries(const CFolderEntries&) = delete;
    CFolderEntries& operator=(const CFolderEntries&) = delete;

    // Opens a folder given as a path; links in the path are followed, as for a
    // set item. Returns false (with Error() set) when it cannot be listed.
    bool Read(const std::string& path);

    // Opens the entry `name` of an already open folder `parent` without
    // following a link in its place.
    bool ReadChild(const CFolderEntries& parent, std::size_t index);

    std::size_t Count() const { return m_kinds.size(); }
    std::string_view Name(std::size_t index) const;
    EEntryKind Kind(std::size_t index) const { return m_kinds[index]; }
    std::string ChildPath(std::size_t index) const;

    const std::string& Path() const { return m_path; }
    // Facts of the folder itself (device and inode for the cycle rule).
    const SFileFacts& Facts() const { return m_facts; }
    int Error() const { return m_error; }

    // Facts of one entry, links not followed. Uses the open folder while it
    // is open, the full path after Close().
    bool StatEntry(std::size_t index, SFileFacts& facts) const;

    // Releases the descriptor; names and kinds stay readable.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    bool ReadOpened(int fd, std::string path);

    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
    SFileFacts m_facts;
    std::string m_names;                 // every name, each followed by a NUL
    std::vector<std::uint32_t> m_starts; // where each name begins in m_names
    std::vector<EEntryKind> m_kinds;
};

} // namespace kin
