#include "app/StartupSearch.h"

#include "app/MainFrame.h"
#include "selection/FolderTreeCtrl.h"

#include <QTimer>

std::vector<kin::SVolume> SStartupSearch::Roots() const
{
    return {{"Source", source, kin::EVolumeType::Fixed},
            {"Target", target, kin::EVolumeType::Fixed}};
}

std::optional<SStartupSearch> StartupSearchFrom(const QByteArray& source, const QByteArray& target,
                                                const QByteArray& options)
{
    if (source.isEmpty() || target.isEmpty())
        return std::nullopt;
    SStartupSearch search{source.toStdString(), target.toStdString(), {}};
    if (options.isEmpty()) {
        search.options.name = 1;
        return search;
    }
    for (const QByteArray& word : options.split(',')) {
        const QByteArray option = word.trimmed().toLower();
        if (int* flag =
                search.options.FlagNamed(std::string_view(option.constData(), option.size())))
            *flag = 1;
    }
    return search;
}

void BeginStartupSearch(CMainFrame& frame, const SStartupSearch& search)
{
    const std::string* roots[] = {&search.source, &search.target};
    for (kin::ESide side : {kin::ESide::Source, kin::ESide::Target}) {
        CFolderTreeCtrl& tree = frame.Tree(side);
        QTreeWidgetItem* root = tree.RootItem(*roots[side == kin::ESide::Source ? 0 : 1]);
        tree.SetCheck(root, true);
        tree.expandItem(root);
    }
    frame.Run().Options() = search.options;
    frame.UpdateCommandStates();
    QTimer::singleShot(700, &frame, &CMainFrame::OnStart);
}
