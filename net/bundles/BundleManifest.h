#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

class ZipAction;
class ZipActionModel;
class ZipReader;
class ZipWriter;

// The manifest entry of every bundle, and the one name a bundle's vendor
// information travels under.
inline constexpr char BundleManifestName[] = "KestrixSoftware.json";
inline constexpr char BundleVendorInfoName[] = "vendor.json";

// Writes the records of the model's checked writer items as the manifest
// entry; false when the entry could not be added.
bool ZipWriterManifest(ZipWriter* writer, ZipActionModel* model, const QString& name);
// The manifest document itself, for the writer above.
QJsonObject BundleManifestDocument(const ZipActionModel& model, const QString& programVersion);
// Ten random letters and digits naming one bundle.
QString MakeBundleGuid();

// Whether a bundle of this "version" can be read by the program of the given
// version: "Bundle" exactly "1.0", "Quenmark" three dotted parts. A bundle of
// a later major.minor is read all the same after warnNewer ran.
bool ManifestVersionCheck(
    const QJsonValue& version, const QString& programVersion, const std::function<void()>& warnNewer);
// A reader item ("class" "reader") holding the record's known text members
// that are strings and its "size" when a number.
ZipAction* ManifestRecordToItem(const QJsonObject& record);

// Reads the manifest of an open bundle, checks its version and hands every
// record, in order, to onItem, which takes the item; an element that is not
// an object passes null (it still counts, of count). False when the manifest
// is missing, larger than 1 MiB, not the expected shape or of an unsupported
// version; nothing was handed over then.
bool ReadBundleManifest(ZipReader& reader, const QString& programVersion,
    const std::function<void()>& warnNewer,
    const std::function<void(ZipAction* item, int index, int count)>& onItem);
