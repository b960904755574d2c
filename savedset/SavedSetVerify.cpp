#include "savedset/SavedSetVerify.h"

#include "platform/FileReader.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "savedset/SavedSetFormat.h"
#include "search/SearchTypes.h"
#include "walk/TreeWalker.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kin {

namespace {

std::string KeyOf(std::uint32_t item, std::string_view relative)
{
    std::string key(reinterpret_cast<const char*>(&item), sizeof item);
    key.append(relative);
    return key;
}

} // namespace

void VerifySet(const std::string& file, const CWalkFilter& filter, const SVerifyCalls& calls,
               SVerifyOutcome& outcome)
{
    CSavedSetReader setFile;
    if (!setFile.Open(file, outcome.refused))
        return;
    const std::vector<SSavedItem>& items = setFile.Header().items;
    std::vector<SSavedFile> saved;
    std::unordered_map<std::string, std::uint32_t> byPath;
    for (;;) {
        SSavedFile& entry = saved.emplace_back();
        const int got = setFile.Next(entry, outcome.refused);
        if (got < 0)
            return;
        if (got == 0) {
            saved.pop_back();
            break;
        }
        if (!byPath.try_emplace(KeyOf(entry.item, entry.path), saved.size() - 1).second) {
            outcome.refused = file + ": the path " + SavedFilePath(items[entry.item], entry.path) +
                              " is given twice";
            return;
        }
    }
    for (const SSavedFile& entry : saved) {
        if (entry.error.empty()) {
            ++outcome.checked;
        } else {
            ++outcome.savedUnread;
            if (calls.unreadSaved)
                calls.unreadSaved(SavedFilePath(items[entry.item], entry.path), entry.error);
        }
    }

    std::vector<bool> seen(saved.size(), false);
    bool writing = true;
    const auto tell = [&](EVerifyStatus status, unsigned reasons, const std::string& path) {
        if (writing && !calls.line(status, reasons, path))
            writing = false;
        return writing;
    };
    const auto keepGoing = [&] {
        if (!outcome.stopped && calls.keepGoing && !calls.keepGoing())
            outcome.stopped = true;
        return !outcome.stopped && writing;
    };
    const auto unread = [&](const std::string& path, int error) {
        ++outcome.unread;
        if (calls.unreadNow)
            calls.unreadNow(path, error);
    };
    // A file found now at `relative` below item `item`, with its facts.
    const auto found = [&](std::uint32_t item, const std::string& relative, const std::string& path,
                           const SFileFacts& facts, CFileReader& opened,
                           const std::function<bool()>& open) {
        const auto at = byPath.find(KeyOf(item, relative));
        if (at == byPath.end()) {
            ++outcome.added;
            tell(EVerifyStatus::New, 0, path);
            return;
        }
        seen[at->second] = true;
        const SSavedFile& was = saved[at->second];
        if (!was.error.empty())
            return;
        unsigned reasons = 0;
        if (facts.size != was.size)
            reasons |= kReasonSize;
        if (facts.modified != was.modified || facts.modifiedNanos != was.modifiedNanos)
            reasons |= kReasonMtime;
        if (!(reasons & kReasonSize)) {
            SSha256 digest{};
            if (!open()) {
                unread(path, opened.Error() != 0 ? opened.Error() : EIO);
                return;
            }
            const int error = DigestAsListed(opened, facts, digest);
            opened.Close();
            if (error != 0) {
                unread(path, error);
                return;
            }
            if (digest != was.digest)
                reasons |= kReasonDigest;
        }
        if (reasons != 0) {
            ++outcome.changed;
            tell(EVerifyStatus::Changed, reasons, path);
        }
    };

    CPseudoDevices pseudo;
    CTreeWalker walker(pseudo, unread);
    walker.SetFilter(&filter);
    walker.SetLeftOutReport([&](const std::string& path, int error) {
        if (error != 0)
            unread(path, error);
    });
    CFileReader reader;
    for (std::uint32_t k = 0; k < items.size() && keepGoing(); ++k) {
        const SSavedItem& item = items[k];
        SFileFacts facts;
        if (!StatPath(item.path, true, facts)) {
            unread(item.path, errno != 0 ? errno : EIO);
            continue;
        }
        if (item.file) {
            if (facts.kind == EEntryKind::File && filter.AdmitsSize(facts.size))
                found(k, {}, item.path, facts, reader, [&] { return reader.Open(item.path); });
            continue;
        }
        if (facts.kind != EEntryKind::Folder) {
            unread(item.path, ENOTDIR);
            continue;
        }
        CFolderTable folders;
        walker.Walk(item.path, folders, nullptr,
                    [&](const CFolderEntries& folder, std::size_t i, std::uint32_t) {
                        SFileFacts now;
                        const std::string path = folder.ChildPath(i);
                        if (!folder.StatEntry(i, now)) {
                            unread(path, errno != 0 ? errno : EIO);
                        } else if (now.kind == EEntryKind::File && filter.AdmitsSize(now.size)) {
                            const SFileLocation where{&folders, folder.TableId()};
                            found(k, RelativeTo(item.path, path), path, now, reader,
                                  [&] { return reader.Open(where, path); });
                        }
                        return keepGoing();
                    });
    }
    if (!keepGoing())
        return;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (seen[i] || !saved[i].error.empty())
            continue;
        ++outcome.missing;
        if (!tell(EVerifyStatus::Missing, 0, SavedFilePath(items[saved[i].item], saved[i].path)))
            return;
    }
}

} // namespace kin
