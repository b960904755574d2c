#include "cli/MirrorRun.h"

#include "cli/ExitStatus.h"
#include "cli/MirrorHost.h"
#include "cli/Translate.h"
#include "platform/Names.h"
#include "search/SearchRun.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace kin {

namespace {

constexpr int kExitSame = kExitFound;
constexpr int kExitNotSame = kExitNone;

void Warn(const std::string& text)
{
    std::fprintf(stderr, "kin-search: %s\n", text.c_str());
}

} // namespace

int RunMirror(CSearchRun& run, CConsoleHost::SSettings settings)
{
    for (const std::string* folder : {&settings.source.front(), &settings.target.front()}) {
        struct stat facts
        {
        };
        if (::stat(folder->c_str(), &facts) != 0) {
            Warn(*folder + ": " + SystemReason(errno));
            return kExitError;
        }
        if (!S_ISDIR(facts.st_mode)) {
            Warn(Format(Translate("kin-search", "%1: --mirror compares two folders; this is not "
                                                "a folder"),
                        {*folder}));
            return kExitError;
        }
    }
    CMirrorHost host(run, std::move(settings));
    try {
        run.RunSearch(host);
    } catch (const std::bad_alloc&) {
        host.Finish();
        Warn(Translate("kin-search", "out of memory: the search could not go on"));
        return kExitError;
    }
    host.Finish();
    if (host.WriteError() != 0) {
        Warn(Format(Translate("kin-search", "write error: %1"), {SystemReason(host.WriteError())}));
        return kExitError;
    }
    if (host.OutputClosed())
        return kExitClosedPipe;
    if (host.WasInterrupted())
        return kExitInterrupted;
    if (host.Incomplete() || CaselessMatchingMissing())
        return kExitError;
    return host.AllSame() ? kExitSame : kExitNotSame;
}

} // namespace kin
