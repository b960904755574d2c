#pragma once

#include "index/FileRecord.h"
#include "index/Side.h"
#include "search/SearchTypes.h"
#include "store/RecordDisplay.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace kin {

// What a search run shows and asks, each new record of the match store
// among it (IRecordDisplay). The window carries these out on its controls,
// kin-search on a terminal, tests record them. Texts are UTF-8; paths are
// raw bytes.
class ISearchHost : public IRecordDisplay
{
public:
    virtual ~ISearchHost() = default;

    // The checked items of one tree that have no checked ancestor, in tree
    // order, each as its path.
    virtual std::vector<std::string> SetItems(ESide side) = 0;
    // Input on both trees: false for the length of a run.
    virtual void EnableTreeInput(bool enable) = 0;

    virtual void RefreshToolBar() = 0;
    virtual void ClearResultLists() = 0;
    virtual void EnterSearchMode() = 0;
    virtual void LeaveSearchMode() = 0;
    // Texts of the run are English (see KIN_TRANSLATE_NOOP); a host that
    // shows them in another language looks them up.
    virtual void ShowStatus(int pane, const std::string& text) = 0;
    // Pane 1's "Source: N of M" as text and as its two numbers, for a host
    // that words it itself. The default shows the text.
    virtual void ShowStatus(int pane, const std::string& text, std::uint64_t processed,
                            std::uint64_t total)
    {
        (void)processed;
        (void)total;
        ShowStatus(pane, text);
    }
    virtual void ShowStopMessage(const std::string& text, EFocusTarget focus) = 0;
    // "Interrupt the search?": true for Yes.
    virtual bool AskInterrupt() = 0;
    virtual void ShowSummary(const std::string& text) = 0;
    // The summary with its numbers: `pairs` similar target files for
    // `sources` source files. The default shows the text.
    virtual void ShowSummary(const std::string& text, std::uint64_t pairs, std::uint64_t sources)
    {
        (void)pairs;
        (void)sources;
        ShowSummary(text);
    }
    virtual void ResetRelationshipMode() = 0;
    virtual void BeginFileDisplay() = 0;
    virtual void EndFileDisplay() = 0;
    virtual void ShowCurrentFile(ESide side, const std::string& path) = 0;
    // False for a host whose ShowCurrentFile shows nothing: the run then
    // neither calls it for targets nor builds their paths for it.
    virtual bool ShowsCurrentFile() const { return true; }
    virtual void ShowProgress() = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void HideProgress() = 0;
    virtual void PumpMessages() = 0;
    // False for a host that needs no PumpMessages after every target file,
    // only often enough to serve Stop: the run then compares long runs of
    // candidates between pumps and tells it of their matches with
    // ShowTargetRecords. A host that shows the current file hears of the
    // last target of each run, before the pump that follows it.
    virtual bool PumpsEveryFile() const { return true; }

    // A source file that has no similar target file that is another file (the
    // same file reached through both sets is no copy of itself), in walk
    // order, called after its comparisons; also a source file that could not
    // be read, which has no verified copy. Pairs of a file with itself are
    // still recorded and shown.
    virtual void ShowUnmatchedSource(const CFileRecord& source) { (void)source; }

    // Every source file taken up, in walk order, once its comparisons are
    // done (after ShowUnmatchedSource): `copied` when it has a similar target
    // file that is another file. Its record keeps its folder's place in the
    // run's source folders (CSearchRun::SourceFolders); a file given as a set
    // item has none. Not called for a file whose comparisons were cut short.
    virtual void EndSource(const CFileRecord& source, bool copied)
    {
        (void)source;
        (void)copied;
    }

    // A symbolic link met inside a folder of a set. It is not followed: what
    // it points to takes no part (set items themselves are followed). Each
    // link is told once.
    virtual void ReportSkippedLink(const std::string& path) { (void)path; }

    // A folder that could not be listed or a file that could not be read;
    // it contributes nothing. The run calls the form with the kind; a host
    // that has no use for it overrides the shorter one.
    virtual void ReportUnreadable(const std::string& path, int error, EUnreadKind kind)
    {
        (void)kind;
        ReportUnreadable(path, error);
    }
    virtual void ReportUnreadable(const std::string& path, int error)
    {
        (void)path;
        (void)error;
    }
};

} // namespace kin
