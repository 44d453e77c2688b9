/*
 * Turns a file-name template into a relative path for an operation. addSyntax registers the
 * tokens, parseFormat cuts a template into a list of entries in which literal text is an entry
 * like a token, and fileNameFor joins their values and tidies the path. Tokens are looked up while
 * parsing, so addSyntax has to run before parseFormat. The sequence and tool tokens read what
 * number stored, so number has to run before fileNameFor and again when the operations or their
 * tools change.
 */
#include "ui/operations/OperationsExportSyntax.h"

#include "app/UserDeviceDef.h"
#include "cnc/CutSetting.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QLocale>

namespace {

const char* const Disambiguation = "operations export syntax";

QString RemoveChars(QString text, QStringView chars)
{
    text.removeIf([chars](QChar c) { return chars.contains(c); });
    return text;
}

// Characters literal template text cannot carry; / and \ stay and make folders.
constexpr QStringView LiteralStrip = u":*?\"<>`|";
// Adds the folder separators to the literal set, for names that must stay within one path part.
constexpr QStringView NameStrip = u":*?\"<>`|/\\";

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QString ProjectBaseName()
{
    const Project* project = theApp.project;
    if (!project || project->fileName.isEmpty()) return QString();
    // The base name ends at the first dot: "Sign.v2.kxmt" gives "Sign".
    return RemoveFileNameChars(QFileInfo(project->fileName).baseName());
}

int ListPosition(const CutSetting* operation)
{
    const CutRegistry* registry = theApp.cutRegistry;
    if (!registry) return 0;
    // An operation missing from the list has index -1 and so gives 0, while the first one gives 1.
    // The cast only matches the list's element type; nothing is changed through it.
    return int(registry->Cuts().indexOf(const_cast<CutSetting*>(operation))) + 1;
}

int ListLength()
{
    return theApp.cutRegistry ? int(theApp.cutRegistry->Cuts().size()) : 0;
}

QString DeviceExtension()
{
    QString ext;
    if (theApp.currentDevice) {
        const QJsonValue value = theApp.currentDevice->Settings.value(QLatin1String("SaveFileExtension"));
        if (value.isString()) ext = value.toString();
    }
    // A missing, empty or non-text setting, like a missing device, falls back to "gc".
    return ext.isEmpty() ? QStringLiteral("gc") : ext;
}

} // namespace

QString RemoveFileNameChars(const QString& text)
{
    return RemoveChars(text, NameStrip);
}

QString ZeroPad(int value, int reference)
{
    const QString text = QString::number(value);
    const qsizetype width = QString::number(reference).size();
    // ZeroPad(7, 120) gives "007". A value longer than the reference is kept whole, never cut.
    return text.size() < width ? QString(width - text.size(), QLatin1Char('0')) + text : text;
}

QString TrimSpacesAroundSeparators(const QString& path)
{
    QString out;
    out.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        qsizetype end = i;
        // Stops at start, so it cannot run back into the part already copied.
        while (end > start && path[end - 1] == QLatin1Char(' '))
            --end;
        out += QStringView(path).mid(start, end - start);
        out += path[i];
        start = i + 1;
        while (start < path.size() && path[start] == QLatin1Char(' '))
            ++start;
        // The loop's own increment then lands on start, the first character not yet handled. This
        // lets a separator right after the skipped spaces be seen: "a / / b" becomes "a//b".
        i = start - 1;
    }
    // The rest after the last separator keeps its trailing spaces; fileNameFor trims those itself.
    out += QStringView(path).mid(start);
    return out;
}

OperationsExportSyntax::OperationsExportSyntax()
    : captureTime(QDateTime::currentDateTime())
{
}

OperationsExportSyntax::~OperationsExportSyntax()
{
    // The registry owns the entries; byName only points to the same objects, sometimes twice
    // through an alias.
    qDeleteAll(registry);
}

QString OperationsExportSyntax::dateText(const QString& pattern) const
{
    // Day and month names and am/pm are the English ones in every language.
    return QLocale::c().toString(captureTime, pattern);
}

void OperationsExportSyntax::addSyntaxEntry(const QString& name, const QString& alias,
    const QString& description, int flags, std::function<QString(const CutSetting*)> value)
{
    // Allocated singly so that the pointers in byName stay valid while the registry grows. The
    // name and alias must be lower case, because appendToken lower-cases what it looks up.
    auto* entry = new SyntaxEntry { name, alias, description, flags, std::move(value) };
    registry.append(entry);
    byName.insert(name, entry);
    if (!alias.isEmpty()) byName.insert(alias, entry);
}

void OperationsExportSyntax::addSyntax(const std::function<void(const SyntaxEntry&)>& added)
{
    const auto add = [&](const char* name, const char* alias, const QString& description, int flags,
                         std::function<QString(const CutSetting*)> value) {
        addSyntaxEntry(QLatin1String(name), QLatin1String(alias), description, flags, std::move(value));
        if (added) added(*registry.last());
    };
    const auto date = [this](const char* pattern) {
        // The pattern is kept as a bare pointer, which works because the callers below pass string
        // literals. The entry also holds this object, so a parsed template must not be evaluated
        // after the object is gone.
        return [this, pattern = QLatin1String(pattern)](const CutSetting*) { return dateText(pattern); };
    };

    add("project", "", tr("The filename of the current Project", Disambiguation), 0,
        [](const CutSetting*) { return ProjectBaseName(); });
    // Spaces go before the cut, so they use up none of the 12 characters: "My Long Project Name"
    // gives "MyLongProjec".
    add("project short", "", tr("A shortened version of the Project filename", Disambiguation), 0,
        [](const CutSetting*) { return ProjectBaseName().remove(QLatin1Char(' ')).left(12); });
    // The device's own extension, cleaned all the same: device profiles can
    // be imported from anywhere.
    add("ext", "", tr("The device Save File Extension", Disambiguation), 0,
        [](const CutSetting*) { return RemoveFileNameChars(DeviceExtension()); });
    // Counts the place in the registry's whole list, not in the order given to number. The third
    // of 12 operations gives "03".
    add("op", "", tr("The numeric order of the operation", Disambiguation), Splits,
        [](const CutSetting* op) { return ZeroPad(ListPosition(op), ListLength()); });
    add("op index", "", tr("The numeric order of the operation without zero padding", Disambiguation), Splits,
        [](const CutSetting* op) { return QString::number(ListPosition(op)); });
    add("op name", "", tr("The name of the operation"), 0,
        [](const CutSetting* op) { return RemoveFileNameChars(op->name); });
    add("seq", "",
        tr("Operations are grouped into Sequences that use the the same tool and are given a numeric order",
            Disambiguation),
        Splits, [this](const CutSetting* op) {
            // An operation that number skipped has no entry and gives empty text, whereas the tool
            // tokens give zeros for an unknown tool.
            const int sequence = sequenceNumbers.value(op, -1);
            return sequence < 0 ? QString() : ZeroPad(sequence, sequences);
        });
    add("seq index", "", tr("The numeric order of the sequence without zero padding", Disambiguation), Splits,
        [this](const CutSetting* op) {
            const int sequence = sequenceNumbers.value(op, -1);
            return sequence < 0 ? QString() : QString::number(sequence);
        });
    add("tool", "", tr("The numeric order of the Tool used for the operation", Disambiguation), Splits,
        [this](const CutSetting* op) { return ZeroPad(toolIndexOf(op), tools); });
    add("tool index", "", tr("The numeric order of the Tool without zero padding", Disambiguation), Splits,
        [this](const CutSetting* op) { return QString::number(toolIndexOf(op)); });
    add("tool name", "", tr("The name of the Tool used for the operation", Disambiguation), 0,
        [](const CutSetting* op) { return RemoveFileNameChars(op->ToolDef.name); });
    // The number stored in the tool itself, unrelated to the index that number hands out.
    add("tool number", "", tr("The Tool Number defined by the Tool Properties", Disambiguation), 0,
        [](const CutSetting* op) { return QString::number(op->ToolDef.index); });
    add("tool category", "", tr("The category 'folder' that the Tool is organized into", Disambiguation), 0,
        [](const CutSetting* op) { return RemoveFileNameChars(op->ToolDef.category); });
    // At most six significant digits without trailing zeros: 3.175 stays "3.175" and 3.0 becomes
    // "3". The decimal sign is a point in every language.
    add("tool radius", "", tr("The Tool radius", Disambiguation), 0,
        [](const CutSetting* op) { return QString::number(double(op->ToolDef.radius), 'g', 6); });
    // Date texts are not passed through RemoveFileNameChars, so the patterns themselves must avoid
    // characters such as the colon.
    add("timestamp", "ts", tr("A complete timestamp in YYYY_MM_DD-HH_MM_SS format", Disambiguation), 0,
        date("yyyy_MM_dd-hh_mm_ss"));
    add("date", "", tr("The date in YYYY_MM_DD format", Disambiguation), 0, date("yyyy_MM_dd"));
    add("time", "", tr("The time in HH_MM_SS format", Disambiguation), 0, date("hh_mm_ss"));
    add("day", "", tr("The day in two-digit format", Disambiguation), 0, date("dd"));
    // Three letters give the short name, such as "Mon", while the four of "month name" give the
    // full one.
    add("day name", "", tr("The name of the day of the week", Disambiguation), 0, date("ddd"));
    add("month", "", tr("The month in two-digit format", Disambiguation), 0, date("MM"));
    add("month name", "", tr("The name of the month", Disambiguation), 0, date("MMMM"));
    add("year", "", tr("The year in four-digit format", Disambiguation), 0, date("yyyy"));
    add("year short", "", tr("The year in two-digit format", Disambiguation), 0, date("yy"));
    add("hour", "", tr("The hour in two-digit 24-hour format", Disambiguation), 0, date("hh"));
    // The same 24-hour text as "hour": files named by earlier versions keep
    // sorting together.
    add("hour short", "", tr("The hour in short 12-hour format", Disambiguation), 0, date("hh"));
    add("hour ap", "", tr("The hour as am/pm", Disambiguation), 0, date("ap"));
    // Case matters in these patterns: "mm" is the minute and "MM" the month.
    add("minute", "", tr("The minute in two-digit format", Disambiguation), 0, date("mm"));
    add("second", "", tr("The second in two-digit format", Disambiguation), 0, date("ss"));
}

// The variable cut marks where the pending piece begins. "Op {op}.{ext}" gives the text "Op ", the
// token op, the text "." and the token ext. Empty braces add nothing.
OperationsExportSyntax::Parsed OperationsExportSyntax::parseFormat(const QString& format) const
{
    Parsed parsed;
    bool inside = false;
    qsizetype cut = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A second opening brace inside a token becomes part of its name, and a closing brace
        // outside one stays literal text.
        if (!inside && c == QLatin1Char('{')) {
            if (i > cut) parseTextToken(parsed, format.mid(cut, i - cut));
            inside = true;
            cut = i + 1;
        } else if (inside && c == QLatin1Char('}')) {
            if (i > cut) appendToken(parsed, format.mid(cut, i - cut));
            inside = false;
            cut = i + 1;
        }
    }
    if (cut < format.size()) {
        // An unclosed brace still names a token.
        if (inside)
            appendToken(parsed, format.mid(cut));
        else
            parseTextToken(parsed, format.mid(cut));
    }
    return parsed;
}

void OperationsExportSyntax::appendToken(Parsed& parsed, const QString& name) const
{
    // Appends a copy, so the parsed list does not depend on the registry's entry.
    if (const SyntaxEntry* entry = byName.value(name.toLower())) parsed.append(*entry);
}

void OperationsExportSyntax::parseTextToken(Parsed& parsed, const QString& text) const
{
    // The value below captures this cleaned text by copy and ignores the operation.
    const QString cleaned = RemoveChars(text, LiteralStrip);
    parsed.append(
        SyntaxEntry { QString(), QString(), cleaned, 0, [cleaned](const CutSetting*) { return cleaned; } });
}

// The operation must not be null, since tokens such as "op name" read its members directly.
QString OperationsExportSyntax::fileNameFor(const Parsed& parsed, const CutSetting* operation) const
{
    QString text;
    for (const SyntaxEntry& entry : parsed)
        if (entry.value) text += entry.value(operation);
    // Comes before both steps below: "Out / " is first reduced to "Out/" so that its last
    // separator can be chopped, and " .. " between separators becomes a bare ".." that the check
    // recognises.
    text = TrimSpacesAroundSeparators(text).trimmed();
    while (!text.isEmpty() && IsSeparator(text.back()))
        text.chop(1);
    for (const QStringView part : QStringView(text).split(u'/'))
        for (const QStringView piece : part.split(u'\\'))
            if (piece == u"..") return QString();
    return text;
}

bool OperationsExportSyntax::splitsOutput(const Parsed& parsed)
{
    for (const SyntaxEntry& entry : parsed)
        if (entry.flags & Splits) return true;
    return false;
}

// A sequence is a run of one tool, while a tool keeps its first index. Tools A, A, B, A give
// sequences 1, 1, 2, 3 and indexes 1, 1, 2, 1.
void OperationsExportSyntax::number(const QList<CutSetting*>& ordered)
{
    sequenceNumbers.clear();
    toolIndexes.clear();
    sequences = 0;
    tools = 0;
    QByteArray previous;
    for (CutSetting* op : ordered) {
        // A skipped operation leaves previous alone, so one with its output off does not break the
        // run around it.
        if (!op || !op->doOutput) continue;
        op->ToolDef.UpdateHash();
        const QByteArray& hash = op->ToolDef.hash;
        if (hash != previous) {
            ++sequences;
            previous = hash;
        }
        sequenceNumbers.insert(op, sequences);
        const QString key = QString::fromLatin1(hash.toHex());
        if (!toolIndexes.contains(key)) toolIndexes.insert(key, ++tools);
    }
}

int OperationsExportSyntax::toolIndexOf(const CutSetting* operation) const
{
    // Uses the hash as last stored, without refreshing it. A tool whose hash number did not see
    // gives 0.
    return toolIndexes.value(QString::fromLatin1(operation->ToolDef.hash.toHex()), 0);
}
