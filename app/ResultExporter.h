#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QIODevice;

namespace kin {
class CMatchStore;
}

enum class EExportFormat
{
    Csv,
    JsonLines
};

// Writes the pairs of the match store, in the order found, to a file. size
// and modified are the target file's, as kin-search prints them.
//
// CSV: a header "source,target,size,modified", CRLF line ends, UTF-8, fields
// quoted as RFC 4180 asks; a path that is not valid UTF-8 is written with
// replacement characters. JSON Lines: the objects of kin-search --json, with
// the exact bytes of such a path in source_base64 / target_base64.
class CResultExporter
{
    Q_DECLARE_TR_FUNCTIONS(CResultExporter)

public:
    // Called now and then with the records written and the total; false
    // cancels the export.
    using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;
    // Appends record `index` of `count` to `out`.
    using RecordFn = std::function<void(std::uint64_t index, std::string& out)>;

    // The format an extension names (.csv; .jsonl, .ndjson or .json), else
    // `fallback`.
    static EExportFormat FormatOfPath(const QString& path, EExportFormat fallback);

    // False with the reason when `path` names something an export must not
    // replace: anything but a regular file (a folder, a pipe, a device).
    // A path that does not exist may be written.
    static bool IsReplaceable(const QString& path, QString* error);

    // Writes to a temporary file beside `path` and renames it over `path`
    // only when every byte was written, so a failed or cancelled export
    // leaves no half file and an existing file as it was, byte for byte.
    // False with the reason in `error` (empty when cancelled).
    static bool Export(const kin::CMatchStore& store, const QString& path, EExportFormat format,
                       QString* error, const ProgressFn& progress = {});

    // The first line of a file in `format` (CSV's header; none for JSON
    // Lines), and the records of pairs [first, first + count).
    static std::string Header(EExportFormat format);
    static void AppendPairs(const kin::CMatchStore& store, std::uint64_t first, std::uint64_t count,
                            EExportFormat format, std::string& out);

    // The same save for any list of records: `header` first, then `count`
    // records made by `record`.
    static bool ExportRecords(const QString& path, const std::string& header, std::uint64_t count,
                              const RecordFn& record, QString* error,
                              const ProgressFn& progress = {});

    // Writes header and records to an open device, checking that every byte
    // was taken. False with the reason on a short or failed write, or with
    // an empty reason when `progress` cancelled.
    static bool WriteRecords(QIODevice& out, const std::string& header, std::uint64_t count,
                             const RecordFn& record, QString* error,
                             const ProgressFn& progress = {});
};
