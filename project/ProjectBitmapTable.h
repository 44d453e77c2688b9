#pragma once

#include "shapes/bitmap/BitmapImageStore.h"

#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>

// The project's bitmap images, held once per content with a use count and
// named by the digest of their pixels. In a file each image is named by its
// save number, handed out before a write.
class ProjectBitmapTable : public BitmapImageStore
{
public:
    ProjectBitmapTable();

    // Forgets every held image with its digest and count. Shapes that still
    // show one keep their own reference to its pixels; releasing it through
    // the table then answers false.
    void Clear();
    // Numbers the held keys "0", "1", ... in key order and forgets what the
    // previous write wrote.
    void NumberForSave();
    void MarkWritten(const QString& key);
    bool IsWritten(const QString& key) const { return written.contains(key); }
    // Empty for a key that has no save number.
    QString SaveNumberOf(const QString& key) const { return saveNumberOfKey.value(key); }
    // Loading: the key under which the image named by saveNumber is held.
    void RecordLoadedKey(const QString& saveNumber, const QString& key)
    {
        keyOfSaveNumber.insert(saveNumber, key);
    }
    QString KeyOfSaveNumber(const QString& saveNumber) const { return keyOfSaveNumber.value(saveNumber); }

    // A digest read from a file and the digest of the image loaded for it,
    // which differ when the file was written by another encoder; empty for a
    // digest without an alias.
    void AddSourceAlias(const QString& stored, const QString& computed)
    {
        sourceAliases.insert(stored, computed);
    }
    QString FindSourceAlias(const QString& stored) const { return sourceAliases.value(stored); }
    // The digest under which a held image was stored in the file being read
    // or written.
    void SetStoredDigest(const QString& hash, const QString& stored) { storedDigestOf.insert(hash, stored); }
    QString StoredDigestOf(const QString& hash) const { return storedDigestOf.value(hash); }

    // 32 lower-case hex digits: the MD5 of the width, height and device pixel
    // ratio as text and of each scan line's pixel bytes. The resolution is not
    // part of it, so equal pixels at different resolutions share one entry.
    QString ComputeImageHash(const QImage& image);

    QImage AddImage(const QImage& image, QString& hash, bool* added = nullptr) override;
    void AddUse(const QString& hash) override;
    QImage GetCachedImage(const QString& hash) override;
    bool ReleaseImage(const QImage& image) override;
    bool SharingForced() const override { return keepImages; }
    // One use fewer; the image goes with its last use. Nothing for an empty
    // or unknown digest.
    void RemoveUse(const QString& hash);

    int UseCount(const QString& key) const { return useCount.value(key); }
    int Count() const { return int(images.size()); }
    bool Holds(const QString& key) const { return images.contains(key); }

    // Images stay in the table for a load even when the preference is off.
    bool keepImages = false;

private:
    QCryptographicHash hasher;
    QMap<QString, QImage> images;
    // The held images by their cache key: only the table's own copies (and
    // the shapes' references to them) are found here.
    QHash<qint64, QString> keyOfImage;
    QHash<QString, int> useCount;
    QHash<QString, QString> saveNumberOfKey;
    QHash<QString, QString> keyOfSaveNumber;
    QMap<QString, QString> sourceAliases;
    QMap<QString, QString> storedDigestOf;
    QSet<QString> written;
};
