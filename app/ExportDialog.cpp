#include "ExportDialog.h"

#include "ResultExporter.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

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
    if (QFileInfo(path).isDir()) {
        QMessageBox::warning(parent, QStringLiteral("Kin"),
                             QStringLiteral("%1 is a folder. Choose a file name.").arg(shown));
        return false;
    }
    if (QFileInfo::exists(path) &&
        QMessageBox::question(parent, QStringLiteral("Kin"),
                              QStringLiteral("The file %1 exists. Replace it?").arg(shown),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;

    QString error;
    bool written = false;
    {
        CWaitCursor wait;
        written = CResultExporter::Export(store, path, format, &error);
    }
    if (!written)
        QMessageBox::critical(parent, QStringLiteral("Kin"),
                              QStringLiteral("The results could not be written to %1.\n%2")
                                  .arg(shown, error));
    return written;
}
