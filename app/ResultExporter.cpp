#include "app/ResultExporter.h"

#include "store/MatchStore.h"
#include "store/PairFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
// Records between two progress calls: few enough that a call comes every
// few milliseconds, many enough that the calls cost nothing.
constexpr std::uint64_t kRecordsPerReport = 4096;

// Writes all of `bytes`. A device may take part of a block and fail on the
// rest (a full disk does exactly that), so a short count is retried until
// the device either takes everything or refuses; the refusal's reason is
// then in its error string.
bool WriteAll(QIODevice& out, const std::string& bytes, QString* error)
{
    qint64 done = 0;
    const qint64 total = qint64(bytes.size());
    while (done < total) {
        const qint64 written = out.write(bytes.data() + done, total - done);
        if (written <= 0) {
            if (error) {
                // Qt's word for no reason, in English or in Qt's translation.
                static const char unknown[] = "Unknown error";
                QString reason = out.errorString();
                if (reason.isEmpty() || reason == QLatin1String(unknown) ||
                    reason == QCoreApplication::translate("QIODevice", unknown))
                    reason = QCoreApplication::translate("CResultExporter",
                                                         "The device took %1 of %2 bytes.")
                                 .arg(QString::number(done), QString::number(total));
                *error = reason;
            }
            return false;
        }
        done += written;
    }
    return true;
}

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

bool CResultExporter::IsReplaceable(const QString& path, QString* error)
{
    // Followed through links: the save replaces what a link points to.
    struct stat facts
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return true;
    if (S_ISREG(facts.st_mode))
        return true;
    if (error) {
        const QString shown = QDir::toNativeSeparators(path);
        *error = S_ISDIR(facts.st_mode)
                     ? tr("%1 is a folder. Choose a file name.").arg(shown)
                     : tr("%1 is not a regular file (it is a pipe, a socket or a device), so it "
                          "cannot be replaced. Choose another name.")
                           .arg(shown);
    }
    return false;
}

bool CResultExporter::WriteRecords(QIODevice& out, const std::string& header, std::uint64_t count,
                                   const RecordFn& record, QString* error,
                                   const ProgressFn& progress)
{
    std::string chunk;
    chunk.reserve(kChunkBytes + 16384);
    chunk.append(header);
    for (std::uint64_t index = 0; index < count; ++index) {
        if (progress && index % kRecordsPerReport == 0 && !progress(index, count)) {
            if (error)
                error->clear();
            return false;
        }
        record(index, chunk);
        if (chunk.size() >= kChunkBytes) {
            if (!WriteAll(out, chunk, error))
                return false;
            chunk.clear();
        }
    }
    if (!chunk.empty() && !WriteAll(out, chunk, error))
        return false;
    if (progress)
        progress(count, count);
    return true;
}

bool CResultExporter::ExportRecords(const QString& path, const std::string& header,
                                    std::uint64_t count, const RecordFn& record, QString* error,
                                    const ProgressFn& progress)
{
    if (!IsReplaceable(path, error))
        return false;
    QSaveFile file(path);
    // Writing straight over the file would leave it half written on a
    // failure; without a writable folder beside it there is no safe export.
    file.setDirectWriteFallback(false);
    // Unbuffered, so each write reports what the file system took: a
    // buffered device reports a block as written before it tries.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!WriteRecords(file, header, count, record, error, progress)) {
        file.cancelWriting();
        file.commit(); // discards the temporary file at once
        return false;
    }
    // The data goes to the disk on a worker while events go through, so
    // commit()'s own sync, which can take seconds for a large file on a slow
    // disk, has little left to do. The worker touches nothing but the
    // descriptor.
    if (progress) {
        std::atomic<bool> synced{false};
        const int fd = file.handle();
        std::thread sync([fd, &synced] {
            ::fdatasync(fd);
            synced = true;
        });
        bool cancelled = false;
        while (!synced) {
            cancelled = !progress(count, count) || cancelled;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sync.join();
        if (cancelled) {
            if (error)
                error->clear();
            file.cancelWriting();
            file.commit();
            return false;
        }
    }
    // commit() flushes, syncs and renames; any failure there keeps the old
    // file.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

// Writes pairs at increasing positions; pairs come in source order, so the
// owner of each position is the current source or a later one, and each
// source path is fetched once.
class CPairCursor
{
public:
    CPairCursor(const kin::CMatchStore& store, EExportFormat format)
        : m_store(store), m_csv(format == EExportFormat::Csv)
    {
    }

    void Append(std::uint64_t position, std::string& out)
    {
        if (m_owner < 0 || position < m_ownerFirst || position >= m_ownerEnd) {
            m_owner = m_store.RelatedSourceIndex(position);
            const kin::CMatchStore::SRelation range = m_store.RelationList(m_owner);
            m_ownerFirst = range.first;
            m_ownerEnd = range.first + range.count;
            m_source = &m_store.SourceRecord(static_cast<std::uint64_t>(m_owner)).fullPath;
        }
        m_store.LoadTargetRecord(position, m_target);
        if (m_csv)
            kin::AppendCsvPair(out, *m_source, m_target.fullPath, m_target.size, m_target.modified);
        else
            kin::AppendJsonPair(out, *m_source, m_target.fullPath, m_target.size,
                                m_target.modified);
    }

private:
    const kin::CMatchStore& m_store;
    bool m_csv;
    std::int64_t m_owner = -1;
    std::uint64_t m_ownerFirst = 0;
    std::uint64_t m_ownerEnd = 0;
    const std::string* m_source = nullptr;
    kin::CFileRecord m_target;
};

} // namespace

std::string CResultExporter::Header(EExportFormat format)
{
    return format == EExportFormat::Csv ? std::string(kin::kCsvPairHeader) : std::string();
}

void CResultExporter::AppendPairs(const kin::CMatchStore& store, std::uint64_t first,
                                  std::uint64_t count, EExportFormat format, std::string& out)
{
    CPairCursor cursor(store, format);
    for (std::uint64_t position = first; position < first + count; ++position)
        cursor.Append(position, out);
}

bool CResultExporter::Export(const kin::CMatchStore& store, const QString& path,
                             EExportFormat format, QString* error, const ProgressFn& progress)
{
    CPairCursor cursor(store, format);
    const RecordFn append = [&cursor](std::uint64_t position, std::string& out) {
        cursor.Append(position, out);
    };
    return ExportRecords(path, Header(format), store.TargetCount(), append, error, progress);
}
