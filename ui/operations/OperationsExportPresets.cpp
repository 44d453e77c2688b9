/*
 * Holds the built-in and the user's templates in two maps and flattens them into one entry list
 * for the preset box. The constructor reads nothing, so populate has to run before the first edit:
 * save writes the user map as it stands, and an unloaded one is empty. Adding, renaming and
 * removing follow one path: check the names, change the user map, save, then populate again from
 * the file. Entry indexes are therefore valid only until the next populate.
 */
#include "ui/operations/OperationsExportPresets.h"

#include "app/SettingsPaths.h"

#include <QDir>

namespace {

const char* const TitleDisambiguation = "export format preset";

QString FormatKey()
{
    return QStringLiteral("format");
}

} // namespace

QString OperationsExportPresets::DefaultPath()
{
    return QDir(GetPresetsDir()).absoluteFilePath(FileName());
}

OperationsExportPresets::OperationsExportPresets(const QString& path)
    : path(path)
{
}

void OperationsExportPresets::addPreset(const QString& format, const QString& title)
{
    // The count before the insert is the key, so keys run from "0" to "8" in the order of the
    // calls. The map sorts them as text, which matches that order for single digits only: a key
    // "10" would come between "1" and "2".
    const QString key = QString::number(builtIn.size());
    builtIn.insert(key,
        QVariantMap {
            { QStringLiteral("name"), key }, { QStringLiteral("title"), title }, { FormatKey(), format } });
}

void OperationsExportPresets::load()
{
    // Without this a reload would go on counting from the old size and add the built-ins a second
    // time.
    builtIn.clear();
    addPreset(QStringLiteral("file.{ext}"), tr("Single File", TitleDisambiguation));
    addPreset(
        QStringLiteral("Step {seq} - Tool {tool} {tool name}.{ext}"), tr("Sequences", TitleDisambiguation));
    addPreset(QStringLiteral("Op {op} {op name} - Tool {tool} {tool name}.{ext}"),
        tr("Operations", TitleDisambiguation));
    addPreset(QStringLiteral("Tool {tool} {tool name}.{ext}"), tr("Tools", TitleDisambiguation));
    addPreset(QStringLiteral("{project}-{seq}-{tool}-{tool name}.{ext}"),
        tr("Project - Sequence", TitleDisambiguation));
    addPreset(QStringLiteral("{project}-{op}-{tool name}-{op name}.{ext}"),
        tr("Project - Named Operation", TitleDisambiguation));
    addPreset(QStringLiteral("{project}-Tool {tool index}-{tool}.{ext}"),
        tr("Project - Indexed Tool", TitleDisambiguation));
    addPreset(QStringLiteral("{project}-{timestamp}/Step {seq}-T{tool index} {tool}.{ext}"),
        tr("Project - Build / Sequence - Tool", TitleDisambiguation));
    addPreset(QStringLiteral("{project}/{timestamp}/Step {seq}-T{tool index} {tool}.{ext}"),
        tr("Project / Build / Sequence - Tool", TitleDisambiguation));

    // A missing, unreadable or malformed file, or one that holds no object,
    // is an empty list; the next save writes an object.
    record.SetRoot(QVariant());
    record.Load(path);
    if (record.Root().typeId() != QMetaType::QVariantMap) record.SetRoot(QVariantMap());
    user = record.Root().toMap();
}

void OperationsExportPresets::populate()
{
    load();
    boxEntries.clear();
    entryMap.clear();
    // The blank entry must stay first, since entryForFormat answers 0 for an unknown template.
    // With the nine built-ins the headers fall on 1 and 11, the built-ins on 2 to 10 and the user
    // presets from 12 on.
    boxEntries.append({ QString(), QVariant() });
    boxEntries.append({ tr("-----Built-In Presets-----"), false });
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it) {
        const QVariantMap preset = it.value().toMap();
        // The size before the append is the index the new entry gets. A user preset with the same
        // template is inserted later and replaces this index.
        entryMap.insert(preset.value(FormatKey()).toString(), int(boxEntries.size()));
        boxEntries.append({ preset.value(QStringLiteral("title")).toString(), it.key().toInt() });
    }
    boxEntries.append({ tr("-------User Presets-------"), false });
    for (auto it = user.cbegin(); it != user.cend(); ++it) {
        entryMap.insert(it.value().toMap().value(FormatKey()).toString(), int(boxEntries.size()));
        boxEntries.append({ it.key(), it.key() });
    }
}

bool OperationsExportPresets::save()
{
    record.SetRoot(user);
    const bool written = record.Save(path);
    lastSaveError = written ? QString() : record.ErrorText();
    return written;
}

QString OperationsExportPresets::formatOf(int entry) const
{
    if (entry < 0 || entry >= boxEntries.size()) return QString();
    const QVariant& data = boxEntries.at(entry).data;
    switch (stateOf(data)) {
    case BuiltIn:
        return builtIn.value(QString::number(data.toInt())).toMap().value(FormatKey()).toString();
    case User:
        return user.value(data.toString()).toMap().value(FormatKey()).toString();
    default:
        return QString();
    }
}

OperationsExportPresets::State OperationsExportPresets::stateOf(const QVariant& data)
{
    // The stored type decides, without conversion: a user preset named "3" is text and stays a
    // user preset, and the false of a header matches neither type.
    if (data.typeId() == QMetaType::Int) return BuiltIn;
    if (data.typeId() == QMetaType::QString) return User;
    return None;
}

int OperationsExportPresets::entryOfUser(const QString& name) const
{
    for (int i = 0; i < boxEntries.size(); ++i) {
        const QVariant& data = boxEntries.at(i).data;
        // Compares the data and not the shown text, so a preset named like a header or a built-in
        // title finds its own entry.
        if (data.typeId() == QMetaType::QString && data.toString() == name) return i;
    }
    return -1;
}

OperationsExportPresets::Result OperationsExportPresets::addUser(const QString& name, const QString& format)
{
    if (name.isEmpty()) return Cancelled;
    // A taken name is refused, not overwritten. Only the user's names count, so a built-in title
    // may be reused.
    if (user.contains(name)) return NameTaken;
    user.insert(name, QVariantMap { { QStringLiteral("name"), name }, { FormatKey(), format } });
    const bool written = save();
    // Runs after a failed save too: the lists then show what the file yields, not the change that
    // was not written.
    populate();
    return written ? Done : WriteFailed;
}

OperationsExportPresets::Result OperationsExportPresets::rename(const QString& from, const QString& to)
{
    if (to.isEmpty() || !user.contains(from)) return Cancelled;
    // Renaming a preset to its own name also ends here, as the map still holds it.
    if (user.contains(to)) return NameTaken;
    // Changing the stored map instead of building a new one carries its other members over to the
    // new name.
    QVariantMap preset = user.take(from).toMap();
    preset.insert(QStringLiteral("name"), to);
    user.insert(to, preset);
    const bool written = save();
    populate();
    return written ? Done : WriteFailed;
}

OperationsExportPresets::Result OperationsExportPresets::remove(const QString& name)
{
    if (!user.contains(name)) return Cancelled;
    user.remove(name);
    const bool written = save();
    populate();
    return written ? Done : WriteFailed;
}
