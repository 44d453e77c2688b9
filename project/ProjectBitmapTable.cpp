#include "project/ProjectBitmapTable.h"

ProjectBitmapTable::ProjectBitmapTable()
    : hasher(QCryptographicHash::Md5)
{
}

void ProjectBitmapTable::Clear()
{
    images.clear();
    keyOfImage.clear();
    useCount.clear();
}

void ProjectBitmapTable::NumberForSave()
{
    written.clear();
    saveNumberOfKey.clear();
    keyOfSaveNumber.clear();
    int n = 0;
    for (auto it = images.cbegin(); it != images.cend(); ++it) saveNumberOfKey.insert(it.key(), QString::number(n++));
}

void ProjectBitmapTable::MarkWritten(const QString& key)
{
    written.insert(key);
}

QString ProjectBitmapTable::KeyOf(const QImage& image)
{
    hasher.reset();
    const qint32 header[3] = { image.width(), image.height(), qint32(image.format()) };
    hasher.addData(QByteArrayView(reinterpret_cast<const char*>(header), sizeof header));
    // Row by row: the padding at the end of a scan line is not content.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        hasher.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
    return QString::fromLatin1(hasher.result().toHex());
}

QString ProjectBitmapTable::Register(const QImage& image, QImage* held)
{
    if (image.isNull()) return {};
    const auto known = keyOfImage.constFind(image.cacheKey());
    const QString key = known != keyOfImage.constEnd() ? *known : KeyOf(image);
    auto found = images.find(key);
    if (found == images.end()) {
        // The one cache key a content is known by: the held copy's.
        found = images.insert(key, image);
        keyOfImage.insert(image.cacheKey(), key);
    }
    ++useCount[key];
    if (held) *held = *found;
    return key;
}

QImage ProjectBitmapTable::Use(const QString& key)
{
    const auto found = images.constFind(key);
    if (found == images.constEnd()) return {};
    ++useCount[key];
    return *found;
}

void ProjectBitmapTable::Release(const QString& key)
{
    const auto count = useCount.find(key);
    if (count == useCount.end()) return;
    if (--*count > 0) return;
    useCount.erase(count);
    const auto found = images.find(key);
    if (found != images.end()) {
        keyOfImage.remove(found->cacheKey());
        images.erase(found);
    }
}

void ProjectBitmapTable::Release(const QImage& image)
{
    const auto known = keyOfImage.constFind(image.cacheKey());
    Release(known != keyOfImage.constEnd() ? *known : KeyOf(image));
}
