#include "widgets/ComboHeight.h"

#include "widgets/IconList.h"

#include <QComboBox>

int MeasureComboHeight()
{
    QComboBox probe;
    CIconList& icons = CIconList::Shared();
    probe.addItem(icons.Icon(icons.FolderIcon()), QStringLiteral("Ag"));
    return probe.sizeHint().height();
}
