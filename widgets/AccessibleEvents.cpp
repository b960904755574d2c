#include "widgets/AccessibleEvents.h"

#include <QAccessible>

#include <utility>

namespace {

std::function<void(QAccessibleEvent*)>& Tap()
{
    static std::function<void(QAccessibleEvent*)> tap;
    return tap;
}

} // namespace

bool AccessibilityListens()
{
    return QAccessible::isActive() || bool(Tap());
}

void SendAccessibleEvent(QAccessibleEvent& event)
{
    if (Tap())
        Tap()(&event);
    QAccessible::updateAccessibility(&event);
}

void SetAccessibleEventTap(std::function<void(QAccessibleEvent*)> tap)
{
    Tap() = std::move(tap);
}
