/*
 * Turns PostScript bytes into a group of shapes and reports what was left out. Import narrows the
 * input to its PostScript section, lets ScanHeader read the leading comments, then either hands
 * the file to the Illustrator reader or sets the output transform and runs the body into a new
 * group. The scanner half works on one shared cursor (text, position and end): ScanToken moves it
 * and the helpers for numbers and strings read from it. Limits and errors met during the run are
 * left in member flags, which LeftOutText turns into one warning afterwards. Reset must come
 * before a run, since those flags, the stacks and the path carry over from the last one.
 */
#include "formats/postscript/EPSTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/postscript/AITranslator.h"
#include "formats/postscript/ImportNesting.h"
#include "shapes/GroupShape.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// A point is 1/72 inch, so this is 25.4 / 72: 72 points give 25.4 mm.
constexpr float MmPerPoint = 0.35277778f;

// Tells where a name stops. The cast matters because isspace is undefined for negative values,
// which bytes from 0x80 up become where char is signed.
bool IsNameDelimiter(char c)
{
    switch (c) {
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    }
}

// Reads four bytes, lowest first, whatever the machine's own byte order: 1E 00 00 00 gives 30.
// Going through unsigned char keeps a byte such as 0xD0 from being sign-extended over the others.
// The caller must make sure that four bytes are there.
uint32_t ReadLe32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

} // namespace

EPSTranslator::EPSTranslator()
{
    Reset();
}

EPSTranslator::~EPSTranslator()
{
    // Arrays may hold one another through shared pointers, and such a cycle would outlive the
    // members if it were not broken here.
    ReleaseObjects();
}

// Returns the interpreter to its state before a program. The text cursor and what the header gave
// (the box and its flags) are not touched, so Import sets those itself.
void EPSTranslator::Reset()
{
    ReleaseObjects();
    textPieces = 0;
    textRun = false;
    missing.clear();
    definedNames.clear();
    loopDepth = 0;
    exiting = false;
    runDepth = 0;
    callDepth = 0;
    hasCurrentPoint = false;
    current = subPathStart = DPoint2();
    ctm = DefaultMatrix;
    colour = QColor(0, 0, 0, 255);
    work = 0;
    workOutsideLoops = 0;
    programLength = 0;
    stopped = false;
    errorRaised = false;
    stoppedDepth = 0;
    errorReached = ProgramError::None;
    workLimitReached = false;
    workLimit = MaxWork;
    memoryPeak = 0;
    memoryLimitReached = false;
    memoryLimit = MaxMemory;
    heldSinceCollect = 0;
    filterBytes = programBytes = 0;
    depthLimitReached = 0;
    pageEnded = false;
    cancelled = false;
    nextProgress = ProgressInterval;
    progressPosition = 0;
    progressEnd = 0;
    fileText = nullptr;
    fileEnd = filePosition = 0;
    sectionStart = sectionEnd = 0;
    sectionCutShort = false;
    sectionLines = -1;
    // -1 stands for no search made yet and nothing found, since 0 is a valid position in the text.
    zerosSearchedFrom = zerosFound = -1;
    dataCutShort = false;
    programInFilter = false;
    // Entries 0 and 1 are fixed: the program's own text and the inert file, which keeps its
    // default kind and is marked ended from the start. Code that refers to them by index relies on
    // this order.
    files.assign(2, PsFile());
    files[0].kind = PsFile::Program;
    files[1].ended = true;
}

// Returns a group the caller owns, or null when the header is refused, nested imports go too deep,
// the user cancels or nothing was painted. The data must stay in place during the call, as many
// tokens point straight into it.
Shape* EPSTranslator::Import(const char* data, size_t size)
{
    text = data;
    position = 0;
    end = qint64(size);
    Reset();
    hasBoundingBox = false;
    aiFormat = false;
    result = nullptr;

    // A DOS EPS file: the PostScript section lies between preview sections.
    if (size > 11 && static_cast<unsigned char>(data[0]) == 0xC5
        && static_cast<unsigned char>(data[1]) == 0xD0 && static_cast<unsigned char>(data[2]) == 0xD3
        && static_cast<unsigned char>(data[3]) == 0xC6) {
        // The size test above guarantees the 12 bytes read here. The sum is made in 64 bits, so
        // two large 32-bit values cannot wrap round. With offset 30 and length 1000 in a file of
        // 5000 bytes, the cursor covers 30 to 1030. A length past the file's end leaves the end at
        // the file's size; an offset past it leaves the position at 0, where the header check then
        // fails on the 0xC5 byte.
        const quint64 offset = ReadLe32(data + 4);
        const quint64 length = ReadLe32(data + 8);
        if (offset < quint64(end)) position = qint64(offset);
        if (offset + length <= quint64(size)) end = qint64(offset + length);
    }

    // On success the position stands where the body starts, which is where RunProgram begins
    // below.
    if (!ScanHeader()) return nullptr;
    qDebug().nospace() << "EPSTranslator: isAIFormat=" << int(aiFormat) << " hasBBox=" << int(hasBoundingBox);
    if (hasBoundingBox) qDebug() << "EPSTranslator: BBox=" << box[0] << box[1] << box[2] << box[3];

    // The fromIllustrator test keeps the two readers from handing one file back and forth without
    // end.
    if (aiFormat && !fromIllustrator) {
        qDebug() << "EPSTranslator: delegating to AITranslator";
        // A local of this block, so it lasts until the delegated import has returned.
        ImportNestingGuard guard;
        if (!guard.Allowed()) {
            qDebug() << "EPSTranslator: nested imports too deep";
            return nullptr;
        }
        AITranslator illustrator;
        illustrator.filePath = filePath;
        illustrator.setReporter(Reporter());
        illustrator.setProgressCallback(progressCallback);
        illustrator.fromEps = true;
        // The other reader gets the whole buffer, preview sections included, and not the range
        // found above.
        return illustrator.Import(data, size);
    }

    const Preferences* prefs = theApp.preferences;
    const bool mirrorX = prefs && prefs->mirrorX;
    const bool mirrorY = prefs && prefs->mirrorY;
    // Mirroring an axis is a negative scale; the offsets below then bring the drawing back into
    // view.
    sx = (mirrorX ? -1.0f : 1.0f) * MmPerPoint;
    sy = (mirrorY ? -1.0f : 1.0f) * MmPerPoint;
    // Used when the header gives no box: a mirrored axis puts user coordinate 0 at the far edge of
    // the work area, and its negative scale runs back from there.
    const float tx0 = mirrorX ? theApp.workArea.viewSize.width : 0.0f;
    const float ty0 = mirrorY ? theApp.workArea.viewSize.height : 0.0f;
    tx = tx0;
    ty = ty0;
    // Example for a box from x = 100 to 300: unmirrored, the scaled edges are 35.28 and 105.83, so
    // tx is -35.28 and the box covers 0 to 70.56 mm. Mirrored, they are -35.28 and -105.83, so tx
    // is 105.83; 300 now maps to 0 and 100 to 70.56. Taking the minimum also copes with a box
    // whose corners are given in reverse.
    if (hasBoundingBox) {
        // The box's lower corner, on every axis, goes to 0: a mirrored axis
        // puts the box's far edge there, so the drawing starts at the origin
        // either way.
        tx = -std::min(sx * box[0], sx * box[2]);
        ty = -std::min(sy * box[1], sy * box[3]);
    }

    // The smart pointer owns the group on every early return below; result is only a borrowed
    // pointer for the painting code, and is cleared as soon as the program ends so that it cannot
    // dangle.
    auto group = std::make_unique<GroupShape>();
    result = group.get();
    RunProgram(text + position, end - position, 0);
    result = nullptr;
    path.reset();
    // A cancelled import discards its shapes, so the layer map gathered for them is emptied too.
    if (cancelled) {
        layerMap = ImportLayerMap();
        return nullptr;
    }
    // Reported before the test for an empty group, so that a file of which nothing could be drawn
    // still tells the user why.
    const QString leftOut = LeftOutText();
    if (!leftOut.isEmpty()) ReportWarning(QCoreApplication::translate("File_Import", "EPS Import"), leftOut);
    if (!group->Children.head) {
        qDebug() << "EPSTranslator: nothing painted";
        return nullptr;
    }
    layerMap.AssignLayers();
    group->InvalidateAll();
    return group.release();
}

// The set has no stable order, so the names are sorted to make the warning read the same from run
// to run.
QList<QByteArray> EPSTranslator::MissingOperators() const
{
    QList<QByteArray> names(missing.begin(), missing.end());
    std::sort(names.begin(), names.end());
    return names;
}

// The conditions are tested one by one and not as alternatives, so a run may give several
// sentences, one to a line. An empty result is what tells Import to stay silent.
QString EPSTranslator::LeftOutText() const
{
    QStringList text;
    if (workLimitReached)
        text.append(QCoreApplication::translate("ImportExport",
            "The file was not read to its end: its program runs longer than an import may (%L1 steps), as a "
            "loop without end does. What it draws after that point is missing.")
                        .arg(workLimit));
    // The limit is kept in bytes; shifting by 20 gives megabytes, so 268435456 shows as 256.
    if (memoryLimitReached)
        text.append(QCoreApplication::translate("ImportExport",
            "The file was not read to its end: its program holds more memory than an import may (%L1 MB), "
            "as a loop that keeps what it makes does. What it draws after that point is missing.")
                        .arg(memoryLimit >> 20));
    if (errorReached == ProgramError::UnmatchedMark)
        text.append(QCoreApplication::translate("ImportExport",
            "The file was not read to its end: its program closes an array or a dictionary it never opened "
            "(a \"]\" or \">>\" without its \"[\" or \"<<\"), an error that ends a PostScript program. What "
            "it draws after that point is missing."));
    if (errorReached == ProgramError::ImageDictionaryLoop)
        text.append(QCoreApplication::translate("ImportExport",
            "The file was not read to its end: its program draws an image whose dictionary leads back to "
            "itself (its DataDict or MaskDict is the image again, or names it), an error that ends a "
            "PostScript program. What it draws after that point is missing."));
    if (dataCutShort)
        text.append(QCoreApplication::translate("ImportExport",
            "The file ends inside data its program reads (an image's, a font's), whose end it never reaches: "
            "the file is cut short, and what it would draw after that point is missing."));
    if (programInFilter)
        text.append(QCoreApplication::translate("ImportExport",
            "Part of the file's program is written through a filter (compressed, as a tracer's smaller "
            "files are), which this import does not run: what that part draws is missing. Save the file "
            "uncompressed to import it whole."));
    // The member holds the bound that was hit and not just a flag, so the message can name it: 16
    // for calls, 256 for bodies of any kind.
    if (depthLimitReached > 0)
        text.append(QCoreApplication::translate("ImportExport",
            "The file was not read to its end: its procedures run inside one another deeper than an import "
            "may (%L1 levels), as a recursion without end does. What it draws after that point is missing.")
                        .arg(depthLimitReached));
    if (textPieces > 0)
        text.append(QCoreApplication::translate("ImportExport",
            "%n piece(s) of text were left out: text in PostScript files does not import; convert it "
            "to outlines in the program that wrote the file.",
            nullptr, textPieces));
    if (!missing.isEmpty()) {
        const QList<QByteArray> names = MissingOperators();
        // Keeps the warning short: 15 missing names show as the first 12 and "and 3 more".
        constexpr qsizetype Shown = 12;
        QStringList shown;
        for (qsizetype i = 0; i < std::min(Shown, names.size()); ++i)
            shown.append(QString::fromLatin1(names[i]));
        QString list = shown.join(QStringLiteral(", "));
        if (names.size() > Shown)
            list += QCoreApplication::translate(
                "ImportExport", " and %n more", nullptr, int(names.size() - Shown));
        qDebug().noquote() << "EPSTranslator: operators not run:" << list;
        text.append(QCoreApplication::translate("ImportExport",
            "The file uses PostScript operators this import does not run: %1. What they draw or place may "
            "be missing or out of place.")
                        .arg(list));
    }
    return text.join(QLatin1Char('\n'));
}

// Takes one line without its line break. An empty line still returns true; false means that the
// cursor was already at the end.
bool EPSTranslator::ReadLine(QByteArray& line)
{
    if (position >= end) {
        line.clear();
        return false;
    }
    qint64 stop = position;
    while (stop < end && text[stop] != '\r' && text[stop] != '\n')
        ++stop;
    line = QByteArray(text + position, stop - position);
    position = stop;
    // Testing CR and then LF, each once, takes CR LF as a single break, while two LFs in a row
    // remain two lines.
    if (position < end && text[position] == '\r') ++position;
    if (position < end && text[position] == '\n') ++position;
    return true;
}

// Fills the box from four numbers. "(atend)" or fewer than four fields leave an earlier box as it
// was; a field that is no number counts as 0.
void EPSTranslator::ReadBox(const QByteArray& value)
{
    const QByteArray trimmed = value.trimmed();
    if (trimmed == "(atend)") return;
    const QList<QByteArray> fields = trimmed.split(' ');
    if (fields.size() <= 3) return;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const float v = fields[i].toFloat(&ok);
        box[i] = ok ? v : 0.0f;
    }
    hasBoundingBox = true;
}

bool EPSTranslator::ScanHeader()
{
    QByteArray line;
    // The return value is not needed: empty input leaves the line empty, which fails the test
    // below.
    ReadLine(line);
    // Any PostScript program: EPS files say so on this line, but a page
    // description (".ps", or one named ".eps" without the EPSF line) is
    // drawn the same way, up to its first page's end.
    if (!line.startsWith("%!")) {
        ReportCritical(QCoreApplication::translate("File_Import", "Unsupported file type"),
            QCoreApplication::translate("File_Import", "This file does not appear to be an EPS file"));
        return false;
    }
    while (position < end) {
        // Remembered so that the first line that is no comment, a blank one included, can be given
        // back to the interpreter as the start of the body.
        const qint64 lineStart = position;
        ReadLine(line);
        line = line.trimmed();
        if (line == "%%EndComments") return true;
        if (!line.startsWith('%')) {
            position = lineStart;
            return true;
        }
        // One marker is enough, but the loop goes on, since the bounding box may still follow.
        if (line.contains("%AI5_FileFormat") || line.contains("%AI5_ArtSize:")
            || line.contains("%AI8_CreatorVersion") || line.startsWith("%AI3_")) {
            aiFormat = true;
            qDebug() << "EPSTranslator: detected AI format marker:" << line.left(60);
        }
        // Both comments fill the same box, so the later one in the file wins. 14 and 19 are the
        // lengths of the two keywords with their colons.
        if (line.startsWith("%%BoundingBox:"))
            ReadBox(line.mid(14));
        else if (line.startsWith("%%HiResBoundingBox:"))
            ReadBox(line.mid(19));
    }
    return true;
}

// Only points the cursor at the data: nothing is copied and no interpreter state is cleared.
void EPSTranslator::SetText(const char* data, qint64 length)
{
    text = data;
    position = 0;
    end = length;
}

// Reads numbers such as 16#FF, which is 15 * 16 + 15 = 255. The value is written only on success,
// so a caller's own value survives a failure.
bool EPSTranslator::RadixNumber(const QByteArray& token, double& value)
{
    const qsizetype hash = token.indexOf('#');
    // Asks for one or two characters of base before the "#" and at least one digit after it: "#12"
    // and "8#" are refused.
    if (hash < 1 || hash > 2 || hash + 1 >= token.size()) return false;
    int base = 0;
    for (qsizetype i = 0; i < hash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
        base = base * 10 + (token[i] - '0');
    }
    if (base < 2 || base > 36) return false;
    quint64 n = 0;
    for (qsizetype i = hash + 1; i < token.size(); ++i) {
        const char c = token[i];
        // 36 is above the largest digit of any base allowed, so any other character fails the
        // digit test below.
        int digit = 36;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        if (digit >= base) return false;
        // The check after each step keeps n within 32 bits, so this product, at most 36 times
        // that, fits in 64.
        n = n * quint64(base) + quint64(digit);
        if (n > 0xFFFFFFFFull) return false;
    }
    // The digits are the bits of a 32-bit integer: 16#FFFFFFFF is -1.
    value = double(qint32(quint32(n)));
    return true;
}

// Extends a number whose first character the caller has already passed. A sign is taken only
// straight after an exponent letter: "1.5e-3" is one token, while "3-4" stops after the 3.
bool EPSTranslator::ReadNumberToken(char first, QByteArray& out)
{
    // The first character is the one just read.
    const qint64 start = position - 1;
    char previous = first;
    while (position < end) {
        const char c = text[position];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'E' || c == 'e'
            || ((c == '+' || c == '-') && (previous == 'E' || previous == 'e'))) {
            previous = c;
            ++position;
        } else {
            break;
        }
    }
    // Refers to the source text without copying it, so the token must not outlive that text.
    out = QByteArray::fromRawData(text + start, position - start);
    return true;
}

// Returns the position after the closing parenthesis, or the end of the text when there is none;
// the cursor itself stays put, and callers assign the result. Without decoded it only finds the
// end, as when a string inside a procedure body is passed over.
qint64 EPSTranslator::SkipString(qint64 from, QByteArray* decoded) const
{
    // From just after the "(": nested parentheses belong to the string,
    // a backslash escapes the character after it.
    qint64 at = from;
    int level = 1;
    while (at < end) {
        const char c = text[at++];
        if (c == '\\') {
            if (at >= end) break;
            const char e = text[at++];
            // Passing the escaped character is enough to find the end: "\)" must not close the
            // string, and any further octal digits do not affect the nesting.
            if (!decoded) continue;
            switch (e) {
            case 'n':
                decoded->append('\n');
                break;
            case 'r':
                decoded->append('\r');
                break;
            case 't':
                decoded->append('\t');
                break;
            case 'b':
                decoded->append('\b');
                break;
            case 'f':
                decoded->append('\f');
                break;
            case '\r':
                // A line break after a backslash continues the string.
                if (at < end && text[at] == '\n') ++at;
                break;
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    // Takes up to two more octal digits: \101 becomes 65, the letter A. A value
                    // above one byte is cut to its low eight bits, so \777 (511) gives 255.
                    for (int k = 0; k < 2 && at < end && text[at] >= '0' && text[at] <= '7'; ++k)
                        code = code * 8 + (text[at++] - '0');
                    decoded->append(char(code & 0xFF));
                } else {
                    // Covers escaped parentheses and backslashes, and drops the backslash before
                    // any other character.
                    decoded->append(e);
                }
                break;
            }
            continue;
        }
        if (c == '(') {
            // An inner parenthesis changes the level and is still kept as text: "a(b)c)" decodes
            // to "a(b)c".
            ++level;
        } else if (c == ')' && --level == 0) {
            break;
        }
        if (decoded) decoded->append(c);
    }
    return std::min(at, end);
}

// Reads the next token from the cursor, leaves its text in out and returns its kind. It loops
// because white space, comments and stray closing signs yield no token. Numbers, names and bodies
// refer to the source text, while strings are copied.
int EPSTranslator::ScanToken(QByteArray& out)
{
    out.clear();
    for (;;) {
        if (position >= end) return EndToken;
        const char c = text[position];
        const auto u = static_cast<unsigned char>(c);
        if (c == '%') {
            const qint64 from = position;
            while (position < end && text[position] != '\r' && text[position] != '\n')
                ++position;
            // An end-of-file comment ends the program even when bytes follow it.
            if (position - from >= 5 && std::equal(text + from, text + from + 5, "%%EOF")) {
                out = QByteArray(text + from, position - from);
                return EndToken;
            }
            // The comments that announce binary data in the file's own text.
            if (text == fileText && position - from > 12 && text[from + 1] == '%' && text[from + 2] == 'B')
                NoteDataSection(from, position);
            // The line break is left for the white-space branch of the next round.
            continue;
        }
        if (c == ' ' || c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            ++position;
            continue;
        }
        const bool numberStart = std::isdigit(u) || c == '.';
        // A sign starts a number only before a digit or a point: "-5" and "+.5" are numbers, "-"
        // alone is a name.
        const bool signedNumber = (c == '+' || c == '-') && position + 1 < end
            && (std::isdigit(static_cast<unsigned char>(text[position + 1])) || text[position + 1] == '.');
        if (numberStart || signedNumber) {
            // Must come before the call, which takes the number's start as one before the cursor.
            ++position;
            ReadNumberToken(c, out);
            if (position < end && text[position] == '#') {
                // A radix number, base#digits; what does not read as one
                // is a name, as PostScript scans it.
                const qint64 from = position - out.size();
                while (position < end && !IsNameDelimiter(text[position]))
                    ++position;
                out = QByteArray::fromRawData(text + from, position - from);
                double unused = 0;
                // Only the form is checked here: "16#FF" is a number and "16#XY" a name.
                // NumberValue works out the value later from the token's text.
                return RadixNumber(out, unused) ? NumberToken : NameToken;
            }
            return NumberToken;
        }
        if (c == '/') {
            const bool immediate = position + 1 < end && text[position + 1] == '/';
            position += immediate ? 2 : 1;
            const qint64 from = position;
            while (position < end && !IsNameDelimiter(text[position]))
                ++position;
            out = QByteArray::fromRawData(text + from, position - from);
            return immediate ? ImmediateNameToken : LiteralNameToken;
        }
        // A body is not split into tokens here: it is kept as raw text between its outer braces,
        // so "{a {b} c}" gives "a {b} c", to be scanned when it runs. A body without its closing
        // brace reaches to the end of the text.
        if (c == '{') {
            const qint64 from = ++position;
            int level = 1;
            while (position < end) {
                const char b = text[position];
                if (b == '(') {
                    // A brace in a string or a comment is none of the body's.
                    position = SkipString(position + 1, nullptr);
                    continue;
                }
                if (b == '%') {
                    while (position < end && text[position] != '\r' && text[position] != '\n')
                        ++position;
                    continue;
                }
                if (b == '<' && position + 1 < end && text[position + 1] == '~') {
                    // ASCII85 may hold "%", which starts no comment there.
                    position += 2;
                    while (position < end
                        && !(text[position] == '~' && position + 1 < end && text[position + 1] == '>'))
                        ++position;
                    // The cursor now stands on "~>", whose two characters then pass as ordinary
                    // text of the body.
                    continue;
                }
                if (b == '{')
                    ++level;
                else if (b == '}' && --level == 0)
                    break;
                ++position;
            }
            out = QByteArray::fromRawData(text + from, position - from);
            if (position < end) ++position;
            return ProcedureToken;
        }
        if (c == '(') {
            position = SkipString(position + 1, &out);
            return StringToken;
        }
        if (c == '<') {
            ++position;
            if (position < end && text[position] == '<') {
                ++position;
                out = "<<";
                return DictOpenToken;
            }
            if (position < end && text[position] == '~') {
                // ASCII85, kept as written.
                const qint64 from = ++position;
                while (position < end
                    && !(text[position] == '~' && position + 1 < end && text[position + 1] == '>'))
                    ++position;
                out = QByteArray(text + from, position - from);
                // Steps over the closing "~>", held to the end of the text in case the data is cut
                // off.
                position = std::min(position + 2, end);
                return StringToken;
            }
            // Holds the first digit of a pair until the second comes; -1 means that none is
            // waiting. Characters that are no hexadecimal digits are passed over.
            int high = -1;
            while (position < end && text[position] != '>') {
                const char h = text[position++];
                int digit = 0;
                if (h >= '0' && h <= '9')
                    digit = h - '0';
                else if (h >= 'a' && h <= 'f')
                    digit = h - 'a' + 10;
                else if (h >= 'A' && h <= 'F')
                    digit = h - 'A' + 10;
                else
                    continue;
                if (high < 0) {
                    high = digit;
                } else {
                    out.append(char(high << 4 | digit));
                    high = -1;
                }
            }
            // A last digit without its partner counts as if 0 followed it: <901FA> gives the bytes
            // 90, 1F and A0.
            if (high >= 0) out.append(char(high << 4));
            if (position < end) ++position;
            return StringToken;
        }
        if (c == '>') {
            ++position;
            if (position < end && text[position] == '>') {
                ++position;
                out = ">>";
                return DictCloseToken;
            }
            continue;
        }
        if (c == '[') {
            ++position;
            out = "[";
            return ArrayOpenToken;
        }
        if (c == ']') {
            ++position;
            out = "]";
            return ArrayCloseToken;
        }
        // Bodies take their own closing brace above, so one met here matches nothing and is
        // ignored.
        if (c == '}') {
            ++position;
            continue;
        }
        const qint64 from = position;
        while (position < end && !IsNameDelimiter(text[position]))
            ++position;
        // The cursor has not moved, so an empty name returned here would come back on every call
        // and keep a caller looping; the end token stops it.
        if (position == from) {
            // A stray ')': nothing readable follows it.
            return EndToken;
        }
        out = QByteArray::fromRawData(text + from, position - from);
        return NameToken;
    }
}
