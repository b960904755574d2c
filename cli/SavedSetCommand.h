#pragma once

#include "cli/ConsoleHost.h"
#include "savedset/SavedSetSearch.h"

#include <string>
#include <vector>

namespace kin {

class CSearchRun;

// What the command line asked of saved sets.
struct SSavedSetRequest
{
    std::string saveSet;   // --save-set FILE
    std::string verifySet; // --verify-set FILE
    // Every target item in command-line order, saved sets among them.
    std::vector<STargetItem> targets;
    bool anySavedTarget = false;
    bool sourceGiven = false;
};

// Whether the request is kin-search's saved-set side.
inline bool WantsSavedSets(const SSavedSetRequest& request)
{
    return !request.saveSet.empty() || !request.verifySet.empty() || request.anySavedTarget;
}

// Carries out --save-set, --verify-set or a search with --target-set, and
// returns kin-search's exit status.
int RunSavedSetCommand(CSearchRun& run, CConsoleHost::SSettings settings,
                       const SSavedSetRequest& request);

} // namespace kin
