#pragma once

#include "index/FileCatalog.h"
#include "index/KeyChains.h"
#include "index/NameKey.h"
#include "index/OptionSet.h"
#include "platform/FileFacts.h"
#include "platform/FolderTable.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kin {

// A set as listed once: its folders, names and facts. The target set is
// listed so during its count, and the source set too when its first blocks
// are read ahead of the walk. A folder table, one arena of names and the
// facts of each file, in the order the walk met them (a file's id is that
// position). A name is folded once, as it is listed; its key is kept beside
// it only where folding changes more than its ASCII letters, so plain names
// cost nothing more. Once the options of a run are known, BuildKeys chains
// the files by a hash of the cheap keys the options make necessary, so the
// files that can be similar to a source file are found without looking at
// the others.
class CListing final : public IFileCatalog
{
public:
    CListing();
    ~CListing() override;

    // Whether names are folded as files are added (the default); a run that
    // compares no names need not. Set before the first file is added.
    void SetFoldsNames(bool folds) { m_foldsNames = folds; }
    // The folders of the listed files; the target walk adds to it.
    CFolderTable& Folders() { return m_folders; }
    const CFolderTable& Folders() const { return m_folders; }
    // `folder` is an id in Folders(); the file's path is the two joined.
    void AddFile(std::uint32_t folder, std::string_view name, const SFileFacts& facts);
    // A set item that is a file: its path is kept exactly as given.
    void AddItemFile(std::string_view path, const SFileFacts& facts);

    std::uint32_t Count() const override { return m_count; }
    void Load(std::uint32_t id, CFileRecord& record) const override;
    // The same without building the path: Name() and every fact work, and
    // the file can be opened; fullPath is left empty.
    void LoadFacts(std::uint32_t id, CFileRecord& record) const
    {
        const SEntry& entry = Entry(id);
        record.created = entry.created;
        record.createdKnown = entry.createdKnown;
        record.modified = entry.modified;
        record.modifiedNanos = entry.modifiedNanos;
        record.changed = entry.changed;
        record.unproven = false;
        record.folder = 0;
        record.size = entry.size;
        record.device = entry.device;
        record.inode = entry.inode;
        record.location = {&m_folders, entry.folder};
        record.listedName = Name(entry);
        record.foldedName = FoldedName(entry);
        record.nameFolded = m_foldsNames;
        record.fullPath.clear();
    }
    void LoadWithoutPath(std::uint32_t id, CFileRecord& record) const override
    {
        LoadFacts(id, record);
    }
    std::string FullPath(std::uint32_t id) const override;
    void AppendFullPath(std::uint32_t id, std::string& out) const override;
    void AppendPathLines(std::span<const std::uint32_t> ids, std::string_view before,
                         std::string_view after, std::string& out) const override;
    std::string_view Name(std::uint32_t id) const;
    // Where the file is opened to read it.
    SFileLocation Location(std::uint32_t id) const { return {&m_folders, Entry(id).folder}; }
    std::uint64_t Size(std::uint32_t id) const { return Entry(id).size; }
    // Two entries listed with one size, modification and change time: what
    // two names of one file show (a file system that gives two files one
    // number, or one given again, shows two versions).
    bool SameVersion(std::uint32_t a, std::uint32_t b) const
    {
        const SEntry& x = Entry(a);
        const SEntry& y = Entry(b);
        return x.size == y.size && x.modified == y.modified && x.modifiedNanos == y.modifiedNanos &&
               x.changed == y.changed;
    }
    std::uint64_t Device(std::uint32_t id) const;
    std::uint64_t Inode(std::uint32_t id) const;
    // A file that was itself a set item, not found in a folder.
    bool IsItemFile(std::uint32_t id) const { return Entry(id).itemFile != 0; }

    // Chains every file under its key. `tick` is called now and then and
    // returns false to give up (the index is then left without keys). With
    // `threads` above 1 the keys of a large index are worked out by that many
    // threads, the caller's among them; the chains are the same.
    bool BuildKeys(const COptionSet& options, const std::function<bool()>& tick, int threads = 1);

    // The key a file with these facts would have under the options given to
    // BuildKeys; files similar to it share it.
    std::uint64_t KeyOf(const CFileRecord& record) const;
    // The same for a name split and folded already.
    std::uint64_t KeyOf(const CFileRecord& record, const SNameKey& name) const;
    // The files of the chain of `key` in ascending id order; empty when no
    // file has that key. A chain is stored in one piece, so walking it reads
    // memory in order.
    std::span<const std::uint32_t> Chain(std::uint64_t key) const { return m_chains.Chain(key); }
    // Where a non-empty chain lies among all the chains' ids: below Count(),
    // and a different place for every chain.
    std::uint32_t PlaceOf(std::span<const std::uint32_t> chain) const
    {
        return m_chains.PlaceOf(chain);
    }
    // Asks for the memory a later Load(id) reads, in three steps that each
    // need the previous one's line in cache: the entry, then the name and
    // the folder's start, then the folder's path. Given ids far enough
    // ahead, a chain of files spread over the index loads without stalls.
    void PrefetchEntry(std::uint32_t id) const { __builtin_prefetch(&Entry(id)); }
    void PrefetchName(std::uint32_t id) const
    {
        const SEntry& entry = Entry(id);
        __builtin_prefetch(m_names.data() + entry.nameStart);
        m_folders.PrefetchFolder(entry.folder);
    }
    void PrefetchFolder(std::uint32_t id) const { m_folders.PrefetchPath(Entry(id).folder); }

    std::size_t MemoryUsed() const;

private:
    // One cache line a file.
    struct SEntry
    {
        std::uint64_t size;
        std::int64_t modified;
        std::int64_t created;
        std::uint64_t device;
        std::uint64_t inode;
        std::uint64_t changed;
        // The name's key lies right after the name when it is Kept, is the
        // name itself when the Same, and is empty when Lowered (see ENameKey).
        std::uint64_t nameStart : 40;
        std::uint64_t nameLength : 9;
        std::uint64_t keyLength : 14;
        std::uint64_t keyAfterName : 1;
        std::uint32_t folder;
        std::uint32_t modifiedNanos : 30;
        std::uint32_t createdKnown : 1;
        std::uint32_t itemFile : 1;
    };
    static_assert(sizeof(SEntry) == 64);

    // Entries live in fixed blocks of one huge page each: growing never
    // copies them, and the last block is the only one partly unused.
    static constexpr std::uint32_t kBlockShift = 15;
    static constexpr std::uint32_t kEntriesPerBlock = 1u << kBlockShift;
    const SEntry& Entry(std::uint32_t id) const
    {
        return m_blocks[id >> kBlockShift][id & (kEntriesPerBlock - 1)];
    }
    std::string_view Name(const SEntry& entry) const
    {
        return std::string_view(m_names).substr(entry.nameStart, entry.nameLength);
    }
    // The key of the entry's name, or empty where it is Lowered.
    std::string_view FoldedName(const SEntry& entry) const
    {
        return std::string_view(m_names.data() + entry.nameStart +
                                    (entry.keyAfterName ? entry.nameLength : 0),
                                entry.keyLength);
    }
    void Append(std::uint32_t folder, std::string_view name, const SFileFacts& facts,
                bool itemFile);
    // The keys of every file, in id order; false when `tick` gave up.
    bool KeysOfAll(std::vector<std::uint64_t>& keys, const std::function<bool()>& tick,
                   int threads) const;
    std::uint64_t Key(const SNameKey& name, std::uint64_t size, bool createdKnown,
                      std::int64_t created, std::uint64_t device, std::uint64_t inode,
                      std::int64_t modified) const;

    struct SFreeBlock
    {
        void operator()(SEntry* block) const { std::free(block); }
    };
    std::vector<std::unique_ptr<SEntry[], SFreeBlock>> m_blocks;
    std::uint32_t m_count = 0;
    std::string m_names;
    bool m_foldsNames = true;
    CFolderTable m_folders;

    COptionSet m_options;
    CKeyChains m_chains;
};

} // namespace kin
