#pragma once

#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>

// The project's bitmap images, held once per content with a use count. In a
// file each image is named by its save number, handed out before a write.
class ProjectBitmapTable
{
public:
    ProjectBitmapTable();

    // Drops every image with its key and count.
    void Clear();
    // Numbers the held keys "0", "1", ... in key order and forgets what the
    // previous write wrote.
    void NumberForSave();
    void MarkWritten(const QString& key);
    bool IsWritten(const QString& key) const { return written.contains(key); }
    // Empty for a key that has no save number.
    QString SaveNumberOf(const QString& key) const { return saveNumberOfKey.value(key); }
    // Loading: the key under which the image named by saveNumber is held.
    void RecordLoadedKey(const QString& saveNumber, const QString& key) { keyOfSaveNumber.insert(saveNumber, key); }
    QString KeyOfSaveNumber(const QString& saveNumber) const { return keyOfSaveNumber.value(saveNumber); }

    // Content key of an image: the MD5 of its size, format and pixels.
    QString KeyOf(const QImage& image);
    // Holds the image once per content and counts a use; gives the key and
    // sets held to the table's copy.
    QString Register(const QImage& image, QImage* held = nullptr);
    // The image held for key with one more use, or a null image.
    QImage Use(const QString& key);
    // One use fewer; the image goes with its last use.
    void Release(const QString& key);
    void Release(const QImage& image);

    int UseCount(const QString& key) const { return useCount.value(key); }
    int Count() const { return int(images.size()); }
    bool Holds(const QString& key) const { return images.contains(key); }

    // Images stay in the table for a load even when the preference is off.
    bool keepImages = false;

private:
    QCryptographicHash hasher;
    QMap<QString, QImage> images;
    QHash<qint64, QString> keyOfImage;
    QHash<QString, int> useCount;
    QHash<QString, QString> saveNumberOfKey;
    QHash<QString, QString> keyOfSaveNumber;
    QSet<QString> written;
};
