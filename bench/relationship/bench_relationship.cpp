// Times a change of the focused source row with 100,000 pairs in the store:
// the rebuild of Show Related and the selection and scroll of Select
// Related, as the user makes it (a click selects and focuses the row), with
// a paint of the lower list after each, as the screen would get.

#include "results/RelationshipDisplay.h"
#include "results/ResultListCtrl.h"
#include "search/NullHost.h"
#include "store/MatchStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class CCatalog : public kin::IFileCatalog
{
public:
    explicit CCatalog(std::uint32_t count) : m_count(count) {}
    std::uint32_t Count() const override { return m_count; }
    void Load(std::uint32_t id, kin::CFileRecord& record) const override
    {
        record.fullPath = FullPath(id);
        record.size = id;
    }
    std::string FullPath(std::uint32_t id) const override
    {
        return "/target/folder" + std::to_string(id % 97) + "/file" + std::to_string(id);
    }

private:
    std::uint32_t m_count;
};

struct SFigures
{
    double median = 0;
    double worst = 0;
};

SFigures Measure(int sources, int targetsEach, int mode)
{
    kin::CMatchStore store;
    kin::CNullHost host;
    store.SetTargetCatalog(std::make_shared<CCatalog>(static_cast<std::uint32_t>(targetsEach)));
    for (int s = 0; s < sources; ++s) {
        kin::CFileRecord source;
        source.fullPath = "/source/file" + std::to_string(s);
        int newSource = 1;
        for (int t = 0; t < targetsEach; ++t)
            store.RecordMatch(source, static_cast<std::uint32_t>(t), newSource, host);
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* upper = new CResultListCtrl(kin::ESide::Source, store);
    auto* lower = new CResultListCtrl(kin::ESide::Target, store);
    layout->addWidget(upper);
    layout->addWidget(lower);
    upper->InsertColumns();
    lower->InsertColumns();
    upper->Model().ShowAll();
    lower->Model().ShowAll();
    CRelationshipDisplay display(store, *upper, *lower);
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    if (mode == CRelationshipDisplay::ShowRelated)
        display.OnShowRelated();
    else
        display.OnSelectRelated();

    // Rows spread over the list, each focused as a click focuses it.
    std::vector<double> times;
    const int steps = 40;
    for (int i = 0; i < steps; ++i) {
        const int row = static_cast<int>((static_cast<long long>(i) * 7919) % sources);
        QElapsedTimer timer;
        timer.start();
        upper->selectionModel()->setCurrentIndex(upper->Model().index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        lower->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("focus change of a source row, 100,000 pairs, lower list painted after each\n");
    std::printf("%-16s %-10s %12s %12s\n", "mode", "shape", "median ms", "worst ms");
    const struct
    {
        int sources;
        int targets;
    } shapes[] = {{1000, 100}, {10, 10000}};
    for (int mode :
         {int(CRelationshipDisplay::ShowRelated), int(CRelationshipDisplay::SelectRelated)}) {
        for (const auto& shape : shapes) {
            const SFigures figures = Measure(shape.sources, shape.targets, mode);
            const std::string name =
                std::to_string(shape.sources) + "x" + std::to_string(shape.targets);
            std::printf("%-16s %-10s %12.2f %12.2f\n",
                        mode == CRelationshipDisplay::ShowRelated ? "Show Related"
                                                                  : "Select Related",
                        name.c_str(), figures.median, figures.worst);
        }
    }
    return 0;
}
