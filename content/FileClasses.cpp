#include "content/FileClasses.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kin::contentcache {

void CFileClasses::Assign(std::uint32_t count)
{
    m_classIds.assign(count, kNoClass);
    // Targets found classes, mostly once each: room for one each costs no
    // memory until it is used, and spares the copies of growing.
    m_classes.clear();
    m_classes.reserve(count);
}

void CFileClasses::BeginSource(FileRef ref)
{
    m_sourceRef = ref;
    m_sourceClass = kNoClass;
    m_sourceFrom = 0;
}

SGroupKey CFileClasses::GroupOf(const SState& state)
{
    return SGroupKey{state.size, state.prefix.low64, state.prefix.high64};
}

namespace {

std::size_t SlotOf(std::uint64_t size, std::uint64_t low, std::size_t mask)
{
    return static_cast<std::size_t>(low ^ size * 0x9E3779B97F4A7C15ull) & mask;
}

} // namespace

std::int32_t CFileClasses::FirstOfGroup(const SGroupKey& key) const
{
    if (m_groupFirst.empty())
        return kNoClass;
    const std::size_t mask = m_groupFirst.size() - 1;
    for (std::size_t at = SlotOf(key.size, key.low, mask); m_groupFirst[at] != kNoClass;
         at = (at + 1) & mask) {
        if (m_classes[static_cast<std::size_t>(m_groupFirst[at])].key == key)
            return m_groupFirst[at];
    }
    return kNoClass;
}

std::int32_t CFileClasses::Found(FileRef ref, const SGroupKey& key)
{
    const auto id = static_cast<std::int32_t>(m_classes.size());
    m_classes.emplace_back();
    m_classes.back().key = key;
    const std::int32_t first = FirstOfGroup(key);
    if (first != kNoClass) {
        SClass& head = m_classes[static_cast<std::size_t>(first)];
        m_classes[static_cast<std::size_t>(head.lastInGroup)].nextInGroup = id;
        head.lastInGroup = id;
    } else {
        // Kept under half full; grown, every group's first class moves over.
        if ((m_groupCount + 1) * 2 > m_groupFirst.size()) {
            std::vector<std::int32_t> grown(std::max<std::size_t>(64, m_groupFirst.size() * 2),
                                            kNoClass);
            const std::size_t mask = grown.size() - 1;
            for (const std::int32_t held : m_groupFirst) {
                if (held == kNoClass)
                    continue;
                const SGroupKey& k = m_classes[static_cast<std::size_t>(held)].key;
                std::size_t at = SlotOf(k.size, k.low, mask);
                while (grown[at] != kNoClass)
                    at = (at + 1) & mask;
                grown[at] = held;
            }
            m_groupFirst = std::move(grown);
        }
        const std::size_t mask = m_groupFirst.size() - 1;
        std::size_t at = SlotOf(key.size, key.low, mask);
        while (m_groupFirst[at] != kNoClass)
            at = (at + 1) & mask;
        m_groupFirst[at] = id;
        ++m_groupCount;
        m_classes.back().lastInGroup = id;
    }
    Join(ref, id);
    return id;
}

void CFileClasses::Join(FileRef ref, std::int32_t classId)
{
    if (ref != kSource && Id(ref) >= 0)
        ++m_classGeneration;
    Id(ref) = classId;
    if (ref == kSource)
        return;
    SState& state = m_states.State(ref);
    // After the representative, so it stays the one confirmed against.
    SClass& joined = m_classes[static_cast<std::size_t>(classId)];
    if (joined.head == kNone) {
        joined.head = ref;
        state.nextMember = kNone;
        return;
    }
    SState& head = m_states.State(joined.head);
    state.nextMember = head.nextMember;
    head.nextMember = ref;
}

void CFileClasses::Leave(FileRef ref)
{
    SState& state = m_states.State(ref);
    const std::int32_t classId = std::exchange(Id(ref), kNoClass);
    const FileRef next = std::exchange(state.nextMember, kNone);
    if (ref != kSource && classId >= 0)
        ++m_classGeneration;
    if (classId < 0 || ref == kSource)
        return;
    SClass& left = m_classes[static_cast<std::size_t>(classId)];
    if (left.head == ref) {
        left.head = next;
        return;
    }
    for (FileRef at = left.head; at != kNone; at = m_states.State(at).nextMember) {
        if (m_states.State(at).nextMember == ref) {
            m_states.State(at).nextMember = next;
            return;
        }
    }
}

std::size_t CFileClasses::MemoryUsed() const
{
    return m_classIds.capacity() * sizeof(std::int32_t) + m_classes.size() * sizeof(SClass) +
           m_groupFirst.capacity() * sizeof(std::int32_t);
}

} // namespace kin::contentcache
