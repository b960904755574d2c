#pragma once

#include "selection/FolderTreeCtrl.h"
#include "tests/support/core/TestTree.h"

#include <QStringList>
#include <QTreeWidgetItem>

#include <initializer_list>
#include <string>
#include <vector>

inline QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

inline std::vector<kin::SVolume> OneRoot(const CTestTree& tree,
                                         kin::EVolumeType type = kin::EVolumeType::Fixed)
{
    return {kin::SVolume{"Test", tree.Root(), type}};
}

// The item at a "/"-separated path of shown names below `from`, expanding
// the folders on the way; null when a name is missing.
inline QTreeWidgetItem* Reach(QTreeWidgetItem* from, const QString& relative)
{
    QTreeWidgetItem* item = from;
    for (const QString& name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!item->isExpanded())
            item->setExpanded(true);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == name)
                next = item->child(i);
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

inline QStringList ChildTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}
