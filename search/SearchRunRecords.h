#pragma once

// What a search run keeps between the steps of its walk (see SearchRunImpl.h).

#include "platform/FileFacts.h"

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kin::searchrun {

// The files of the source's folder items as its count met them, in the
// walk's order, with the facts and the errors the walk would meet: with
// helper threads the source is not listed a second time for the walk.
// Without Content only, which reads the files as the walk meets them.
struct SSourceWalk
{
    struct SFile
    {
        SFileFacts facts;
        std::uint64_t nameStart = 0;
        std::uint32_t folder = 0; // in the run's source folders
        std::uint32_t nameLength = 0;
        int error = 0; // its facts could not be taken: reported in its place
    };
    struct SItem
    {
        bool walked = false; // listed as a folder by the count
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<SFile> files;
    std::string names;
    std::vector<SItem> items; // by the set item's place
};

// A kept source file's visit worked out ahead, on a helper thread: the
// stretches its candidates make and the matches of each, which depend on
// the index and the file's facts and name alone (no Content).
struct SAheadVisit
{
    std::span<const std::uint32_t> chain; // the candidates, in the index
    std::vector<std::uint32_t> matched;
    std::vector<std::uint32_t> perStretch; // matches of each stretch
    std::vector<std::uint32_t> lastIds;    // each stretch's last candidate
    std::vector<std::uint8_t> folderFile;  // a stretch held a file of a folder
    // The file is listed among the targets too: whether it is itself
    // there is decided by the walk, which looks at both names again.
    bool deferred = false;

    // Lets go of the room of lists grown past `bytes`.
    void ShrinkTo(std::size_t bytes)
    {
        if (matched.capacity() * sizeof(std::uint32_t) > bytes)
            std::vector<std::uint32_t>().swap(matched);
        if (lastIds.capacity() * sizeof(std::uint32_t) > bytes) {
            std::vector<std::uint32_t>().swap(perStretch);
            std::vector<std::uint32_t>().swap(lastIds);
            std::vector<std::uint8_t>().swap(folderFile);
        }
    }
};

// The outcome of visiting a long run of candidates from one place on,
// stretch by stretch, for a source whose answers depend on nothing but
// its size (and under Content its class, while no target changes class):
// a later source of the same size and class repeats it without comparing.
struct SStretchMemo
{
    bool complete = false;
    const std::uint32_t* ids = nullptr;
    std::size_t count = 0;
    std::size_t from = 0;
    std::uint64_t size = 0;
    std::int32_t sourceClass = -1;
    std::uint64_t generation = 0;
    std::vector<std::uint32_t> matched;
    std::vector<std::uint32_t> matchedPerStretch;
    std::vector<std::uint8_t> folderFile; // a stretch held a file of a folder
};

struct SDigestHash
{
    std::size_t operator()(const XXH128_hash_t& digest) const { return digest.low64; }
};
struct SDigestEqual
{
    bool operator()(const XXH128_hash_t& a, const XXH128_hash_t& b) const
    {
        return XXH128_isEqual(a, b) != 0;
    }
};

// The targets of one chain, split by the digest of their first block.
struct SPartition
{
    std::unordered_map<XXH128_hash_t, std::vector<std::uint32_t>, searchrun::SDigestHash,
                       searchrun::SDigestEqual>
        byPrefix;
};

} // namespace kin::searchrun
