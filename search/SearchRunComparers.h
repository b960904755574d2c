#pragma once

// The Content test of the search run's source at hand, for the similarity
// test (see SearchRunImpl.h).

#include "content/ContentCache.h"
#include "content/ContentComparer.h"
#include "index/FileRecord.h"

#include <cstdint>

namespace kin::searchrun {

// The Content test of the source at hand against one target, for IsSimilar.
class CTargetComparer final : public IContentComparer
{
public:
    explicit CTargetComparer(CContentCache& cache) : m_cache(cache) {}
    void Aim(std::uint32_t id) { m_id = id; }
    int CompareContents(const CFileRecord&, const CFileRecord& target) override
    {
        return m_cache.CompareWithTarget(target, m_id);
    }

private:
    CContentCache& m_cache;
    std::uint32_t m_id = 0;
};

// The Content test where its answer is at hand without reading; a pair that
// needs more is only noted, for the full test.
class CKnownComparer final
{
public:
    explicit CKnownComparer(const CContentCache& cache) : m_cache(cache) {}
    void Aim(std::uint32_t id) { m_id = id; }
    bool Deferred() const { return m_deferred; }
    void ClearDeferred() { m_deferred = false; }
    int CompareContents(const CFileRecord&, const CFileRecord& target)
    {
        const int known = m_cache.KnownAnswer(target, m_id);
        if (known >= 0)
            return known;
        m_deferred = true;
        return 0;
    }

private:
    const CContentCache& m_cache;
    std::uint32_t m_id = 0;
    bool m_deferred = false;
};

} // namespace kin::searchrun
