#pragma once

#include "platform/FileFacts.h"
#include "platform/FolderTable.h"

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

    // Opens a file by a path as given (a set item, or a tool's own path).
    bool Open(const std::string& path);
    // Opens the entry `name` of an open folder, never following a link in
    // its place.
    bool OpenAt(int folderFd, const char* name);
    // Opens `relative` below the open folder `root` without following any
    // link on the way, as another thread than the walk's may: the file as
    // the listing met it, or nothing (a link or a folder swapped in since is
    // refused, never followed).
    bool OpenBeneath(int root, const char* relative);
    // Opens a listed file where it was found: the last component of `path`
    // inside the folder of `where`, reached through the folder's table; by
    // `path` itself only when `where` has no folder (a file given by path).
    bool Open(const SFileLocation& where, const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // The open descriptor (-1 when closed), for fstat-like checks; the reader
    // keeps owning it.
    int Fd() const { return m_fd; }
    int Error() const { return m_error; }
    // The name led to something that is no regular file (a folder, a pipe).
    bool NotAFile() const { return m_notAFile; }
    // Facts of the open file, read when it was opened.
    const SFileFacts& Facts() const { return m_facts; }
    // The number the file system gives this inode anew each time it is used
    // for a file (the generation); false where it keeps none.
    bool Generation(std::uint32_t& generation) const;

    // Reads up to `size` bytes, retrying short reads; returns the count, 0 at
    // the end, -1 on a read error. With `piece`, no single read asks for
    // more than that: a file read from a disk in small reads keeps the
    // kernel's read-ahead going while the bytes already read are used.
    ssize_t Read(void* buffer, std::size_t size, std::size_t piece = 0);
    // Reads at an offset without moving the file position.
    ssize_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset, std::size_t piece = 0);

    void Close();

private:
    bool Adopt(int fd);
    // Reads until `size` bytes or the end; `offset` < 0 reads from the file
    // position, otherwise at that offset without moving it.
    ssize_t ReadFully(void* buffer, std::size_t size, std::int64_t offset, std::size_t piece);

    int m_fd = -1;
    int m_error = 0;
    bool m_notAFile = false;
    SFileFacts m_facts;
};

// Whether two open files are one: the same device and inode while both are
// open, so neither number can have been given to another file meanwhile,
// and the same generation where the file system tells it (one that gives a
// number to two files at once is caught by it).
bool OneFile(const CFileReader& a, const CFileReader& b);

// The facts of a listed file now, taken as CFileReader::Open(where, path)
// would reach it, without opening it; false with errno set when they cannot
// be had.
bool StatListedFile(const SFileLocation& where, const std::string& path, SFileFacts& facts);

// Where file contents come from; tests replace it to count or fail opens.
// `path` is the file's full path: it names the file to the caller's reports
// and to tests; the file itself is reached through `where`.
class IFileOpener
{
public:
    virtual ~IFileOpener() = default;
    virtual bool Open(CFileReader& reader, const SFileLocation& where, const std::string& path) = 0;
};

class CSystemFileOpener final : public IFileOpener
{
public:
    bool Open(CFileReader& reader, const SFileLocation& where, const std::string& path) override
    {
        return reader.Open(where, path);
    }
};

} // namespace kin
