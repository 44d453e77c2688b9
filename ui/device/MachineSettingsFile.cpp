/*
 * Converts between a controller's firmware settings and their JSON file, and looks after the
 * folder of backups. On the way out, Build makes the root object and Save writes its text; on the
 * way in, Read parses a file, NameMatches can check its protocol, and Edits compares it with the
 * current values. The firmware table decides in both directions how a value is typed. Nothing is
 * kept between calls, so the caller carries the root object from one step to the next.
 */
#include "ui/device/MachineSettingsFile.h"

#include "app/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace MachineSettingsFile {

namespace {

const QString SettingsKey = QStringLiteral("Settings");
const QString NameKey = QStringLiteral("Name");
const QString DescKey = QStringLiteral("Desc");
const QString IdKey = QStringLiteral("ID");
const QString ValueKey = QStringLiteral("Value");

// Serves the log lines of Edits only: strings are quoted but not escaped, and arrays and objects
// are reduced to a placeholder, so the text is not meant to be parsed again.
QString JsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::String:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QJsonValue::Array:
        return QStringLiteral("[array]");
    case QJsonValue::Object:
        return QStringLiteral("{object}");
    default:
        return QStringLiteral("undefined");
    }
}

const FirmwareSettingInfo* FindEntry(const FirmwareSettingsTable& table, int id)
{
    // A group row may carry the same id as a setting, so groups are passed over. The result points
    // into the table and is valid only as long as the table is.
    for (const FirmwareSettingInfo& entry : table)
        if (entry.id == id && entry.type != FST_Group) return &entry;
    return nullptr;
}

} // namespace

QString FormatId(int id)
{
    // The unsigned cast keeps a minus sign out of the text: -1 becomes "0xffffffff".
    return QStringLiteral("0x") + QString::number(quint32(id), 16);
}

int ParseId(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) digits = digits.mid(2);
    bool ok = false;
    // Parsing as unsigned accepts the full 32 bits, so "0xffffffff" comes back as -1. A failed
    // parse cannot be told apart from a real id 0.
    const quint32 value = digits.toUInt(&ok, 16);
    return ok ? int(value) : 0;
}

QJsonObject Build(
    const FirmwareSettingsTable& table, const FirmwareSettingValues& source, const QString& name)
{
    QJsonArray settings;
    for (const FirmwareSettingInfo& entry : table) {
        if (entry.type == FST_Group) continue;
        const auto found = source.constFind(entry.id);
        if (found == source.constEnd()) continue;
        QJsonValue value;
        switch (entry.type) {
        case FST_Bool:
            value = found->toBool();
            break;
        case FST_Integer:
            value = found->toInt();
            break;
        case FST_Decimal:
            value = found->toDouble();
            break;
        case FST_Choice: {
            // Stays null when the controller's number matches none of the choices; the element is
            // still written.
            value = QJsonValue(QJsonValue::Null);
            // The last choice of a shared value, as the tree shows it.
            for (const auto& choice : entry.options)
                if (choice.first == found->toInt()) value = choice.second;
            break;
        }
        default:
            // Continues the loop over the table, so a type without a case here gets no element at
            // all.
            continue;
        }
        settings.append(
            QJsonObject { { DescKey, entry.name }, { IdKey, FormatId(entry.id) }, { ValueKey, value } });
    }
    QJsonObject root { { SettingsKey, settings } };
    // Null and empty differ: an empty but non-null name is still written as "Name".
    if (!name.isNull()) root.insert(NameKey, name);
    return root;
}

QByteArray Serialise(const QJsonObject& root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool Save(const QString& path, const QJsonObject& root)
{
    return SafeFileWriter::write(path, Serialise(root));
}

bool Read(const QString& path, QJsonObject& root, QString* error)
{
    // Cleared first, so an error text left from an earlier call cannot be mistaken for this one's.
    if (error) error->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return false;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        if (error) *error = parse.errorString() + QLatin1Char(' ') + QString::number(parse.offset);
        return false;
    }
    // root is replaced only on success. Valid JSON whose top level is an array also counts as
    // success and gives an empty object, in which Edits finds no settings.
    root = document.object();
    return true;
}

bool NameMatches(const QJsonObject& root, const QString& protocolName)
{
    // A missing "Name" gives an undefined value, so a file built with a null name matches no
    // protocol, not even one with an empty name.
    const QJsonValue name = root.value(NameKey);
    return name.isString() && name.toString() == protocolName;
}

QList<Edit> Edits(const QJsonObject& root, const FirmwareSettingsTable& table,
    const FirmwareSettingValues& current, const std::function<bool(int id)>& hasProperty, QStringList* log)
{
    QList<Edit> edits;
    const auto note = [log](const QString& line) {
        if (log) log->append(line);
    };
    for (const QJsonValue& element : root.value(SettingsKey).toArray()) {
        const QJsonObject object = element.toObject();
        // toObject turns anything that is no object into an empty one, hence the check of the
        // element itself. Malformed elements are dropped without a log line.
        if (!element.isObject() || !object.contains(IdKey) || !object.contains(ValueKey)) continue;
        const int id = ParseId(object.value(IdKey).toString());
        const auto found = current.constFind(id);
        if (found == current.constEnd()) continue;
        const QString desc = object.value(DescKey).toString();
        // An empty function means no filter; calling it unchecked would throw.
        if (hasProperty && !hasProperty(id)) {
            note(QStringLiteral("Could not find a property for %1").arg(desc));
            continue;
        }
        const FirmwareSettingInfo* entry = FindEntry(table, id);
        if (!entry) continue;
        const QJsonValue value = object.value(ValueKey);
        switch (entry->type) {
        case FST_Bool:
            if (!value.isBool())
                note(QStringLiteral("Loaded setting for %1 is not bool, but %2").arg(desc, JsonText(value)));
            else if (value.toBool() != found->toBool())
                edits.append({ id, value.toBool() });
            break;
        case FST_Integer: {
            if (!value.isDouble()) {
                note(QStringLiteral("Loaded setting for %1 is not numeric, but %2")
                         .arg(desc, JsonText(value)));
                break;
            }
            const double d = value.toDouble();
            const bool whole = std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
                && d <= std::numeric_limits<int>::max();
            // Converting a double beyond the range of int is undefined, so the range is tested
            // before the cast. 12.0 gives 12, while 12.5 or 1e12 count as 0.
            const int v = whole ? int(d) : 0;
            if (v != found->toInt()) edits.append({ id, v });
            break;
        }
        case FST_Decimal:
            if (!value.isDouble())
                note(QStringLiteral("Loaded setting for %1 is not numeric, but %2")
                         .arg(desc, JsonText(value)));
            else if (value.toDouble() != found->toDouble())
                edits.append({ id, value.toDouble() });
            break;
        case FST_Choice: {
            if (!value.isString()) {
                note(QStringLiteral("Loaded setting for %1 is not a string, but %2")
                         .arg(desc, JsonText(value)));
                break;
            }
            // The edit carries the position in the list, not the controller's number: with choices
            // 0 "Off" and 2 "On", the text "On" gives 1. The first of several equal texts wins.
            int index = -1;
            for (int i = 0; i < entry->options.size(); ++i)
                if (entry->options.at(i).second == value.toString()) {
                    index = i;
                    break;
                }
            if (index < 0)
                note(QStringLiteral("Loaded setting for %1 : Enum value %2 not found.")
                         .arg(desc, value.toString()));
            else
                edits.append({ id, index });
            break;
        }
        default:
            break;
        }
    }
    return edits;
}

bool IsSafeGuid(const QString& guid)
{
    if (guid.isEmpty()) return false;
    // The ranges are spelled out because QChar's own letter test also accepts letters outside
    // ASCII. Dots, slashes, braces and hyphens all fail, so a GUID in the usual hyphenated form
    // has to be stripped before it gets here.
    for (const QChar c : guid) {
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit) return false;
    }
    return true;
}

QString BackupName(const QDateTime& time)
{
    // Fields of fixed width from year down to second make name order equal time order, which
    // PruneBackups relies on. Two backups within one second get the same name.
    return time.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QLatin1Char('.') + QLatin1String(Extension);
}

int PruneBackups(const QString& folder, int keep)
{
    QDir dir(folder);
    // An empty path would make QDir stand for the current directory, whose files must not be
    // deleted.
    if (folder.isEmpty() || !dir.exists()) return 0;
    const QStringList names = dir.entryList({ QStringLiteral("*.") + QLatin1String(Extension) },
        QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    int deleted = 0;
    // The names are sorted oldest first, so deletion runs from the front. With 52 files and keep
    // 49, i takes 0, 1 and 2, leaving 49 and room for the backup about to be written.
    for (qsizetype i = 0; i + keep < names.size(); ++i) {
        // Names from the listing never hold a separator, so nothing outside
        // the folder can be reached; a failed deletion is simply skipped.
        if (dir.remove(names.at(i))) ++deleted;
    }
    return deleted;
}

} // namespace MachineSettingsFile
