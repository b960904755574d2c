#pragma once

#include "index/FileCatalog.h"
#include "index/FileRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// A target set given as a list of records, for tests that fill a match store
// without listing a tree.
class CVectorCatalog final : public kin::IFileCatalog
{
public:
    std::vector<kin::CFileRecord> files;

    std::uint32_t Count() const override { return static_cast<std::uint32_t>(files.size()); }
    void Load(std::uint32_t id, kin::CFileRecord& record) const override { record = files[id]; }
    std::string FullPath(std::uint32_t id) const override { return files[id].fullPath; }
};
