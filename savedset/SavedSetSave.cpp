#include "savedset/SavedSetSave.h"

#include "platform/CpuBudget.h"
#include "platform/FileFacts.h"
#include "platform/FileReader.h"
#include "platform/FolderEntries.h"
#include "platform/MountTable.h"
#include "platform/Threads.h"
#include "savedset/SavedSetFile.h"
#include "savedset/SavedSetFormat.h"
#include "search/SearchTypes.h"
#include "walk/TreeWalker.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <thread>

namespace kin {

namespace {

struct SListed
{
    std::uint32_t item = 0;
    std::string relative;
    SFileFacts facts;
    bool factsKnown = false;
    int error = 0; // listing or reading; 0 when its digest is known
    SSha256 digest{};
};

std::string NowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

int DigestOne(const std::string& path, SListed& file)
{
    CFileReader reader;
    if (!reader.Open(path))
        return reader.Error() != 0 ? reader.Error() : EIO;
    // Only the file listed is digested: a name that leads elsewhere now is
    // not read in its place.
    return DigestAsListed(reader, file.facts, file.digest);
}

void DigestAll(const std::vector<std::string>& items, std::vector<SListed>& files, int threads,
               const std::function<bool()>& keepGoing)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    // A file whose digest finds no memory is not read: it is saved as such.
    const auto digest = [&](SListed& file, std::string& path) {
        try {
            path = SavedFilePath({items[file.item], false}, file.relative);
            file.error = DigestOne(path, file);
        } catch (const std::bad_alloc&) {
            file.error = ENOMEM;
        }
    };
    // Every file is claimed before the helpers are stopped, so a stop asked
    // of them then leaves none undone.
    CWorkers workers;
    workers.Start(threads - 1, [&](const std::stop_token& token) {
        std::string path;
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= files.size() || stop.load(std::memory_order_relaxed) || token.stop_requested())
                return;
            if (files[i].error == 0)
                digest(files[i], path);
        }
    });
    // The caller's thread digests too, and asks between files whether to go
    // on; one file at a time keeps the answer quick.
    std::string path;
    for (;;) {
        if (!keepGoing()) {
            stop = true;
            break;
        }
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= files.size())
            break;
        if (files[i].error == 0)
            digest(files[i], path);
    }
    workers.Stop();
}

} // namespace

std::string AbsoluteItem(const std::string& item)
{
    if (!item.empty() && item[0] == '/')
        return item;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return item;
    std::string path = folder;
    if (path.back() != '/')
        path.push_back('/');
    if (item != ".")
        path.append(item.starts_with("./") ? item.substr(2) : item);
    return path;
}

void SaveSet(const std::string& destination, const SSaveSettings& settings,
             const SaveReportFn& report, const std::function<bool()>& keepGoing,
             SSaveOutcome& outcome)
{
    SSavedHeader header;
    header.tool = settings.tool;
    header.created = NowUtc();
    std::vector<std::string> items;
    for (const std::string& given : settings.items) {
        std::string item = AbsoluteItem(given);
        SFileFacts facts;
        if (!StatPath(item, true, facts)) {
            outcome.refused = item + ": " + UnreadReason(errno != 0 ? errno : EIO);
            return;
        }
        if (facts.kind != EEntryKind::Folder && facts.kind != EEntryKind::File) {
            outcome.refused = item + ": " + UnreadReason(EINVAL);
            return;
        }
        header.items.push_back({item, facts.kind == EEntryKind::File});
        items.push_back(std::move(item));
    }
    int error = 0;
    const std::string holder = ItemHolding(destination, items, error);
    if (!holder.empty()) {
        outcome.refused = destination + ": lies inside the set it would list (" + holder +
                          "): a saved set is never written into it";
        return;
    }
    if (error != 0) {
        outcome.refused = destination + ": " + UnreadReason(error);
        return;
    }

    std::vector<SListed> files;
    CPseudoDevices pseudo;
    std::uint32_t itemAt = 0;
    const auto unlisted = [&](const std::string& path, int why) {
        SListed& entry = files.emplace_back();
        entry.item = itemAt;
        entry.relative = RelativeTo(items[itemAt], path);
        entry.error = why != 0 ? why : EIO;
    };
    CTreeWalker walker(pseudo, unlisted);
    walker.SetFilter(&settings.filter);
    // Folders listed ahead as a run's counting pass lists them.
    if (settings.threads != 1)
        walker.SetListingThreads(ThreadsWithinAddressSpace(MachineCpuBudget(7) - 1), keepGoing);
    walker.SetLeftOutReport([&](const std::string& path, int why) {
        if (why != 0)
            unlisted(path, why);
    });
    const CTreeWalker::FileFn file = [&](const CFolderEntries& folder, std::size_t i,
                                         std::uint32_t) {
        SFileFacts facts;
        if (!folder.StatEntry(i, facts)) {
            unlisted(folder.ChildPath(i), errno);
        } else if (facts.kind == EEntryKind::File && settings.filter.AdmitsSize(facts.size)) {
            SListed& entry = files.emplace_back();
            entry.item = itemAt;
            entry.relative = RelativeTo(items[itemAt], folder.ChildPath(i));
            entry.facts = facts;
            entry.factsKnown = true;
        }
        return keepGoing();
    };
    for (; itemAt < items.size(); ++itemAt) {
        SFileFacts facts;
        StatPath(items[itemAt], true, facts);
        if (pseudo.RefusesPath(items[itemAt], facts.device)) {
            outcome.refused = items[itemAt] + ": " + UnreadReason(EOPNOTSUPP);
            return;
        }
        if (header.items[itemAt].file) {
            if (settings.filter.AdmitsSize(facts.size)) {
                SListed& entry = files.emplace_back();
                entry.item = itemAt;
                entry.facts = facts;
                entry.factsKnown = true;
            }
        } else {
            walker.Walk(items[itemAt], nullptr, file);
        }
        if (!keepGoing()) {
            outcome.interrupted = true;
            return;
        }
    }
    // Paths that cannot be opened from the top are kept as not read.
    for (SListed& entry : files)
        if (entry.error == 0 && items[entry.item].size() + entry.relative.size() + 1 >= PATH_MAX)
            entry.error = ENAMETOOLONG;

    const int threads =
        settings.threads > 0
            ? settings.threads
            : std::max(1, ThreadsWithinAddressSpace(MachineCpuBudget(AffinityCpus())));
    DigestAll(items, files, std::max(1, threads), keepGoing);
    if (!keepGoing()) {
        outcome.interrupted = true;
        return;
    }

    CAtomicFile out;
    if (!out.Create(destination)) {
        outcome.writeError = out.Error();
        return;
    }
    std::string buffer;
    AppendHeaderLine(buffer, header);
    SSavedFile line;
    for (const SListed& entry : files) {
        line.item = entry.item;
        line.path = entry.relative;
        line.factsKnown = entry.factsKnown;
        line.size = entry.facts.size;
        line.modified = entry.facts.modified;
        line.modifiedNanos = entry.facts.modifiedNanos;
        line.createdKnown = entry.facts.createdKnown;
        line.created = entry.facts.created;
        line.digest = entry.digest;
        line.error = entry.error != 0 ? UnreadReason(entry.error) : std::string();
        AppendFileLine(buffer, line);
        if (entry.error != 0) {
            ++outcome.unread;
            report(SavedFilePath(header.items[entry.item], entry.relative), entry.error);
        } else {
            ++outcome.files;
            outcome.bytes += entry.facts.size;
        }
        if (buffer.size() >= (1u << 20)) {
            if (!out.Write(buffer)) {
                outcome.writeError = out.Error();
                return;
            }
            buffer.clear();
        }
    }
    AppendEndLine(buffer, files.size());
    if (!out.Write(buffer) || !out.Commit()) {
        outcome.writeError = out.Error();
        return;
    }
    outcome.written = true;
}

} // namespace kin
