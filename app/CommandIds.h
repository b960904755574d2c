#pragma once

// Command ids of the menus, the tool bar and the option bar. Each action
// carries its id as its data, so menus, tool bar and tests find it by id.
enum ECommandId : int
{
    ID_VIEW_MENU_BUTTON = 101,
    ID_RELATIONSHIP_MENU_BUTTON = 102,
    IDC_NAME = 1000,
    IDC_EXTENSION = 1001,
    IDC_SIZE = 1002,
    IDC_CREATED = 1003,
    IDC_MODIFIED = 1004,
    IDC_CONTENT = 1005,
    IDC_START = 1006,
    ID_RESET = 32771,
    ID_SHOW_GRID = 32772,
    ID_SELECT_FULL_ROW = 32773,
    ID_SHOW_SELECTED_ALWAYS = 32774,
    ID_SHOW_ALL = 32775,
    ID_SHOW_RELATED = 32776,
    ID_SELECT_RELATED = 32777,
    ID_UP_SOURCE = 32778,
    ID_UP_TARGET = 32779,
    ID_FILE_EXPORT = 32780,
    ID_START_SEARCH = 32781,
    ID_STOP_SEARCH = 32782,
    ID_SHOW_UNREAD = 32790,
    ID_FILE_EXPORT_UNMATCHED = 32791,
    ID_SHOW_UNMATCHED = 32792,
    ID_SHOW_COVERAGE = 32793,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57670,
};
