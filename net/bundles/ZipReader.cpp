/*
 * Reads zip archives through libzip. Both constructors build a source and pass it to Open, which
 * sets the handle, state and entry count the other methods depend on. Reads by name are resolved
 * to an index first; then the directory size is checked, the entry opened and its data counted
 * against that size. The handle and a one-record directory cache are shared by all calls, lookups
 * included, so a reader must not be used from several threads at once.
 */
#include "net/bundles/ZipReader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>

ZipReader::ZipReader(const QString& path)
    : archiveName(path)
{
    zip_error_t error;
    zip_error_init(&error);
    // A length of -1 takes the file up to its end. On failure the source is null, which Open
    // handles.
    zip_source_t* source = zip_source_file_create(path.toLocal8Bit().constData(), 0, -1, &error);
    zip_error_fini(&error);
    archiveSize = QFileInfo(path).size();
    Open(source);
}

ZipReader::ZipReader(const QString& name, const QByteArray& bytes)
    : archiveName(name)
    , archiveBytes(bytes)
    , archiveSize(bytes.size())
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It belongs to archiveBytes, which is destroyed
    // only after the destructor body has closed the archive.
    zip_source_t* source
        = zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    zip_error_fini(&error);
    Open(source);
}

ZipReader::~ZipReader()
{
    if (archive && zip_close(archive) != 0) {
        state = 2;
        qDebug() << "zip file" << archiveName << "failed to close";
        // A failed zip_close leaves the handle allocated, so it has to be discarded to be freed.
        zip_discard(archive);
    }
}

bool ZipReader::Open(zip_source* source)
{
    if (source) {
        zip_error_t error;
        zip_error_init(&error);
        archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        // libzip takes over the source only when opening succeeds; after a failure it is still
        // ours to free.
        if (!archive) zip_source_free(source);
    }
    if (!archive) {
        qDebug() << "zip file" << archiveName << "failed to open";
        return false;
    }
    state = 1;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    // Entry indexes are int throughout, so a count that does not fit, or an error, is reported as
    // 0 although the reader is valid.
    entryCount = n > 0 && n <= INT32_MAX ? int(n) : 0;
    return true;
}

bool ZipReader::EntrySize(int index, uint64_t& size)
{
    // Failures are cached too, since the index is stored before the lookup. FileSize(3) followed
    // by FileTime(3) reads the record once. The initial -1 matches a negative index of -1 and
    // correctly yields failure.
    if (index != cachedIndex) {
        cachedIndex = index;
        cachedOk = false;
        cachedSize = 0;
        cachedTime = 0;
        zip_stat_t st;
        zip_stat_init(&st);
        if (archive && index >= 0 && zip_stat_index(archive, zip_uint64_t(index), 0, &st) == 0
            && (st.valid & ZIP_STAT_SIZE)) {
            cachedOk = true;
            cachedSize = st.size;
            if (st.valid & ZIP_STAT_MTIME) cachedTime = qint64(st.mtime);
        }
    }
    size = cachedSize;
    return cachedOk;
}

zip_file_t* ZipReader::OpenEntry(int index)
{
    // The attempt is counted even if libzip then fails to open the entry.
    ++entryReads;
    return zip_fopen_index(archive, zip_uint64_t(index), 0);
}

int ZipReader::Locate(const QString& name) const
{
    if (!archive) return -1;
    // Exact: ignoring case would hand "Case.tools" the bytes of "case.tools".
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    return index < 0 || index > INT32_MAX ? -1 : int(index);
}

QByteArray ZipReader::ReadFile(const QString& name, uint64_t maxSize)
{
    const int index = Locate(name);
    return index < 0 ? QByteArray() : ReadFile(index, maxSize);
}

QByteArray ZipReader::ReadFile(int index, uint64_t maxSize)
{
    uint64_t size = 0;
    // An empty entry returns the same empty array as a failure, so callers cannot tell them apart
    // here.
    if (!archive || !EntrySize(index, size) || size == 0 || size > maxSize
        || size > uint64_t(std::numeric_limits<qsizetype>::max()) / 2)
        return {};
    zip_file_t* file = OpenEntry(index);
    if (!file) return {};
    // Grown as data arrives: a directory that claims a huge size for a tiny
    // entry must not make us allocate it up front.
    QByteArray out;
    bool ok = true;
    while (uint64_t(out.size()) < size) {
        const qsizetype have = out.size();
        // At most 1 MiB is asked for at a time: a 2.5 MiB entry takes steps of 1, 1 and 0.5 MiB
        // when each read is filled.
        const uint64_t step = qMin<uint64_t>(size - uint64_t(have), 1u << 20);
        out.resize(have + qsizetype(step));
        const zip_int64_t n = zip_fread(file, out.data() + have, step);
        // Zero is a failure as well: the data ended before the promised size.
        if (n <= 0) {
            ok = false;
            break;
        }
        // A read may return less than asked; trimming makes the next one continue right after the
        // real data.
        out.resize(have + qsizetype(n));
    }
    // Data beyond the size the directory promised means the entry lies.
    char extra;
    // A negative result also counts, so a checksum error that libzip reports at the end of the
    // data discards everything.
    if (ok && zip_fread(file, &extra, 1) != 0) ok = false;
    zip_fclose(file);
    return ok ? out : QByteArray();
}

// Pieces reach consume before the entry is known to be whole, so what it did with them is valid
// only once this returns true. An empty entry succeeds without consume being called.
bool ZipReader::ReadChunks(
    int index, uint64_t maxSize, const std::function<bool(QByteArrayView piece)>& consume)
{
    uint64_t size = 0;
    if (!archive || !EntrySize(index, size) || size > maxSize) return false;
    zip_file_t* file = OpenEntry(index);
    if (!file) return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    uint64_t read = 0;
    bool ok = true;
    while (ok) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) ok = false;
        if (n <= 0) break;
        read += uint64_t(n);
        // More than the directory promised means the entry lies.
        if (read > size || !consume(QByteArrayView(buffer.constData(), qsizetype(n)))) ok = false;
    }
    zip_fclose(file);
    return ok && read == size;
}

QString ZipReader::FileName(int index)
{
    if (!archive || index < 0) return {};
    const char* name = zip_get_name(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW);
    if (!name) return {};
    // The length is capped at 1 MiB, and a name that reaches the cap is replaced by a fixed text.
    const size_t len = strnlen(name, 1048576);
    if (len >= 1048576) return QStringLiteral("(filename too long)");
    return QString::fromUtf8(name, qsizetype(len));
}

uint64_t ZipReader::FileSize(int index)
{
    uint64_t size = 0;
    EntrySize(index, size);
    // Zero means either an empty entry or an unreadable record.
    return size;
}

uint64_t ZipReader::CompressedSize(int index)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!archive || index < 0 || zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0
        || !(st.valid & ZIP_STAT_COMP_SIZE))
        return 0;
    return st.comp_size;
}

bool ZipReader::IsLink(int index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (!archive || index < 0
        || zip_file_get_external_attributes(archive, zip_uint64_t(index), 0, &system, &attributes) != 0)
        return false;
    // Only Unix-made archives carry a file type, in the high half.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

qint64 ZipReader::FileTime(int index)
{
    uint64_t size = 0;
    // Called for its side effect: it loads the record whose time is read from the cache next.
    EntrySize(index, size);
    return cachedIndex == index && cachedOk ? cachedTime : 0;
}

bool ZipReader::ExtractFile(const QString& name, const QString& target, uint64_t maxSize)
{
    const int index = Locate(name);
    return index >= 0 && ExtractFile(index, target, maxSize);
}

bool ZipReader::ExtractFile(int index, const QString& target, uint64_t maxSize)
{
    uint64_t size = 0;
    if (!archive || !EntrySize(index, size) || size > maxSize) return false;
    zip_file_t* file = OpenEntry(index);
    if (!file) return false;
    // A damaged entry must not leave half a file in place of the old one.
    QSaveFile out(target);
    // QSaveFile writes to a temporary file that takes the target's place only at commit().
    bool ok = out.open(QIODevice::WriteOnly);
    char buffer[65536];
    uint64_t total = 0;
    while (ok) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) ok = false;
        if (n <= 0) break;
        total += uint64_t(n);
        // Never more than the directory promised.
        if (total > size || out.write(buffer, n) != n) ok = false;
    }
    zip_fclose(file);
    // An entry that ends early is rejected here. An empty one passes with 0 equal to 0 and commits
    // an empty file.
    if (ok && total != size) ok = false;
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool ZipReader::CompareFile(const QString& name, const QString& path)
{
    const int index = Locate(name);
    return index >= 0 && CompareFile(index, path);
}

bool ZipReader::CompareFile(int index, const QString& path)
{
    const QFileInfo info(path);
    uint64_t size = 0;
    // Comparing sizes first settles most mismatches without opening the entry, so they do not add
    // to EntryReads.
    if (!archive || !info.isFile() || !EntrySize(index, size) || uint64_t(info.size()) != size) return false;
    QFile disk(path);
    if (!disk.open(QIODevice::ReadOnly)) return false;
    zip_file_t* entry = OpenEntry(index);
    if (!entry) return false;
    constexpr qint64 Chunk = 10240;
    QByteArray a(Chunk, Qt::Uninitialized);
    QByteArray b(Chunk, Qt::Uninitialized);
    bool same = true;
    bool any = false;
    uint64_t remaining = size;
    while (remaining > 0) {
        // 25000 bytes are compared as 10240, 10240 and 4520. A short read on either side counts as
        // a difference.
        const qint64 n = qint64(qMin<uint64_t>(remaining, Chunk));
        if (disk.read(a.data(), n) != n || zip_fread(entry, b.data(), zip_uint64_t(n)) != n
            || memcmp(a.constData(), b.constData(), size_t(n)) != 0) {
            same = false;
            break;
        }
        any = true;
        remaining -= uint64_t(n);
    }
    zip_fclose(entry);
    // With size 0 the loop never runs and any stays false, which makes two empty files differ.
    return same && any;
}
