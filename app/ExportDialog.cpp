#include "ExportDialog.h"

#include "ResultExporter.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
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
    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, 1000, parent);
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

bool CExportDialog::Run(QWidget* parent, const kin::CMatchStore& store)
{
    QFileDialog dialog(parent, QStringLiteral("Export Results"), QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question below is ours, so it reads the same with every dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters({CsvFilter(), JsonLinesFilter()});
    dialog.selectNameFilter(CsvFilter());
    dialog.selectFile(QStringLiteral("kin-results.csv"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* note = new QLabel(
            QStringLiteral("CSV writes a name that is not valid UTF-8 with replacement "
                           "characters; JSON Lines also keeps its exact bytes in base64."),
            &dialog);
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    return Save(parent, store, dialog.selectedFiles().constFirst(),
                dialog.selectedNameFilter() == JsonLinesFilter());
}

bool CExportDialog::Save(QWidget* parent, const kin::CMatchStore& store, QString path,
                         bool jsonFilter)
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
    if (QFileInfo::exists(path) &&
        QMessageBox::question(parent, QStringLiteral("Kin"),
                              QStringLiteral("The file %1 exists. Replace it?").arg(shown),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;

    QString error;
    const bool written = WithProgress(parent, QStringLiteral("Exporting results..."),
                                      [&](const CResultExporter::ProgressFn& progress) {
                                          return CResultExporter::Export(store, path, format,
                                                                         &error, progress);
                                      });
    if (!written && !error.isEmpty())
        QMessageBox::critical(parent, QStringLiteral("Kin"),
                              QStringLiteral("The results could not be written to %1. The file "
                                             "was left as it was.\n%2")
                                  .arg(shown, error));
    return written;
}
