#include "index/Listing.h"

#include "platform/KinPaths.h"
#include "platform/Names.h"
#include "platform/Threads.h"

#include <sys/mman.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>

namespace kin {

namespace {

void AppendValue(std::string& buffer, std::uint64_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    buffer.append(bytes, sizeof bytes);
}

// The key of a part of a name, as SNameKey holds it.
void AppendKey(std::string& buffer, std::string_view part, bool folded)
{
    if (folded) {
        buffer.append(part);
        return;
    }
    for (const char c : part)
        buffer.push_back(AsciiLower(c));
}

} // namespace

CListing::CListing() = default;
CListing::~CListing() = default;

void CListing::AddFile(std::uint32_t folder, std::string_view name, const SFileFacts& facts)
{
    Append(folder, name, facts, false);
}

void CListing::AddItemFile(std::string_view path, const SFileFacts& facts)
{
    // The folder part keeps its slash, so joining gives back the path exactly.
    const auto slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    Append(m_folders.AddItemFolder(folder), NameOf(path), facts, true);
}

void CListing::Append(std::uint32_t folder, std::string_view name, const SFileFacts& facts,
                      bool itemFile)
{
    if ((m_count & (kEntriesPerBlock - 1)) == 0) {
        constexpr std::size_t kBytes = kEntriesPerBlock * sizeof(SEntry);
        void* block = std::aligned_alloc(kBytes, kBytes);
        if (!block)
            throw std::bad_alloc();
        // The candidates of a chain lie all over the index: on huge pages
        // most of them are reached without a page walk. A small index stays
        // on small pages, which cost no huge page cleared for a few files.
        if (!m_blocks.empty())
            ::madvise(block, kBytes, MADV_HUGEPAGE);
        if (m_blocks.size() == 1)
            ::madvise(m_blocks.front().get(), kBytes, MADV_HUGEPAGE);
        m_blocks.emplace_back(static_cast<SEntry*>(block));
    }
    SEntry& entry = m_blocks.back()[m_count & (kEntriesPerBlock - 1)];
    entry.size = facts.size;
    entry.modified = facts.modified;
    entry.created = facts.created;
    entry.createdKnown = facts.createdKnown;
    entry.itemFile = itemFile;
    entry.device = facts.device;
    entry.inode = facts.inode;
    entry.modifiedNanos = facts.modifiedNanos;
    entry.changed = facts.changed;
    entry.folder = folder;
    entry.nameStart = m_names.size();
    // A file system gives names of at most 255 bytes, whose keys are at
    // most three times as long.
    entry.nameLength = name.size();
    entry.keyAfterName = 0;
    entry.keyLength = 0;
    m_names.append(name);
    std::string key;
    switch (m_foldsNames ? FoldName(name, key) : ENameKey::Lowered) {
    case ENameKey::Lowered:
        break;
    case ENameKey::Same:
        entry.keyLength = entry.nameLength;
        break;
    case ENameKey::Kept:
        entry.keyAfterName = 1;
        entry.keyLength = key.size();
        m_names.append(key);
        break;
    }
    ++m_count;
}

std::string_view CListing::Name(std::uint32_t id) const
{
    return Name(Entry(id));
}

std::uint64_t CListing::Device(std::uint32_t id) const
{
    return Entry(id).device;
}

std::uint64_t CListing::Inode(std::uint32_t id) const
{
    return Entry(id).inode;
}

void CListing::AppendFullPath(std::uint32_t id, std::string& out) const
{
    m_folders.AppendChildPath(Entry(id).folder, Name(id), out);
}

void CListing::AppendPathLines(std::span<const std::uint32_t> ids, std::string_view before,
                               std::string_view after, std::string& out) const
{
    for (const std::uint32_t id : ids) {
        const SEntry& entry = Entry(id);
        out.append(before);
        const std::string_view folder = m_folders.Path(entry.folder);
        out.append(folder);
        if (!folder.empty() && folder.back() != '/')
            out.push_back('/');
        out.append(m_names.data() + entry.nameStart, entry.nameLength);
        out.append(after);
    }
}

std::string CListing::FullPath(std::uint32_t id) const
{
    std::string path;
    AppendFullPath(id, path);
    return path;
}

void CListing::Load(std::uint32_t id, CFileRecord& record) const
{
    LoadFacts(id, record);
    AppendFullPath(id, record.fullPath);
}

std::uint64_t CListing::Key(const SNameKey& name, std::uint64_t size, bool createdKnown,
                            std::int64_t created, std::uint64_t device, std::uint64_t inode,
                            std::int64_t modified) const
{
    // Called for every file listed and every source: one buffer a thread,
    // not one allocation a call.
    thread_local std::string buffer;
    buffer.clear();
    if (m_options.name) {
        AppendKey(buffer, name.stem, name.folded);
        buffer.push_back('\0');
    }
    if (m_options.extension) {
        AppendKey(buffer, name.extension, name.folded);
        buffer.push_back('\0');
    }
    if (m_options.size || m_options.content)
        AppendValue(buffer, size);
    if (m_options.created) {
        // An unknown birth time can only meet the same file.
        if (createdKnown) {
            buffer.push_back('c');
            AppendValue(buffer, static_cast<std::uint64_t>(created));
        } else {
            buffer.push_back('u');
            AppendValue(buffer, device);
            AppendValue(buffer, inode);
        }
    }
    if (m_options.modified)
        AppendValue(buffer, static_cast<std::uint64_t>(modified));
    return XXH3_64bits(buffer.data(), buffer.size());
}

std::uint64_t CListing::KeyOf(const CFileRecord& record) const
{
    if (record.nameFolded)
        return KeyOf(record, KeptNameKey(record));
    const SNameParts name(m_options.name || m_options.extension ? record.Name()
                                                                : std::string_view());
    return KeyOf(record, name.key);
}

std::uint64_t CListing::KeyOf(const CFileRecord& record, const SNameKey& name) const
{
    return Key(name, record.size, record.createdKnown, record.created, record.device, record.inode,
               record.modified);
}

bool CListing::KeysOfAll(std::vector<std::uint64_t>& keys, const std::function<bool()>& tick,
                         int threads) const
{
    keys.resize(m_count);
    const bool names = m_options.name || m_options.extension;
    const auto keyOf = [this, names](std::uint32_t id) {
        const SEntry& entry = Entry(id);
        // Names not folded as they were listed are folded here.
        SNameParts unfolded;
        if (!m_foldsNames && names)
            unfolded.Set(Name(id));
        const std::string_view kept = FoldedName(entry);
        const SNameKey name = m_foldsNames
                                  ? SplitNameKey(kept.empty() ? Name(id) : kept, !kept.empty())
                                  : unfolded.key;
        return Key(name, entry.size, entry.createdKnown, entry.created, entry.device, entry.inode,
                   entry.modified);
    };
    // Below this many files the threads would cost more than they save.
    constexpr std::uint32_t kParallelFrom = 1u << 16;
    if (threads <= 1 || m_count < kParallelFrom) {
        for (std::uint32_t id = 0; id < m_count; ++id) {
            if ((id & 1023) == 1023 && tick && !tick())
                return false;
            keys[id] = keyOf(id);
        }
        return true;
    }
    // Batches of files are dealt out one at a time; the caller's thread
    // takes its share between ticks, the only calls that reach the host.
    constexpr std::uint32_t kFilesPerBatch = 4096;
    std::atomic<std::uint32_t> next{0};
    // Keys the next batch; false once none is left.
    const auto keyBatch = [&] {
        const std::uint32_t begin = next.fetch_add(kFilesPerBatch, std::memory_order_relaxed);
        if (begin >= m_count)
            return false;
        const std::uint32_t end = std::min(m_count, begin + kFilesPerBatch);
        for (std::uint32_t id = begin; id < end; ++id)
            keys[id] = keyOf(id);
        return true;
    };
    // A helper short of memory may leave a batch unkeyed: then they are
    // all keyed again here.
    std::atomic<bool> helperFailed{false};
    CWorkers helpers;
    helpers.Start(threads - 1, [&](std::stop_token stop) {
        try {
            while (!stop.stop_requested() && keyBatch()) {
            }
        } catch (const std::bad_alloc&) {
            helperFailed = true;
        }
    });
    // Asked before each of its batches, so that a stop is heard even when
    // the helpers leave the caller nothing to key.
    bool goOn = true;
    while ((goOn = !tick || tick()) && keyBatch()) {
    }
    // A batch begun is finished; none is begun after.
    helpers.Stop();
    if (goOn && helperFailed) {
        for (std::uint32_t id = 0; id < m_count; ++id) {
            if ((id & 1023) == 1023 && tick && !tick())
                return false;
            keys[id] = keyOf(id);
        }
    }
    return goOn;
}

bool CListing::BuildKeys(const COptionSet& options, const std::function<bool()>& tick, int threads)
{
    m_options = options;
    m_chains.Clear();
    std::vector<std::uint64_t> keys;
    if (!KeysOfAll(keys, tick, threads))
        return false;
    m_chains.Build(keys);
    return true;
}

std::size_t CListing::MemoryUsed() const
{
    return sizeof(*this) + m_blocks.size() * (kEntriesPerBlock * sizeof(SEntry) + sizeof(void*)) +
           m_names.capacity() + m_folders.MemoryUsed() + m_chains.MemoryUsed();
}

} // namespace kin
