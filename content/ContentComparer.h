#pragma once

#include "content/ReadSizes.h"
#include "index/FileRecord.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace kin {

class IFileOpener;

// Decides the Content test for a pair whose sizes are equal.
class IContentComparer
{
public:
    virtual ~IContentComparer() = default;
    // 1 when both files have the same contents; 0 when they differ, either
    // cannot be opened or a read fails.
    virtual int CompareContents(const CFileRecord& source, const CFileRecord& target) = 0;
};

// Reads both files side by side in wide blocks and stops at the first
// difference. `tick` is called between blocks, so a long comparison can let
// the window breathe; it returns false to abandon the comparison (result 0).
class CDirectContentComparer final : public IContentComparer
{
public:
    explicit CDirectContentComparer(IFileOpener& opener, std::function<bool()> tick = {});
    int CompareContents(const CFileRecord& source, const CFileRecord& target) override;

private:
    IFileOpener& m_opener;
    std::function<bool()> m_tick;
    // Allocated at the first comparison and kept for the comparer's life.
    std::unique_ptr<char[]> m_sourceBlock;
    std::unique_ptr<char[]> m_targetBlock;
};

} // namespace kin
