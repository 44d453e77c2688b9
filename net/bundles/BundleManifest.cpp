/*
 * Turns the checked "writer" items of a model into the JSON manifest entry of a zip bundle, and
 * turns such an entry back into "reader" items. On the way out, ZipWriterManifest has
 * BundleManifestDocument build the document, with a fresh guid, and adds it to the zip as indented
 * JSON. On the way in, ReadBundleManifest parses the entry, lets ManifestVersionCheck accept or
 * refuse it, and passes each record through ManifestRecordToItem to the caller's callback. The two
 * directions must agree on the key names and on the "1.0" format mark. The functions keep no state
 * between calls apart from constant tables.
 */
#include "net/bundles/BundleManifest.h"

#include "app/BuildInfo.h"
#include "core/StartupTables.h"
#include "net/bundles/ZipActionModel.h"
#include "net/bundles/ZipReader.h"
#include "net/bundles/ZipWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <limits>

namespace {

constexpr quint64 ManifestLimit = 1048576;

// Kept out of the records: what only the exporting program needs.
const QStringList& ExcludedKeys()
{
    // "checked" and "class" still decide in BundleManifestDocument which items are written; they
    // are only left out of the record. The reading side sets "class" itself.
    static const QStringList keys {
        QStringLiteral("id"),
        QStringLiteral("class"),
        QStringLiteral("path"),
        QStringLiteral("json"),
        QStringLiteral("checked"),
        QStringLiteral("checkable"),
        QStringLiteral("desc"),
        QStringLiteral("modified"),
        QStringLiteral("link-path"),
        QStringLiteral("link-checked"),
        QStringLiteral("link-icon"),
    };
    return keys;
}

// Major and minor of a dotted version; a part that is not a number is 0.
std::pair<int, int> MajorMinor(const QStringList& parts)
{
    // QStringList::value gives an empty string past the end, so "7" yields 7 and 0.
    return { parts.value(0).toInt(), parts.value(1).toInt() };
}

} // namespace

// The braced UUID has 38 characters, which make 52 of Base64, or 51 once the padding is removed.
// The offset is then 0 to 40, so ten characters always follow it.
QString MakeBundleGuid()
{
    QString text = QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithBraces).toUtf8().toBase64());
    static const QRegularExpression other(QStringLiteral("[^a-zA-Z0-9]+"));
    text.remove(other);
    if (text.size() > 10) {
        const int offset = int(QRandomGenerator::global()->bounded(qint64(text.size() - 10)));
        text = text.mid(offset, 10);
    }
    return text;
}

QJsonObject BundleManifestDocument(const ZipActionModel& model, const QString& programVersion)
{
    QJsonArray records;
    model.Root().Visit([&](ZipAction* item) {
        if (!item->value(QStringLiteral("checked")).toBool()
            || item->value(QStringLiteral("class")) != QVariant(QStringLiteral("writer")))
            return;
        QJsonObject record;
        // Every property not listed in ExcludedKeys is written, so a new item property ends up in
        // bundles unless it is added there.
        for (auto it = item->properties.cbegin(); it != item->properties.cend(); ++it)
            if (!ExcludedKeys().contains(it.key()))
                record.insert(it.key(), QJsonValue::fromVariant(it.value()));
        // One record per item: IsCompleteVendorBundle compares the number of records with the
        // number of files in the zip.
        records.append(record);
    });
    // ManifestVersionCheck compares "Bundle" as text, so any other value here makes the bundle
    // unreadable for it.
    const QJsonObject version {
        { QStringLiteral("Bundle"), QStringLiteral("1.0") },
        { QStringLiteral("Quenmark"), programVersion },
    };
    return { { QStringLiteral("KestrixSoftware"),
        QJsonObject {
            { QStringLiteral("version"), version },
            { QStringLiteral("manifest"), records },
            { QStringLiteral("guid"), MakeBundleGuid() },
        } } };
}

// ReadBundleManifest looks only for BundleManifestName, so an entry written under another name is
// not found by it.
bool ZipWriterManifest(ZipWriter* writer, ZipActionModel* model, const QString& name)
{
    if (!writer || !model) return false;
    const QJsonDocument document(BundleManifestDocument(*model, AppVersionNumber()));
    return writer->AddData(name, document.toJson(QJsonDocument::Indented));
}

bool ManifestVersionCheck(
    const QJsonValue& version, const QString& programVersion, const std::function<void()>& warnNewer)
{
    if (!version.isObject()) return false;
    const QJsonObject object = version.toObject();
    const QJsonValue bundle = object.value(QStringLiteral("Bundle"));
    if (!bundle.isString() || bundle.toString() != QLatin1String("1.0")) return false;
    const QJsonValue writtenBy = object.value(QStringLiteral("Quenmark"));
    if (!writtenBy.isString()) return false;
    const QStringList parts = writtenBy.toString().split(QLatin1Char('.'));
    // The third part must be present but is never compared.
    if (parts.size() != 3) return false;
    const auto [bundleMajor, bundleMinor] = MajorMinor(parts);
    const auto [ownMajor, ownMinor] = MajorMinor(programVersion.split(QLatin1Char('.')));
    // Example: a bundle from 5.3.0 read by 5.2.9 has equal majors and 2 < 3, so the warning runs;
    // read by 5.3.0 or 6.0.0 it does not. An empty warnNewer is allowed.
    if ((ownMajor < bundleMajor || (ownMajor == bundleMajor && ownMinor < bundleMinor)) && warnNewer)
        warnNewer();
    return true;
}

// The item is allocated here and belongs to the caller. Members that are missing or of another
// type are skipped, not reported.
ZipAction* ManifestRecordToItem(const QJsonObject& record)
{
    auto* item = new ZipAction;
    for (const QString& key : BundleManifestTextKeys) {
        const QJsonValue value = record.value(key);
        if (value.isString()) item->set(key, value.toString());
    }
    for (const QString& key : BundleManifestIntKeys) {
        const QJsonValue value = record.value(key);
        if (!value.isDouble()) continue;
        const double number = value.toDouble();
        // The range is tested on the double because converting an out-of-range double to an
        // integer is undefined. 3000000000 exceeds 2147483647 and is stored as 0; 2.5 is cut to 2.
        const bool fits = number >= double(std::numeric_limits<qint32>::min())
            && number <= double(std::numeric_limits<qint32>::max());
        item->set(key, fits ? qint32(number) : 0);
    }
    // Set after both loops, so nothing taken from the record has the last word on it.
    item->set(QStringLiteral("class"), QStringLiteral("reader"));
    return item;
}

// All checks come before the first onItem call, so a false result never leaves the caller with
// half a list. An empty record array returns true without any call. Unlike warnNewer, onItem must
// not be an empty function.
bool ReadBundleManifest(ZipReader& reader, const QString& programVersion,
    const std::function<void()>& warnNewer,
    const std::function<void(ZipAction* item, int index, int count)>& onItem)
{
    const QJsonDocument document
        = QJsonDocument::fromJson(reader.ReadFile(QLatin1String(BundleManifestName), ManifestLimit));
    if (!document.isObject()) return false;
    const QJsonValue top = document.object().value(QStringLiteral("KestrixSoftware"));
    if (!top.isObject()) return false;
    const QJsonObject manifest = top.toObject();
    if (!ManifestVersionCheck(manifest.value(QStringLiteral("version")), programVersion, warnNewer))
        return false;
    const QJsonValue records = manifest.value(QStringLiteral("manifest"));
    if (!records.isArray()) return false;
    const QJsonArray array = records.toArray();
    const int count = int(array.size());
    for (int i = 0; i < count; ++i) {
        const QJsonValue element = array.at(i);
        onItem(element.isObject() ? ManifestRecordToItem(element.toObject()) : nullptr, i, count);
    }
    return true;
}
