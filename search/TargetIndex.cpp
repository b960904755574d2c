#include "TargetIndex.h"

#include "KinPaths.h"
#include "Names.h"
#include "Similarity.h"

#include <sys/mman.h>
#include <xxhash.h>

#include <bit>
#include <cstring>
#include <new>

namespace kin {

namespace {

void AppendValue(std::string& buffer, std::uint64_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    buffer.append(bytes, sizeof bytes);
}

} // namespace

CTargetIndex::CTargetIndex() = default;
CTargetIndex::~CTargetIndex() = default;

void CTargetIndex::AddFile(std::uint32_t folder, std::string_view name, const SFileFacts& facts)
{
    Append(folder, name, facts, false);
}

void CTargetIndex::AddItemFile(std::string_view path, const SFileFacts& facts)
{
    // The folder part keeps its slash, so joining gives back the path exactly.
    const auto slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    Append(m_folders.AddItemFolder(folder), NameOf(path), facts, true);
}

void CTargetIndex::Append(std::uint32_t folder, std::string_view name, const SFileFacts& facts,
                          bool itemFile)
{
    if ((m_count & (kBlockSize - 1)) == 0) {
        constexpr std::size_t kBytes = kBlockSize * sizeof(SEntry);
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
    SEntry& entry = m_blocks.back()[m_count & (kBlockSize - 1)];
    entry.size = facts.size;
    entry.modified = facts.modified;
    entry.created = facts.created;
    entry.createdKnown = facts.createdKnown;
    entry.itemFile = itemFile;
    entry.device = facts.device;
    entry.inode = facts.inode;
    entry.modifiedNanos = facts.modifiedNanos;
    entry.folder = folder;
    entry.nameStart = m_names.size();
    entry.nameLength = static_cast<std::uint16_t>(name.size());
    m_names.append(name);
    ++m_count;
}

std::string_view CTargetIndex::Name(std::uint32_t id) const
{
    const SEntry& entry = Entry(id);
    return std::string_view(m_names).substr(entry.nameStart, entry.nameLength);
}

std::uint64_t CTargetIndex::Device(std::uint32_t id) const
{
    return Entry(id).device;
}

std::uint64_t CTargetIndex::Inode(std::uint32_t id) const
{
    return Entry(id).inode;
}

void CTargetIndex::AppendFullPath(std::uint32_t id, std::string& out) const
{
    m_folders.AppendChildPath(Entry(id).folder, Name(id), out);
}

void CTargetIndex::AppendPathLines(std::span<const std::uint32_t> ids, std::string_view before,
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

std::string CTargetIndex::FullPath(std::uint32_t id) const
{
    std::string path;
    AppendFullPath(id, path);
    return path;
}

void CTargetIndex::Load(std::uint32_t id, CFileRecord& record) const
{
    LoadFacts(id, record);
    AppendFullPath(id, record.fullPath);
}

std::uint64_t CTargetIndex::Key(std::string_view name, std::uint64_t size, bool createdKnown,
                                std::int64_t created, std::uint64_t device, std::uint64_t inode,
                                std::int64_t modified) const
{
    std::string buffer;
    if (m_options.name) {
        buffer.append(FoldCase(NameWithoutExtension(name)));
        buffer.push_back('\0');
    }
    if (m_options.extension) {
        buffer.append(FoldCase(ExtensionOf(name)));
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

std::uint64_t CTargetIndex::KeyOf(const CFileRecord& record) const
{
    return Key(record.Name(), record.size, record.createdKnown, record.created, record.device,
               record.inode, record.modified);
}

bool CTargetIndex::BuildKeys(const COptionSet& options, const std::function<bool()>& tick)
{
    m_options = options;
    std::vector<SSlot>().swap(m_slots);
    std::vector<std::uint32_t>().swap(m_chains);
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, std::size_t(m_count) * 2));
    std::vector<SSlot> slots(capacity, SSlot{0, kNone, 0});
    // Each file's slot, then the slots' lengths turned into starts, then the
    // ids dealt out in ascending order: every chain ends up in one piece.
    std::vector<std::uint32_t> slotOf(m_count);
    const std::size_t mask = capacity - 1;
    for (std::uint32_t id = 0; id < m_count; ++id) {
        if ((id & 1023) == 1023 && tick && !tick())
            return false;
        const SEntry& entry = Entry(id);
        const std::uint64_t key = Key(Name(id), entry.size, entry.createdKnown, entry.created,
                                      entry.device, entry.inode, entry.modified);
        std::size_t at = static_cast<std::size_t>(key) & mask;
        while (slots[at].start != kNone && slots[at].key != key)
            at = (at + 1) & mask;
        SSlot& slot = slots[at];
        if (slot.start == kNone)
            slot = {key, 0, 0};
        ++slot.length;
        slotOf[id] = static_cast<std::uint32_t>(at);
    }
    std::uint32_t next = 0;
    for (SSlot& slot : slots) {
        if (slot.start == kNone)
            continue;
        slot.start = next;
        next += slot.length;
        slot.length = 0;
    }
    std::vector<std::uint32_t> chains(m_count);
    for (std::uint32_t id = 0; id < m_count; ++id) {
        SSlot& slot = slots[slotOf[id]];
        chains[slot.start + slot.length++] = id;
    }
    m_slots = std::move(slots);
    m_chains = std::move(chains);
    return true;
}

std::span<const std::uint32_t> CTargetIndex::Chain(std::uint64_t key) const
{
    if (m_slots.empty())
        return {};
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(key) & mask;
    while (m_slots[at].start != kNone) {
        if (m_slots[at].key == key)
            return std::span<const std::uint32_t>(m_chains).subspan(m_slots[at].start,
                                                                    m_slots[at].length);
        at = (at + 1) & mask;
    }
    return {};
}

std::size_t CTargetIndex::MemoryUsed() const
{
    return sizeof(*this) + m_blocks.size() * (kBlockSize * sizeof(SEntry) + sizeof(void*)) +
           m_names.capacity() + m_folders.MemoryUsed() + m_slots.capacity() * sizeof(SSlot) +
           m_chains.capacity() * sizeof(std::uint32_t);
}

} // namespace kin
