#pragma once

#include "content/FileStates.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kin::contentcache {

constexpr std::int32_t kNoClass = -1;
// The file changed since it was read and starts again from nothing.
constexpr std::int32_t kAgain = -2;

// Files that can be equal share a size and a first block: a group.
struct SGroupKey
{
    std::uint64_t size;
    std::uint64_t low;
    std::uint64_t high;
    bool operator==(const SGroupKey&) const = default;
};
// Target files confirmed equal byte for byte, chained through their
// states; the first is the representative. A group of one size and first
// block holding a single class needs no whole digests: a newcomer is
// compared with the representative straight away. Once it holds two,
// digests (the representatives' computed when first needed) pick the one
// class worth confirming against.
struct SClass
{
    SGroupKey key{};
    FileRef head = kNone;
    // The group's classes in the order they were founded; the first
    // also knows the last.
    std::int32_t nextInGroup = kNoClass;
    std::int32_t lastInGroup = kNoClass;
    bool bytesKept = false;
    // The class's bytes, for a small file: kept from its founder's read
    // for a while (a second file of its size and digest mostly turns up
    // soon after), and for good once one does (see CHeldBytes).
    std::unique_ptr<char[]> bytes;
};

// The classes of equal files, each file's class and each group's classes.
// Only target files found classes; the source at hand joins one, or is
// known to be in none of those it was compared with.
class CFileClasses
{
public:
    explicit CFileClasses(CFileStates& states) : m_states(states) {}

    // `count` target files, in no class.
    void Assign(std::uint32_t count);
    // The source at hand (a target's canonical id when it is one, else
    // kSource), in no class.
    void BeginSource(FileRef ref);
    FileRef SourceRef() const { return m_sourceRef; }

    std::int32_t& Id(FileRef ref) { return ref == kSource ? m_sourceClass : m_classIds[ref]; }
    std::int32_t Id(FileRef ref) const { return ref == kSource ? m_sourceClass : m_classIds[ref]; }
    SClass& Class(std::int32_t id) { return m_classes[static_cast<std::size_t>(id)]; }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_classes.size()); }
    // Changes whenever a target file in a class leaves it.
    std::uint64_t Generation() const { return m_classGeneration; }
    // Classes below this id were compared with the source, which is in none.
    std::int32_t SourceFrom() const { return m_sourceFrom; }
    void SetSourceFrom(std::int32_t from) { m_sourceFrom = from; }

    static SGroupKey GroupOf(const SState& state);
    std::int32_t FirstOfGroup(const SGroupKey& key) const;
    // A new class founded by `ref`, last of its group.
    std::int32_t Found(FileRef ref, const SGroupKey& key);
    void Join(FileRef ref, std::int32_t classId);
    void Leave(FileRef ref);
    // The member to confirm against; the current source stands in for a
    // class it belongs to that has lost every other member.
    FileRef Representative(std::int32_t classId) const
    {
        const FileRef head = m_classes[static_cast<std::size_t>(classId)].head;
        if (head != kNone)
            return head;
        return m_sourceRef == kSource && m_sourceClass == classId ? kSource : kNone;
    }

    std::size_t MemoryUsed() const;

private:
    CFileStates& m_states;
    // Apart from the states: one look at a candidate pair reads only these.
    std::vector<std::int32_t> m_classIds;
    std::vector<SClass> m_classes;
    // The first class of each group, by open addressing on the group's key.
    std::vector<std::int32_t> m_groupFirst;
    std::size_t m_groupCount = 0;

    FileRef m_sourceRef = kSource;
    std::int32_t m_sourceClass = kNoClass;
    std::uint64_t m_classGeneration = 0;
    std::int32_t m_sourceFrom = 0;
};

} // namespace kin::contentcache
