#pragma once

#include "FileFacts.h"
#include "SearchTypes.h"
#include "TargetCatalog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kin {

// The target set, listed once: a folder table, one arena of names and the
// facts of each file, in the order the walk met them (a file's id is that
// position). Once the options of a run are known, BuildKeys chains the files
// by a hash of the cheap keys the options make necessary, so the files that
// can be similar to a source file are found without looking at the others.
class CTargetIndex final : public ITargetCatalog
{
public:
    CTargetIndex();
    ~CTargetIndex() override;

    std::uint32_t AddFolder(std::string_view path);
    // `folder` is an id from AddFolder; the file's path is the two joined.
    void AddFile(std::uint32_t folder, std::string_view name, const SFileFacts& facts);
    // A set item that is a file: its path is kept exactly as given.
    void AddItemFile(std::string_view path, const SFileFacts& facts);

    std::uint32_t Count() const override { return m_count; }
    void Load(std::uint32_t id, CFileRecord& record) const override;
    std::string FullPath(std::uint32_t id) const override;
    void AppendFullPath(std::uint32_t id, std::string& out) const override;
    std::string_view Name(std::uint32_t id) const;
    std::uint64_t Device(std::uint32_t id) const;
    std::uint64_t Inode(std::uint32_t id) const;
    // A file that was itself a set item, not found in a folder.
    bool IsItemFile(std::uint32_t id) const { return Entry(id).itemFile; }

    // Chains every file under its key. `tick` is called now and then and
    // returns false to give up (the index is then left without keys).
    bool BuildKeys(const COptionSet& options, const std::function<bool()>& tick);

    // The key a file with these facts would have under the options given to
    // BuildKeys; files similar to it share it.
    std::uint64_t KeyOf(const CFileRecord& record) const;
    // The first file of the chain of `key`, then the next one each time, in
    // ascending id order; kNone ends a chain.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t First(std::uint64_t key) const;
    std::uint32_t Next(std::uint32_t id) const { return m_next[id]; }

    std::size_t MemoryUsed() const;

private:
    struct SEntry
    {
        std::uint64_t size;
        std::int64_t modified;
        std::int64_t created;
        std::uint64_t device;
        std::uint64_t inode;
        std::uint64_t nameStart;
        std::uint32_t folder;
        std::uint32_t modifiedNanos;
        std::uint16_t nameLength;
        bool createdKnown;
        bool itemFile;
    };
    struct SSlot
    {
        std::uint64_t key;
        std::uint32_t head;
        std::uint32_t tail;
    };

    // Entries live in fixed blocks: growing never copies them, and the last
    // block is the only one partly unused.
    static constexpr std::uint32_t kBlockShift = 12;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockShift;
    const SEntry& Entry(std::uint32_t id) const
    {
        return m_blocks[id >> kBlockShift][id & (kBlockSize - 1)];
    }
    void Append(std::uint32_t folder, std::string_view name, const SFileFacts& facts,
                bool itemFile);
    std::uint64_t Key(std::string_view name, std::uint64_t size, bool createdKnown,
                      std::int64_t created, std::uint64_t device, std::uint64_t inode,
                      std::int64_t modified) const;

    std::vector<std::unique_ptr<SEntry[]>> m_blocks;
    std::uint32_t m_count = 0;
    std::string m_names;
    std::string m_folderPaths;
    std::vector<std::uint64_t> m_folderStarts;

    COptionSet m_options;
    std::vector<SSlot> m_slots;
    std::vector<std::uint32_t> m_next;
};

} // namespace kin
