#pragma once

// The folder trees as a screen reader meets them. Qt's own tree interface
// makes a row's Toggle action select the row and names the hidden header
// "1"; ours toggles the row's check as the space bar does and names the
// header by its column. Children follow the numbering of the view's own
// accessibility events: the header first, then the rows as shown.
// Installed once, by the first tree made.
void InstallFolderTreeAccessibility();
