#pragma once

#include <string>

namespace kin {

// A chain of `levels` nested folders with 60-byte names below `root`, each
// level holding one file `fileName` of `sizeBase + level` bytes. The deeper
// paths are far past PATH_MAX, so only descriptors reach them; false when
// the chain could not be made.
bool BuildDeepChain(const std::string& root, int levels, const char* fileName,
                    std::size_t sizeBase);

// Removes everything below `root` through descriptors, which a test tree's
// own clean-up cannot do past PATH_MAX.
void RemoveBelow(const std::string& root);

// Removes a deep chain below `root` when it goes out of scope.
struct SDeepCleanUp
{
    std::string root;
    ~SDeepCleanUp() { RemoveBelow(root); }
};

} // namespace kin
