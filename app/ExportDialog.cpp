#include "app/ExportDialog.h"

#include "app/FrameSearchHost.h"
#include "app/ResultExporter.h"
#include "store/CoverageFormat.h"
#include "store/PairFormat.h"
#include "widgets/WaitCursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

const QString& CsvFilter()
{
    static const QString filter = QStringLiteral("CSV (*.csv)");
    return filter;
}

const QString& JsonLinesFilter()
{
    static const QString filter = QStringLiteral("JSON Lines (*.jsonl)");
    return filter;
}

} // namespace

bool CExportDialog::WithProgress(
    QWidget* parent, const QString& label,
    const std::function<bool(const CResultExporter::ProgressFn&)>& work)
{
    // Window-modal: the store must not change under the export, and a large
    // one takes seconds, so the window keeps answering (repaints, Cancel)
    // between blocks of records.
    QProgressDialog progress(label, tr("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("Kin"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const CResultExporter::ProgressFn report = [&](std::uint64_t done, std::uint64_t total) {
        if (sinceEvents.elapsed() < kEventIntervalMs)
            return !progress.wasCanceled();
        progress.setValue(total == 0 ? 1000 : int(done * 1000 / total));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sinceEvents.restart();
        return !progress.wasCanceled();
    };
    CWaitCursor wait;
    return work(report);
}

bool CExportDialog::Ask(QWidget* parent, const QString& title, const QString& fileName,
                        QString* path, bool* jsonFilter)
{
    QFileDialog dialog(parent, title, QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question below is ours, so it reads the same with every dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters({CsvFilter(), JsonLinesFilter()});
    dialog.selectNameFilter(CsvFilter());
    dialog.selectFile(fileName);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* note = new QLabel(
            tr("CSV writes a name that is not valid UTF-8 with replacement characters; JSON "
               "Lines also keeps its exact bytes in base64."),
            &dialog);
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *path = dialog.selectedFiles().constFirst();
    *jsonFilter = dialog.selectedNameFilter() == JsonLinesFilter();
    return true;
}

bool CExportDialog::Run(QWidget* parent, const kin::CMatchStore& store)
{
    QString path;
    bool json = false;
    return Ask(parent, tr("Export Results"), QStringLiteral("kin-results.csv"), &path, &json) &&
           Save(parent, store, path, json);
}

bool CExportDialog::RunUnmatched(QWidget* parent, const CFrameSearchHost& host)
{
    QString path;
    bool json = false;
    return Ask(parent, tr("Export Unmatched Source Files"), QStringLiteral("kin-unmatched.csv"),
               &path, &json) &&
           SaveUnmatched(parent, host, path, json);
}

bool CExportDialog::RunCoverage(QWidget* parent, const kin::CFolderCoverage& coverage)
{
    QString path;
    bool json = false;
    return Ask(parent, tr("Export Folder Coverage"), QStringLiteral("kin-coverage.csv"), &path,
               &json) &&
           SaveCoverage(parent, coverage, path, json);
}

bool CExportDialog::SaveCoverage(QWidget* parent, const kin::CFolderCoverage& coverage,
                                 QString path, bool jsonFilter)
{
    return SaveWith(parent, std::move(path), jsonFilter,
                    tr("The folder coverage could not be written to %1."),
                    [&coverage](const QString& file, EExportFormat format, QString* error,
                                const CResultExporter::ProgressFn& progress) {
                        const kin::ECoverageFormat form = format == EExportFormat::Csv
                                                              ? kin::ECoverageFormat::Csv
                                                              : kin::ECoverageFormat::Json;
                        const CResultExporter::RecordFn record =
                            [&coverage, form](std::uint64_t i, std::string& out) {
                                kin::AppendCoverageRecord(out, coverage, i, form);
                            };
                        std::string header;
                        kin::AppendCoverageHeader(header, form);
                        return CResultExporter::ExportRecords(
                            file, header, coverage.Folders().size(), record, error, progress);
                    });
}

bool CExportDialog::Save(QWidget* parent, const kin::CMatchStore& store, QString path,
                         bool jsonFilter)
{
    return SaveWith(parent, std::move(path), jsonFilter,
                    tr("The results could not be written to %1."),
                    [&store](const QString& file, EExportFormat format, QString* error,
                             const CResultExporter::ProgressFn& progress) {
                        return CResultExporter::Export(store, file, format, error, progress);
                    });
}

bool CExportDialog::SaveUnmatched(QWidget* parent, const CFrameSearchHost& host, QString path,
                                  bool jsonFilter)
{
    return SaveWith(
        parent, std::move(path), jsonFilter,
        tr("The unmatched source files could not be written to %1."),
        [&host](const QString& file, EExportFormat format, QString* error,
                const CResultExporter::ProgressFn& progress) {
            const bool csv = format == EExportFormat::Csv;
            const CResultExporter::RecordFn record = [&host, csv](std::uint64_t i,
                                                                  std::string& out) {
                const CFrameSearchHost::SUnmatched& source = host.Unmatched(i);
                if (csv)
                    kin::AppendCsvFile(out, host.UnmatchedPath(i), source.size, source.modified);
                else
                    kin::AppendJsonFile(out, host.UnmatchedPath(i), source.size, source.modified);
            };
            return CResultExporter::ExportRecords(
                file, csv ? std::string(kin::kCsvFileHeader) : std::string(), host.UnmatchedCount(),
                record, error, progress);
        });
}

bool CExportDialog::SaveWith(QWidget* parent, QString path, bool jsonFilter, const QString& failed,
                             const WriteFn& write)
{
    const EExportFormat byFilter = jsonFilter ? EExportFormat::JsonLines : EExportFormat::Csv;
    const EExportFormat format = CResultExporter::FormatOfPath(path, byFilter);
    if (QFileInfo(path).suffix().isEmpty())
        path += jsonFilter ? QStringLiteral(".jsonl") : QStringLiteral(".csv");

    const QString shown = QDir::toNativeSeparators(path);
    QString refusal;
    if (!CResultExporter::IsReplaceable(path, &refusal)) {
        QMessageBox::warning(parent, QStringLiteral("Kin"), refusal);
        return false;
    }
    const bool existed = QFileInfo::exists(path);
    if (existed && QMessageBox::question(parent, QStringLiteral("Kin"),
                                         tr("The file %1 exists. Replace it?").arg(shown),
                                         QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No) != QMessageBox::Yes)
        return false;

    QString error;
    const bool written =
        WithProgress(parent, tr("Exporting..."), [&](const CResultExporter::ProgressFn& progress) {
            return write(path, format, &error, progress);
        });
    if (!written && !error.isEmpty()) {
        // A failed save leaves what was there: the old file, or nothing.
        const QString left = existed ? tr("The file was left as it was.") : tr("No file was made.");
        QMessageBox::critical(parent, QStringLiteral("Kin"),
                              QStringLiteral("%1 %2\n%3").arg(failed.arg(shown), left, error));
    }
    return written;
}
