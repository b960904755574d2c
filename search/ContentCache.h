#pragma once

#include "FileRecord.h"
#include "Similarity.h"

#include <xxhash.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kin {

class CFileReader;
class IFileOpener;

// The Content test without reading a file once per pair. Each file (by
// device and inode) gets a digest of its first block and, when needed, of
// the whole file, each computed once; files whose digests agree are then
// compared byte for byte with one representative of their class of equal
// files, so the answer is exact. A file whose size or modification time is
// not what the listing said when it is opened or read again is left out:
// it equals nothing but itself.
class CContentCache final : public IContentComparer
{
public:
    // `tick` is called between blocks; false abandons the file at hand (its
    // comparison answers 0 and nothing about it is remembered).
    // `report` hears of each file that could not be opened or read.
    using ReportFn = std::function<void(const std::string& path, int error)>;
    CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report = {});
    ~CContentCache() override;

    int CompareContents(const CFileRecord& source, const CFileRecord& target) override;

    // A digest of the file's first block; false when it cannot be read.
    bool PrefixDigest(const CFileRecord& record, XXH128_hash_t& digest);

    static constexpr std::size_t kPrefixSize = 16 * 1024;
    static constexpr std::size_t kBlockSize = 1024 * 1024;

    // Opens of every kind so far (digests and confirmations).
    std::uint64_t OpenCount() const { return m_opens; }

private:
    enum class EState : std::uint8_t { Unknown, Prefix, Whole, Failed };
    using SFileKey = SDeviceInode;
    using SFileKeyHash = SDeviceInodeHash;
    // Files that can be equal share a size and a first block.
    struct SGroupKey
    {
        std::uint64_t size;
        std::uint64_t low;
        std::uint64_t high;
        bool operator==(const SGroupKey&) const = default;
    };
    struct SGroupKeyHash
    {
        std::size_t operator()(const SGroupKey& key) const
        {
            return key.low ^ key.size * 0x9E3779B97F4A7C15ull;
        }
    };
    struct SHashStateFree
    {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    struct SEntry
    {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::uint32_t modifiedNanos = 0;
        EState state = EState::Unknown;
        std::int32_t classId = -1;
        XXH128_hash_t prefix{};
        XXH128_hash_t whole{};
    };
    // Files confirmed equal byte for byte to one representative. A group of
    // one size and first block holding a single class needs no whole digests:
    // a newcomer is compared with the representative straight away. Once it
    // holds two, digests (the representatives' computed when first needed)
    // pick the one class worth confirming against.
    struct SClass
    {
        std::string path;
        SFileLocation where;
        SFileKey key;
        bool alive = true;
        // The representative's bytes, for a small file once a second file
        // of its size and digest turns up; empty until then.
        std::unique_ptr<char[]> bytes;
    };

    SEntry& EntryFor(const CFileRecord& record);
    static SGroupKey GroupOf(const SEntry& entry);
    // False when the file cannot be opened, is another file by now, or no
    // longer has the listed size and time.
    bool Open(CFileReader& reader, const SFileLocation& where, const std::string& path,
              const SFileKey& key, const SEntry& entry);
    void ReportFailure(const CFileReader& reader, const std::string& path);
    bool Unchanged(const CFileReader& reader, const SEntry& entry) const;
    // False when the file failed (its state says so) or was abandoned.
    bool WholeDigest(const SFileLocation& where, const std::string& path, const SFileKey& key,
                     SEntry& entry);
    // The class of equal files the record belongs to; -1 when it cannot be told.
    std::int32_t ClassOf(const CFileRecord& record, SEntry& entry);
    // A small file is read whole with its prefix, so its class is settled
    // from the bytes at hand without opening it again.
    void ClassOfSmall(const CFileRecord& record, SEntry& entry, const char* bytes);
    bool LoadRepresentative(SClass& rep, const SEntry& entry);
    // 1 equal, 0 differ, -1 the first file failed, -2 the second failed,
    // -3 abandoned. Files found equal learn their whole digest on the way.
    int CompareBytes(const SFileLocation& whereA, const std::string& pathA, const SFileKey& keyA,
                     SEntry& a, const SFileLocation& whereB, const std::string& pathB,
                     const SFileKey& keyB, SEntry& b);
    // After a difference in blocks `held` bytes long (still in the buffers,
    // not yet hashed), reads both files to the end for their digests.
    void FinishDigests(CFileReader& readerA, SEntry& a, CFileReader& readerB, SEntry& b,
                       std::size_t held);

    IFileOpener& m_opener;
    std::function<bool()> m_tick;
    ReportFn m_report;
    std::unordered_map<SFileKey, SEntry, SFileKeyHash> m_entries;
    std::unordered_map<SGroupKey, std::vector<std::int32_t>, SGroupKeyHash> m_groups;
    std::vector<SClass> m_classes;
    std::unique_ptr<char[]> m_blockA;
    std::unique_ptr<char[]> m_blockB;
    std::unique_ptr<XXH3_state_t, SHashStateFree> m_hash;
    std::unique_ptr<XXH3_state_t, SHashStateFree> m_hashB;
    std::uint64_t m_opens = 0;
    std::size_t m_heldBytes = 0; // small representatives' bytes in memory
};

} // namespace kin
