#include "content/HeldBytes.h"

#include <utility>

namespace kin::contentcache {

const char* CHeldBytes::HeldBytes(FileRef ref) const
{
    if (ref == kSource)
        return m_sourceBytes.get();
    if (m_whole.empty())
        return nullptr;
    const auto found = m_whole.find(ref);
    return found == m_whole.end() ? nullptr : found->second.bytes.get();
}

void CHeldBytes::Hold(FileRef ref, std::unique_ptr<char[]> bytes, std::size_t size)
{
    if (!bytes)
        return;
    if (ref == kSource) {
        m_sourceBytes = std::move(bytes);
        m_sourceSize = size;
        return;
    }
    LetGo(ref);
    m_whole[ref] = SWhole{std::move(bytes), size};
    m_wholeOrder.push_back(ref);
    m_wholeTotal += size;
    while (m_wholeTotal > kWholeLimit) {
        LetGo(m_wholeOrder.front());
        m_wholeOrder.pop_front();
    }
}

void CHeldBytes::LetGo(FileRef ref)
{
    if (ref == kSource) {
        m_sourceBytes.reset();
        return;
    }
    if (m_whole.empty())
        return;
    const auto found = m_whole.find(ref);
    if (found == m_whole.end())
        return;
    m_wholeTotal -= found->second.size;
    m_whole.erase(found);
}

const char* CHeldBytes::KeepForGood(std::int32_t classId, std::unique_ptr<char[]> bytes,
                                    std::size_t size)
{
    SClass& loaded = m_classes.Class(classId);
    loaded.bytes = std::move(bytes);
    loaded.bytesKept = true;
    m_heldBytes += size;
    return loaded.bytes.get();
}

void CHeldBytes::KeepBytes(std::int32_t classId, std::size_t size)
{
    SClass& kept = m_classes.Class(classId);
    if (kept.bytesKept || m_heldBytes + size > kHeldLimit)
        return;
    kept.bytesKept = true;
    m_recentBytes -= size;
    m_heldBytes += size;
}

void CHeldBytes::HoldFounder(std::int32_t classId, std::unique_ptr<char[]> bytes, std::size_t size)
{
    m_classes.Class(classId).bytes = std::move(bytes);
    m_recentFounders.push_back(classId);
    m_recentBytes += size;
    while (m_recentBytes > kRecentLimit) {
        SClass& old = m_classes.Class(m_recentFounders.front());
        m_recentFounders.pop_front();
        if (old.bytesKept)
            continue;
        m_recentBytes -= static_cast<std::size_t>(old.key.size);
        old.bytes.reset();
    }
}

std::size_t CHeldBytes::MemoryUsed() const
{
    return m_heldBytes + m_recentBytes + m_recentFounders.size() * sizeof(std::int32_t) +
           (m_sourceBytes ? m_sourceSize : 0) + m_wholeTotal +
           m_whole.size() * (sizeof(SWhole) + 4 * sizeof(void*)) +
           m_wholeOrder.size() * sizeof(FileRef);
}

} // namespace kin::contentcache
