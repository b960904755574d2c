// Classes of equal files in the content cache: groups, members, representatives.
#include "content/ContentCache.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kin {

CContentCache::SGroupKey CContentCache::GroupOf(const SState& state)
{
    return SGroupKey{state.size, state.prefix.low64, state.prefix.high64};
}

namespace {

std::size_t SlotOf(std::uint64_t size, std::uint64_t low, std::size_t mask)
{
    return static_cast<std::size_t>(low ^ size * 0x9E3779B97F4A7C15ull) & mask;
}

} // namespace

std::int32_t CContentCache::FirstOfGroup(const SGroupKey& key) const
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

std::int32_t CContentCache::Found(FileRef ref, const SGroupKey& key)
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

void CContentCache::Join(FileRef ref, std::int32_t classId)
{
    if (ref != kSource && ClassId(ref) >= 0)
        ++m_classGeneration;
    ClassId(ref) = classId;
    if (ref == kSource)
        return;
    SState& state = State(ref);
    // After the representative, so it stays the one confirmed against.
    SClass& joined = m_classes[static_cast<std::size_t>(classId)];
    if (joined.head == kNone) {
        joined.head = ref;
        state.nextMember = kNone;
        return;
    }
    SState& head = State(joined.head);
    state.nextMember = head.nextMember;
    head.nextMember = ref;
}

void CContentCache::Leave(FileRef ref)
{
    SState& state = State(ref);
    const std::int32_t classId = std::exchange(ClassId(ref), kNoClass);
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
    for (FileRef at = left.head; at != kNone; at = State(at).nextMember) {
        if (State(at).nextMember == ref) {
            State(at).nextMember = next;
            return;
        }
    }
}

CContentCache::FileRef CContentCache::Representative(std::int32_t classId) const
{
    const FileRef head = m_classes[static_cast<std::size_t>(classId)].head;
    if (head != kNone)
        return head;
    return m_sourceRef == kSource && m_sourceClass == classId ? kSource : kNone;
}

std::int32_t CContentCache::ClassOf(FileRef ref)
{
    SState& state = State(ref);
    if (ClassId(ref) >= 0)
        return ClassId(ref);
    if (state.Get() == EState::Failed)
        return kNoClass;
    if (state.Get() == EState::Unknown)
        return kAgain;
    const SGroupKey key = GroupOf(state);
    const bool large = state.size >= kTailFrom;
    if (large) {
        const EOutcome tail = TailDigest(ref);
        if (tail != EOutcome::Done)
            return tail == EOutcome::Changed ? kAgain : kNoClass;
    }
    // The classes worth a confirmation: with a last block like this file's.
    std::vector<std::int32_t> worth;
    const std::int32_t from = ref == kSource ? m_sourceFrom : 0;
    for (std::int32_t id = FirstOfGroup(key); id != kNoClass;
         id = m_classes[static_cast<std::size_t>(id)].nextInGroup) {
        if (id >= from)
            worth.push_back(id);
    }
    if (large) {
        std::erase_if(worth, [&](std::int32_t id) {
            for (;;) {
                const FileRef rep = Representative(id);
                if (rep == kNone)
                    return true;
                const EOutcome tail = TailDigest(rep);
                if (tail == EOutcome::Done)
                    return Large(rep).tail != Large(ref).tail;
                if (tail == EOutcome::Abandoned)
                    return true;
            }
        });
    }
    const bool byDigest = worth.size() >= 2;
    if (byDigest) {
        const EOutcome whole = WholeDigest(ref);
        if (whole != EOutcome::Done)
            return whole == EOutcome::Changed ? kAgain : kNoClass;
    }
    for (const std::int32_t id : worth) {
        for (;;) {
            const FileRef rep = Representative(id);
            if (rep == kNone)
                break;
            if (byDigest) {
                const EOutcome whole = WholeDigest(rep);
                if (whole == EOutcome::Abandoned)
                    return kNoClass;
                if (whole != EOutcome::Done)
                    continue; // it left the class: the next member stands in
                if (!XXH128_isEqual(WholeOf(rep), WholeOf(ref)))
                    break;
            }
            const int same = state.size == 0 ? 1 : CompareBytes(ref, rep);
            if (same == 1) {
                Join(ref, id);
                return id;
            }
            if (same == 0)
                break;
            if (same == -1)
                return state.Get() == EState::Unknown ? kAgain : kNoClass;
            if (same == -3)
                return kNoClass;
        }
    }
    if (ref == kSource) {
        m_sourceFrom = static_cast<std::int32_t>(m_classes.size());
        return kNoClass;
    }
    return Found(ref, key);
}

} // namespace kin
