#pragma once

#include "platform/FileFacts.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kin {

// The folders a walk entered, each with its parent, its name there and the
// device and inode it had when listed, so any of them can be reached again
// from its parent's descriptor instead of by a full path: depth and the
// path-length limit lose nothing, and a folder swapped for a link or another
// folder since is refused, not followed. A bounded number of descriptors
// stay open, far fewer than the open-file limit, whatever the number of
// folders: the least recently used one is given up first, but a folder whose
// subfolders are open only after every folder without any, since reaching
// any folder again starts from its nearest open ancestor.
//
// Not thread-safe: one walk or one run's reading uses a table at a time.
class CFolderTable
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    CFolderTable();
    ~CFolderTable();
    CFolderTable(const CFolderTable&) = delete;
    CFolderTable& operator=(const CFolderTable&) = delete;

    // A folder given as a set item, reached again by its path (links in it
    // followed, as for any set item).
    std::uint32_t AddRoot(std::string_view path, const SDeviceInode& id);
    // A folder found in `parent` under `name`, never reached through a link.
    std::uint32_t AddChild(std::uint32_t parent, std::string_view name, const SDeviceInode& id);
    // The folder part of a file given as a set item, kept exactly as given
    // (slash included) so that joining gives the item back; it is never
    // opened: the file is opened by its whole path.
    std::uint32_t AddItemFolder(std::string_view path);

    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_folders.size()); }
    std::string_view Path(std::uint32_t id) const;
    // The path of `name` inside the folder, appended to `out`.
    void AppendChildPath(std::uint32_t id, std::string_view name, std::string& out) const;
    std::string ChildPath(std::uint32_t id, std::string_view name) const;
    bool IsItemFolder(std::uint32_t id) const { return m_folders[id].itemFolder; }
    // The set item a folder was found below (itself for a root).
    std::uint32_t RootOf(std::uint32_t id) const
    {
        while (m_folders[id].parent != kNone)
            id = m_folders[id].parent;
        return id;
    }
    // The folder it was found in; kNone for a set item and an item folder.
    std::uint32_t Parent(std::uint32_t id) const { return m_folders[id].parent; }

    // An open descriptor of the folder, owned by the table and valid until
    // the next call on it; -1 with `error` set when the folder cannot be
    // reached or is not the one listed any more (ESTALE).
    int Descriptor(std::uint32_t id, int& error) const;
    // Hands the table a descriptor just opened for `id`.
    void Adopt(std::uint32_t id, int fd) const;
    // Closes every descriptor the table holds; folders stay reachable.
    void CloseAll() const;
    std::size_t OpenCount() const { return m_open; }
    // The open descriptors allowed at once.
    void SetCapacity(std::size_t capacity);

    void Clear();
    std::size_t MemoryUsed() const;

    // The soft limit of open files, 1024 where none is set.
    static std::size_t OpenFileLimit();

    // For when the process has run out of descriptors (EMFILE, ENFILE):
    // every table made on the calling thread gives back half of those it
    // holds, and keeps to that many from then on, so the open that failed
    // can be tried again. False when none had any to give.
    static bool GiveBackDescriptors();
    // Runs `open` (returning a descriptor, or -1 with errno set) until it
    // succeeds, fails otherwise, or no table has a descriptor left to give.
    // `open` must take any descriptor of a table it needs afresh each time.
    template <typename Open> static int OpenGivingBack(Open open)
    {
        // Halving a thousand descriptors leaves none within a dozen rounds.
        for (int round = 0;; ++round) {
            const int fd = open();
            if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || round == 16 ||
                !GiveBackDescriptors())
                return fd;
        }
    }

    // Asks for the memory Path(id) reads: the folder's record, then its path.
    void PrefetchFolder(std::uint32_t id) const { __builtin_prefetch(m_folders.data() + id); }
    void PrefetchPath(std::uint32_t id) const
    {
        __builtin_prefetch(m_paths.data() + m_folders[id].pathStart);
    }

private:
    struct SFolder
    {
        std::uint64_t pathStart;
        std::uint32_t pathLength;
        std::uint32_t parent;
        std::uint64_t device;
        std::uint64_t inode;
        std::uint32_t nameStart; // within the path
        bool itemFolder;
    };
    struct SDescriptorSlot
    {
        std::uint32_t folder;
        int fd;
        std::uint32_t newer; // neighbours in the order of use
        std::uint32_t older;
        bool inner; // on the list of folders with open subfolders
    };
    std::uint32_t Append(std::string_view path, std::uint32_t parent, std::uint32_t nameStart,
                         const SDeviceInode& id, bool itemFolder);
    int Reopen(std::uint32_t id, int& error) const;
    void Touch(std::uint32_t slot) const;
    void PushNewest(std::uint32_t slot) const;
    void Unlink(std::uint32_t slot) const;
    void Release(std::uint32_t slot) const;
    // Moves an open folder between the two lists when it gains its first open
    // subfolder or loses its last.
    void ChildOpened(std::uint32_t parent) const;
    void ChildClosed(std::uint32_t parent) const;
    std::uint32_t Victim() const;

    std::vector<SFolder> m_folders;
    std::string m_paths;
    std::size_t m_capacity;
    // Descriptors in the order of use, in two lists: [0] folders with no open
    // subfolder, given up first, and [1] the others.
    mutable std::vector<std::uint32_t> m_slotOf;       // per folder, kNone when closed
    mutable std::vector<std::uint32_t> m_openChildren; // per folder
    mutable std::vector<SDescriptorSlot> m_slots;
    mutable std::vector<std::uint32_t> m_free;
    std::thread::id m_thread; // the one it was made on
    mutable std::uint32_t m_newest[2] = {kNone, kNone};
    mutable std::uint32_t m_oldest[2] = {kNone, kNone};
    mutable std::size_t m_open = 0;
};

// Where a listed file can be opened again: the folder it was found in and the
// table that reaches that folder. A file given by its path (no table, or an
// item folder) is opened by that path.
struct SFileLocation
{
    const CFolderTable* folders = nullptr;
    std::uint32_t folder = 0;
};

} // namespace kin
