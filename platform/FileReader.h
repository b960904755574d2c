#pragma once

#include "FileFacts.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace kin {

// A file opened for reading only: never written, never locked, O_NOATIME
// where the system allows it. Anything that is not a regular file at the
// moment it is opened (a pipe or device swapped in under the name) is
// refused without blocking.
class CFileReader
{
public:
    CFileReader() = default;
    ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;
    CFileReader(CFileReader&& other) noexcept;
    CFileReader& operator=(CFileReader&& other) noexcept;

    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // The open descriptor (-1 when closed), for fstat-like checks; the reader
    // keeps owning it.
    int Fd() const { return m_fd; }
    int Error() const { return m_error; }
    // Facts of the open file, read when it was opened.
    const SFileFacts& Facts() const { return m_facts; }

    // Reads up to `size` bytes, retrying short reads; returns the count, 0 at
    // the end, -1 on a read error.
    ssize_t Read(void* buffer, std::size_t size);
    // Reads at an offset without moving the file position.
    ssize_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset);

    void Close();

private:
    int m_fd = -1;
    int m_error = 0;
    SFileFacts m_facts;
};

// Where file contents come from; tests replace it to count or fail opens.
class IFileOpener
{
public:
    virtual ~IFileOpener() = default;
    virtual bool Open(CFileReader& reader, const std::string& path) = 0;
};

class CSystemFileOpener final : public IFileOpener
{
public:
    bool Open(CFileReader& reader, const std::string& path) override { return reader.Open(path); }
};

} // namespace kin
