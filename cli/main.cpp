#include "cli/ConsoleHost.h"
#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/MirrorRun.h"
#include "cli/SavedSetCommand.h"
#include "cli/Translate.h"
#include "platform/Names.h"
#include "search/SearchRun.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kin::kExitClosedPipe;
using kin::kExitError;
using kin::kExitFound;
using kin::kExitInterrupted;
using kin::kExitNone;

enum EOption : int
{
    kOptSimilarity = 256,
    kOptSource,
    kOptTarget,
    kOptSourceFrom,
    kOptTargetFrom,
    kOptNull,
    kOptJson,
    kOptCsv,
    kOptUnmatched,
    kOptProgress,
    kOptMinSize,
    kOptMaxSize,
    kOptSkipEmpty,
    kOptExclude,
    kOptNoHidden,
    kOptOneFileSystem,
    kOptSkipSameFile,
    kOptThreads,
    kOptVersion,
    kOptMirror,
    kOptCoverage,
    kOptSaveSet,
    kOptTargetSet,
    kOptVerifySet,
};

const option kLongOptions[] = {
    {"name", no_argument, nullptr, kOptSimilarity},
    {"extension", no_argument, nullptr, kOptSimilarity},
    {"size", no_argument, nullptr, kOptSimilarity},
    {"created", no_argument, nullptr, kOptSimilarity},
    {"modified", no_argument, nullptr, kOptSimilarity},
    {"content", no_argument, nullptr, kOptSimilarity},
    {"source", required_argument, nullptr, kOptSource},
    {"target", required_argument, nullptr, kOptTarget},
    {"source-from", required_argument, nullptr, kOptSourceFrom},
    {"target-from", required_argument, nullptr, kOptTargetFrom},
    {"null", no_argument, nullptr, kOptNull},
    {"print0", no_argument, nullptr, '0'},
    {"json", no_argument, nullptr, kOptJson},
    {"csv", no_argument, nullptr, kOptCsv},
    {"unmatched", no_argument, nullptr, kOptUnmatched},
    {"coverage", no_argument, nullptr, kOptCoverage},
    {"progress", no_argument, nullptr, kOptProgress},
    {"quiet", no_argument, nullptr, 'q'},
    {"min-size", required_argument, nullptr, kOptMinSize},
    {"max-size", required_argument, nullptr, kOptMaxSize},
    {"skip-empty", no_argument, nullptr, kOptSkipEmpty},
    {"exclude", required_argument, nullptr, kOptExclude},
    {"no-hidden", no_argument, nullptr, kOptNoHidden},
    {"one-file-system", no_argument, nullptr, kOptOneFileSystem},
    {"skip-same-file", no_argument, nullptr, kOptSkipSameFile},
    {"threads", required_argument, nullptr, kOptThreads},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {"mirror", no_argument, nullptr, kOptMirror},
    {"save-set", required_argument, nullptr, kOptSaveSet},
    {"target-set", required_argument, nullptr, kOptTargetSet},
    {"verify-set", required_argument, nullptr, kOptVerifySet},
    {nullptr, 0, nullptr, 0},
};

// One --source, --target, --source-from or --target-from, in command-line
// order: the set items keep the order they were given in.
struct SSetArgument
{
    bool target = false;
    bool fromFile = false;
    std::string value;
    bool saved = false; // --target-set
};

extern "C" void OnInterrupt(int)
{
    kin::CConsoleHost::s_interruptSignal = 1;
}

extern "C" void OnTerminate(int)
{
    kin::CConsoleHost::s_terminateSignal = 1;
}

void InstallHandlers()
{
    struct sigaction action
    {
    };
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a second Ctrl+C ends the wait for an answer.
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnTerminate;
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
}

// A standard descriptor closed by the caller (`>&-`) would be handed to the
// first folder or file the search opens, and output would go astray. Holding
// it on /dev/null opened the wrong way round keeps the number taken and makes
// every write to it fail, so a closed output is reported like any other.
void HoldClosedStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

int WriteError(int error)
{
    const std::string text =
        kin::Format(kin::Translate("kin-search", "write error: %1"), {kin::SystemReason(error)});
    std::fprintf(stderr, "kin-search: %s\n", text.c_str());
    return kExitError;
}

// What --help and --version wrote must have reached its reader.
int PrintAndFinish(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return errno == EPIPE ? kExitClosedPipe : WriteError(errno);
    return kExitFound;
}

int UsageError(const std::string& text)
{
    if (!text.empty())
        std::fprintf(stderr, "kin-search: %s\n", text.c_str());
    std::fputs(kin::UsageText().c_str(), stderr);
    std::fputs(kin::Translate("kin-search", "Try 'kin-search --help' for more information.\n"),
               stderr);
    return kExitError;
}

bool ReadWhole(int fd, std::string& out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// The paths of a --source-from or --target-from file, in order; empty
// records (a final separator, a blank line) name nothing.
bool ReadPathList(const std::string& file, char separator, std::vector<std::string>& paths,
                  std::string& error)
{
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    const bool read = fd >= 0 && ReadWhole(fd, text);
    const int readError = errno;
    if (fd >= 0 && !standardInput)
        ::close(fd);
    if (!read) {
        error =
            (standardInput ? std::string(kin::Translate("kin-search", "standard input")) : file) +
            ": " + kin::SystemReason(readError);
        return false;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // A list written on another system ends its lines in CR LF.
        std::size_t last = end;
        if (separator == '\n' && last > start && text[last - 1] == '\r')
            --last;
        if (last > start)
            paths.emplace_back(text, start, last - start);
        start = end + 1;
    }
    return true;
}

// The most threads --threads takes.
constexpr std::uint64_t kMostThreads = 4096;

bool ParseCount(const char* text, int& count)
{
    std::uint64_t value = 0;
    if (!kin::CWalkFilter::ParseNumber(text, value) || value > kMostThreads)
        return false;
    count = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    kin::LoadUserMessages();
    kin::CSearchRun run;
    kin::COptionSet& options = run.Options();
    kin::CWalkFilter& filter = run.Filter();
    kin::CConsoleHost::SSettings settings;
    std::vector<SSetArgument> sets;
    int formats = 0;
    kin::EPairFormat format = kin::EPairFormat::Tab;
    bool null = false;
    bool progress = false;
    bool mirror = false;
    kin::SSavedSetRequest savedSets;

    // getopt's own messages name argv[0]; a full path there would read oddly.
    char programName[] = "kin-search";
    if (argc > 0)
        argv[0] = programName;
    for (;;) {
        int longIndex = -1;
        int c = 0;
        {
            // getopt says what was wrong in its own words, in the user's language.
            const kin::CLibraryMessages messages;
            c = ::getopt_long(argc, argv, "0qh", kLongOptions, &longIndex);
        }
        if (c == -1)
            break;
        switch (c) {
        case kOptSimilarity:
            *options.FlagNamed(kLongOptions[longIndex].name) = 1;
            break;
        case kOptSource:
        case kOptTarget:
        case kOptSourceFrom:
        case kOptTargetFrom:
            sets.push_back({c == kOptTarget || c == kOptTargetFrom,
                            c == kOptSourceFrom || c == kOptTargetFrom, optarg});
            break;
        case kOptTargetSet:
            sets.push_back({true, false, optarg, true});
            savedSets.anySavedTarget = true;
            break;
        case kOptSaveSet:
            savedSets.saveSet = optarg;
            break;
        case kOptVerifySet:
            savedSets.verifySet = optarg;
            break;
        case kOptNull:
            null = true;
            break;
        case '0':
            ++formats;
            format = kin::EPairFormat::Null;
            break;
        case kOptJson:
            ++formats;
            format = kin::EPairFormat::Json;
            break;
        case kOptCsv:
            ++formats;
            format = kin::EPairFormat::Csv;
            break;
        case kOptUnmatched:
            settings.unmatched = true;
            break;
        case kOptCoverage:
            settings.coverage = true;
            break;
        case kOptProgress:
            progress = true;
            break;
        case 'q':
            settings.quiet = true;
            break;
        case kOptMinSize:
        case kOptMaxSize: {
            std::uint64_t size = 0;
            if (!kin::CWalkFilter::ParseSize(optarg, size))
                return UsageError(
                    kin::Format(kin::Translate("kin-search", "invalid size: '%1'"), {optarg}));
            // Given more than once, with --skip-empty too, the strictest holds.
            if (c == kOptMinSize)
                filter.minSize = std::max(filter.minSize, size);
            else
                filter.maxSize = std::min(filter.maxSize, size);
            break;
        }
        case kOptSkipEmpty:
            filter.minSize = std::max<std::uint64_t>(filter.minSize, 1);
            break;
        case kOptExclude:
            filter.AddExclude(optarg);
            break;
        case kOptNoHidden:
            filter.noHidden = true;
            break;
        case kOptOneFileSystem:
            filter.oneFileSystem = true;
            break;
        case kOptSkipSameFile:
            filter.skipSameFile = true;
            break;
        case kOptThreads: {
            int count = 0;
            if (!ParseCount(optarg, count))
                return UsageError(kin::Format(
                    kin::Translate("kin-search", "invalid number of threads: '%1'"), {optarg}));
            run.SetThreadCount(count);
            break;
        }
        case 'h':
            return PrintAndFinish(kin::UsageText() + "\n" + kin::HelpText());
        case kOptVersion:
            return PrintAndFinish(kin::VersionText());
        case kOptMirror:
            mirror = true;
            break;
        default:
            // getopt has said what was wrong.
            return UsageError({});
        }
    }
    if (optind < argc)
        return UsageError(
            kin::Format(kin::Translate("kin-search", "unexpected argument: '%1'"), {argv[optind]}));
    if (formats > 1)
        return UsageError(
            kin::Translate("kin-search", "--print0, --json and --csv exclude each other"));
    if (settings.coverage && settings.unmatched)
        return UsageError(
            kin::Translate("kin-search", "--coverage and --unmatched exclude each other"));
    // A file left out would read as no loss: a folder is covered only when
    // every file in it has a copy.
    if (settings.coverage && (filter.ChecksSize() || filter.ChecksNames() || filter.oneFileSystem))
        return UsageError(kin::Translate(
            "kin-search", "--coverage counts every file: it takes no --min-size, --max-size, "
                          "--skip-empty, --exclude, --no-hidden or --one-file-system"));

    bool fromStandardInput = false;
    for (const SSetArgument& set : sets) {
        std::vector<std::string>& items = set.target ? settings.target : settings.source;
        const std::size_t before = items.size();
        const auto keepOrder = [&] {
            for (std::size_t i = before; set.target && i < items.size(); ++i)
                savedSets.targets.push_back({false, items[i]});
        };
        if (set.saved) {
            savedSets.targets.push_back({true, set.value});
            continue;
        }
        if (!set.fromFile) {
            items.push_back(set.value);
            keepOrder();
            continue;
        }
        if (set.value == "-") {
            if (fromStandardInput)
                return UsageError(
                    kin::Translate("kin-search", "standard input can be read only once"));
            fromStandardInput = true;
        }
        std::string error;
        if (!ReadPathList(set.value, null ? '\0' : '\n', items, error)) {
            std::fprintf(stderr, "kin-search: %s\n", error.c_str());
            return kExitError;
        }
        keepOrder();
    }
    const auto given = [&sets](bool target) {
        for (const SSetArgument& set : sets)
            if (set.target == target)
                return true;
        return false;
    };
    // Neither answer is built on a saved set: with one, it would stand for
    // nothing checked.
    if ((mirror || settings.coverage) && kin::WantsSavedSets(savedSets))
        return UsageError(kin::Format(
            kin::Translate("kin-search", "%1 takes no --save-set, --target-set or --verify-set"),
            {mirror ? "--mirror" : "--coverage"}));
    if (kin::WantsSavedSets(savedSets)) {
        savedSets.sourceGiven = given(false);
        settings.format = format;
        settings.progress = progress || (!settings.quiet && ::isatty(STDERR_FILENO));
        settings.askOnInterrupt = ::isatty(STDIN_FILENO) != 0;
        run.Store().SetKeepPairs(false);
        InstallHandlers();
        return kin::RunSavedSetCommand(run, std::move(settings), savedSets);
    }
    if (!given(false))
        return UsageError(kin::Translate("kin-search", "no --source given"));
    if (!given(true))
        return UsageError(kin::Translate("kin-search", "no --target given"));
    if (mirror && settings.unmatched)
        return UsageError(
            kin::Translate("kin-search", "--mirror and --unmatched exclude each other"));
    if (mirror && (sets.size() != 2 || sets[0].fromFile || sets[1].fromFile))
        return UsageError(kin::Translate(
            "kin-search", "--mirror takes exactly one --source folder and one --target folder"));
    // What a mirror is checked for unless told otherwise.
    if (mirror && !options.Any())
        options.content = 1;

    settings.format = format;
    settings.coverageFormat = format == kin::EPairFormat::Null   ? kin::ECoverageFormat::Null
                              : format == kin::EPairFormat::Json ? kin::ECoverageFormat::Json
                              : format == kin::EPairFormat::Csv  ? kin::ECoverageFormat::Csv
                                                                 : kin::ECoverageFormat::Tab;
    settings.progress = progress || (!settings.quiet && ::isatty(STDERR_FILENO));
    settings.askOnInterrupt = ::isatty(STDIN_FILENO) != 0;
    // Pairs are streamed; holding tens of millions of them would serve no one.
    run.Store().SetKeepPairs(false);
    InstallHandlers();
    if (mirror)
        return kin::RunMirror(run, std::move(settings));

    kin::CConsoleHost host(run, std::move(settings));
    try {
        run.RunSearch(host);
    } catch (const std::bad_alloc&) {
        // Helpers short of memory leave their work to the walk; the walk's
        // own thread has no one to leave it to.
        host.Finish();
        std::fprintf(stderr, "kin-search: %s\n",
                     kin::Translate("kin-search", "out of memory: the search could not go on"));
        return kExitError;
    }
    host.Finish();

    if (host.WriteError() != 0)
        return WriteError(host.WriteError());
    if (host.OutputClosed())
        return kExitClosedPipe;
    if (host.WasInterrupted())
        return kExitInterrupted;
    // As grep does: anything that could not be read makes the answer
    // incomplete, whatever was found.
    if (host.Failed() || host.UnreadCount() != 0 || kin::CaselessMatchingMissing())
        return kExitError;
    if (host.Unmatched())
        return host.UnmatchedCount() > 0 ? kExitNone : kExitFound;
    if (host.Coverage())
        return host.AllCovered() ? kExitFound : kExitNone;
    return run.Store().TargetCount() > 0 ? kExitFound : kExitNone;
}
