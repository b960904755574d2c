#pragma once

// kin-search's exit statuses, one meaning each whatever the answer asked for.
namespace kin {

constexpr int kExitFound = 0; // the answer the command is for: a pair, every file copied
constexpr int kExitNone = 1;  // the other answer
constexpr int kExitError = 2; // a usage error, or anything unread: never success
constexpr int kExitInterrupted = 130;
// What a shell reports of a program a closed pipe ended (128 + SIGPIPE).
constexpr int kExitClosedPipe = 141;

} // namespace kin
