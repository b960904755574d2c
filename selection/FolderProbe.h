#pragma once

#include <string>

// Whether a folder earns an expand marker: it holds a subfolder (hidden or
// not), or, when files are shown, a regular file whose name is not hidden.
// Stops at the first such entry; a folder that cannot be read has none.
bool HasContent(const std::string& path, bool showFiles);
// The same for the entry `name` of an open folder, links not followed.
bool HasContentAt(int folderFd, const char* name, bool showFiles);
