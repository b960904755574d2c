#include "ConsoleHost.h"
#include "SearchRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNone = 1;
constexpr int kExitError = 2;
constexpr int kExitInterrupted = 130;

const char kUsage[] =
    "Usage: kin-search [--name] [--extension] [--size] [--created] [--modified] [--content]\n"
    "                  --source PATH [--source PATH]... --target PATH [--target PATH]...\n"
    "                  [--print0 | --json] [--progress] [--quiet]\n";

const char kHelp[] =
    "Finds the files of the target that are similar to files of the source.\n"
    "A pair is similar when it passes every chosen test.\n"
    "\n"
    "Options of similarity (at least one):\n"
    "  --name        names without extension equal, ignoring case\n"
    "  --extension   extensions equal, ignoring case\n"
    "  --size        sizes equal\n"
    "  --created     creation (birth) times equal, to the second\n"
    "  --modified    modification times equal, to the second\n"
    "  --content     contents equal, byte for byte\n"
    "\n"
    "Sets (each may be given more than once, in order; links are followed):\n"
    "  --source PATH a folder or a file of the source\n"
    "  --target PATH a folder or a file of the target\n"
    "\n"
    "Output, one record per similar pair, in the order found:\n"
    "  (default)     SOURCE<TAB>TARGET<LF>\n"
    "  --print0      SOURCE<NUL>TARGET<NUL>, the paths' exact bytes\n"
    "  --json        one object a line: source, target, size (the target file's\n"
    "                size in bytes), modified (the target file's modification\n"
    "                time in whole seconds since 1970); a path that is not valid\n"
    "                UTF-8 is written with replacement characters and gets a\n"
    "                source_base64 or target_base64 member with its exact bytes\n"
    "  --progress    a progress line on standard error even when it is not a\n"
    "                terminal\n"
    "  --quiet       no summary, no warnings about unreadable folders and files\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Ctrl+C asks whether to interrupt when standard input is a terminal, and\n"
    "interrupts at once otherwise; an interrupted search prints what it found.\n"
    "\n"
    "Exit status: 0 pairs found, 1 none, 2 error, 130 interrupted.\n";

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
    struct sigaction action {};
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
int FinishStandardOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return errno == EPIPE ? 0 : WriteError(errno);
    return 0;
}

int UsageError(const std::string& text)
{
    std::fprintf(stderr, "kin-search: %s\n%s", text.c_str(), kUsage);
    return kExitError;
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    kin::CSearchRun run;
    kin::COptionSet& options = run.Options();
    kin::CConsoleHost::SSettings settings;
    bool print0 = false;
    bool json = false;
    bool progress = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view value;
        const bool wantsValue = arg == "--source" || arg == "--target" ||
                                arg.starts_with("--source=") || arg.starts_with("--target=");
        if (wantsValue) {
            const auto equals = arg.find('=');
            if (equals != std::string_view::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return UsageError(std::string(arg) + " needs a path");
            }
            (arg.starts_with("--source") ? settings.source : settings.target)
                .emplace_back(value);
        } else if (int* flag = arg.starts_with("--") ? options.FlagNamed(arg.substr(2)) : nullptr) {
            *flag = 1;
        } else if (arg == "--print0") {
            print0 = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--progress") {
            progress = true;
        } else if (arg == "--quiet") {
            settings.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(kHelp, stdout);
            return FinishStandardOutput();
        } else if (arg == "--version") {
            std::puts("kin-search 1.0");
            return FinishStandardOutput();
        } else {
            return UsageError("unknown argument: " + std::string(arg));
        }
    }
    if (print0 && json)
        return UsageError("--print0 and --json exclude each other");
    if (settings.source.empty())
        return UsageError("no --source given");
    if (settings.target.empty())
        return UsageError("no --target given");

    settings.format = print0 ? kin::EPairFormat::Null
                             : json ? kin::EPairFormat::Json : kin::EPairFormat::Tab;
    settings.progress = progress || (!settings.quiet && ::isatty(STDERR_FILENO));
    settings.askOnInterrupt = ::isatty(STDIN_FILENO) != 0;
    // Pairs are streamed; holding tens of millions of them would serve no one.
    run.Store().SetKeepPairs(false);
    InstallHandlers();

    kin::CConsoleHost host(run, std::move(settings));
    run.RunSearch(host);
    host.Finish();

    if (host.WriteError() != 0)
        return WriteError(host.WriteError());
    if (host.WasInterrupted())
        return kExitInterrupted;
    if (host.Failed())
        return kExitError;
    return run.Store().TargetCount() > 0 ? kExitFound : kExitNone;
}
