#pragma once

#include "index/OptionSet.h"
#include "platform/Volumes.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

class CMainFrame;

// A test facility: a search that starts by itself once the window is up, for
// the window tests (tests/window), the screenshot script
// (scripts/screenshot.sh) and anything else that drives the real program
// from outside. It is read from the environment at start-up:
//
//   KIN_SHOT_SOURCE   a folder: the source set
//   KIN_SHOT_TARGET   a folder: the target set
//   KIN_SHOT_OPTIONS  a comma list of name, extension, size, created,
//                     modified and content, in any case; other words are
//                     ignored. Name alone when unset or empty.
//
// With both folders set, both trees show just those two as their roots
// ("Source" and "Target"), the source root is checked in the upper tree and
// the target root in the lower one, both expanded, and the search starts
// 700 ms after the window shows. With either folder unset or empty the
// program starts as always.
struct SStartupSearch
{
    std::string source;
    std::string target;
    kin::COptionSet options;

    // The two roots both trees show.
    std::vector<kin::SVolume> Roots() const;
};

// The search the three variables' values ask for, if any.
std::optional<SStartupSearch> StartupSearchFrom(const QByteArray& source, const QByteArray& target,
                                                const QByteArray& options);

// Checks the two roots of a frame made with Roots(), sets the options and
// starts the search after a delay.
void BeginStartupSearch(CMainFrame& frame, const SStartupSearch& search);
