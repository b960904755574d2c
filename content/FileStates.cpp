#include "content/FileStates.h"

#include "platform/FileReader.h"

namespace kin::contentcache {

void CFileStates::Assign(std::uint32_t count)
{
    m_states.assign(count, SState{});
    m_large.clear();
}

void CFileStates::BeginSource()
{
    m_source = SState{};
    if (!m_large.empty())
        m_large.erase(kSource);
}

bool AsRead(const SFileFacts& facts, const SState& state)
{
    return facts.size == state.size && facts.modified == state.modified &&
           (facts.modifiedNanos & kNanosMask) == state.modifiedNanos &&
           facts.changed == state.changed;
}

bool StillAsRead(const CFileReader& reader, const SState& state)
{
    SFileFacts after;
    return StatFd(reader.Fd(), after) && AsRead(after, state);
}

XXH128_hash_t CFileStates::WholeOf(FileRef ref) const
{
    const SState& state = ref == kSource ? m_source : m_states[ref];
    if (state.size <= kFirstBlockSize)
        return state.prefix;
    const auto large = m_large.find(ref);
    return large == m_large.end() ? XXH128_hash_t{} : large->second.whole;
}

void CFileStates::BecomeWhole(FileRef ref, const XXH128_hash_t& whole)
{
    SState& state = State(ref);
    if (state.size > kFirstBlockSize)
        Large(ref).whole = KeptDigest(whole);
    state.Set(EState::Whole);
}

void CFileStates::Forget(FileRef ref)
{
    State(ref) = SState{};
    m_large.erase(ref);
}

std::size_t CFileStates::MemoryUsed() const
{
    return m_states.capacity() * sizeof(SState) +
           m_large.size() * (sizeof(SLarge) + 4 * sizeof(void*));
}

} // namespace kin::contentcache
