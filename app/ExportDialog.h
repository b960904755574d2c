#pragma once

#include "ResultExporter.h"

#include <functional>

class QString;
class QWidget;

namespace kin {
class CMatchStore;
}

// Asks where to export the results and in which format, asks before
// replacing a file, writes it and reports a failure. It remembers nothing
// between uses: each time it starts in the home folder.
class CExportDialog
{
public:
    // Returns true when a file was written.
    static bool Run(QWidget* parent, const kin::CMatchStore& store);

    // What follows the choice of a file: the format by the extension, else
    // by the filter (whose extension a bare name gets), the question before
    // replacing a file, the export and the message on a failure.
    static bool Save(QWidget* parent, const kin::CMatchStore& store, QString path,
                     bool jsonLinesFilter);

    // Runs a save under a window-modal progress dialog with Cancel, letting
    // events through at least every kEventIntervalMs; `work` gets the
    // progress function to hand to the exporter.
    static bool WithProgress(QWidget* parent, const QString& label,
                             const std::function<bool(const CResultExporter::ProgressFn&)>& work);
    static constexpr qint64 kEventIntervalMs = 25;
};
