#pragma once

#include "index/Side.h"

#include <cstdint>

namespace kin {

// Where the match store shows each record it has just taken in; the search
// run's host is one.
class IRecordDisplay
{
public:
    virtual ~IRecordDisplay() = default;

    // A new record at `index` of the store's source or target matches.
    virtual void ShowRecord(ESide side, std::uint64_t index) = 0;
    // New target records at [first, first + count) of the store, in order,
    // all of one source. The default shows each with ShowRecord.
    virtual void ShowTargetRecords(std::uint64_t first, std::uint64_t count)
    {
        for (std::uint64_t i = 0; i < count; ++i)
            ShowRecord(ESide::Target, first + i);
    }
};

} // namespace kin
