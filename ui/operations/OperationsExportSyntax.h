#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CutSetting;

// Removes the characters file names cannot carry (: * ? " < > ` |) and the
// folder separators / and \, so that a name never makes a folder.
QString RemoveFileNameChars(const QString& text);
// The value's decimal text, padded with "0" to the length of the reference's.
QString ZeroPad(int value, int reference);
// Drops the spaces that touch a / or \ on either side; other spaces stay.
QString TrimSpacesAroundSeparators(const QString& path);

// The file-name template language of the operations export: a template such
// as "Step {seq} - Tool {tool} {tool name}.{ext}" mixes literal text with
// tokens in braces. Evaluated for an operation it gives the relative path of
// the file the operation is written to; operations with the same path share
// a file, an empty path leaves the operation out.
//
// Sequences (runs of operations with the same tool) and tool indexes are
// numbered once, by number(); date and time tokens all use the capture time,
// so every file of one export carries the same instant. The other tokens
// (project, ext, op, names) read the application's state when evaluated.
class OperationsExportSyntax
{
    Q_DECLARE_TR_FUNCTIONS(OperationsExport)

public:
    enum Flag
    {
        // The token gives different operations different files.
        Splits = 1,
    };

    struct SyntaxEntry
    {
        QString name; // lower case; empty for literal text
        QString alias;
        QString description; // the literal itself for literal text
        int flags = 0;
        std::function<QString(const CutSetting*)> value;
    };
    using Parsed = QVector<SyntaxEntry>;

    OperationsExportSyntax();
    ~OperationsExportSyntax();
    OperationsExportSyntax(const OperationsExportSyntax&) = delete;
    OperationsExportSyntax& operator=(const OperationsExportSyntax&) = delete;

    // Registers the tokens in their table order; added gets each entry once
    // registered (the panel adds a row of its syntax table).
    void addSyntax(const std::function<void(const SyntaxEntry&)>& added = {});
    void addSyntaxEntry(const QString& name, const QString& alias, const QString& description, int flags,
        std::function<QString(const CutSetting*)> value);
    const QList<SyntaxEntry*>& entries() const { return registry; }

    Parsed parseFormat(const QString& format) const;
    // Unknown names (after lower-casing, without trimming) add nothing.
    void appendToken(Parsed& parsed, const QString& name) const;
    void parseTextToken(Parsed& parsed, const QString& text) const;
    // The relative path of the operation's file; empty leaves it out. A path
    // with a ".." folder is empty too: templates come from shared preset
    // files and device profiles, and a file must never land outside the
    // export folder.
    QString fileNameFor(const Parsed& parsed, const CutSetting* operation) const;
    static bool splitsOutput(const Parsed& parsed);

    // Numbers sequences and tools over the operations whose output is on,
    // in the given order (the job order); refreshes each tool's hash first.
    void number(const QList<CutSetting*>& ordered);
    int sequenceCount() const { return sequences; }
    int toolCount() const { return tools; }
    // 0 when the operation has no sequence.
    int sequenceOf(const CutSetting* operation) const { return sequenceNumbers.value(operation, 0); }
    int toolIndexOf(const CutSetting* operation) const;

    QDateTime captureTime;

private:
    QString dateText(const QString& pattern) const;

    QList<SyntaxEntry*> registry;
    QMap<QString, SyntaxEntry*> byName;
    QHash<const CutSetting*, int> sequenceNumbers;
    int sequences = 0;
    QMap<QString, int> toolIndexes;
    int tools = 0;
};
