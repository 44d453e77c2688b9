#include "net/bundles/ZipWriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <ctime>

namespace {

constexpr zip_uint32_t CompressionLevel = 9;

// The zip library removes an archive without entries instead of writing it;
// an empty archive is just its end record.
bool WriteEmptyArchive(const QString& path)
{
    static const char record[22] = { 'P', 'K', 5, 6 };
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(record, sizeof record) == qint64(sizeof record) && file.flush();
}

} // namespace

ZipWriter::ZipWriter(const QString& path)
    : archiveName(path)
{
    int error = 0;
    archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // zip_open only creates the file on close: make sure it can be created
    // now, so that a folder that cannot be written fails here.
    if (archive && !QFileInfo::exists(path) && !WriteEmptyArchive(path)) {
        zip_discard(archive);
        archive = nullptr;
    }
    if (!archive) {
        qDebug() << "zip file" << archiveName << "failed to open";
        return;
    }
    state = 1;
}

ZipWriter::~ZipWriter()
{
    if (state == 1) Finish(true);
}

bool ZipWriter::AddData(const QString& name, const QByteArray& bytes)
{
    if (state != 1 || name.isEmpty()) return false;
    pending.append(bytes);
    const QByteArray& kept = pending.last();
    zip_source_t* source = zip_source_buffer(archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source) {
        pending.removeLast();
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        pending.removeLast();
        return false;
    }
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, CompressionLevel);
    zip_file_set_mtime(archive, zip_uint64_t(index), std::time(nullptr), 0);
    ++entries;
    return true;
}

bool ZipWriter::AddFile(const QString& name, const QString& sourcePath)
{
    if (state != 1 || name.isEmpty()) return false;
    const QFileInfo info(sourcePath);
    if (!info.isFile() || !info.isReadable()) return false;
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, CompressionLevel);
    ++entries;
    return true;
}

bool ZipWriter::close()
{
    if (state != 1) return false;
    return Finish(true);
}

void ZipWriter::discard()
{
    if (state != 1) return;
    zip_discard(archive);
    archive = nullptr;
    pending.clear();
    state = 0;
}

bool ZipWriter::Finish(bool log)
{
    bool ok = zip_close(archive) == 0;
    if (!ok) zip_discard(archive);
    archive = nullptr;
    pending.clear();
    if (ok && entries == 0) ok = WriteEmptyArchive(archiveName);
    state = ok ? 0 : 2;
    if (!ok && log) qDebug() << "zip file" << archiveName << "failed to close";
    return ok;
}
