#include "cli/SavedSetCommand.h"

#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/Translate.h"
#include "platform/KinPaths.h"
#include "platform/Names.h"
#include "savedset/Json.h"
#include "savedset/SavedSetSave.h"
#include "savedset/SavedSetVerify.h"
#include "search/SearchRun.h"
#include "store/PairFormat.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>

namespace kin {

namespace {

void ToStderr(const std::string& text)
{
    std::fputs(("kin-search: " + text + "\n").c_str(), stderr);
}

int UsageError(const std::string& text)
{
    ToStderr(text);
    std::fputs(UsageText().c_str(), stderr);
    std::fputs(Translate("kin-search", "Try 'kin-search --help' for more information.\n"), stderr);
    return kExitError;
}

std::string Reason(int error)
{
    if (error == kErrorChanged || error == kErrorReplaced)
        return Translate("SearchRun", UnreadReason(error).c_str());
    return SystemReason(error);
}

// Ctrl+C and SIGTERM as kin-search's run hears them, for the parts that are
// no CSearchRun.
class CStopCheck
{
public:
    CStopCheck(CConsoleHost* host, bool ask) : m_host(host), m_ask(ask) {}
    bool operator()()
    {
        if (m_host)
            m_host->PumpMessages();
        if (m_host && m_host->OutputClosed())
            return false;
        if (CConsoleHost::s_terminateSignal) {
            m_interrupted = true;
            return false;
        }
        if (CConsoleHost::s_interruptSignal) {
            if (!m_ask || !m_host || m_host->AskInterrupt()) {
                m_interrupted = true;
                return false;
            }
        }
        return !m_interrupted;
    }
    bool Interrupted() const { return m_interrupted; }

private:
    CConsoleHost* m_host;
    bool m_ask;
    bool m_interrupted = false;
};

// Standard output in large writes; a failure is kept, not retried.
class COutput
{
public:
    bool Put(std::string_view bytes)
    {
        m_buffer.append(bytes);
        return m_buffer.size() < (1u << 16) || Flush();
    }
    bool Flush()
    {
        std::string_view rest = m_buffer;
        while (!rest.empty() && m_error == 0) {
            const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_error = n < 0 ? errno : EIO;
            else
                rest.remove_prefix(static_cast<std::size_t>(n));
        }
        m_buffer.clear();
        return m_error == 0;
    }
    int Error() const { return m_error; }

private:
    std::string m_buffer;
    int m_error = 0;
};

void AppendReasons(std::string& out, unsigned reasons, std::string_view separator,
                   std::string_view quote)
{
    bool first = true;
    for (const auto& [bit, word] :
         {std::pair{kReasonSize, "size"}, std::pair{kReasonMtime, "mtime"},
          std::pair{kReasonDigest, "digest"}}) {
        if (!(reasons & bit))
            continue;
        if (!first)
            out.append(separator);
        out.append(quote).append(word).append(quote);
        first = false;
    }
    if (first && quote.empty())
        out.push_back('-');
}

void AppendVerifyLine(std::string& out, EPairFormat format, EVerifyStatus status, unsigned reasons,
                      const std::string& path)
{
    const char* word = status == EVerifyStatus::Changed   ? "changed"
                       : status == EVerifyStatus::Missing ? "missing"
                                                          : "new";
    switch (format) {
    case EPairFormat::Tab:
    case EPairFormat::Null:
        out.append(word).push_back('\t');
        AppendReasons(out, reasons, ",", "");
        out.append("\t").append(path).push_back(format == EPairFormat::Null ? '\0' : '\n');
        break;
    case EPairFormat::Json:
        out.append("{\"status\":\"").append(word).append("\",\"reasons\":[");
        AppendReasons(out, reasons, ",", "\"");
        out.append("],\"path\":");
        AppendJsonString(out, path);
        if (!IsValidUtf8(path)) {
            out.append(",\"path_base64\":\"");
            AppendBase64Text(out, path);
            out.push_back('"');
        }
        out.append("}\n");
        break;
    case EPairFormat::Csv:
        out.append(word).push_back(',');
        AppendReasons(out, reasons, " ", "");
        out.push_back(',');
        AppendCsvField(out, path);
        out.append("\r\n");
        break;
    }
}

int Save(CSearchRun& run, const CConsoleHost::SSettings& settings, const SSavedSetRequest& request)
{
    SSaveSettings save;
    save.items = settings.target;
    save.filter = run.Filter();
    save.threads = run.ThreadCount();
    save.tool = "kin-search " KIN_VERSION;
    // A file too large for the limit the caller set is a failed write,
    // reported as such, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    CStopCheck stop(nullptr, false);
    SSaveOutcome outcome;
    SaveSet(
        request.saveSet, save,
        [&](const std::string& path, int error) {
            if (!settings.quiet)
                ToStderr(path + ": " + Reason(error));
        },
        [&] { return stop(); }, outcome);
    if (outcome.interrupted)
        return kExitInterrupted;
    if (!outcome.refused.empty()) {
        ToStderr(outcome.refused);
        return kExitError;
    }
    if (!outcome.written) {
        ToStderr(Format(Translate("kin-search", "%1 could not be written: %2"),
                        {request.saveSet, SystemReason(outcome.writeError)}));
        return kExitError;
    }
    if (!settings.quiet) {
        // English has a text of its own for a count of 1.
        std::string text =
            Format(outcome.files == 1
                       ? std::string(Translate("kin-search", "1 file saved to %1 (%2 bytes)."))
                       : TranslateCount("kin-search", "%n files saved to %1 (%2 bytes).", nullptr,
                                        outcome.files),
                   {request.saveSet, std::to_string(outcome.bytes)});
        if (outcome.unread == 1)
            text += std::string("\n") +
                    Translate("kin-search", "1 folder or file could not be read: the saved set "
                                            "keeps it as not read, and it never pairs.");
        else if (outcome.unread != 0)
            text += "\n" + TranslateCount("kin-search",
                                          "%n folders and files could not be read: the saved "
                                          "set keeps them as not read, and they never pair.",
                                          nullptr, outcome.unread);
        std::fputs((text + "\n").c_str(), stderr);
    }
    return outcome.unread != 0 ? kExitError : kExitFound;
}

int Verify(CSearchRun& run, const CConsoleHost::SSettings& settings,
           const SSavedSetRequest& request)
{
    COutput output;
    if (settings.format == EPairFormat::Csv)
        output.Put("status,reasons,path\r\n");
    CStopCheck stop(nullptr, false);
    SVerifyCalls calls;
    std::string line;
    calls.line = [&](EVerifyStatus status, unsigned reasons, const std::string& path) {
        line.clear();
        AppendVerifyLine(line, settings.format, status, reasons, path);
        return output.Put(line);
    };
    calls.unreadNow = [&](const std::string& path, int error) {
        if (!settings.quiet)
            ToStderr(path + ": " + Reason(error));
    };
    calls.unreadSaved = [&](const std::string& path, const std::string& reason) {
        if (!settings.quiet)
            ToStderr(Format(Translate("kin-search", "%1: not read when the set was saved (%2)"),
                            {path, reason}));
    };
    calls.keepGoing = [&] { return stop(); };
    SVerifyOutcome outcome;
    VerifySet(request.verifySet, run.Filter(), calls, outcome);
    output.Flush();
    if (!outcome.refused.empty()) {
        ToStderr(outcome.refused);
        return kExitError;
    }
    if (output.Error() == EPIPE)
        return kExitClosedPipe;
    if (output.Error() != 0) {
        ToStderr(
            Format(Translate("kin-search", "write error: %1"), {SystemReason(output.Error())}));
        return kExitError;
    }
    if (outcome.stopped)
        return kExitInterrupted;
    if (!settings.quiet)
        std::fputs((Format(outcome.checked + outcome.savedUnread == 1
                               ? std::string(Translate(
                                     "kin-search", "1 saved file: %1 changed, %2 missing, %3 new."))
                               : TranslateCount("kin-search",
                                                "%n saved files: %1 changed, %2 missing, %3 new.",
                                                nullptr, outcome.checked + outcome.savedUnread),
                           {std::to_string(outcome.changed), std::to_string(outcome.missing),
                            std::to_string(outcome.added)}) +
                    "\n")
                       .c_str(),
                   stderr);
    if (outcome.unread != 0 || outcome.savedUnread != 0)
        return kExitError;
    return outcome.changed + outcome.missing + outcome.added != 0 ? kExitNone : kExitFound;
}

int Search(CSearchRun& run, CConsoleHost::SSettings settings, const SSavedSetRequest& request)
{
    const bool content = run.Options().content != 0;
    if (content)
        settings.jsonNote = ",\"by\":\"digest\"";
    const bool quiet = settings.quiet;
    const std::vector<std::string> sources = settings.source;
    CConsoleHost host(run, std::move(settings));
    CStopCheck stop(&host, ::isatty(STDIN_FILENO) != 0);
    CSavedSetSearch search(run, host);
    std::uint64_t savedUnread = 0;
    search.SetSavedUnreadReport([&](const std::string& path, const std::string& reason) {
        ++savedUnread;
        if (!quiet)
            ToStderr(Format(Translate("kin-search", "%1: not read when the set was saved (%2)"),
                            {path, reason}));
    });
    search.SetStaleReport([&](const std::string& path) {
        ++savedUnread;
        if (!quiet)
            ToStderr(Format(Translate("kin-search", "%1: changed since the set was saved: it pairs "
                                                    "with nothing"),
                            {path}));
    });
    search.SetKeepGoing([&] { return stop(); });
    try {
        search.Run(sources, request.targets);
    } catch (const std::bad_alloc&) {
        host.Finish();
        ToStderr(Translate("kin-search", "out of memory: the search could not go on"));
        return kExitError;
    }
    host.Finish();
    if (!search.Refused().empty()) {
        ToStderr(search.Refused());
        return kExitError;
    }
    if (host.WriteError() != 0) {
        ToStderr(
            Format(Translate("kin-search", "write error: %1"), {SystemReason(host.WriteError())}));
        return kExitError;
    }
    if (host.OutputClosed())
        return kExitClosedPipe;
    if (stop.Interrupted() || host.WasInterrupted())
        return kExitInterrupted;
    if (content && !quiet && !host.Failed())
        std::fputs((std::string(Translate("kin-search", "Content was compared by the SHA-256 "
                                                        "digest of each file's bytes.")) +
                    "\n")
                       .c_str(),
                   stderr);
    // A saved set that could not read some of its files is no whole answer.
    if (host.Failed() || host.UnreadCount() != 0 || savedUnread != 0 || CaselessMatchingMissing())
        return kExitError;
    if (host.Unmatched())
        return host.UnmatchedCount() > 0 ? kExitNone : kExitFound;
    return run.Store().TargetCount() > 0 ? kExitFound : kExitNone;
}

} // namespace

int RunSavedSetCommand(CSearchRun& run, CConsoleHost::SSettings settings,
                       const SSavedSetRequest& request)
{
    const bool save = !request.saveSet.empty();
    const bool verify = !request.verifySet.empty();
    if (save && verify)
        return UsageError(
            Translate("kin-search", "--save-set and --verify-set exclude each other"));
    if (save || verify) {
        const char* option = save ? "--save-set" : "--verify-set";
        if (request.sourceGiven)
            return UsageError(Format(Translate("kin-search", "%1 takes no --source"), {option}));
        if (run.Options().Any() || settings.unmatched)
            return UsageError(
                Format(Translate("kin-search", "%1 takes no option of similarity"), {option}));
        if (request.anySavedTarget)
            return UsageError(
                Format(Translate("kin-search", "%1 takes no --target-set"), {option}));
        if (verify && !request.targets.empty())
            return UsageError(Format(Translate("kin-search", "%1 takes no --target"), {option}));
    }
    if (save) {
        if (settings.target.empty())
            return UsageError(Translate("kin-search", "no --target given"));
        return Save(run, settings, request);
    }
    if (verify)
        return Verify(run, settings, request);
    if (!request.sourceGiven)
        return UsageError(Translate("kin-search", "no --source given"));
    return Search(run, std::move(settings), request);
}

} // namespace kin
