/*
 * Reads a Gerber file command by command and turns it into a group of shapes. Import opens a
 * budget and calls ImportFile, which settles the layer, runs TokenizeGerber, lets Finish close
 * what is still open, then composes the runs or joins the centre lines. ExtendedCommand and
 * WordCommand carry out the commands on the shared state s: format, units, aperture, current
 * point, open path, polarity. These settings are modal, so a change of aperture, polarity or load
 * transform first flushes what was drawn before it. Errors do not unwind: Fail or a spent budget
 * sets s.cancelled, which the reading loop and later steps test.
 */
#include "formats/pcb/GerberTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/Rect2.h"
#include "formats/pcb/GerberLayers.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportShapeCost.h"
#include "shapes/GroupShape.h"
#include "shapes/LayerPalette.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <cmath>
#include <cstring>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Signs and points count wherever they stand, so a malformed run such as "1-2" stays one word. An
// exponent letter is not included: it would start a word of its own.
bool IsNumberChar(char c)
{
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// The result stays within 0 to 9 for whatever character comes in: below '0' gives 0, above '9'
// gives 9. That bounds the digit counts the coordinate code pads and divides by.
int FormatDigit(char c)
{
    if (c <= '0') return 0;
    if (c <= '9') return c - '0';
    return 9;
}

// Letters followed by numbers, as SR, KO and the image commands write them.
QMap<char, QByteArray> LetterWords(const QByteArray& text)
{
    // "A1B-0.5" gives A = "1" and B = "-0.5". A letter without a number gets an empty text, which
    // converts to 0 just as a missing letter does.
    QMap<char, QByteArray> words;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && IsNumberChar(text[j]))
            ++j;
        // Keys are upper-cased, and a repeated letter overwrites the earlier one, so the last
        // value counts.
        words[char(std::toupper(static_cast<unsigned char>(c)))] = text.mid(i + 1, j - i - 1);
        i = j;
    }
    return words;
}

} // namespace

// A chord spanning twice the angle a on radius r strays r * (1 - cos a) from the circle. Setting
// that to 0.005 gives a = acos(1 - 0.005 / r), and Pi / a chords close the circle. For r = 1, a is
// about 0.1000 and Pi / a about 31.4, so 32 chords. Above a radius of roughly 16.6 mm the cap of
// 128 holds and the error grows with the radius.
int GerberCircleSegments(double radius)
{
    if (radius <= 0.005) return 8;
    const double x = 1.0 - 0.005 / radius;
    const double angle = x <= -1.0 ? Pi : std::acos(x);
    // For a huge radius 0.005 / radius vanishes in rounding, x becomes 1 and the angle 0; this
    // keeps the division below from being by zero.
    if (angle <= 0) return 128;
    return std::clamp(int(std::ceil(Pi / angle)), 8, 128);
}

// Takes the cosine and sine ready made, so one pair can serve many points. With c = 0 and s = 1
// the point (1, 0) goes to (0, 1), a counter-clockwise quarter turn about the origin.
DPoint2 RotateByCosSin(const DPoint2& p, double c, double s)
{
    return DPoint2(p.x * c - p.y * s, p.y * c + p.x * s);
}

GerberTranslator::GerberTranslator() = default;

// The state owns block prototypes and collected shapes through raw pointers. Finish has already
// emptied the prototype lists when it ran, so nothing there is deleted twice.
GerberTranslator::~GerberTranslator()
{
    for (GerberBlockAperture& b : s.blocks)
        qDeleteAll(b.prototypes);
    qDeleteAll(s.collected);
}

Shape* GerberTranslator::Import(const char* data, size_t size)
{
    qDebug() << "Gerber: importing" << (filePath.isEmpty() ? QStringLiteral("(no filename)") : filePath)
             << "-" << size << "bytes";
    if (!data || size == 0) return nullptr;
    // One budget for the reading, the macros, the repeats and the
    // composition of the runs.
    ImportBudgetScope scope(*this, qint64(size));
    // Spend, SpendShapes and the tokenizer reach the budget through this pointer, so it has to be
    // set before the reading starts and cleared below, before the scope that owns the budget ends.
    budget = &scope.Budget();
    budget->AddText(qint64(size));
    Shape* result = scope.Run([&] { return ImportFile(data, size); });
    s.result = nullptr;
    budget = nullptr;
    return result;
}

// Returns a group the caller owns, or null when nothing was imported. The unique_ptr owns the
// group until the end; s.result only borrows it, which is why the failing exits clear it before
// the group is destroyed.
Shape* GerberTranslator::ImportFile(const char* data, size_t size)
{
    QElapsedTimer timer;
    timer.start();
    auto group = std::make_unique<GroupShape>();
    s.result = group.get();
    // A role given from outside wins. Otherwise the name gives a first guess, which a
    // file-function attribute met during the reading may replace, see HandleAttribute.
    if (roleKind != 0) {
        s.layerKind = roleKind;
        s.layerSide = roleSide;
        s.layerNumber = roleNumber;
    } else {
        GuessGerberLayerFromName(filePath, s.layerKind, s.layerSide, s.layerNumber);
    }
    SetLayer(s.layerKind, s.layerSide, s.layerNumber);
    parseLength = size;
    TokenizeGerber(data, size);
    // Has to come before the composition: an open path, region or step-and-repeat at the end of
    // the file still adds geometry.
    Finish();
    const qint64 parseMs = timer.elapsed();
    // Tested after the reading, because an attribute in the file may have switched the mode
    // through SetLayer.
    if (s.outlineMode && !s.cancelled) {
        FlushRun();
        ComposeRuns();
    }
    const qint64 composeMs = timer.elapsed() - parseMs;

    if (s.flashesSkipped || s.macroPrimitivesSkipped || s.arcsAsChords || s.srTiled)
        qDebug() << "Gerber import:" << s.flashesSkipped << "flashes skipped," << s.macroPrimitivesSkipped
                 << "macro primitives skipped," << s.arcsAsChords << "arcs drawn as chords," << s.srTiled
                 << "step/repeat blocks tiled";
    if (s.arcsFlattened) qDebug() << "Gerber:" << s.arcsFlattened << "arcs flattened";
    if (s.blocksDefined)
        qDebug() << "Gerber:" << s.blocksDefined << "block apertures defined," << s.blockFlashes
                 << "block flashes";
    if (s.knockoutsComposited || s.knockoutsSkipped)
        qDebug() << "Gerber:" << s.knockoutsComposited << "%KO% rectangles composited," << s.knockoutsSkipped
                 << "skipped (border form is not implemented)";
    qDebug() << "Gerber:" << (s.outlineMode ? "outline" : "centerline") << "mode,"
             << "parse" << parseMs << "ms, composite" << composeMs << "ms," << s.clearRuns << "clear runs,"
             << group->CountDescendants() << "shapes,"
             << (GerberLayerDescription(s.layerKind, s.layerSide, s.layerNumber)
                    + QStringLiteral(" -> KX layer %1").arg(FindPaletteIndex(s.layerColour, true)));
    if (s.negativeImage)
        qDebug() << "Gerber: WARNING - this file declares NEGATIVE image polarity,"
                 << "so the imported shapes are the complement of the intended"
                 << "material.  Inverting needs a boundary (the profile layer or a"
                 << "box) and a boolean difference.";
    // Tested before the plain cancelled case below, since Fail sets both: this way the user gets
    // the message that names the line.
    if (!s.error.isEmpty()) {
        ReportCritical(QCoreApplication::translate("GerberTranslator", "Gerber Import"), s.error);
        s.result = nullptr;
        layerMap = ImportLayerMap();
        return nullptr;
    }
    // Losing some macro statements does not end the import. If shapes remain, it is a warning; if
    // the group is empty, the same text becomes a critical report saying nothing was imported.
    if (s.macroNestedTooDeep > 0 && !s.cancelled) {
        const QString text = QCoreApplication::translate("GerberTranslator",
            "%n aperture macro statement(s) nest parentheses more than %L1 levels deep; they were left out.",
            nullptr, s.macroNestedTooDeep)
                                 .arg(MaxMacroNesting);
        const QString title = QCoreApplication::translate("GerberTranslator", "Gerber Import");
        if (group->CountDescendants() > 0)
            ReportWarning(title, text);
        else
            ReportCritical(title,
                text + QLatin1Char('\n')
                    + QCoreApplication::translate("GerberTranslator", "Nothing was imported."));
    }
    // A board the budget stopped is not composed from the part that was
    // read: the budget's end says that nothing was imported.
    if (s.cancelled || s.overBudget || group->CountDescendants() == 0) {
        s.result = nullptr;
        layerMap = ImportLayerMap();
        return nullptr;
    }
    const Rect2 b = group->GetBounds();
    qDebug().noquote() << QString::asprintf(
        "Gerber: extent  min %.3f %.3f  max %.3f %.3f mm", b.x, b.y, b.x + b.width, b.y + b.height);
    // Written as a negated "not larger" so that a NaN extent is refused too. The bounds are still
    // those of the untransformed group; the image matrix is applied further down.
    if (!(b.width <= MaxExtent && b.height <= MaxExtent)) {
        ReportCritical(QCoreApplication::translate("GerberTranslator", "Gerber Import"),
            QCoreApplication::translate("GerberTranslator",
                "The board is %1 by %2 mm, larger than a board can be (%3 mm); nothing was imported.")
                .arg(double(b.width), 0, 'f', 0)
                .arg(double(b.height), 0, 'f', 0)
                .arg(MaxExtent));
        s.result = nullptr;
        layerMap = ImportLayerMap();
        return nullptr;
    }
    layerMap.AssignLayers();
    if (!s.outlineMode) JoinCenterlinePaths();
    // Image commands and the mirror preference go into the group's transform, leaving the points
    // of the shapes as they were read.
    Matrix2 m = s.imageMatrixSet ? s.imageMatrix : Matrix2();
    if (const Preferences* prefs = theApp.preferences) {
        // Maps the point (1, 1) to learn the preference from the signs: a result of (1, -1) flips
        // only the vertical axis.
        const QPointF mirror = prefs->MirrorPoint(QPointF(1, 1));
        if (mirror.x() < 0) m.m11 = -m.m11;
        if (mirror.y() < 0) m.m22 = -m.m22;
    }
    group->SetTransform(m);
    group->InvalidateAll();
    s.result = nullptr;
    // Ownership passes to the caller here; s.result was cleared first so the state keeps no
    // pointer to a group it does not control.
    return group.release();
}

// Closes what the file left open, from the inside out: the path goes into its region, the region
// into the drawing, and only then is the step-and-repeat closed, so that it includes them.
void GerberTranslator::Finish()
{
    FlushOpenPath(s.regionMode);
    if (s.regionMode) CloseRegion();
    CloseStepRepeat();
    // The body of a block that never ended is dropped as text; its commands are not carried out.
    if (s.blockDepth > 0) {
        qDebug() << "Gerber: WARNING - unterminated %AB% block at end of file," << s.blockDepth
                 << "level(s) deep";
        s.blockDepth = 0;
        s.blockText.clear();
    }
    // Prototypes serve block flashes, and none can follow once the reading is over. Clearing the
    // lists keeps the destructor from deleting the same shapes again.
    for (GerberBlockAperture& b : s.blocks) {
        qDeleteAll(b.prototypes);
        b.prototypes.clear();
    }
}

void GerberTranslator::SetLayerRole(int kind, int side, int number)
{
    roleKind = kind;
    roleSide = side;
    roleNumber = number;
}

// Also chooses the import mode: profile and fabrication layers become centre lines, while others,
// including an unknown kind, become filled outlines.
void GerberTranslator::SetLayer(int kind, int side, int number)
{
    s.layerKind = kind;
    s.layerSide = side;
    s.layerNumber = number;
    s.layerColour = GerberLayerColor(kind, side, number);
    s.outlineMode = kind != LayerProfile && kind != LayerFab;
}

// Holds the memory first, then spends the work: 2 paths with 10 points hold 2 * GridPathBytes + 10
// * GridPointBytes and spend 12. Once refused, later calls fail at once. Without a running import
// there is no budget and everything is granted, so the public methods work on their own.
bool GerberTranslator::Spend(qint64 paths, qint64 points)
{
    if (s.overBudget) return false;
    if (!budget) return true;
    if (budget->Hold(paths * GridPathBytes + points * GridPointBytes) && budget->Spend(paths + points))
        return true;
    // Two flags because they say different things: cancelled stops the loops, overBudget records
    // that the budget was the reason.
    s.overBudget = true;
    s.cancelled = true;
    return false;
}

bool GerberTranslator::SpendShapes(const ImportShapeCost& cost, qint64 copies)
{
    if (s.overBudget) return false;
    if (!budget) return true;
    if (budget->Hold(cost.Bytes() * copies) && budget->Spend(cost.Work() * copies)) return true;
    s.overBudget = true;
    s.cancelled = true;
    return false;
}

bool GerberTranslator::Spend(const ClipperLib::Paths& paths)
{
    qint64 points = 0;
    for (const ClipperLib::Path& p : paths)
        points += qint64(p.size());
    return Spend(qint64(paths.size()), points);
}

// Splits the text into "%...%" blocks, passed on whole with their inner '*', and words ending in
// '*'. A missing terminator makes the rest of the data the last command. Block bodies come through
// here again with a nesting level above 0.
void GerberTranslator::TokenizeGerber(const char* data, size_t length)
{
    size_t pos = 0;
    int commands = 0;
    // Line breaks before pos, for the line an error names.
    size_t counted = 0;
    while (pos < length && !s.cancelled) {
        const char c = data[pos];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            ++pos;
            continue;
        }
        // Only the outermost reading counts lines. A block body has its own positions, so errors
        // inside it name the line of the command that led to it.
        if (s.nestingLevel == 0) {
            for (const char* q = data + counted; q < data + pos;) {
                const void* found = std::memchr(q, '\n', size_t(data + pos - q));
                if (!found) break;
                ++s.line;
                q = static_cast<const char*>(found) + 1;
            }
            counted = pos;
        }
        QByteArray text;
        bool extended = false;
        if (c == '%') {
            const void* end = std::memchr(data + pos + 1, '%', length - pos - 1);
            const size_t stop = end ? size_t(static_cast<const char*>(end) - data) : length;
            text = QByteArray(data + pos + 1, qsizetype(stop - pos - 1));
            pos = end ? stop + 1 : length;
            extended = true;
        } else {
            const void* end = std::memchr(data + pos, '*', length - pos);
            const size_t stop = end ? size_t(static_cast<const char*>(end) - data) : length;
            text = QByteArray(data + pos, qsizetype(stop - pos));
            pos = end ? stop + 1 : length;
        }
        // Block collection sees each command first; when it returns true the command is not
        // carried out here.
        if (!CollectBlockAperture(text, extended)) {
            if (extended)
                ExtendedCommand(text);
            else
                WordCommand(text);
        }
        // The reading is the first half of the import's progress; block
        // bodies read inside it leave the position where the file is.
        if (++commands % 4096 == 0 && s.nestingLevel == 0 && budget) {
            // At the outer level the position runs from 0 to 500 of 1000: halfway through the file
            // it stands at 250. Asking once in 4096 commands keeps the check cheap; the other
            // commands spend one unit of work each.
            const size_t total = parseLength ? parseLength : length;
            budget->SetPosition(qint64(double(pos) * 500.0 / double(total)), 1000);
            if (!budget->Ask()) s.cancelled = true;
        } else if (budget && !budget->Spend(1)) {
            s.overBudget = s.cancelled = true;
        }
    }
}

// Acts on the text before the first '*'. AM is the exception and gets the whole block, because its
// macro statements are themselves separated by '*'.
void GerberTranslator::ExtendedCommand(const QByteArray& block)
{
    const QByteArray first = block.left(block.indexOf('*') < 0 ? block.size() : block.indexOf('*')).trimmed();
    if (first.size() < 2) return;
    const QByteArray cmd = first.left(2);
    const QByteArray arg = first.mid(2);
    if (cmd == "FS") {
        s.formatGiven = true;
        // "LAX24Y24" clears trailingZeros, skips the A, then sets 2 integer and 4 decimal digits
        // for each axis. The bound i + 2 keeps a cut-off X or Y from reading past the end.
        for (qsizetype i = 0; i < arg.size(); ++i) {
            const char c = arg[i];
            if (c == 'L')
                s.trailingZeros = false;
            else if (c == 'T')
                s.trailingZeros = true;
            else if ((c == 'X' || c == 'Y') && i + 2 < arg.size()) {
                const int axis = c == 'X' ? 0 : 1;
                s.formatInt[axis] = FormatDigit(arg[i + 1]);
                s.formatDec[axis] = FormatDigit(arg[i + 2]);
                i += 2;
            }
        }
    } else if (cmd == "MO") {
        if (arg.startsWith("IN"))
            s.unitScale = 25.4;
        else if (arg.startsWith("MM"))
            s.unitScale = 1.0;
    } else if (cmd == "AD") {
        DefineAperture(arg);
    } else if (cmd == "AM") {
        GerberMacro macro;
        if (ParseApertureMacro(macro, block.trimmed())) s.macros[macro.name] = macro;
    } else if (cmd == "LP") {
        const bool dark = !arg.startsWith('C');
        // Repeating the polarity already in force does nothing, so it does not split a run. A real
        // change ends the run first, since a run carries a single polarity and the order of dark
        // and clear decides the picture.
        if (dark != s.polarityDark) {
            // A draw made under the old polarity keeps it.
            if (!s.regionMode) FlushOpenPath(false);
            FlushRun();
            s.polarityDark = dark;
            if (!dark) ++s.clearRuns;
        }
    } else if (cmd == "IP") {
        if (arg.startsWith("Neg") || arg.startsWith("NEG"))
            s.negativeImage = true;
        else if (arg.startsWith("Pos") || arg.startsWith("POS"))
            s.negativeImage = false;
    } else if (cmd == "LM" || cmd == "LR" || cmd == "LS") {
        LoadTransform(cmd, arg);
    } else if (cmd == "MI" || cmd == "OF" || cmd == "SF" || cmd == "AS") {
        ImageTransform(cmd, arg);
    } else if (cmd == "SR") {
        BeginStepRepeat(arg);
    } else if (cmd == "KO") {
        AddKnockout(arg);
    } else if (cmd == "TF" || cmd == "TA" || cmd == "TO" || cmd == "TD") {
        HandleAttribute(first);
    }
}

// The matrix is rebuilt from the stored mirror, rotation and scale each time, in that fixed order,
// so the order in which LM, LR and LS arrive does not matter and each replaces only its own part.
void GerberTranslator::LoadTransform(const QByteArray& cmd, const QByteArray& arg)
{
    // What was drawn so far must be handled before the matrix changes, or earlier tracks would
    // take on the new transform.
    FlushOpenPath(s.regionMode);
    if (s.outlineMode) StrokeTracks();
    if (cmd == "LM") {
        // Both flags are set anew: "X" also ends a mirror in Y, and "N" ends both.
        s.loadMirrorX = arg == "X" || arg == "XY";
        s.loadMirrorY = arg == "Y" || arg == "XY";
    } else if (cmd == "LR") {
        s.loadRotation = arg.toDouble();
    } else {
        const double v = arg.toDouble();
        // A scale of zero or less, or text that is not a number, leaves the previous scale in
        // force.
        if (v > 0) s.loadScale = v;
    }
    Matrix2 m;
    if (s.loadMirrorX) m.m11 = -m.m11;
    if (s.loadMirrorY) m.m22 = -m.m22;
    if (s.loadRotation != 0) {
        const double r = s.loadRotation * Pi / 180.0;
        const Matrix2 rot(
            float(std::cos(r)), float(std::sin(r)), float(-std::sin(r)), float(std::cos(r)), 0, 0);
        m = Matrix2::Multiply(m, rot);
    }
    if (s.loadScale != 1) m = Matrix2::Multiply(m, Matrix2(float(s.loadScale)));
    s.loadMatrix = m;
    // While false, ToClipperPath skips mapping its points.
    s.loadActive = s.loadMirrorX || s.loadMirrorY || s.loadRotation != 0 || s.loadScale != 1;
}

// Unlike the load transform, this adds up on one matrix for the whole image: a second mirror of
// the same axis undoes the first, and two offsets sum.
void GerberTranslator::ImageTransform(const QByteArray& cmd, const QByteArray& arg)
{
    const QMap<char, QByteArray> w = LetterWords(arg);
    const double a = w.value('A').toDouble();
    const double b = w.value('B').toDouble();
    Matrix2& m = s.imageMatrix;
    if (cmd == "MI") {
        if (a != 0) m.m11 = -m.m11;
        if (b != 0) m.m22 = -m.m22;
    } else if (cmd == "SF") {
        if (a > 0) m.m11 = float(m.m11 * a);
        if (b > 0) m.m22 = float(m.m22 * b);
    } else if (cmd == "OF") {
        // Offsets are in file units, so the unit in force when the command is read decides: 1
        // becomes 25.4 mm in inches.
        m.dx = float(m.dx + a * s.unitScale);
        m.dy = float(m.dy + b * s.unitScale);
    } else if (arg.contains("AYBX")) {
        m.m11 = 0;
        m.m12 = 1;
        m.m21 = 1;
        m.m22 = 0;
    }
    s.imageMatrixSet = true;
}

float GerberTranslator::ParseCoordinate(const QByteArray& text, int axis) const
{
    return float(ParseCoordinateValue(text, axis));
}

// A number with a decimal point is taken as written; otherwise the format places the point. With
// format 2.4 in millimetres, "15" is 0.0015, but with trailingZeros set it is filled up to
// "150000" and means 15. The sign is taken off first so it does not count as a digit.
double GerberTranslator::ParseCoordinateValue(const QByteArray& text, int axis) const
{
    if (text.isEmpty()) return 0;
    if (text.contains('.')) return text.toDouble() * s.unitScale;
    QByteArray digits = text;
    double sign = 1;
    if (digits.startsWith('-')) {
        sign = -1;
        digits.remove(0, 1);
    } else if (digits.startsWith('+')) {
        digits.remove(0, 1);
    }
    const int want = s.formatInt[axis] + s.formatDec[axis];
    if (s.trailingZeros)
        while (digits.size() < want)
            digits.append('0');
    double v = digits.toDouble();
    for (int i = 0; i < s.formatDec[axis]; ++i)
        v /= 10.0;
    return v * sign * s.unitScale;
}

double GerberTranslator::ReadCoordinate(const QByteArray& text, int axis, char letter)
{
    if (text.isEmpty()) return 0;
    const QString word = QLatin1Char(letter) + QString::fromLatin1(text.left(40));
    // Without a format statement the digit counts are only defaults, so they are not used to
    // refuse a coordinate.
    if (!text.contains('.') && s.formatGiven) {
        // Leading zeros say nothing; the digits that carry the value must fit
        // the format.
        qsizetype first = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
        const qsizetype signedFrom = first;
        // With format 2.4, "0001500" counts as the four digits "1500" and fits. The last digit is
        // kept even when it is zero. With trailingZeros set, leading zeros hold the place of the
        // value and are counted.
        if (!s.trailingZeros)
            while (first < text.size() - 1 && text[first] == '0')
                ++first;
        const qsizetype digits = text.size() - (s.trailingZeros ? signedFrom : first);
        const int allowed = s.formatInt[axis] + s.formatDec[axis];
        if (allowed > 0 && digits > allowed) {
            Fail(QCoreApplication::translate("GerberTranslator",
                "Line %1: the coordinate %2 has more digits than the file's number format (%3.%4) holds; "
                "nothing was imported.")
                     .arg(s.line)
                     .arg(word)
                     .arg(s.formatInt[axis])
                     .arg(s.formatDec[axis]));
            return 0;
        }
    }
    const double v = ParseCoordinateValue(text, axis);
    // Negated so that a NaN fails as well.
    if (!(std::fabs(v) <= MaxExtent)) {
        Fail(QCoreApplication::translate("GerberTranslator",
            "Line %1: the coordinate %2 lies farther from the origin than a board reaches (%3 mm); nothing "
            "was imported.")
                 .arg(s.line)
                 .arg(word)
                 .arg(MaxExtent));
        return 0;
    }
    // Single precision, as ParseCoordinate gives it.
    return double(float(v));
}

// Scans all the words first and draws afterwards, because the D code usually follows the
// coordinates it applies to. G codes take effect during the scan, so a unit change already applies
// to coordinates later in the same command.
void GerberTranslator::WordCommand(const QByteArray& raw)
{
    const QByteArray cmd = raw.trimmed();
    if (cmd.isEmpty()) return;
    if ((cmd[0] == 'G' || cmd[0] == 'g')) {
        qsizetype j = 1;
        while (j < cmd.size() && IsNumberChar(cmd[j]))
            ++j;
        // A comment must leave before the scan, or its letters would be read as words. Text after
        // "#@!" carries an attribute, which is handled like one in a "%TF" block.
        if (cmd.mid(1, j - 1).toInt() == 4) {
            const qsizetype at = cmd.indexOf("#@!");
            if (at >= 0) HandleAttribute(cmd.mid(at + 3).trimmed());
            return;
        }
    }
    int op = 0;
    int aperture = -1;
    // Starts from the current point, so an axis the command does not mention keeps its value.
    DPoint2 p = s.current;
    double i = 0, j = 0;
    bool haveI = false, haveJ = false, haveXY = false;
    for (qsizetype k = 0; k < cmd.size();) {
        const char c = cmd[k];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++k;
            continue;
        }
        qsizetype e = k + 1;
        while (e < cmd.size() && IsNumberChar(cmd[e]))
            ++e;
        const QByteArray num = cmd.mid(k + 1, e - k - 1);
        k = e;
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'D': {
            const int d = num.toInt();
            // D codes below 10 are operations (1 draw, 2 move, 3 flash); from 10 up they select an
            // aperture.
            if (d < 10)
                op = d;
            else
                aperture = d;
            break;
        }
        case 'G': {
            switch (num.toInt()) {
            case 1:
                s.interpolation = 1;
                break;
            case 2:
                s.interpolation = 2;
                break;
            case 3:
                s.interpolation = 3;
                break;
            case 36:
                // The path open so far is a track and must be flushed as such before regionMode
                // turns later paths into contours.
                FlushOpenPath(false);
                s.regionMode = true;
                s.regionContours.clear();
                break;
            case 37:
                CloseRegion();
                break;
            case 70:
                s.unitScale = 25.4;
                break;
            case 71:
                s.unitScale = 1.0;
                break;
            case 74:
                s.multiQuadrant = false;
                break;
            case 75:
                s.multiQuadrant = true;
                break;
            default:
                break;
            }
            break;
        }
        case 'X':
            p.x = ReadCoordinate(num, 0, 'X');
            haveXY = true;
            break;
        case 'Y':
            p.y = ReadCoordinate(num, 1, 'Y');
            haveXY = true;
            break;
        case 'I':
            i = ReadCoordinate(num, 0, 'I');
            haveI = true;
            break;
        case 'J':
            j = ReadCoordinate(num, 1, 'J');
            haveJ = true;
            break;
        default:
            break;
        }
    }
    // A coordinate that failed was returned as 0; leaving here keeps that false point from being
    // drawn.
    if (s.cancelled) return;
    if (aperture >= 0 && aperture != s.currentAperture) {
        // Draws already in the open path belong to the old aperture, so they are flushed before it
        // changes. A region contour stays open.
        if (!s.regionMode) FlushOpenPath(false);
        s.currentAperture = aperture;
    }
    const double moved = std::hypot(p.x - s.current.x, p.y - s.current.y);
    if (op == 1) {
        if (s.openPath.isEmpty()) s.openPath.append(s.current);
        if (s.interpolation == 1 || (!haveI && !haveJ)) {
            // A draw that does not move still paints the aperture once.
            if (moved > 1e-6 || s.openPath.size() == 1) s.openPath.append(p);
        } else if (s.multiQuadrant) {
            AppendArcByCenter(s.current, p, DPoint2(i, j), s.interpolation == 3);
            ++s.arcsFlattened;
            s.pathHasArc = true;
        } else if (FindQuadrantArcCentre(s.current, p, i, j, s.interpolation == 3)) {
            ++s.arcsFlattened;
            s.pathHasArc = true;
        } else {
            // When no quadrant centre fits, the straight chord keeps the path connected, and the
            // log counts it.
            s.openPath.append(p);
            ++s.arcsAsChords;
        }
        s.current = p;
    } else if (op == 2) {
        // A move to where the tool already is does not break a track, so draws on both sides of it
        // stay one path. In a region a move always ends the contour.
        if (!s.regionMode && moved <= 1e-6) return;
        FlushOpenPath(s.regionMode);
        s.current = p;
    } else if (op == 3) {
        Flash(p);
    } else if (haveXY) {
        s.current = p;
    }
}

// Adds the points after the start, which the open path already holds. The end goes in exactly as
// given, not computed, so rounding leaves no gap to the next draw.
void GerberTranslator::AppendArcByCenter(
    const DPoint2& start, const DPoint2& end, const DPoint2& offset, bool ccw)
{
    const DPoint2 c(start.x + offset.x, start.y + offset.y);
    const double r = std::hypot(start.x - c.x, start.y - c.y);
    if (r <= 1e-6) {
        s.openPath.append(end);
        return;
    }
    const double a0 = std::atan2(start.y - c.y, start.x - c.x);
    const double a1 = std::atan2(end.y - c.y, end.x - c.x);
    double sweep = ccw ? a1 - a0 : a0 - a1;
    // A sweep of zero becomes a full turn: equal start and end points draw a whole circle.
    while (sweep <= 0)
        sweep += 2 * Pi;
    // The arc takes its share of the full circle's chords: radius 1 has 32, so a quarter turn gets
    // 8, that is 7 computed points and the end.
    const int n = int(std::ceil(GerberCircleSegments(r) * sweep / (2 * Pi)));
    if (n >= 2) {
        for (int k = 1; k < n; ++k) {
            const double a = a0 + (ccw ? 1 : -1) * sweep * k / n;
            s.openPath.append(DPoint2(c.x + r * std::cos(a), c.y + r * std::sin(a)));
        }
    }
    s.openPath.append(end);
}

// Single-quadrant offsets carry no sign, so the four sign combinations are tried and the arc is
// appended for the best one. From (1, 0) to (0, 1) counter-clockwise with i = 1 and j = 0, the
// centre (0, 0) fits with a quarter turn, while (2, 0) lies about 2.24 from the end against a
// radius of 1 and drops out. Returns false, with nothing appended, when none fits.
bool GerberTranslator::FindQuadrantArcCentre(
    const DPoint2& start, const DPoint2& end, double i, double j, bool ccw)
{
    i = std::abs(i);
    j = std::abs(j);
    const DPoint2 candidates[4] = { { start.x - i, start.y - j }, { start.x + i, start.y - j },
        { start.x - i, start.y + j }, { start.x + i, start.y + j } };
    int best = -1;
    double bestDiff = 0;
    for (int k = 0; k < 4; ++k) {
        const DPoint2& c = candidates[k];
        const double r = std::hypot(start.x - c.x, start.y - c.y);
        if (r <= 1e-9) continue;
        const double diff = std::abs(std::hypot(end.x - c.x, end.y - c.y) - r);
        // The end may miss the circle by up to 1% of the radius, which allows for coordinates
        // rounded in the file.
        if (diff > 0.01 * r) continue;
        const double a0 = std::atan2(start.y - c.y, start.x - c.x);
        const double a1 = std::atan2(end.y - c.y, end.x - c.x);
        double sweep = ccw ? a1 - a0 : a0 - a1;
        while (sweep < 0)
            sweep += 6.2831854820251465;
        while (sweep >= 6.2831854820251465)
            sweep -= 6.2831854820251465;
        // The sweep may exceed a quarter turn by a hair, for the same rounding; a sweep of
        // practically nothing is refused.
        if (sweep > 1.5708963705062866 || sweep < 1e-9) continue;
        if (best < 0 || diff < bestDiff) {
            best = k;
            bestDiff = diff;
        }
    }
    if (best < 0) return false;
    AppendArcByCenter(start, end, DPoint2(candidates[best].x - start.x, candidates[best].y - start.y), ccw);
    return true;
}

// Rounds to the nearest of 4096 steps per millimetre: 0.1 mm is 409.6 and becomes 410. After a
// failure it returns 0, and callers run on with that value, but the recorded error discards the
// whole import.
ClipperLib::cInt GerberTranslator::ToGrid(double mm)
{
    // Coordinates and apertures are held to MaxExtent as they are read;
    // what lies much farther comes of load scales, repeats and macros that
    // multiply them, and the clipper's integers would overflow on it.
    constexpr double reach = 4 * MaxExtent;
    if (!(std::fabs(mm) <= reach)) {
        Fail(QCoreApplication::translate("GerberTranslator",
            "Line %1: the drawing reaches %2 mm from the origin, farther than a board can (%3 mm); "
            "nothing was imported.")
                 .arg(s.line)
                 .arg(std::fabs(mm), 0, 'g', 6)
                 .arg(MaxExtent));
        return 0;
    }
    return ClipperLib::cInt(std::llround(mm * GridScale));
}

// Keeps the first error, because those that follow may only be its consequences. It does not
// throw: the caller carries on until s.cancelled is next tested.
void GerberTranslator::Fail(const QString& text)
{
    if (s.error.isEmpty()) s.error = text;
    s.cancelled = true;
}

ClipperLib::Path GerberTranslator::ToClipperPathRaw(const QList<DPoint2>& points, const DPoint2& offset)
{
    ClipperLib::Path path;
    path.reserve(size_t(points.size()));
    for (const DPoint2& p : points)
        path.emplace_back(ToGrid(p.x + offset.x), ToGrid(p.y + offset.y), -1);
    return path;
}

// The load matrix moves the points but not the offset, so a flash is scaled or turned about its
// own flash point. With scale 2, the point (1, 0) at offset (10, 0) lands at 12, not 22.
ClipperLib::Path GerberTranslator::ToClipperPath(const QList<DPoint2>& points, const DPoint2& offset)
{
    if (!s.loadActive) return ToClipperPathRaw(points, offset);
    QList<DPoint2> moved;
    moved.reserve(points.size());
    for (const DPoint2& p : points)
        moved.append(s.loadMatrix.Map(p));
    return ToClipperPathRaw(moved, offset);
}

void GerberTranslator::HandleAttribute(const QByteArray& text)
{
    // Takes the text behind the attribute's name and comma and cuts it at a '*'. Both names tested
    // below are 16 characters long with their comma.
    auto value = [&](int skip) {
        QByteArray v = text.mid(skip);
        const qsizetype star = v.indexOf('*');
        if (star >= 0) v.truncate(star);
        return v.trimmed();
    };
    if (text.startsWith("TF.FileFunction,")) {
        int kind = 0, side = 0, number = 0;
        // A recognised function replaces the guess from the file name and may switch between
        // outline and centre-line mode, but it yields to a role set through SetLayerRole.
        if (GerberLayerFunction(value(16), kind, side, number) && roleKind == 0) SetLayer(kind, side, number);
    } else if (text.startsWith("TF.FilePolarity,")) {
        const QByteArray v = value(16);
        if (v.startsWith("Neg") || v.startsWith("NEG"))
            s.negativeImage = true;
        else if (v.startsWith("Pos") || v.startsWith("POS"))
            s.negativeImage = false;
    }
}
