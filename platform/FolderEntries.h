#pragma once

#include "platform/FileFacts.h"

#include <functional>
#include <stop_token>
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
class CFolderTable;

// Opens a folder for listing, without moving its access time where allowed.
// `followLinks` false refuses a link in place of the last component.
int OpenFolderAt(int at, const char* path, bool followLinks);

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

    // Lists the folder `id` of a table from the descriptor the table holds
    // for it (just opened, so read from its start); `facts` are the folder's
    // own. Entry facts are then taken through the table.
    bool ReadFromTable(const CFolderTable& table, std::uint32_t id, const SFileFacts& facts);
    std::uint32_t TableId() const { return m_tableId; }

    // Opens the entry `name` of the open folder `parentFd` (never through a
    // link) and lists it; `path` is its path, for messages. False with
    // Error() set when it cannot be opened or is no folder.
    // With `stop`, the reading ends within a few thousand entries of a stop
    // being asked for (a listing read ahead on another thread), what was read
    // kept and Error() ECANCELED.
    // `admit`, when given, judges the folder once it is open, before any
    // entry is read: refused, it is closed and ReadAt returns false with
    // Refused() set.
    using AdmitFn = std::function<bool(int fd, const SFileFacts& facts)>;
    bool ReadAt(int parentFd, const std::string& name, std::string path,
                const std::stop_token* stop = nullptr, const AdmitFn& admit = {});
    bool Refused() const { return m_refused; }
    // Asked, on the reading thread, as often as a stop is looked at (see
    // ReadAt) while the folder is read: false ends the reading as a stop
    // does. For the walk's own thread, which has no stop token; kept until
    // changed.
    void SetGoOn(const std::function<bool()>* goOn) { m_goOn = goOn; }
    // Takes the facts of every file entry now, so StatEntry answers from
    // them without the descriptor (a listing read ahead on another thread);
    // with `stop`, as ReadAt.
    void TakeEntryFacts(const std::stop_token* stop = nullptr);
    // Hands the descriptor over to a table: the folder is `id` there now.
    void MoveToTable(const CFolderTable& table, std::uint32_t id);

    std::size_t Count() const { return m_kinds.size(); }
    // The bytes its entries take.
    std::size_t MemoryUsed() const;
    std::string_view Name(std::size_t index) const;
    EEntryKind Kind(std::size_t index) const { return m_kinds[index]; }
    std::string ChildPath(std::size_t index) const;

    const std::string& Path() const { return m_path; }
    // Facts of the folder itself (device and inode for the cycle rule).
    const SFileFacts& Facts() const { return m_facts; }
    int Error() const { return m_error; }

    // Facts of one entry, links not followed, taken relative to the folder's
    // descriptor (never by a full path); false with errno set when it fails.
    bool StatEntry(std::size_t index, SFileFacts& facts) const;

    // Entries left out of the listing that a user would want to hear of: a
    // symbolic link (error 0), or an entry whose kind could not be told
    // (the error of taking its facts). Pipes, sockets and devices are not
    // among them.
    std::size_t LeftOutCount() const { return m_leftOut.size(); }
    std::string_view LeftOutName(std::size_t index) const;
    int LeftOutError(std::size_t index) const { return m_leftOut[index].error; }

    // Releases the descriptor; names and kinds stay readable, entry facts
    // can no longer be taken.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    bool ReadOpened(int fd, std::string path, const std::stop_token* stop = nullptr,
                    const AdmitFn& admit = {});
    bool ReadNames(int fd, const std::stop_token* stop = nullptr);
    void Reset(std::string path);
    bool Stopped(const std::stop_token* stop) const
    {
        return (stop && stop->stop_requested()) || (m_goOn && *m_goOn && !(*m_goOn)());
    }

    int m_fd = -1;
    const CFolderTable* m_table = nullptr;
    std::uint32_t m_tableId = 0;
    int m_error = 0;
    bool m_refused = false;
    const std::function<bool()>* m_goOn = nullptr;
    std::string m_path;
    SFileFacts m_facts;
    std::string m_names;                 // every name, each followed by a NUL
    std::vector<std::uint32_t> m_starts; // where each name begins in m_names
    std::vector<EEntryKind> m_kinds;
    // Filled by TakeEntryFacts: each entry's facts, or the error of taking them.
    std::vector<SFileFacts> m_entryFacts;
    std::vector<int> m_entryErrors;
    struct SLeftOut
    {
        std::uint32_t start; // in m_leftOutNames, each name followed by a NUL
        int error;
    };
    std::vector<SLeftOut> m_leftOut;
    std::string m_leftOutNames;
};

} // namespace kin
