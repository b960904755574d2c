#pragma once

#include "app/CommandIds.h"

#include <QString>

#include <map>
#include <span>

class CMainFrame;
class CRelationshipDisplay;

// One command of the frame: its menu item and, with a picture, its tool bar
// button, both made from one action. Its texts are English, marked for
// translation in the context "CMainFrame"; the frame shows their translations.
struct SCommand
{
    ECommandId id;
    const char* text;     // the menu item, with its mnemonic
    const char* prompt;   // the status bar's prompt
    const char* tip;      // the tool tip
    const char* iconText; // the tool bar's shorter label; null for the text itself
    const char* icon;     // the tool bar picture in :/toolbar/; null off the tool bar
    const char* shortcut; // keys in portable text, "; " between them; null for none
    bool checkable;
    // What the command does: a frame's slot or a display's, one of them.
    void (CMainFrame::*slot)();
    void (CRelationshipDisplay::*displaySlot)();
};

// Every command of the frame, in no particular order; the menus and the tool
// bar place them.
std::span<const SCommand> FrameCommands();

// What the enabling rules look at, as plain facts.
struct SCommandFacts
{
    bool idle = true;
    bool resetAllowed = true;
    int sourceChecks = 0;
    int targetChecks = 0;
    // Rows in the upper result list.
    bool haveSources = false;
    bool canGoUpSource = false;
    bool canGoUpTarget = false;
    bool grid = false;
    bool fullRow = false;
    bool showSelectedAlways = false;
    // The relationship mode, 1 to 3.
    int mode = 1;
    bool unreadItems = false;
    // The last run compared every source file, so its unmatched ones are known.
    bool unmatchedComplete = false;
    // ... and so its folder coverage.
    bool coverageComplete = false;
};

struct SCommandState
{
    bool enabled = true;
    bool checked = false;
    // A text in place of the table's; empty to keep it.
    QString text;
};

// The option bar's Start button, and the state of each command by id (every
// command of FrameCommands that has a rule; the others are always enabled).
struct SCommandStates
{
    bool startButton = false;
    std::map<int, SCommandState> commands;
};

SCommandStates CommandStates(const SCommandFacts& facts);
