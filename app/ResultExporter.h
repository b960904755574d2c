#pragma once

#include <QString>

namespace kin {
class CMatchStore;
}

enum class EExportFormat { Csv, JsonLines };

// Writes the pairs of the match store, in the order found, to a file. size
// and modified are the target file's, as kin-search prints them.
//
// CSV: a header "source,target,size,modified", CRLF line ends, UTF-8, fields
// quoted as RFC 4180 asks; a path that is not valid UTF-8 is written with
// replacement characters. JSON Lines: the objects of kin-search --json, with
// the exact bytes of such a path in source_base64 / target_base64.
class CResultExporter
{
public:
    // The format an extension names (.csv; .jsonl, .ndjson or .json), else
    // `fallback`.
    static EExportFormat FormatOfPath(const QString& path, EExportFormat fallback);

    // Writes to a temporary file beside `path` and renames it over `path`
    // only when all was written, so a failed export leaves no half file and
    // an existing file as it was. False with the reason in `error`.
    static bool Export(const kin::CMatchStore& store, const QString& path, EExportFormat format,
                       QString* error);
};
