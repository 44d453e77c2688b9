#pragma once

#include "app/JsonDocumentFile.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The file-name templates the export offers ready-made: nine built-in ones
// and the user's own, kept in "operations_export_presets.kxmt" in the presets
// folder as one JSON object of preset name to {"name", "format"}, shared by
// every project and device. Members other than "format" are kept as they are.
class OperationsExportPresets
{
    Q_DECLARE_TR_FUNCTIONS(OperationsExport)

public:
    static QString FileName() { return QStringLiteral("operations_export_presets.kxmt"); }
    // The file in the settings' presets folder (made when missing).
    static QString DefaultPath();

    // One entry of the preset box: its text and its data (invalid for the
    // blank entry, false for headers, the key as int for a built-in, the
    // name as text for a user preset).
    struct Entry
    {
        QString text;
        QVariant data;
    };
    enum State
    {
        None,
        BuiltIn,
        User,
        Custom,
    };
    enum Result
    {
        Done,
        Cancelled,
        NameTaken,
        WriteFailed,
    };

    explicit OperationsExportPresets(const QString& path = DefaultPath());

    // Reads the built-ins and the file anew and rebuilds the entries.
    void populate();
    bool save();

    const QList<Entry>& entries() const { return boxEntries; }
    // The entry showing this template (the last one when several do), else 0.
    int entryForFormat(const QString& format) const { return entryMap.value(format, 0); }
    // The template of an entry, empty for the blank entry and the headers.
    QString formatOf(int entry) const;
    static State stateOf(const QVariant& data);
    // The entry whose data is this user preset's name, -1 when none.
    int entryOfUser(const QString& name) const;

    Result addUser(const QString& name, const QString& format);
    Result rename(const QString& from, const QString& to);
    Result remove(const QString& name);

    const QVariantMap& userPresets() const { return user; }
    const QMap<QString, QVariant>& builtIns() const { return builtIn; }
    const JsonDocumentFile& file() const { return record; }
    // Why the last save failed; the reload that follows clears the record's own.
    QString saveError() const { return lastSaveError; }

private:
    void addPreset(const QString& format, const QString& title);
    void load();

    QString path;
    QMap<QString, QVariant> builtIn;
    QVariantMap user;
    JsonDocumentFile record;
    QList<Entry> boxEntries;
    QMap<QString, int> entryMap;
    QString lastSaveError;
};
