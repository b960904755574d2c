// Small files in the content cache: classed from their bytes, held per class.
#include "content/ContentCache.h"

#include "content/ReadErrors.h"
#include "platform/FileReader.h"

#include <cstring>
#include <memory>
#include <utility>

namespace kin {

void CContentCache::Digested(FileRef ref, const char* bytes, std::size_t length,
                             CReadAheadPool* pool)
{
    SState& state = m_states.State(ref);
    state.Set(EState::Whole);
    if (length != 0)
        ClassOfSmall(ref, bytes, pool);
}

const char* CContentCache::ClassBytes(std::int32_t classId, std::size_t size)
{
    const contentcache::SClass& held = m_classes.Class(classId);
    if (held.bytes)
        return held.bytes.get();
    // Kept for good while the bound allows; beyond it, read again each time
    // into the second block (the first may hold the bytes compared with).
    const bool keep = m_held.MayKeep(size);
    for (;;) {
        const FileRef rep = m_classes.Representative(classId);
        if (rep == kNone)
            return nullptr;
        CFileReader reader;
        if (m_digests.Open(rep, reader) != EOutcome::Done)
            continue; // it has left the class: the next member stands in
        std::unique_ptr<char[]> bytes =
            keep ? std::make_unique_for_overwrite<char[]>(size) : nullptr;
        char* const into = keep ? bytes.get() : m_digests.BlockB();
        const ssize_t got = reader.Read(into, size);
        if (got < 0 || static_cast<std::size_t>(got) != size) {
            m_digests.MarkFailed(rep, reader);
            continue;
        }
        if (!contentcache::StillAsRead(reader, m_states.State(rep))) {
            m_digests.MarkFailed(rep, kErrorChanged);
            continue;
        }
        m_digests.CountRead(size);
        if (!keep)
            return into;
        return m_held.KeepForGood(classId, std::move(bytes), size);
    }
}

void CContentCache::ClassOfSmall(FileRef ref, const char* bytes, CReadAheadPool* pool)
{
    const SState& state = m_states.State(ref);
    const auto size = static_cast<std::size_t>(state.size);
    const contentcache::SGroupKey key = contentcache::CFileClasses::GroupOf(state);
    for (std::int32_t id = m_classes.FirstOfGroup(key); id != kNoClass;
         id = m_classes.Class(id).nextInGroup) {
        const char* const held = ClassBytes(id, size);
        if (!held || std::memcmp(held, bytes, size) != 0)
            continue;
        // The bytes in memory are the class's as its members were read: the
        // file compared with them stands for the class only while it is
        // still so. One that changed starts again, and the next stands in.
        FileRef rep = m_classes.Representative(id);
        while (rep != kNone && rep != ref && !m_digests.StillListedAsRead(rep)) {
            m_digests.Reset(rep);
            rep = m_classes.Representative(id);
        }
        if (rep == kNone)
            continue;
        m_held.KeepBytes(id, size);
        m_classes.Join(ref, id);
        return;
    }
    if (ref == kSource) {
        m_classes.SetSourceFrom(m_classes.Count());
        return;
    }
    const std::int32_t founded = m_classes.Found(ref, key);
    // Kept for a while, so that the next file of this content is compared
    // from memory rather than by reading the founder again.
    // A worker's buffer holds the file's bytes alone: it is kept as it is.
    std::unique_ptr<char[]> copy = pool ? pool->TakeBytes() : nullptr;
    if (copy.get() != bytes) {
        copy = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(copy.get(), bytes, size);
    }
    m_held.HoldFounder(founded, std::move(copy), size);
}

} // namespace kin
