#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kin {

// A file written whole or not at all: its bytes go to a new file in the
// destination's folder, which is flushed to the disk and then renamed over
// the destination. Any fault (a short write, a full disk, a folder that
// cannot be written) leaves the destination as it was and removes the new
// file.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // False with the errno in Error().
    bool Create(const std::string& destination);
    bool Write(std::string_view bytes);
    // Flushes, renames and flushes the folder; false when any of it failed.
    bool Commit();
    // The errno of the first fault.
    int Error() const { return m_error; }

private:
    bool Fail(int error);
    void Discard();

    std::string m_destination;
    std::string m_temporary;
    int m_fd = -1;
    int m_error = 0;
};

// The set item the folder of `destination` lies in (or the item that is
// `destination` itself), or empty when it lies in none: a saved set is never
// written into a set it lists. Folders are compared by device and inode,
// so a link or a bind mount of an item is found too. `error` is set when
// the destination's folder cannot be examined.
std::string ItemHolding(const std::string& destination, const std::vector<std::string>& items,
                        int& error);

} // namespace kin
