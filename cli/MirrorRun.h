#pragma once

#include "cli/ConsoleHost.h"

namespace kin {

class CSearchRun;

// kin-search --mirror, its settings parsed, to its exit status: 0 only when
// every line is `same`, 1 otherwise, 2 for anything that could not be read
// or examined (and for an item that is not a folder), 130 interrupted, 141
// standard output closed by its reader.
int RunMirror(CSearchRun& run, CConsoleHost::SSettings settings);

} // namespace kin
