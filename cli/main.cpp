#include "cli/ConsoleHost.h"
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

constexpr int kExitFound = 0;
constexpr int kExitNone = 1;
constexpr int kExitError = 2;
constexpr int kExitInterrupted = 130;
// What a shell reports of a program a closed pipe ended (128 + SIGPIPE).
constexpr int kExitClosedPipe = 141;

const char kUsage[] = "Usage: kin-search [--name] [--extension] [--size] [--created] [--modified]\n"
                      "                  [--content] [OPTION]...\n"
                      "                  (--source PATH | --source-from FILE)...\n"
                      "                  (--target PATH | --target-from FILE)...\n";

const char kHelp[] =
    "Finds the files of the target that are similar to files of the source.\n"
    "A pair is similar when it passes every chosen test.\n"
    "\n"
    "Options of similarity (at least one):\n"
    "      --name             names without extension equal, ignoring case\n"
    "      --extension        extensions equal, ignoring case\n"
    "      --size             sizes equal\n"
    "      --created          creation (birth) times equal, to the second\n"
    "      --modified         modification times equal, to the second\n"
    "      --content          contents equal, byte for byte\n"
    "\n"
    "Sets (each may be given more than once, in order; a PATH that is a symbolic\n"
    "link is followed, but symbolic links inside folders are not: they are\n"
    "counted, and --unmatched says how many):\n"
    "      --source PATH      a folder or a file of the source\n"
    "      --target PATH      a folder or a file of the target\n"
    "      --source-from FILE the source's paths, read from FILE (- for\n"
    "                         standard input), one a line (a CR before the line\n"
    "                         feed is dropped)\n"
    "      --target-from FILE the target's paths, read likewise\n"
    "      --null             the paths of --source-from and --target-from are\n"
    "                         separated by NUL bytes, not line feeds\n"
    "\n"
    "Filters, applied while both sets are listed (a file left out is neither\n"
    "counted nor compared; sizes apply to every file, names and patterns to what\n"
    "is found below a set item):\n"
    "      --min-size N       only files of at least N bytes; N is digits that\n"
    "                         may end in K, M or G (powers of 1024)\n"
    "      --max-size N       only files of at most N bytes\n"
    "      --skip-empty       the same as --min-size 1; given together or more\n"
    "                         than once, the strictest bounds hold\n"
    "      --exclude GLOB     leave out the files and folders whose name matches\n"
    "                         GLOB, or whose path below the set item does when\n"
    "                         GLOB holds a '/'; may be given more than once.\n"
    "                         GLOB matches the name's bytes: ? and [...] match\n"
    "                         one byte, so ? does not match a letter such as\n"
    "                         'Ä' that UTF-8 writes in two\n"
    "      --no-hidden        leave out names that begin with '.'\n"
    "      --one-file-system  do not enter folders on another file system than\n"
    "                         the set item's\n"
    "      --skip-same-file   do not pair a source file with itself or with\n"
    "                         another name of the same file\n"
    "\n"
    "Output, in the order found:\n"
    "      (default)          SOURCE<TAB>TARGET<LF> for each similar pair\n"
    "  -0, --print0           SOURCE<NUL>TARGET<NUL>, the paths' exact bytes\n"
    "      --json             one object a line: source, target, size (the\n"
    "                         target file's size in bytes), modified (the\n"
    "                         target file's modification time in whole seconds\n"
    "                         since 1970); a path that is not valid UTF-8 is\n"
    "                         written with replacement characters and gets a\n"
    "                         source_base64 or target_base64 member with its\n"
    "                         exact bytes\n"
    "      --csv              the window's CSV export: a header line, then\n"
    "                         source,target,size,modified, lines ending in CR LF\n"
    "      --unmatched        instead of pairs, each source file that has no\n"
    "                         similar target file that is another file: PATH<LF>,\n"
    "                         PATH<NUL> with --print0, path, size and modified\n"
    "                         (and path_base64) with --json, or path,size,modified\n"
    "                         with --csv. The same file reached twice (through a\n"
    "                         link, a hard link or a bind mount) is no copy of\n"
    "                         itself, and a source file that could not be read is\n"
    "                         listed too. Standard error ends with the count:\n"
    "                         \"N of M source files have no similar target file\"\n"
    "      --progress         a progress line on standard error even when it is\n"
    "                         not a terminal\n"
    "  -q, --quiet            no summary, no warnings about unreadable folders\n"
    "                         and files (the exit status still tells of them)\n"
    "      --threads N        threads for reading and comparing, at most 4096;\n"
    "                         0 (the default) chooses for the machine, 1 uses\n"
    "                         one thread\n"
    "  -h, --help             this text\n"
    "      --version          the version\n"
    "\n"
    "An option may be shortened to any prefix that names only it; -- ends the\n"
    "options.\n"
    "\n"
    "Ctrl+C asks whether to interrupt, on the controlling terminal, when standard\n"
    "input is a terminal, and interrupts at once otherwise; an interrupted search\n"
    "prints what it found.\n"
    "\n"
    "Exit status: 0 pairs found, 1 none, 2 error, 130 interrupted, 141 standard\n"
    "output closed by its reader (no summary). With --unmatched: 0 every source\n"
    "file has a similar target file that is another file, 1 some have none.\n"
    "As with grep, the status is 2 whenever a set item, a folder or a file could\n"
    "not be read or examined (each is named in a warning), after the whole\n"
    "search and whatever else it found: such a search is never a complete answer.\n"
    "A set that no file of passes the filters ends the search like an empty one\n"
    "(2, \"No files in the source!\" or \"No files in the target!\"), where a\n"
    "mistyped option names itself in its message.\n"
    "\n"
    "Report bugs with reportbug(1) on Debian (reportbug kin-search).\n";

const char kVersion[] =
    "kin-search (Kin) " KIN_VERSION "\n"
    "Copyright (C) 2026 Velmora Lab\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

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
    {nullptr, 0, nullptr, 0},
};

// One --source, --target, --source-from or --target-from, in command-line
// order: the set items keep the order they were given in.
struct SSetArgument
{
    bool target = false;
    bool fromFile = false;
    std::string value;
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
    std::fprintf(stderr, "kin-search: write error: %s\n", std::strerror(error));
    return kExitError;
}

// What --help and --version wrote must have reached its reader.
int PrintAndFinish(const char* text)
{
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return errno == EPIPE ? kExitClosedPipe : WriteError(errno);
    return kExitFound;
}

int UsageError(const std::string& text)
{
    if (!text.empty())
        std::fprintf(stderr, "kin-search: %s\n", text.c_str());
    std::fputs(kUsage, stderr);
    std::fputs("Try 'kin-search --help' for more information.\n", stderr);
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
        error = (standardInput ? std::string("standard input") : file) + ": " +
                std::strerror(readError);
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
    kin::CSearchRun run;
    kin::COptionSet& options = run.Options();
    kin::CWalkFilter& filter = run.Filter();
    kin::CConsoleHost::SSettings settings;
    std::vector<SSetArgument> sets;
    int formats = 0;
    kin::EPairFormat format = kin::EPairFormat::Tab;
    bool null = false;
    bool progress = false;

    // getopt's own messages name argv[0]; a full path there would read oddly.
    char programName[] = "kin-search";
    if (argc > 0)
        argv[0] = programName;
    for (;;) {
        int longIndex = -1;
        const int c = ::getopt_long(argc, argv, "0qh", kLongOptions, &longIndex);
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
                return UsageError(std::string("invalid size: '") + optarg + "'");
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
                return UsageError(std::string("invalid number of threads: '") + optarg + "'");
            run.SetThreadCount(count);
            break;
        }
        case 'h':
            return PrintAndFinish((std::string(kUsage) + "\n" + kHelp).c_str());
        case kOptVersion:
            return PrintAndFinish(kVersion);
        default:
            // getopt has said what was wrong.
            return UsageError({});
        }
    }
    if (optind < argc)
        return UsageError(std::string("unexpected argument: '") + argv[optind] + "'");
    if (formats > 1)
        return UsageError("--print0, --json and --csv exclude each other");

    bool fromStandardInput = false;
    for (const SSetArgument& set : sets) {
        std::vector<std::string>& items = set.target ? settings.target : settings.source;
        if (!set.fromFile) {
            items.push_back(set.value);
            continue;
        }
        if (set.value == "-") {
            if (fromStandardInput)
                return UsageError("standard input can be read only once");
            fromStandardInput = true;
        }
        std::string error;
        if (!ReadPathList(set.value, null ? '\0' : '\n', items, error)) {
            std::fprintf(stderr, "kin-search: %s\n", error.c_str());
            return kExitError;
        }
    }
    const auto given = [&sets](bool target) {
        for (const SSetArgument& set : sets)
            if (set.target == target)
                return true;
        return false;
    };
    if (!given(false))
        return UsageError("no --source given");
    if (!given(true))
        return UsageError("no --target given");

    settings.format = format;
    settings.progress = progress || (!settings.quiet && ::isatty(STDERR_FILENO));
    settings.askOnInterrupt = ::isatty(STDIN_FILENO) != 0;
    // Pairs are streamed; holding tens of millions of them would serve no one.
    run.Store().SetKeepPairs(false);
    InstallHandlers();

    kin::CConsoleHost host(run, std::move(settings));
    try {
        run.RunSearch(host);
    } catch (const std::bad_alloc&) {
        // Helpers short of memory leave their work to the walk; the walk's
        // own thread has no one to leave it to.
        host.Finish();
        std::fputs("kin-search: out of memory: the search could not go on\n", stderr);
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
    return run.Store().TargetCount() > 0 ? kExitFound : kExitNone;
}
