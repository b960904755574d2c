#pragma once

#include "app/ResultExporter.h"

#include <QCoreApplication>

#include <functional>

class CFrameSearchHost;
class QString;
class QWidget;

namespace kin {
class CFolderCoverage;
class CMatchStore;
} // namespace kin

// Asks where to export the results and in which format, asks before
// replacing a file, writes it and reports a failure. It remembers nothing
// between uses: each time it starts in the home folder.
class CExportDialog
{
    Q_DECLARE_TR_FUNCTIONS(CExportDialog)

public:
    // Returns true when a file was written.
    static bool Run(QWidget* parent, const kin::CMatchStore& store);
    // The source files of the last run similar to no target file, as
    // kin-search --unmatched writes them: path, size, modified.
    static bool RunUnmatched(QWidget* parent, const CFrameSearchHost& host);
    // The last run's folder coverage, as kin-search --coverage --csv or
    // --json writes it.
    static bool RunCoverage(QWidget* parent, const kin::CFolderCoverage& coverage);

    // What follows the choice of a file: the format by the extension, else
    // by the filter (whose extension a bare name gets), the question before
    // replacing a file, the export and the message on a failure.
    static bool Save(QWidget* parent, const kin::CMatchStore& store, QString path,
                     bool jsonLinesFilter);
    static bool SaveUnmatched(QWidget* parent, const CFrameSearchHost& host, QString path,
                              bool jsonLinesFilter);
    static bool SaveCoverage(QWidget* parent, const kin::CFolderCoverage& coverage, QString path,
                             bool jsonLinesFilter);

    // Runs a save under a window-modal progress dialog with Cancel, letting
    // events through at least every kEventIntervalMs; `work` gets the
    // progress function to hand to the exporter.
    static bool WithProgress(QWidget* parent, const QString& label,
                             const std::function<bool(const CResultExporter::ProgressFn&)>& work);
    static constexpr qint64 kEventIntervalMs = 25;

private:
    using WriteFn = std::function<bool(const QString& path, EExportFormat format, QString* error,
                                       const CResultExporter::ProgressFn& progress)>;
    static bool Ask(QWidget* parent, const QString& title, const QString& fileName, QString* path,
                    bool* jsonFilter);
    // `failed` says what could not be written where: "... could not be
    // written to %1."
    static bool SaveWith(QWidget* parent, QString path, bool jsonFilter, const QString& failed,
                         const WriteFn& write);
};
