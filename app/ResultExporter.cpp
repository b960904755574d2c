#include "ResultExporter.h"

#include "MatchStore.h"
#include "PairFormat.h"

#include <QFileInfo>
#include <QSaveFile>

#include <string>

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

} // namespace

EExportFormat CResultExporter::FormatOfPath(const QString& path, EExportFormat fallback)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return EExportFormat::Csv;
    if (suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson") ||
        suffix == QLatin1String("json"))
        return EExportFormat::JsonLines;
    return fallback;
}

bool CResultExporter::Export(const kin::CMatchStore& store, const QString& path,
                             EExportFormat format, QString* error)
{
    QSaveFile file(path);
    // Writing straight over the file would leave it half written on a
    // failure; without a writable folder beside it there is no safe export.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }

    std::string chunk;
    chunk.reserve(kChunkBytes + 8192);
    const auto flush = [&file, &chunk] {
        const bool written =
            file.write(chunk.data(), qint64(chunk.size())) == qint64(chunk.size());
        chunk.clear();
        return written;
    };

    if (format == EExportFormat::Csv)
        chunk.append(kin::kCsvPairHeader);
    for (std::uint64_t position = 0; position < store.TargetCount(); ++position) {
        const kin::CFileRecord record = store.TargetRecord(position);
        const auto sourceIndex = static_cast<std::uint64_t>(store.RelatedSourceIndex(position));
        const std::string& source = store.SourceRecord(sourceIndex).fullPath;
        if (format == EExportFormat::Csv)
            kin::AppendCsvPair(chunk, source, record.fullPath, record.size, record.modified);
        else
            kin::AppendJsonPair(chunk, source, record.fullPath, record.size, record.modified);
        if (chunk.size() >= kChunkBytes && !flush())
            break;
    }
    if (!chunk.empty())
        flush();
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
