// Small files in the content cache: classed from their bytes, held per class.
#include "content/ContentCache.h"

#include "platform/FileReader.h"

#include <cstring>
#include <memory>
#include <utility>

namespace kin {

void CContentCache::Digested(FileRef ref, const char* bytes, std::size_t length,
                             CPrefixReadPool* pool)
{
    SState& state = State(ref);
    state.Set(EState::Whole);
    if (length != 0)
        ClassOfSmall(ref, bytes, pool);
}

const char* CContentCache::ClassBytes(std::int32_t classId, std::size_t size)
{
    SClass& held = m_classes[static_cast<std::size_t>(classId)];
    if (held.bytes)
        return held.bytes.get();
    // Kept for good while the bound allows; beyond it, read again each time
    // into the second block (the first may hold the bytes compared with).
    const bool keep = m_heldBytes + size <= kHeldLimit;
    for (;;) {
        const FileRef rep = Representative(classId);
        if (rep == kNone)
            return nullptr;
        CFileReader reader;
        if (Open(rep, reader) != EOutcome::Done)
            continue; // it has left the class: the next member stands in
        std::unique_ptr<char[]> bytes =
            keep ? std::make_unique_for_overwrite<char[]>(size) : nullptr;
        char* const into = keep ? bytes.get() : BlockB();
        const ssize_t got = reader.Read(into, size);
        if (got < 0 || static_cast<std::size_t>(got) != size) {
            MarkFailed(rep, reader);
            continue;
        }
        if (!StillAsRead(reader, State(rep))) {
            MarkFailed(rep, kErrorChanged);
            continue;
        }
        m_bytesRead += size;
        if (!keep)
            return into;
        SClass& loaded = m_classes[static_cast<std::size_t>(classId)];
        loaded.bytes = std::move(bytes);
        loaded.bytesKept = true;
        m_heldBytes += size;
        return loaded.bytes.get();
    }
}

void CContentCache::ClassOfSmall(FileRef ref, const char* bytes, CPrefixReadPool* pool)
{
    const SState& state = State(ref);
    const auto size = static_cast<std::size_t>(state.size);
    const SGroupKey key = GroupOf(state);
    for (std::int32_t id = FirstOfGroup(key); id != kNoClass;
         id = m_classes[static_cast<std::size_t>(id)].nextInGroup) {
        const char* const held = ClassBytes(id, size);
        if (!held || std::memcmp(held, bytes, size) != 0)
            continue;
        // The bytes in memory are the class's as its members were read: the
        // file compared with them stands for the class only while it is
        // still so. One that changed starts again, and the next stands in.
        FileRef rep = Representative(id);
        while (rep != kNone && rep != ref && !StillListedAsRead(rep)) {
            Reset(rep);
            rep = Representative(id);
        }
        if (rep == kNone)
            continue;
        KeepBytes(id, size);
        Join(ref, id);
        return;
    }
    if (ref == kSource) {
        m_sourceFrom = static_cast<std::int32_t>(m_classes.size());
        return;
    }
    const std::int32_t founded = Found(ref, key);
    // Kept for a while, so that the next file of this content is compared
    // from memory rather than by reading the founder again.
    // A worker's buffer holds the file's bytes alone: it is kept as it is.
    std::unique_ptr<char[]> copy = pool ? pool->TakeBytes() : nullptr;
    if (copy.get() != bytes) {
        copy = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(copy.get(), bytes, size);
    }
    m_classes[static_cast<std::size_t>(founded)].bytes = std::move(copy);
    m_recentFounders.push_back(founded);
    m_recentBytes += size;
    while (m_recentBytes > kRecentLimit) {
        SClass& old = m_classes[static_cast<std::size_t>(m_recentFounders.front())];
        m_recentFounders.pop_front();
        if (old.bytesKept)
            continue;
        m_recentBytes -= static_cast<std::size_t>(old.key.size);
        old.bytes.reset();
    }
}

void CContentCache::KeepBytes(std::int32_t classId, std::size_t size)
{
    SClass& kept = m_classes[static_cast<std::size_t>(classId)];
    if (kept.bytesKept || m_heldBytes + size > kHeldLimit)
        return;
    kept.bytesKept = true;
    m_recentBytes -= size;
    m_heldBytes += size;
}

} // namespace kin
