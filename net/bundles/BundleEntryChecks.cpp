#include "net/bundles/BundleEntryChecks.h"

#include "net/bundles/BundleImport.h"
#include "net/bundles/BundleImportFiles.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipReader.h"

#include <QFileInfo>
#include <QImage>

BundleEntryChecks::BundleEntryChecks(ZipReader& reader, const QJsonObject& vendorInfo)
    : reader(reader)
    , vendorInfo(vendorInfo)
{
}

bool BundleEntryChecks::IsArtLibrary(const QString& entry)
{
    const int index = reader.IndexOf(entry);
    if (index < 0) return false;
    const auto found = artLibraries.constFind(index);
    if (found != artLibraries.constEnd()) return *found;
    const bool library = IsArtLibraryEntry(reader, entry, BundleImport::ArtLibraryLimit);
    artLibraries.insert(index, library);
    return library;
}

bool BundleEntryChecks::SameContent(const QString& entry, const QString& path)
{
    const int index = reader.IndexOf(entry);
    if (index < 0) return false;
    const std::pair<int, QString> key(index, path);
    const auto found = sameContent.constFind(key);
    if (found != sameContent.constEnd()) return *found;
    const QFileInfo info(path);
    const bool same = reader.CompareFile(index, path)
        || (reader.FileSize(index) == 0 && info.isFile() && info.size() == 0);
    sameContent.insert(key, same);
    return same;
}

void BundleEntryChecks::ForgetFiles()
{
    sameContent.clear();
}

const std::optional<QString>& BundleEntryChecks::VendorDevicePng()
{
    if (!pictureDecoded) {
        pictureDecoded = true;
        const QString text = vendorInfo.value(QStringLiteral("device_png")).toString();
        if (!text.isEmpty()) {
            ++pictureDecodes;
            const QImage image = PngFromBase64(text);
            if (!image.isNull())
                devicePng
                    = ImageToPngBase64(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    return devicePng;
}
