#pragma once

#include <string>

// What kin-search --help and --version write, and the usage lines of its
// errors, in the language of the messages.
namespace kin {

std::string UsageText();
std::string HelpText();
std::string VersionText();

} // namespace kin
