/*
 * Compiles G-code templates, the text snippets for steps such as homing or tool on, into token
 * lists that carry literals, variables and modes. SetBlocks sends each text through CompileBlock,
 * where SplitItems cuts it into items and ParseItem turns each item into a token or an error. The
 * parser works from tables that BuildTables fills in the constructor and again on SetOptions.
 * Blocks already compiled are not redone then, so options and escape characters have to be set
 * before SetBlocks. The escape characters live outside the engine objects, which share them under
 * a mutex.
 */
#include "CoreGui/laser/GCodeTemplateEngine.h"

#include "CoreGui/laser/GCodeTextPieces.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Guards escapeStore. QMutex is not recursive, so code that holds it must not call EscapeChars or
// SetEscapeChars.
QMutex& escapeMutex()
{
    static QMutex m;
    return m;
}

// Each byte is one escape character, with "^" in force until changed. This hands out a reference,
// so hold escapeMutex for as long as it is used.
QByteArray& escapeStore()
{
    static QByteArray chars("^");
    return chars;
}

// Plain ASCII test, so accented Latin-1 letters neither begin a new item nor pass as a command
// letter.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// No capitals or digits: {X} is rejected as an invalid variable character, and a new name in the
// variables table has to keep to this set.
bool isVariableChar(char c)
{
    return c == '_' || (c >= 'a' && c <= 'z');
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The context has to match the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no
// translation and returns the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("GCodeTemplateEngine", text);
}

} // namespace

GCodeTemplateEngine::GCodeTemplateEngine()
{
    BuildTables();
}

// Returns a copy taken under the lock, so callers can scan it without holding the mutex.
QByteArray GCodeTemplateEngine::EscapeChars()
{
    QMutexLocker lock(&escapeMutex());
    return escapeStore();
}

// Each character of the string becomes an escape toggle, and an empty string turns escaping off.
// It affects all engines at their next compile, until a later BuildTables puts the device's own
// setting in its place.
void GCodeTemplateEngine::SetEscapeChars(const QString& chars)
{
    QMutexLocker lock(&escapeMutex());
    escapeStore() = chars.toLatin1();
}

// The rebuild is needed because the comment pair is part of the bracket table. It also resets the
// decimals to their defaults and rereads the device's escape characters, so adjust those after
// this call.
void GCodeTemplateEngine::SetOptions(
    QChar commentOpenChar, QChar commentCloseChar, bool suppress, bool negate)
{
    commentOpen = commentOpenChar;
    commentClose = commentCloseChar;
    suppressComments = suppress;
    negateXY = negate;
    BuildTables();
}

// Clears each table before filling it, so a repeated call leaves no bracket behind from an earlier
// comment pair.
void GCodeTemplateEngine::BuildTables()
{
    axisDecimals = 3;
    powerDecimals = 1;

    variables.clear();
    // Several names may share an id: {r}, {a}, {u}, {rot} and {rotation} all compile to 3. {s}
    // goes with the feed names as 7, while {p}, {power}, {rpms} and {spindlespeed} share 8.
    const struct
    {
        const char* name;
        int id;
    } vars[] = {
        { "x", 0 },
        { "y", 1 },
        { "z", 2 },
        { "r", 3 },
        { "a", 3 },
        { "u", 3 },
        { "rot", 3 },
        { "rotation", 3 },
        { "x_probe", 4 },
        { "y_probe", 5 },
        { "z_probe", 6 },
        { "s", 7 },
        { "speed", 7 },
        { "feed", 7 },
        { "feedrate", 7 },
        { "p", 8 },
        { "power", 8 },
        { "rpms", 8 },
        { "spindlespeed", 8 },
        { "dwell", 9 },
        { "tool", 10 },
        { "freq", 13 },
        { "qpulse", 14 },
        { "air_power", 15 },
        { "rot_diameter", 16 },
        { "progress_pcnt", 17 },
        { "remaining_minutes", 18 },
        { "tool_name", 23 },
    };
    for (const auto& v : vars)
        variables.insert(QString::fromLatin1(v.name), v.id);

    commands.clear();
    commands.insert("G90", Cmd_G90);
    commands.insert("G91", Cmd_G91);
    commands.insert("G0", Cmd_G0);
    commands.insert("G1", Cmd_G1);

    // Maps opener to closer. An entry that closes with its own character, such as '*', relies on
    // the size test in SplitItems to tell the opening from the closing.
    brackets.clear();
    brackets.insert('(', ')');
    brackets.insert('[', ']');
    brackets.insert('{', '}');
    brackets.insert('*', '*');
    brackets.insert('`', '`');
    // A bracketed comment needs both characters. With the open one alone, SplitItems runs the
    // comment to the end of the line instead.
    if (!commentOpen.isNull() && !commentClose.isNull())
        brackets.insert(commentOpen.toLatin1(), commentClose.toLatin1());
    openChars.clear();
    for (auto it = brackets.cbegin(); it != brackets.cend(); ++it)
        openChars.append(it.key());

    blockInfo.clear();
    const struct
    {
        const char* name;
        const char* display;
        const char* description;
    } infos[] = {
        { "home", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Home"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Machine homing routine") },
        { "home_x", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Home X"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Machine homing routine") },
        { "home_y", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Home Y"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Machine homing routine") },
        { "home_z", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Home Z"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Machine homing routine") },
        { "on_connect", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "On Connect"),
            QT_TRANSLATE_NOOP(
                "GCodeTemplateEngine", "Commands to run when the connection to the machine is established") },
        { "focus_z", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Focus Z"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Z axis laser focus (if applicable).") },
        { "start_user", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "User Start Script"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "This will be inserted at the start of the job") },
        { "end_user", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "User End Script"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "This will be inserted at the end of the job") },
        { "tool_on", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Tool On"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Enable the tool") },
        { "alt_tool_on", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "2nd Tool On"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Enable the 2nd tool") },
        { "tool_off", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Tool Off"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Disable the tool") },
        { "tool_change", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Tool Change"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Change current tool") },
        { "tool_probe", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Tool Length Probe"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Probe tool length with fixed position tool probe.") },
        { "probe", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Tool Probe"),
            QT_TRANSLATE_NOOP(
                "GCodeTemplateEngine", "Generic probing move. Used to generate Tool Length Probe") },
        { "air_on", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Air On"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Turn on air assist") },
        { "air_off", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Air Off"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Turn off air assist") },
        { "op_start", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Operation Start"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Commands to run before each operation") },
        { "vacuum_on", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Vacuum On"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Turn on the vacuum") },
        { "vacuum_off", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Vacuum Off"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Turn off the vacuum") },
        { "coolant_on", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Coolant On"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Turn on the coolant") },
        { "coolant_off", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Coolant Off"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Turn off the coolant") },
        { "op_end", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Operation End"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Commands to run after each operation") },
        { "pierce", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Pierce"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Fire the laser initially without moving") },
        { "move_cut", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Cut Move"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Move while cutting (typically G1)") },
        { "raster", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Raster Move"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Move while engraving a raster image") },
        { "move_rapid", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Rapid Move"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Move without cutting (typically G0)") },
        { "safe_rapid", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Safe Rapid"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Rapid move at a safe height") },
        { "abort", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Abort"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Immediate abort command") },
        { "pause", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Pause"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Immediate pause command") },
        { "resume", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Resume"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Resume after pause command") },
        { "end_cmd", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Job End"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Job completion command, such as M2") },
        { "get_pos", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Get Position"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Get position command") },
        { "get_status", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Get Status"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Get status command (often the same as Get Position)") },
        { "dwell", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Dwell"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Command to pause movement for given time") },
        { "offset", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Set Work Offset"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Set the XYZ workspace offset") },
        { "tool_offset", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Tool Length Offset"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Set the tool length offset for current tool") },
        { "clear_tool_offset", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Clear Tool Length Offset"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Clear the tool length offset for the current tool") },
        { "zero_all", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero All Axis"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero out all axis") },
        { "zero_x", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero X Axis"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero out the X axis") },
        { "zero_y", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero Y Axis"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero out the Y axis") },
        { "zero_z", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero Z Axis"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Zero out the Z axis") },
        { "metric_modal", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Metric Modal"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Set the machine to metric units") },
        { "imperial_modal", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Imperial Modal"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Set the machine to imperial units") },
        { "header", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Job Header"),
            QT_TRANSLATE_NOOP("GCodeTemplateEngine",
                "A header at the beginning of the job output. Leave blank for software defaults.") },
        { "work_offset", QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Work Coordinate System"),
            QT_TRANSLATE_NOOP(
                "GCodeTemplateEngine", "Which work coordinate system to use, such as G54, G55, G56, etc.") },
    };
    // The texts are translated while the table is built, so a language switch shows up only after
    // the next BuildTables.
    for (const auto& info : infos)
        blockInfo.insert(QString::fromLatin1(info.name), qMakePair(tr(info.display), tr(info.description)));

    // header_rotary, header_plane and print_progress have no entry in blockInfo, so a lookup there
    // with names from this list must cope with a miss.
    blockOrder = QStringList { "header", "header_rotary", "header_plane", "home", "home_x", "home_y",
        "home_z", "on_connect", "focus_z", "start_user", "end_user", "tool_on", "alt_tool_on", "tool_off",
        "tool_change", "tool_probe", "probe", "fire_on", "fire_off", "pierce", "dwell", "air_on", "air_off",
        "coolant_on", "coolant_off", "vacuum_on", "vacuum_off", "op_start", "op_end", "move_cut", "raster",
        "move_rapid", "safe_rapid", "abort", "pause", "resume", "end_cmd", "get_pos", "get_status",
        "print_progress", "zero_all", "zero_x", "zero_y", "zero_z", "offset", "tool_offset",
        "clear_tool_offset", "metric_modal", "imperial_modal", "work_offset" };
    // Still compiled and expandable by name; just not offered for editing.
    for (const char* hidden :
        { "pierce", "fire_on", "fire_off", "alt_tool_on", "focus_z", "raster", "air_on", "air_off" }) {
        blockInfo.remove(QString::fromLatin1(hidden));
        blockOrder.removeAll(QString::fromLatin1(hidden));
    }

    aliases.clear();
    aliases.insert("raster", "move_cut");

    // The device's setting replaces what SetEscapeChars stored, for all engines and not just this
    // one. An empty string counts as a setting and turns escaping off, while a missing or
    // non-string value keeps the current characters.
    QMutexLocker lock(&escapeMutex());
    if (const UserDeviceDef* device = theApp.currentDevice) {
        const QJsonValue v = device->Settings.value(QStringLiteral("EscapeChar"));
        if (v.isString()) escapeStore() = v.toString().toLatin1();
    }
}

// The defaults decide which names exist: a user text under any other name is ignored. A user text
// wins even when it is empty, which blanks the default block.
void GCodeTemplateEngine::SetBlocks(
    const QMap<QString, QString>& defaults, const QMap<QString, QString>& user)
{
    blocks.clear();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const auto userIt = user.constFind(it.key());
        const QString& text = userIt != user.cend() ? userIt.value() : it.value();
        CompiledGCodeBlock block = CompileBlock(text.toLatin1());
        // A block that fails to compile is still stored with its source and error, so GetBlock
        // finds it and callers must check valid. Only a valid block gets its defaultText.
        if (block.valid) block.defaultText = it.value().toLatin1();
        blocks.insert(it.key(), block);
    }
}

// Walks the text once, collecting characters in cur and flushing whenever an item closes or a new
// one begins. "G1X5" is cut before the X because letters start items. Escape characters and
// brackets stay in the text, since CompileBlock adds up item sizes to find error positions.
QList<QByteArray> GCodeTemplateEngine::SplitItems(const QByteArray& text) const
{
    const QByteArray escapes = EscapeChars();
    const char open = commentOpen.isNull() ? 0 : commentOpen.toLatin1();
    const bool closeUnset = commentClose.isNull();

    QList<QByteArray> list;
    QByteArray cur;
    // State of the walk: bracket holds the pending opener or 0, hexCount the hex digits still to
    // take, and join tells AppendTextPieces at the flush that cur is a braced variable.
    char bracket = 0;
    bool escape = false, comment = false, hex = false, join = false;
    int hexCount = 0;

    auto flush = [&](bool j) {
        AppendTextPieces(list, cur, j);
        cur.clear();
    };

    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before all else, so between two escape characters the brackets, semicolons and
        // letters lose their meaning. Any character of the set closes what another one opened, and
        // the closing one ends the item.
        if (escapes.contains(c)) {
            if (!escape) {
                escape = true;
                cur.append(c);
            } else {
                escape = false;
                cur.append(c);
                flush(false);
            }
            continue;
        }
        if (escape) {
            cur.append(c);
            continue;
        }
        // For \x18G0 the x sets hexCount to 2, the digits 1 and 8 use it up, and at G the finished
        // entry is flushed before G goes on to the normal handling below. A backslash without an x
        // after it is flushed alone.
        if (hex) {
            if (cur == "\\" && c == 'x') {
                cur.append(c);
                hexCount = 2;
                continue;
            }
            if (hexCount > 0) {
                cur.append(c);
                --hexCount;
                continue;
            }
            flush(false);
            hex = false;
        }
        // Letters and openers are plain text until the line ends. The line end character stays in
        // cur behind the comment, and the next item to start flushes both.
        if (comment) {
            cur.append(c);
            if (isLineEnd(c)) comment = false;
        } else if (c == ';' || (closeUnset && open && c == open)) {
            flush(join);
            join = false;
            comment = true;
            cur = QByteArray(1, c);
        } else if (bracket) {
            cur.append(c);
        } else if (openChars.contains(c)) {
            // The flush belongs to the text before the opener, so join may change only after it.
            bracket = c;
            flush(join);
            cur = QByteArray(1, c);
            join = (c == '{');
        } else if (c == '(' || c == '[' || c == '\\' || isLetter(c)) {
            flush(join);
            join = false;
            cur = QByteArray(1, c);
            if (c == '\\') hex = true;
        } else {
            cur.append(c);
        }
        // Close check.
        if (bracket && c == brackets.value(bracket)) {
            // For '*' and '`' the opener equals its closer. Right after opening, cur holds one
            // character and the pair must not close on the spot; at the second one cur is longer,
            // so the item ends.
            const bool selfClosingOpener = brackets.value(bracket) == bracket && cur.size() == 1;
            if (!selfClosingOpener) {
                bracket = 0;
                flush(join);
                join = false;
            }
        }
    }
    // Text that stops inside an open bracket, escape or hex entry still comes out as a last item,
    // which leaves ParseItem to judge it.
    if (!cur.isEmpty()) flush(join);
    return list;
}

QString GCodeTemplateEngine::PositionError(const char* message, const QByteArray& text, int pos) const
{
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return tr(message).arg(line).arg(1 + pos - lineStart);
}

// The first character decides between comment, line break, hex entry and mode; whatever is left is
// scanned as command text. On failure it returns false with error filled in. The offset is the
// item's place in text and serves only the error positions.
bool GCodeTemplateEngine::ParseItem(const QByteArray& item, int offset, const QByteArray& text,
    GCodeTemplateToken& token, QString& error) const
{
    token = GCodeTemplateToken();
    if (item.isEmpty()) return true;
    const char first = item[0];
    const char open = commentOpen.isNull() ? 0 : commentOpen.toLatin1();
    if (first == ';' || first == '(' || (open && first == open)) {
        token.isComment = true;
        token.pattern = item;
        return true;
    }
    // One item makes one break, however many line end characters it holds, because CompileBlock
    // counts tokens and not characters.
    if (isLineEnd(first)) {
        token.isLineBreak = true;
        token.pattern = item;
        return true;
    }
    // Trimming allows blanks after the digits. \x18 has the required four characters, its digits
    // parse as 24, and the pattern becomes that single raw byte.
    if (item.startsWith("\\x")) {
        const QByteArray trimmed = item.trimmed();
        if (trimmed.size() != 4) {
            error = PositionError(
                QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Malformed hex code entry @ Line %1, Column %2"),
                text, offset);
            return false;
        }
        bool ok = false;
        const int value = trimmed.mid(2, 2).toInt(&ok, 16);
        if (!ok) {
            error = PositionError(
                QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Invalid hex value @ Line %1, Column %2"), text,
                offset);
            return false;
        }
        token.pattern = QByteArray(1, char(value));
        return true;
    }
    if (first == '|') {
        // Without a second bar the name stays empty and ends in the error below. For |REL| end is
        // 4 and the name is REL; the match is case-sensitive.
        const int end = item.indexOf('|', 1);
        const QByteArray name = end > 0 ? item.mid(1, end - 1) : QByteArray();
        if (name == "REL")
            token.mode = 0;
        else if (name == "ABS")
            token.mode = 1;
        else if (name == "RESTORE")
            token.mode = 2;
        else {
            error = PositionError(
                QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Invalid mode specified @ Line %1, Column %2"), text,
                offset);
            return false;
        }
        // Just the bars and the name give way to %1, so text after the second bar is kept in the
        // pattern.
        token.pattern = item;
        token.pattern.replace("|" + name + "|", "%1");
        token.isMode = true;
        return true;
    }

    const QByteArray escapes = EscapeChars();
    bool inEscape = false, inOptional = false, optionalClosed = true, inVariable = false,
         variableClosed = true, optional = false, star = false;
    QByteArray letters, name, output;
    for (int i = 0; i < item.size(); ++i) {
        const char c = item[i];
        const int pos = offset + i;
        // Escape characters toggle the state and are dropped from the output. What stands between
        // them is copied as is, and the item then no longer counts as optional.
        if (escapes.contains(c)) {
            inEscape = !inEscape;
            continue;
        }
        if (inEscape) {
            output.append(c);
            optional = inOptional = false;
            optionalClosed = true;
            continue;
        }
        // Neither kind of bracket may open inside the other or inside itself. '[' is dropped from
        // the output, while '{' is kept because the replacement at the end looks for the braced
        // name.
        if (c == '[' || c == '{') {
            if (inOptional) {
                error = PositionError(QT_TRANSLATE_NOOP("GCodeTemplateEngine",
                                          "Failed to close optional command @ Line %1, Column %2"),
                    text, pos);
                return false;
            }
            if (inVariable) {
                error = PositionError(
                    QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Failed to close variable @ Line %1, Column %2"),
                    text, pos);
                return false;
            }
            if (c == '[') {
                optional = inOptional = true;
                optionalClosed = false;
            } else {
                output.append(c);
                variableClosed = false;
                inVariable = true;
            }
            continue;
        }
        // Square brackets take one letter per item: [X] puts X in the output and marks the item
        // optional, while [G0] fails at the 0.
        if (inOptional) {
            if (c == ']') {
                inOptional = false;
                optionalClosed = true;
            } else if (isLetter(c)) {
                if (!letters.isEmpty()) {
                    error = PositionError(QT_TRANSLATE_NOOP("GCodeTemplateEngine",
                                              "Commands may only be 1 character @ Line %1, Column %2"),
                        text, pos);
                    return false;
                }
                letters.append(c);
                output.append(c);
            } else {
                error = PositionError(QT_TRANSLATE_NOOP("GCodeTemplateEngine",
                                          "Invalid command character @ Line %1, Column %2"),
                    text, pos);
                return false;
            }
            continue;
        }
        if (!inVariable) {
            output.append(c);
        } else if (c == '}') {
            variableClosed = true;
            inVariable = false;
            output.append(c);
        } else if (isVariableChar(c)) {
            // The name gathers the letters of all brace pairs in the item, so {x}{y} within one
            // item would look up "xy" and fail as unknown.
            name.append(c);
            output.append(c);
        } else if (c == '*' && name.isEmpty()) {
            // The star has to come before the name and is left out of the output: Z{*z} leaves
            // Z{z}, which the replacement below turns into Z%1.
            star = true;
        } else {
            error = PositionError(
                QT_TRANSLATE_NOOP("GCodeTemplateEngine", "Invalid variable character @ Line %1, Column %2"),
                text, pos);
            return false;
        }
    }

    // The name is checked before the brackets, so an unclosed brace with a misspelt name is
    // reported as an unknown variable.
    int id = NoVariable;
    if (!name.isEmpty()) {
        const auto it = variables.constFind(QString::fromLatin1(name));
        if (it == variables.cend()) {
            error = tr("Unknown variable provided: {%1}\nPlease see the documentation for valid variables.")
                        .arg(QString::fromLatin1(name));
            return false;
        }
        id = it.value();
    }
    if (!optionalClosed) {
        error = tr("Failed to escape command: %1\nMust be end with a ]").arg(QString::fromLatin1(letters));
        return false;
    }
    if (!variableClosed) {
        error = tr("Variable not closed: {%1}\nMust end with a }").arg(QString::fromLatin1(name));
        return false;
    }
    token.optional = optional;
    token.hasVariable = !name.isEmpty();
    token.conditionalLine = star;
    token.variableName = QString::fromLatin1(name);
    token.variableId = id;
    token.pattern = output;
    if (token.hasVariable) token.pattern.replace("{" + name + "}", "%1");
    // Only fixed text can be a known command. Case and outer blanks are ignored, so "g0 " matches
    // G0, but G00 is not in the table and stays Cmd_None.
    if (!optional && !token.hasVariable)
        token.commandId = commands.value(output.trimmed().toUpper(), Cmd_None);
    return true;
}

// Works in two passes, first from items to tokens, then over the tokens for line numbers and
// modes. The first error ends the compile: the block comes back with its source, the error and the
// tokens gathered so far, before valid is set.
CompiledGCodeBlock GCodeTemplateEngine::CompileBlock(const QByteArray& text) const
{
    CompiledGCodeBlock block;
    block.source = text;
    const QList<QByteArray> items = SplitItems(text);
    int offset = 0;
    for (const QByteArray& item : items) {
        GCodeTemplateToken token;
        QString error;
        if (!ParseItem(item, offset, text, token, error)) {
            block.error = error;
            return block;
        }
        // A comment may become several tokens, any other item exactly one.
        if (token.isComment)
            AppendCommentTokens(token, block.tokens);
        else
            block.tokens.append(token);
        // Adds the size of the raw item, not of the shorter pattern, so that offset keeps pointing
        // into text.
        offset += item.size();
    }
    int line = 0;
    bool relOrAbs = false, restore = false;
    for (GCodeTemplateToken& token : block.tokens) {
        // A line break carries the number of the line it ends, so the count goes up only
        // afterwards.
        token.line = line;
        if (token.isLineBreak) ++line;
        // A star counts only together with a variable, so {*} alone does not make the block
        // conditional.
        if (token.conditionalLine && token.hasVariable) block.hasConditionalLines = true;
        if (token.isMode) {
            if (token.mode == 2)
                restore = true;
            else
                relOrAbs = true;
        }
    }
    // One more than the number of breaks, so an empty text also has a line count of 1.
    block.lineCount = line + 1;
    // A block that switches to REL or ABS without a RESTORE anywhere gets one at its end, on a
    // line of its own. It is added after the numbering pass, so lineCount does not include it and
    // its line field is not set here.
    if (relOrAbs && !restore) {
        GCodeTemplateToken marker;
        marker.isMode = true;
        marker.mode = 2;
        marker.pattern = "\n%1\n";
        block.tokens.append(marker);
    }
    block.valid = true;
    return block;
}

// Splits a comment around its known variables: ";Tool {tool} in" becomes ";Tool ", then %1 with id
// 10, then " in", each flagged as a comment. Names must match exactly, so {*tool} stays text.
void GCodeTemplateEngine::AppendCommentTokens(
    const GCodeTemplateToken& comment, QList<GCodeTemplateToken>& out) const
{
    const QByteArray& text = comment.pattern;
    // Start of the text not yet emitted. It stays 0 until the first known variable is found, and
    // the check after the loop relies on that.
    qsizetype from = 0;
    auto literal = [&](qsizetype end) {
        // Two variables side by side have nothing between them, and this keeps an empty token out
        // of the list.
        if (end <= from) return;
        GCodeTemplateToken part;
        part.isComment = true;
        part.pattern = text.mid(from, end - from);
        out.append(part);
    };
    // After an unknown name the search resumes just past its opening brace, so in "{ {tool}" the
    // inner brace is still found. After a known one, open moves to the closing brace to skip the
    // name. A brace that is never closed ends the search.
    for (qsizetype open = text.indexOf('{'); open >= 0; open = text.indexOf('{', open + 1)) {
        const qsizetype close = text.indexOf('}', open + 1);
        if (close < 0) break;
        const QString name = QString::fromLatin1(text.mid(open + 1, close - open - 1));
        const auto it = variables.constFind(name);
        // Braces that name nothing known are the comment's own text.
        if (it == variables.cend()) continue;
        literal(open);
        GCodeTemplateToken variable;
        variable.isComment = true;
        variable.hasVariable = true;
        variable.variableName = name;
        variable.variableId = it.value();
        variable.pattern = "%1";
        out.append(variable);
        from = close + 1;
        open = close;
    }
    // No variable was found, so the token goes out whole as it came in.
    if (from == 0) {
        out.append(comment);
        return;
    }
    literal(text.size());
}

// For an unknown name the caller's block is left untouched. True says only that the name exists;
// the copy may still hold a failed compile.
bool GCodeTemplateEngine::GetBlock(const QString& name, CompiledGCodeBlock& block) const
{
    const auto it = blocks.constFind(name);
    if (it == blocks.cend()) return false;
    block = it.value();
    return true;
}

// Judged by the source text: a blanked block counts as absent, while one that failed to compile
// counts as present.
bool GCodeTemplateEngine::HasBlock(const QString& name) const
{
    const auto it = blocks.constFind(name);
    return it != blocks.cend() && !it->source.isEmpty();
}

// Gives the text that was compiled, the user's where there was one, even if it failed. An unknown
// name gives a null string.
QString GCodeTemplateEngine::GetBlockText(const QString& name) const
{
    const auto it = blocks.constFind(name);
    return it == blocks.cend() ? QString() : QString::fromLatin1(it->source);
}
