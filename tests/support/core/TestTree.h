#pragma once

#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// A folder tree for one test, under a temporary folder that goes with it.
// Paths given to it are relative to its root and may hold any bytes.
class CTestTree
{
public:
    CTestTree();
    // Removes the tree by its raw names: QTemporaryDir alone cannot remove
    // names that are not UTF-8.
    ~CTestTree();
    CTestTree(const CTestTree&) = delete;
    CTestTree& operator=(const CTestTree&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    const std::string& Root() const { return m_root; }
    std::string Path(std::string_view relative) const;

    // Builds entries from lines such as:
    //   "d docs"                 a folder
    //   "f docs/a.txt hello"     a file holding the text after the name
    //   "f empty.dat"            an empty file
    //   "l link -> docs"         a symbolic link
    //   "p pipe"                 a FIFO
    // Names with spaces or odd bytes go through the single calls below.
    void Build(std::initializer_list<std::string_view> lines);

    void Folder(std::string_view relative);
    void File(std::string_view relative, std::string_view bytes = {});
    void SparseFile(std::string_view relative, std::uint64_t size, std::string_view tail = {});
    void Link(std::string_view relative, const std::string& target);
    void HardLink(std::string_view relative, std::string_view existing);
    void Fifo(std::string_view relative);
    // Modification time in whole seconds plus nanoseconds.
    void SetModified(std::string_view relative, std::int64_t seconds, long nanos = 0);

private:
    QTemporaryDir m_dir;
    std::string m_root;
};
