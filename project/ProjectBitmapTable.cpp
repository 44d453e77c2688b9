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
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        saveNumberOfKey.insert(it.key(), QString::number(n++));
}

void ProjectBitmapTable::MarkWritten(const QString& key)
{
    written.insert(key);
}

QString ProjectBitmapTable::ComputeImageHash(const QImage& image)
{
    hasher.reset();
    const QByteArray header = (QString::number(image.width()) + QString::number(image.height())
        + QString::number(image.devicePixelRatio(), 'g', 6))
                                  .toUtf8();
    hasher.addData(header);
    // Row by row: the padding at the end of a scan line is not content.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        hasher.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
    const QString hash = QString::fromLatin1(hasher.result().toHex());
    hasher.reset();
    return hash;
}

QImage ProjectBitmapTable::AddImage(const QImage& image, QString& hash, bool* added)
{
    if (added) *added = false;
    const auto known = keyOfImage.constFind(image.cacheKey());
    hash = known != keyOfImage.constEnd() ? *known : ComputeImageHash(image);
    const auto found = images.constFind(hash);
    if (found != images.constEnd()) return *found;
    images.insert(hash, image);
    keyOfImage.insert(image.cacheKey(), hash);
    useCount.insert(hash, 1);
    if (added) *added = true;
    return image;
}

void ProjectBitmapTable::AddUse(const QString& hash)
{
    const auto count = useCount.find(hash);
    if (count != useCount.end()) ++*count;
}

QImage ProjectBitmapTable::GetCachedImage(const QString& hash)
{
    const auto found = images.constFind(hash);
    if (found == images.constEnd()) return {};
    ++useCount[hash];
    return *found;
}

bool ProjectBitmapTable::ReleaseImage(const QImage& image)
{
    if (image.isNull()) return false;
    const auto known = keyOfImage.constFind(image.cacheKey());
    if (known == keyOfImage.constEnd()) return false;
    RemoveUse(*known);
    return true;
}

void ProjectBitmapTable::RemoveUse(const QString& hash)
{
    if (hash.isEmpty()) return;
    const auto count = useCount.find(hash);
    if (count == useCount.end()) return;
    if (--*count > 0) return;
    useCount.erase(count);
    const auto found = images.find(hash);
    if (found != images.end()) {
        keyOfImage.remove(found->cacheKey());
        images.erase(found);
    }
}
