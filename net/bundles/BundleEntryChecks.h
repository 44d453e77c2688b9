#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>

class ZipReader;

// What the checks of one open bundle learn by reading an entry through or
// by decoding the vendor's device picture, kept while the bundle is open.
// A few hundred bytes of manifest can name one entry a thousand times: the
// work of a check follows the entries and the bundle, never the records.
class BundleEntryChecks
{
public:
    BundleEntryChecks(ZipReader& reader, const QJsonObject& vendorInfo);

    // Whether the entry is an art library (IsArtLibraryEntry), read through
    // once however many records name it.
    bool IsArtLibrary(const QString& entry);
    // Whether the file holds the entry's bytes; an empty entry and an empty
    // file count as the same too, or every import of an empty library would
    // add another copy. Compared once for each entry and file.
    bool SameContent(const QString& entry, const QString& path);
    // The files may change from here on (an import writes them): what was
    // compared with them is compared again.
    void ForgetFiles();

    // The vendor information's "device_png" fitted into 64 x 64 as Base64
    // PNG, decoded on first use; nothing when it does not decode.
    const std::optional<QString>& VendorDevicePng();
    // Pictures decoded so far: one a bundle at most.
    int PictureDecodes() const { return pictureDecodes; }

private:
    ZipReader& reader;
    const QJsonObject vendorInfo;
    QHash<int, bool> artLibraries;
    QHash<std::pair<int, QString>, bool> sameContent;
    bool pictureDecoded = false;
    std::optional<QString> devicePng;
    int pictureDecodes = 0;
};
