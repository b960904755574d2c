#pragma once

#include <functional>

class QAccessibleEvent;

// The accessibility events the window's own code makes (a check changed, a
// selection of a million rows), sent as Qt's views send theirs: only while
// something takes them. A screen reader takes them through the platform's
// bridge; a tap, which a test sets, takes them too, so a test can read what
// a screen reader would be told even where the platform has no bridge.
bool AccessibilityListens();
void SendAccessibleEvent(QAccessibleEvent& event);
void SetAccessibleEventTap(std::function<void(QAccessibleEvent*)> tap);
