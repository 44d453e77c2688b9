/*
 * Names the places where imported files may land and puts them there. The name and path helpers
 * run first: they reject anything but a plain file name, find the data folder and pick a free
 * name. The bytes then go to a new temporary file in the target's own folder, which is renamed
 * over the target only once it is complete, so a failure part way leaves the old file as it was.
 * The art library check works on the zip entry alone, as a stream, and needs no file on disk.
 */
#include "net/bundles/BundleImportFiles.h"

#include "app/SettingsPaths.h"
#include "core/StartupTables.h"
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipReader.h"
#include "project/ArtLibrary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>
#include <memory>

namespace {

constexpr QFileDevice::Permissions OrdinaryFile
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A temporary file in the target's folder, left for the caller to fill;
// it is never a link, being made new.
std::unique_ptr<QTemporaryFile> SiblingTemporary(const QString& target)
{
    const QFileInfo info(target);
    // The temporary must share the target's folder because a rename cannot move a file from one
    // file system to another.
    auto file = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.import-XXXXXX"));
    if (!file->open()) return nullptr;
    return file;
}

// rename(2) replaces whatever directory entry the target is, a link
// included, in one step; QFile::rename refuses an existing target.
bool RenameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString DataFolder(const QString& kind)
{
    const QString root = VendorEditFileExists() ? GetSettingsDir() + QLatin1Char('/') + ProductName
                                                : GetDocumentsDir() + QLatin1Char('/') + ProductName;
    // cleanPath drops doubled and trailing slashes, so the one added on return is the only one at
    // the end; callers append a file name to the result directly.
    const QString folder = QDir::cleanPath(root + QLatin1Char('/') + kind);
    if (!QDir().mkpath(folder)) return {};
    return folder + QLatin1Char('/');
}

bool IsBareFileName(const QString& name)
{
    // Only the whole names "." and ".." are refused here; "a..b" passes, since without a separator
    // it cannot climb out of a folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    // "C:name" is relative to a drive's current folder on Windows.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false;
    return !QDir::isAbsolutePath(name);
}

QString ReserveTargetPath(ZipActionModel& model, const QString& folder, const QString& fileName)
{
    return model.uniquePath(folder, fileName);
}

// With "Wood" and "Wood (1)" present, "Wood" gives "Wood (2)". The object is not changed, so the
// caller must insert the name before asking for the next one.
QString FreeKeyName(const QJsonObject& object, const QString& key, int limit)
{
    if (!object.contains(key)) return key;
    for (int i = 1; i <= limit; ++i) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(key).arg(i);
        if (!object.contains(candidate)) return candidate;
    }
    return {};
}

QString StoreCorrectionFile(const QString& kind, const QString& fileName, const QByteArray& bytes)
{
    const QString folder = DataFolder(kind);
    if (folder.isEmpty()) return {};
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    // The tail is 16 hex digits of the content's hash, a dot and the last extension, all in lower
    // case: "Lens.v2.COR" ends in "<16 digits>.cor". A name without a dot gives a tail that ends
    // in the dot.
    const QString tail
        = (QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16))
            + QLatin1Char('.') + (lastDot < 0 ? QString() : name.mid(lastDot + 1)))
              .toLower();
    const QDir dir(folder);
    // Hidden files are listed too, because a name such as ".cor" has an empty base and is stored
    // with a leading dot. The tail and the size only narrow the candidates; the full comparison
    // below decides.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.isSymLink() || !info.fileName().toLower().endsWith(tail) || info.size() != bytes.size())
            continue;
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) return info.filePath();
    }
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    // The base stops at the first dot, so "Lens.v2.COR" is stored as "Lens.<16 digits>.cor", and
    // as "Lens_1.<16 digits>.cor" if that name is taken.
    const QString base = (firstDot < 0 ? name : name.left(firstDot)).left(64);
    QString target = folder + base + QLatin1Char('.') + tail;
    // exists() follows links and is false for a dangling one, so the link test is needed to treat
    // that name as taken.
    for (int j = 1; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++j)
        target = folder + base + QLatin1Char('_') + QString::number(j) + QLatin1Char('.') + tail;
    return WriteFileInPlace(target, bytes) ? target : QString();
}

bool IsArtLibraryEntry(ZipReader& reader, const QString& entry, uint64_t limit)
{
    const int index = reader.IndexOf(entry);
    if (index < 0) return false;
    const qint64 size = qint64(reader.FileSize(index));
    if (size < ArtLibrary::HeaderSize || uint64_t(size) > limit) return false;
    const auto int32At = [](const QByteArray& bytes, qsizetype at) {
        return qint64(qint32(qFromBigEndian<quint32>(bytes.constData() + at)));
    };
    QByteArray header;
    QByteArray record; // the directory record being read
    qint64 directoryAt = -1;
    qint64 offset = 0;
    qint64 filled = 0;
    // Each record as it completes: nothing of the entry is kept but one.
    const auto takeRecord = [&] {
        // After the name's 52 UTF-16 units: thumbnail offset and size, data offset and size.
        const qsizetype numbers = ArtLibrary::MaxNameLength * 2;
        // Two ranges per record, each an offset and a length. Both must lie between the header and
        // the directory; the 64-bit sums cannot overflow from 32-bit values.
        for (int part = 0; part < 2; ++part) {
            const qint64 start = int32At(record, numbers + part * 8);
            const qint64 length = int32At(record, numbers + part * 8 + 4);
            if (start < ArtLibrary::HeaderSize || length < 0 || start + length > directoryAt) return false;
            filled += length;
        }
        record.clear();
        return true;
    };
    const bool read = reader.ReadChunks(index, limit, [&](QByteArrayView piece) {
        // A piece may end inside the header, so its bytes are collected until complete, and the
        // directory's position is known before a record is cut.
        if (header.size() < ArtLibrary::HeaderSize) {
            header += piece.first(std::min<qsizetype>(piece.size(), ArtLibrary::HeaderSize - header.size()))
                          .toByteArray();
            if (header.size() < ArtLibrary::HeaderSize) {
                offset += piece.size();
                return true;
            }
            directoryAt = int32At(header, 0);
            const qint64 count = int32At(header, 4);
            // The records fill the file from the directory to its end.
            if (directoryAt < ArtLibrary::HeaderSize || count < 0
                || directoryAt + count * ArtLibrary::RecordSize != size)
                return false;
        }
        // Skips the data area. With the directory at 1000 and pieces of 400 bytes, the first two
        // are skipped whole, the third starts at its byte 200, and later ones start at 0.
        qsizetype at = qsizetype(std::max<qint64>(0, std::min<qint64>(piece.size(), directoryAt - offset)));
        while (at < piece.size()) {
            const qsizetype take
                = std::min<qsizetype>(piece.size() - at, ArtLibrary::RecordSize - record.size());
            record += piece.sliced(at, take).toByteArray();
            at += take;
            if (record.size() == ArtLibrary::RecordSize && !takeRecord()) return false;
        }
        offset += piece.size();
        return true;
    });
    // The lengths must add up to the whole data area. A library without records passes only as a
    // bare header.
    return read && directoryAt >= 0 && filled == directoryAt - ArtLibrary::HeaderSize;
}

bool ExtractEntryInPlace(ZipReader& reader, const QString& entry, const QString& target, uint64_t limit)
{
    auto temporary = SiblingTemporary(target);
    if (!temporary) return false;
    // The name is kept and the file closed because the reader writes by path. Until the rename
    // succeeds, each early return lets the temporary's destructor delete the partial file.
    const QString temporaryPath = temporary->fileName();
    temporary->close();
    if (!reader.ExtractFile(entry, temporaryPath, limit)) return false;
    // Temporary files are made for the owner only; a library is an ordinary file.
    QFile::setPermissions(temporaryPath, OrdinaryFile);
    if (!RenameOver(temporaryPath, target)) return false;
    temporary->setAutoRemove(false);
    return true;
}

bool WriteFileInPlace(const QString& target, const QByteArray& bytes)
{
    auto temporary = SiblingTemporary(target);
    if (!temporary) return false;
    // A full disk may show only when the buffer is flushed, so both results are tested before the
    // target is replaced.
    if (temporary->write(bytes) != bytes.size() || !temporary->flush()) return false;
    temporary->setPermissions(OrdinaryFile);
    temporary->close();
    if (!RenameOver(temporary->fileName(), target)) return false;
    temporary->setAutoRemove(false);
    return true;
}
