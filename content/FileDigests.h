#pragma once

#include "content/HeldBytes.h"

#include <xxhash.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace kin {

class CBlockCompare;
class CFileReader;
class CListing;
class IFileOpener;
struct CFileRecord;

namespace contentcache {

// Hears of each file that could not be opened or read.
using ReportFn = std::function<void(const std::string& path, int error)>;

// Opening and reading a file for the content cache: the check that it is
// the file listed, as it was read; its first-block, last-block and whole
// digests; and a file that fails, which equals nothing but itself from then
// on. The buffers and digest states of the walk's reading are kept here.
class CFileDigests
{
public:
    CFileDigests(IFileOpener& opener, const std::function<bool()>& tick, const ReportFn& report,
                 CFileStates& states, CFileClasses& classes, CHeldBytes& held);
    ~CFileDigests();
    CFileDigests(const CFileDigests&) = delete;
    CFileDigests& operator=(const CFileDigests&) = delete;

    void SetTargets(const CListing& index, int readThreads, bool diskAware);
    // The source compared from now on; its record must stay as it is.
    void BeginSource(const CFileRecord& source) { m_sourceRecord = &source; }

    const std::string& PathOf(FileRef ref);
    // Opens the file and checks it is the one listed and as it was read (an
    // unread file takes the facts it has now).
    EOutcome Open(FileRef ref, CFileReader& reader);
    // Whether a file not open now is still as read, looked at through its name.
    bool StillListedAsRead(FileRef ref);
    // The file could not be examined, told to `report` as `error` (see
    // UnreadReason): it equals nothing but itself from now on.
    void MarkFailed(FileRef ref, int error);
    void MarkFailed(FileRef ref, const CFileReader& reader);
    void Reset(FileRef ref);

    // The file's first block read through `reader` and digested: the bytes
    // (the whole file, for a small one, checked as read), or null when it
    // failed.
    const char* ReadPrefix(FileRef ref, CFileReader& reader);
    EOutcome WholeDigest(FileRef ref);
    EOutcome TailDigest(FileRef ref);

    // The reader of a file of this size by several threads; null when it is
    // read by the walk's thread alone.
    CBlockCompare* SharedReader(std::uint64_t size);
    // The file lies on a disk that seeks and the run reads such disks with
    // one reader: shared readers then take only what the page cache holds.
    bool OnSeekingDisk(FileRef ref);
    char* BlockA();
    char* BlockB();
    XXH3_state_t* Hash();
    XXH3_state_t* SecondHash();

    void CountOpen() { ++m_opens; }
    void CountRead(std::uint64_t bytes) { m_bytesRead += bytes; }
    std::uint64_t OpenCount() const { return m_opens; }
    std::uint64_t BytesRead() const { return m_bytesRead; }
    std::size_t MemoryUsed() const;

private:
    struct SHashStateFree
    {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    using HashState = std::unique_ptr<XXH3_state_t, SHashStateFree>;

    IFileOpener& m_opener;
    const std::function<bool()>& m_tick;
    const ReportFn& m_report;
    CFileStates& m_states;
    CFileClasses& m_classes;
    CHeldBytes& m_held;
    const CListing* m_index = nullptr;
    const CFileRecord* m_sourceRecord = nullptr;
    int m_readThreads = 1;
    bool m_diskAware = false;
    std::unordered_map<std::uint64_t, bool> m_seeks; // by device
    // Large files are read by several threads at once (see SharedReader).
    std::unique_ptr<CBlockCompare> m_blocks;

    std::string m_path;
    std::unique_ptr<char[]> m_blockA;
    std::unique_ptr<char[]> m_blockB;
    HashState m_hash;
    HashState m_hashB;
    std::uint64_t m_opens = 0;
    std::uint64_t m_bytesRead = 0;
};

} // namespace contentcache
} // namespace kin
