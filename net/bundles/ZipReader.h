#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

struct zip;
struct zip_source;
struct zip_file;

// An existing zip archive, from a file or from bytes in memory, read entry by
// entry. Failures to open go to the debug log; everything else shows as an
// empty result. Names match the whole stored path exactly: two entries may
// differ only in letter case, and each must be found as itself.
class ZipReader : public QObject
{
public:
    explicit ZipReader(const QString& path);
    // The archive is read in place: the bytes are kept (shared) while the
    // reader lives. The name only appears in log lines.
    ZipReader(const QString& name, const QByteArray& bytes);
    ~ZipReader() override;

    bool IsValid() const { return state == 1; }
    int FileCount() const { return entryCount; }
    // The uncompressed entry; empty when it is missing or larger than
    // maxSize. The size is checked against the central directory and again
    // while inflating, so a directory that lies cannot get past it.
    QByteArray ReadFile(const QString& name, uint64_t maxSize);
    QByteArray ReadFile(int index, uint64_t maxSize);
    // Hands the entry to consume piece by piece, nothing kept. True when the
    // whole entry, exactly as large as the directory says and at most
    // maxSize, went through and consume never answered false.
    bool ReadChunks(int index, uint64_t maxSize, const std::function<bool(QByteArrayView piece)>& consume);
    QString FileName(int index);
    uint64_t FileSize(int index);
    // The entry's stored (compressed) size from the central directory; 0
    // when its record cannot be read.
    uint64_t CompressedSize(int index);
    // Whether the entry's attributes mark it as a symbolic link.
    bool IsLink(int index);
    // Bytes of the whole archive (file or memory); 0 when unknown.
    qint64 ArchiveSize() const { return archiveSize; }
    int IndexOf(const QString& name) const { return Locate(name); }
    // Seconds since 1970 UTC of the entry's modification; 0 when its record
    // cannot be read.
    qint64 FileTime(int index);
    // Writes the entry to the target, replacing it only once the whole entry
    // was read. False, with nothing written, when the entry is missing,
    // larger than maxSize or damaged, or the target cannot be written.
    bool ExtractFile(const QString& name, const QString& target, uint64_t maxSize);
    bool ExtractFile(int index, const QString& target, uint64_t maxSize);
    // Whether the file holds exactly the entry's bytes, compared in chunks.
    // An empty entry and an empty file count as different.
    bool CompareFile(const QString& name, const QString& path);
    bool CompareFile(int index, const QString& path);
    // How many times an entry was opened to be read, written or compared:
    // the work the checks of a bundle do grows with it, not with the
    // directory lookups.
    int EntryReads() const { return entryReads; }

private:
    // zip_fopen_index, counted.
    zip_file* OpenEntry(int index);

    bool Open(zip_source* source);
    int Locate(const QString& name) const;
    // The entry's uncompressed size from the directory; false when its
    // record cannot be read. One record is cached.
    bool EntrySize(int index, uint64_t& size);

    QString archiveName;
    QByteArray archiveBytes;
    int state = 0;
    int entryCount = 0;
    qint64 archiveSize = 0;
    zip* archive = nullptr;
    int cachedIndex = -1;
    bool cachedOk = false;
    uint64_t cachedSize = 0;
    qint64 cachedTime = 0;
    int entryReads = 0;
};
