#pragma once

#include "cli/ConsoleHost.h"
#include "cli/MirrorWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kin {

class CListing;

// The host of `kin-search --mirror`: the run compares the one source folder
// with the one target folder as usual, and this turns what it finds into a
// state for each source file and the target files nothing accounts for. The
// target file at a source file's relative path is looked up in the listed
// target set, so nothing is walked or read twice; what the console host does
// (progress, Ctrl+C, warnings about unreadable files) it still does.
//
// A target file that is the source file itself (the same device and inode:
// a hard link, the source folder reached through a link or a bind mount) is
// never a copy of it: it makes no `same`, no `moved`, and counts as similar
// to no source file.
class CMirrorHost final : public ISearchHost
{
public:
    // `settings` holds exactly one source folder and one target folder.
    CMirrorHost(CSearchRun& run, CConsoleHost::SSettings settings);

    // Writes what is buffered and the console's last warnings.
    void Finish();
    int WriteError() const { return m_writer.WriteError(); }
    bool OutputClosed() const { return m_writer.ReaderGone(); }
    bool WasInterrupted() const { return m_console.WasInterrupted() && !m_outputClosed; }
    // A stop message, or anything that could not be read or examined.
    bool Incomplete() const { return m_console.Failed() || m_console.UnreadCount() != 0; }
    // Every line `same`, the target fully compared, no link in the source left
    // unchecked: the source is all on the target.
    bool AllSame() const;

    std::vector<std::string> SetItems(ESide side) override { return m_console.SetItems(side); }
    void EnableTreeInput(bool) override {}
    void RefreshToolBar() override {}
    void ClearResultLists() override {}
    void EnterSearchMode() override {}
    void LeaveSearchMode() override {}
    void ShowStatus(int pane, const std::string& text) override
    {
        m_console.ShowStatus(pane, text);
    }
    void ShowStatus(int pane, const std::string& text, std::uint64_t processed,
                    std::uint64_t total) override
    {
        m_console.ShowStatus(pane, text, processed, total);
    }
    void ShowStopMessage(const std::string& text, EFocusTarget focus) override
    {
        m_console.ShowStopMessage(text, focus);
    }
    bool AskInterrupt() override;
    void ShowSummary(const std::string& text) override;
    void ResetRelationshipMode() override {}
    void BeginFileDisplay() override;
    void EndFileDisplay() override;
    void ShowCurrentFile(ESide side, const std::string& path) override;
    bool ShowsCurrentFile() const override { return false; }
    void ShowProgress() override { m_console.ShowProgress(); }
    void SetProgressPos(int position) override { m_console.SetProgressPos(position); }
    void HideProgress() override { m_console.HideProgress(); }
    void PumpMessages() override;
    bool PumpsEveryFile() const override { return false; }
    void ShowRecord(ESide side, std::uint64_t index) override;
    void ShowTargetRecords(std::uint64_t first, std::uint64_t count) override;
    void ReportUnreadable(const std::string& path, int error) override
    {
        m_console.ReportUnreadable(path, error);
    }
    void ReportSkippedLink(const std::string& path) override;

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);

    // The path below a set folder, or empty when `path` is not below it.
    static std::string_view Below(std::string_view path, std::string_view prefix);
    void IndexTargets();
    // A similar target of the current source file.
    void NoteSimilar(std::uint32_t id);
    // Whether something the target listing has no file for is at the path.
    bool HoldsUnlisted(std::string_view relative);
    static std::uint64_t IdentityKey(std::uint64_t device, std::uint64_t inode);
    std::uint64_t TargetDevice(std::uint32_t id) const;
    std::uint64_t TargetInode(std::uint32_t id) const;
    // The state of the current source file, written.
    void CloseSource();
    void WriteExtras();
    void ToStderr(const std::string& text);

    CSearchRun& m_run;
    CConsoleHost m_console;
    CMirrorWriter m_writer;
    bool m_quiet;
    // The set folders, each with one '/' at its end, as the walk begins the
    // paths it finds.
    std::string m_sourcePrefix;
    std::string m_targetPrefix;

    const IFileCatalog* m_catalog = nullptr;
    const CListing* m_listing = nullptr;
    // The relative paths of the listed target files, one arena, and the id of
    // each.
    std::string m_targetPaths;
    std::unordered_map<std::string_view, std::uint32_t> m_byPath;
    // Keys of the target files' identities (see IdentityKey), sorted.
    std::vector<std::uint64_t> m_identities;
    // Target files at a source file's path or similar to a source file.
    std::vector<std::uint8_t> m_accounted;

    bool m_sourceOpen = false;
    std::string m_source;
    std::string m_path;  // reused for paths built along the way
    std::string m_there; // the same for the paths looked at in the target
    // A folder below the target folder, with its '/', known to hold nothing.
    std::string m_absentFolder;
    std::uint32_t m_atPath = kNone;
    bool m_atPathSimilar = false;
    bool m_atPathItself = false; // the file at the path is the source file
    std::uint32_t m_firstSimilar = kNone;
    bool m_identityKnown = false;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;

    bool m_displayEnded = false;
    bool m_extrasWritten = false;
    bool m_outputClosed = false;
    std::uint32_t m_pumps = 0;
    std::uint64_t m_counts[5] = {};
    std::uint64_t m_sourceLinks = 0;
    std::uint64_t m_itself = 0; // `differs` because the path holds the file itself
};

} // namespace kin
