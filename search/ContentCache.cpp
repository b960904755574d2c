#include "ContentCache.h"

#include "FileReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kin {


CContentCache::CContentCache(IFileOpener& opener, std::function<bool()> tick, ReportFn report)
    : m_opener(opener), m_tick(std::move(tick)), m_report(std::move(report))
{
}

void CContentCache::ReportFailure(const CFileReader& reader, const std::string& path)
{
    if (m_report && reader.Error() != 0)
        m_report(path, reader.Error());
}

CContentCache::~CContentCache() = default;

CContentCache::SEntry& CContentCache::EntryFor(const CFileRecord& record)
{
    auto [it, added] = m_entries.try_emplace(SFileKey{record.device, record.inode});
    SEntry& entry = it->second;
    if (added) {
        entry.size = record.size;
        entry.modified = record.modified;
        entry.modifiedNanos = record.modifiedNanos;
    } else if (entry.size != record.size || entry.modified != record.modified ||
               entry.modifiedNanos != record.modifiedNanos) {
        // Listed twice with different facts: it changed while we looked.
        entry.state = EState::Failed;
    }
    return entry;
}

CContentCache::SGroupKey CContentCache::GroupOf(const SEntry& entry)
{
    return SGroupKey{entry.size, entry.prefix.low64, entry.prefix.high64};
}

bool CContentCache::Unchanged(const CFileReader& reader, const SEntry& entry) const
{
    const SFileFacts& facts = reader.Facts();
    return facts.size == entry.size && facts.modified == entry.modified &&
           facts.modifiedNanos == entry.modifiedNanos;
}

bool CContentCache::Open(CFileReader& reader, const SFileLocation& where,
                         const std::string& path, const SFileKey& key, const SEntry& entry)
{
    ++m_opens;
    if (!m_opener.Open(reader, where, path)) {
        ReportFailure(reader, path);
        return false;
    }
    return reader.Facts().device == key.device && reader.Facts().inode == key.inode &&
           Unchanged(reader, entry);
}

bool CContentCache::PrefixDigest(const CFileRecord& record, XXH128_hash_t& digest)
{
    SEntry& entry = EntryFor(record);
    if (entry.state == EState::Failed)
        return false;
    if (entry.state == EState::Unknown) {
        CFileReader reader;
        if (!Open(reader, record.location, record.fullPath, SFileKey{record.device, record.inode},
                  entry)) {
            entry.state = EState::Failed;
            return false;
        }
        if (!m_blockA)
            m_blockA = std::make_unique<char[]>(kBlockSize);
        const std::size_t want =
            entry.size < kPrefixSize ? static_cast<std::size_t>(entry.size) : kPrefixSize;
        const ssize_t got = reader.Read(m_blockA.get(), want);
        if (got < 0)
            ReportFailure(reader, record.fullPath);
        if (got < 0 || static_cast<std::size_t>(got) != want) {
            entry.state = EState::Failed;
            return false;
        }
        entry.prefix = XXH3_128bits(m_blockA.get(), want);
        if (entry.size <= kPrefixSize) {
            entry.whole = entry.prefix;
            entry.state = EState::Whole;
            if (entry.size != 0)
                ClassOfSmall(record, entry, m_blockA.get());
        } else {
            entry.state = EState::Prefix;
        }
    }
    digest = entry.prefix;
    return true;
}

bool CContentCache::WholeDigest(const SFileLocation& where, const std::string& path,
                                const SFileKey& key, SEntry& entry)
{
    if (entry.state == EState::Whole)
        return true;
    if (entry.state != EState::Prefix)
        return false;
    CFileReader reader;
    if (!Open(reader, where, path, key, entry)) {
        entry.state = EState::Failed;
        return false;
    }
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = reader.Read(m_blockA.get(), kBlockSize);
        if (got < 0) {
            ReportFailure(reader, path);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        XXH3_128bits_update(state, m_blockA.get(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
        if (m_tick && !m_tick()) {
            XXH3_freeState(state);
            return false;
        }
    }
    const XXH128_hash_t whole = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    // A file that grew, shrank or was rewritten while it was read is left out.
    SFileFacts after;
    if (!ok || total != entry.size || !StatFd(reader.Fd(), after) || after.size != entry.size ||
        after.modified != entry.modified || after.modifiedNanos != entry.modifiedNanos) {
        entry.state = EState::Failed;
        return false;
    }
    entry.whole = whole;
    entry.state = EState::Whole;
    return true;
}

bool CContentCache::LoadRepresentative(SClass& rep, const SEntry& entry)
{
    const auto size = static_cast<std::size_t>(entry.size);
    CFileReader reader;
    if (!Open(reader, rep.where, rep.path, rep.key, entry))
        return false;
    auto bytes = std::make_unique<char[]>(size);
    const ssize_t got = reader.Read(bytes.get(), size);
    if (got < 0)
        ReportFailure(reader, rep.path);
    if (got < 0 || static_cast<std::size_t>(got) != size)
        return false;
    rep.bytes = std::move(bytes);
    m_heldBytes += size;
    return true;
}

void CContentCache::ClassOfSmall(const CFileRecord& record, SEntry& entry, const char* bytes)
{
    // Beyond this, representatives are compared from disk as large files are.
    constexpr std::size_t kHeldLimit = 64u << 20;
    const auto size = static_cast<std::size_t>(entry.size);
    std::vector<std::int32_t>& group = m_groups[GroupOf(entry)];
    for (const std::int32_t id : group) {
        SClass& rep = m_classes[static_cast<std::size_t>(id)];
        if (!rep.alive)
            continue;
        const auto found = m_entries.find(rep.key);
        if (found == m_entries.end())
            continue;
        if (!rep.bytes) {
            if (m_heldBytes + size > kHeldLimit)
                return;
            if (!LoadRepresentative(rep, found->second)) {
                found->second.state = EState::Failed;
                rep.alive = false;
                continue;
            }
        }
        if (std::memcmp(rep.bytes.get(), bytes, size) == 0) {
            entry.classId = id;
            return;
        }
    }
    const auto id = static_cast<std::int32_t>(m_classes.size());
    m_classes.push_back(
        {record.fullPath, record.location, SFileKey{record.device, record.inode}, true, nullptr});
    group.push_back(id);
    entry.classId = id;
}

int CContentCache::CompareBytes(const SFileLocation& whereA, const std::string& pathA,
                                const SFileKey& keyA, SEntry& a, const SFileLocation& whereB,
                                const std::string& pathB, const SFileKey& keyB, SEntry& b)
{
    CFileReader readerA;
    if (!Open(readerA, whereA, pathA, keyA, a))
        return -1;
    CFileReader readerB;
    if (!Open(readerB, whereB, pathB, keyB, b))
        return -2;
    if (!m_blockA)
        m_blockA = std::make_unique<char[]>(kBlockSize);
    if (!m_blockB)
        m_blockB = std::make_unique<char[]>(kBlockSize);
    if (!m_hash)
        m_hash.reset(XXH3_createState());
    // Bytes found equal are the bytes of both files: one digest serves both.
    XXH3_state_t* const hash = m_hash.get();
    XXH3_128bits_reset(hash);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = readerA.Read(m_blockA.get(), kBlockSize);
        const ssize_t m = readerB.Read(m_blockB.get(), kBlockSize);
        if (n < 0) {
            ReportFailure(readerA, pathA);
            return -1;
        }
        if (m < 0) {
            ReportFailure(readerB, pathB);
            return -2;
        }
        if (n != m)
            return 0;
        if (n == 0)
            break;
        if (std::memcmp(m_blockA.get(), m_blockB.get(), static_cast<std::size_t>(n)) != 0) {
            // Near the end, reading on to the end costs little and spares
            // whole rereads once a third file of the group turns up.
            const std::uint64_t seen = total + static_cast<std::uint64_t>(n);
            if (a.size - std::min(a.size, seen) <= seen)
                FinishDigests(readerA, a, readerB, b, static_cast<std::size_t>(n));
            return 0;
        }
        XXH3_128bits_update(hash, m_blockA.get(), static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
        if (m_tick && !m_tick())
            return -3;
    }
    SFileFacts afterA;
    SFileFacts afterB;
    if (total != a.size || !StatFd(readerA.Fd(), afterA) || afterA.modified != a.modified ||
        afterA.modifiedNanos != a.modifiedNanos || afterA.size != a.size)
        return -1;
    if (total != b.size || !StatFd(readerB.Fd(), afterB) || afterB.modified != b.modified ||
        afterB.modifiedNanos != b.modifiedNanos || afterB.size != b.size)
        return -2;
    if (a.state == EState::Prefix || b.state == EState::Prefix) {
        const XXH128_hash_t whole = XXH3_128bits_digest(hash);
        for (SEntry* entry : {&a, &b}) {
            if (entry->state == EState::Prefix) {
                entry->whole = whole;
                entry->state = EState::Whole;
            }
        }
    }
    return 1;
}

void CContentCache::FinishDigests(CFileReader& readerA, SEntry& a, CFileReader& readerB,
                                  SEntry& b, std::size_t held)
{
    if (a.state != EState::Prefix && b.state != EState::Prefix)
        return;
    if (!m_hashB)
        m_hashB.reset(XXH3_createState());
    XXH3_state_t* const hashA = m_hash.get();
    XXH3_state_t* const hashB = m_hashB.get();
    XXH3_copyState(hashB, hashA);
    std::uint64_t total = 0;
    std::size_t n = held;
    std::size_t m = held;
    do {
        XXH3_128bits_update(hashA, m_blockA.get(), n);
        XXH3_128bits_update(hashB, m_blockB.get(), m);
        total += n;
        if (m_tick && !m_tick())
            return;
        const ssize_t gotA = readerA.Read(m_blockA.get(), kBlockSize);
        const ssize_t gotB = readerB.Read(m_blockB.get(), kBlockSize);
        if (gotA < 0 || gotB != gotA)
            return;
        n = static_cast<std::size_t>(gotA);
        m = static_cast<std::size_t>(gotB);
    } while (n != 0);
    // Only whole files that stayed as listed get a digest; the verdict
    // itself does not depend on it.
    if (total != a.size || total != b.size)
        return;
    SFileFacts afterA;
    SFileFacts afterB;
    if (!StatFd(readerA.Fd(), afterA) || !StatFd(readerB.Fd(), afterB))
        return;
    const auto asListed = [](const SFileFacts& facts, const SEntry& entry) {
        return facts.size == entry.size && facts.modified == entry.modified &&
               facts.modifiedNanos == entry.modifiedNanos;
    };
    if (!asListed(afterA, a) || !asListed(afterB, b))
        return;
    if (a.state == EState::Prefix) {
        a.whole = XXH3_128bits_digest(hashA);
        a.state = EState::Whole;
    }
    if (b.state == EState::Prefix) {
        b.whole = XXH3_128bits_digest(hashB);
        b.state = EState::Whole;
    }
}

std::int32_t CContentCache::ClassOf(const CFileRecord& record, SEntry& entry)
{
    if (entry.classId >= 0)
        return entry.classId;
    const SFileKey key{record.device, record.inode};
    const SGroupKey groupKey = GroupOf(entry);
    // Copied: confirmations below may mark classes dead but add none here.
    const std::vector<std::int32_t> group = m_groups[groupKey];
    std::size_t alive = 0;
    for (const std::int32_t id : group)
        alive += m_classes[static_cast<std::size_t>(id)].alive ? 1 : 0;
    const bool byDigest = alive >= 2;
    if (byDigest && !WholeDigest(record.location, record.fullPath, key, entry))
        return -1;
    for (const std::int32_t id : group) {
        SClass& held = m_classes[static_cast<std::size_t>(id)];
        if (!held.alive)
            continue;
        const std::string repPath = held.path;
        const SFileLocation repWhere = held.where;
        const SFileKey repKey = held.key;
        auto found = m_entries.find(repKey);
        if (found == m_entries.end())
            continue;
        SEntry& rep = found->second;
        if (rep.state == EState::Failed) {
            held.alive = false;
            continue;
        }
        if (byDigest) {
            if (!WholeDigest(repWhere, repPath, repKey, rep)) {
                if (rep.state != EState::Failed)
                    return -1;
                held.alive = false;
                continue;
            }
            if (!XXH128_isEqual(rep.whole, entry.whole))
                continue;
        }
        const int same =
            entry.size == 0 ? 1
                            : CompareBytes(record.location, record.fullPath, key, entry, repWhere,
                                           repPath, repKey, rep);
        if (same == 1) {
            entry.classId = id;
            return id;
        }
        if (same == -1) {
            entry.state = EState::Failed;
            return -1;
        }
        if (same == -2) {
            rep.state = EState::Failed;
            m_classes[static_cast<std::size_t>(id)].alive = false;
        }
        if (same == -3)
            return -1;
    }
    const auto id = static_cast<std::int32_t>(m_classes.size());
    m_classes.push_back({record.fullPath, record.location, key, true, nullptr});
    m_groups[groupKey].push_back(id);
    entry.classId = id;
    return id;
}

int CContentCache::CompareContents(const CFileRecord& source, const CFileRecord& target)
{
    if (source.size != target.size)
        return 0;
    if (source.SameFileAs(target))
        return 1;
    if (source.inode == 0 || target.inode == 0) {
        CDirectContentComparer direct(m_opener, m_tick);
        return direct.CompareContents(source, target);
    }
    XXH128_hash_t sourcePrefix;
    XXH128_hash_t targetPrefix;
    if (!PrefixDigest(source, sourcePrefix) || !PrefixDigest(target, targetPrefix) ||
        !XXH128_isEqual(sourcePrefix, targetPrefix))
        return 0;
    SEntry& sourceEntry = m_entries.find(SFileKey{source.device, source.inode})->second;
    SEntry& targetEntry = m_entries.find(SFileKey{target.device, target.inode})->second;
    if (sourceEntry.state == EState::Whole && targetEntry.state == EState::Whole &&
        !XXH128_isEqual(sourceEntry.whole, targetEntry.whole))
        return 0;
    const std::int32_t sourceClass = ClassOf(source, sourceEntry);
    if (sourceClass < 0)
        return 0;
    const std::int32_t targetClass = ClassOf(target, targetEntry);
    if (targetClass < 0)
        return 0;
    // Either may have failed since it joined its class, as a representative
    // read again or a file listed twice with other facts.
    if (sourceEntry.state == EState::Failed || targetEntry.state == EState::Failed)
        return 0;
    return sourceClass == targetClass ? 1 : 0;
}

} // namespace kin
