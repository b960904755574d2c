// The class of a file in the content cache, from its digests and confirmations.
#include "content/ContentCache.h"

#include <vector>

namespace kin {

std::int32_t CContentCache::ClassOf(FileRef ref)
{
    SState& state = m_states.State(ref);
    if (m_classes.Id(ref) >= 0)
        return m_classes.Id(ref);
    if (state.Get() == EState::Failed)
        return kNoClass;
    if (state.Get() == EState::Unknown)
        return kAgain;
    const contentcache::SGroupKey key = contentcache::CFileClasses::GroupOf(state);
    const bool large = state.size >= kLargeFileFrom;
    if (large) {
        const EOutcome tail = m_digests.TailDigest(ref);
        if (tail != EOutcome::Done)
            return tail == EOutcome::Changed ? kAgain : kNoClass;
    }
    // The classes worth a confirmation: with a last block like this file's.
    std::vector<std::int32_t> worth;
    const std::int32_t from = ref == kSource ? m_classes.SourceFrom() : 0;
    for (std::int32_t id = m_classes.FirstOfGroup(key); id != kNoClass;
         id = m_classes.Class(id).nextInGroup) {
        if (id >= from)
            worth.push_back(id);
    }
    if (large) {
        std::erase_if(worth, [&](std::int32_t id) {
            for (;;) {
                const FileRef rep = m_classes.Representative(id);
                if (rep == kNone)
                    return true;
                const EOutcome tail = m_digests.TailDigest(rep);
                if (tail == EOutcome::Done)
                    return m_states.Large(rep).tail != m_states.Large(ref).tail;
                if (tail == EOutcome::Abandoned)
                    return true;
            }
        });
    }
    const bool byDigest = worth.size() >= 2;
    if (byDigest) {
        const EOutcome whole = m_digests.WholeDigest(ref);
        if (whole != EOutcome::Done)
            return whole == EOutcome::Changed ? kAgain : kNoClass;
    }
    for (const std::int32_t id : worth) {
        for (;;) {
            const FileRef rep = m_classes.Representative(id);
            if (rep == kNone)
                break;
            if (byDigest) {
                const EOutcome whole = m_digests.WholeDigest(rep);
                if (whole == EOutcome::Abandoned)
                    return kNoClass;
                if (whole != EOutcome::Done)
                    continue; // it left the class: the next member stands in
                if (!XXH128_isEqual(m_states.WholeOf(rep), m_states.WholeOf(ref)))
                    break;
            }
            const int same = state.size == 0 ? 1 : m_confirmer.CompareBytes(ref, rep);
            if (same == 1) {
                m_classes.Join(ref, id);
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
        m_classes.SetSourceFrom(m_classes.Count());
        return kNoClass;
    }
    return m_classes.Found(ref, key);
}

} // namespace kin
