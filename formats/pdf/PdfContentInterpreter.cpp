/*
 * Turns PDF page content, form XObjects and Illustrator path lines into shapes. Page bytes go
 * through Run and ReadContent, which hands each operator to Execute at once; a form's operators
 * are first recorded, kept by object id and replayed by RunParsed whenever the form is drawn.
 * Illustrator lines reach the same Execute through ParsePathLine, with stricter operand rules.
 * Path operators gather unpainted paths in pending, a paint operator moves them to the innermost
 * entry of levels, and Finish hands the outermost level's shapes to the caller's group. Work and
 * memory are charged to an optional budget; once it refuses, the stopped flag makes the loops and
 * later charges give up.
 */
#include "formats/pdf/PdfContentInterpreter.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/pdf/PdfFont.h"
#include "formats/pdf/PdfImages.h"
#include "formats/pdf/PdfStreams.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportLayerMap.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"

#include <QCryptographicHash>
#include <QDebug>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

namespace {

// Points to millimetres.
constexpr float PointMm = 25.4f / 72.0f;

// Segments and curves shorter than this (millimetres) are degenerate.
constexpr float SegmentTolerance = 0.0025f;

// An operator of at most four letters as one number, for the chains of
// Execute and TextOperator to compare as numbers: a form drawn a million
// times runs them for every operator it holds. Longer names give 0, which
// no short name gives.
constexpr uint32_t OperatorCode(std::string_view name)
{
    if (name.size() > 4) return 0;
    uint32_t code = 0;
    // Packs the letters as base-256 digits, first letter highest: "cm" is 99 * 256 + 109 = 25453.
    // Order counts, so "mc" gives another number.
    for (const char ch : name)
        code = code << 8 | uint32_t(static_cast<unsigned char>(ch));
    return code;
}

// Being consteval, the literal costs nothing at run time. A literal of more than four letters
// would become 0 and so match every long operator name, which is why "curveto" is compared as text
// in Execute.
consteval uint32_t operator""_op(const char* name, size_t size)
{
    return OperatorCode(std::string_view(name, size));
}

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance of p from the segment a b.
float SegmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // The projection of p on the line, as a fraction of the segment; a segment of no length uses 0
    // and so measures to a, avoiding a division by zero. For a = (0,0), b = (10,0), p = (13,4) it
    // is 1.3, clamped to 1 below, and the result is the distance 5 to b.
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, Point2(a.x + t * dx, a.y + t * dy));
}

// Anything that is not a number reads as 0, so a damaged matrix entry does not raise an error.
double Number(QPDFObjectHandle o)
{
    return o.isNumber() ? o.getNumericValue() : 0.0;
}

// The count of values picks the model: four or more are CMYK, three RGB, one or two a grey from
// the first value, none black. Values are clamped to 0..1 first. CMYK 0 1 1 0.5 gives k = 0.5 and
// so red 0.5, green 0, blue 0.
QColor ColourOf(const std::vector<double>& v)
{
    auto c = [](double x) { return std::clamp(x, 0.0, 1.0); };
    if (v.size() >= 4) {
        const double k = 1.0 - c(v[3]);
        return QColor::fromRgbF(
            float((1.0 - c(v[0])) * k), float((1.0 - c(v[1])) * k), float((1.0 - c(v[2])) * k));
    }
    if (v.size() == 3) return QColor::fromRgbF(float(c(v[0])), float(c(v[1])), float(c(v[2])));
    if (v.size() >= 1) return QColor::fromRgbF(float(c(v[0])), float(c(v[0])), float(c(v[0])));
    return QColor(Qt::black);
}

// The number of colour components of a colour space; 0 for a pattern or a
// space whose colours cannot be mapped here.
int ComponentsOf(const std::string& name, QPDFObjectHandle resources)
{
    // The name stands for itself unless the resources' /ColorSpace dictionary defines it, in which
    // case the definition is examined instead. That lets both "/DeviceRGB" and a page's own name
    // for an ICC space be answered here.
    QPDFObjectHandle space = QPDFObjectHandle::newName(name);
    if (resources.isDictionary()) {
        QPDFObjectHandle named = PdfDictValue(resources, "/ColorSpace");
        if (named.isDictionary() && named.hasKey(name)) space = named.getKey(name);
    }
    std::string family;
    QPDFObjectHandle arg;
    if (space.isName()) {
        family = space.getName();
    } else if (space.isArray() && space.getArrayNItems() > 0 && space.getArrayItem(0).isName()) {
        family = space.getArrayItem(0).getName();
        if (space.getArrayNItems() > 1) arg = space.getArrayItem(1);
    }
    if (family == "/DeviceGray" || family == "/G" || family == "/CalGray") return 1;
    if (family == "/DeviceRGB" || family == "/RGB" || family == "/CalRGB" || family == "/Lab") return 3;
    if (family == "/DeviceCMYK" || family == "/CMYK") return 4;
    if (family == "/ICCBased" && arg.isStream()) {
        // An ICC space states its component count in /N; without a readable one it is taken as
        // three, like RGB.
        QPDFObjectHandle n = arg.getDict().getKey("/N");
        if (n.isInteger()) return int(n.getIntValue());
        return 3;
    }
    // With 0, SetColour ignores the operands of a later sc or scn, so the black that cs put in
    // place stays, and StoredSamples cannot work out a row length.
    return 0;
}

PdfOperand LineOperand(const std::string& token)
{
    PdfOperand operand;
    operand.text = token;
    double value = 0.0;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (!token.empty() && *begin == '+') ++begin;
    // The token is a number only when all of it is read, so "12" is one and "12x" is not. The plus
    // sign is stepped over above because from_chars does not accept one.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc() && ptr == end && begin != end) {
        operand.kind = PdfOperand::Number;
        operand.number = value;
    } else if (token[0] == '/') {
        operand.kind = PdfOperand::Name;
    } else if (token[0] == '(') {
        operand.kind = PdfOperand::String;
    }
    return operand;
}

// Inline images abbreviate their keys and some values.
std::string InlineKey(const std::string& key)
{
    static const std::pair<const char*, const char*> keys[] = {
        { "/W", "/Width" },
        { "/H", "/Height" },
        { "/BPC", "/BitsPerComponent" },
        { "/CS", "/ColorSpace" },
        { "/F", "/Filter" },
        { "/DP", "/DecodeParms" },
        { "/IM", "/ImageMask" },
        { "/D", "/Decode" },
        { "/I", "/Interpolate" },
    };
    // Keys already written in full, and keys not in the table, come back unchanged, so the caller
    // may pass either spelling.
    for (const auto& [shortKey, longKey] : keys)
        if (key == shortKey) return longKey;
    return key;
}

// Expects the key already expanded by InlineKey: given "/CS" or "/F" it would change nothing.
// Filter arrays are expanded element by element through recursion; a colour space array only in
// its direct elements, so [/I /RGB 255 ...] becomes [/Indexed /DeviceRGB 255 ...].
QPDFObjectHandle InlineValue(const std::string& key, QPDFObjectHandle value)
{
    if (key == "/Filter") {
        if (value.isName()) return QPDFObjectHandle::newName(PdfFilterName(value.getName()));
        if (value.isArray()) {
            QPDFObjectHandle names = QPDFObjectHandle::newArray();
            for (int i = 0; i < value.getArrayNItems(); ++i)
                names.appendItem(InlineValue(key, value.getArrayItem(i)));
            return names;
        }
    }
    if (key == "/ColorSpace") {
        auto expand = [](QPDFObjectHandle o) {
            if (!o.isName()) return o;
            const std::string n = o.getName();
            if (n == "/G") return QPDFObjectHandle::newName("/DeviceGray");
            if (n == "/RGB") return QPDFObjectHandle::newName("/DeviceRGB");
            if (n == "/CMYK") return QPDFObjectHandle::newName("/DeviceCMYK");
            if (n == "/I") return QPDFObjectHandle::newName("/Indexed");
            return o;
        };
        if (value.isArray()) {
            QPDFObjectHandle items = QPDFObjectHandle::newArray();
            for (int i = 0; i < value.getArrayNItems(); ++i)
                items.appendItem(expand(value.getArrayItem(i)));
            return items;
        }
        return expand(value);
    }
    return value;
}

} // namespace

// Splits a line into at most the given number of tokens, keeping a parenthesised string and a <<
// >> dictionary each as one token. White space separates tokens, and a slash starts a new one even
// without a space: "0 0 m/Name" gives "0", "0", "m" and "/Name". No token is empty, which lets
// ParsePathLine look at the first character of each.
std::vector<std::string> TokenizeContentLine(const QByteArray& line, size_t most)
{
    std::vector<std::string> tokens;
    const char* p = line.constData();
    const char* end = p + line.size();
    auto space
        = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
    while (p < end && tokens.size() < most) {
        if (space(*p)) {
            ++p;
            continue;
        }
        std::string token;
        if (*p == '(') {
            // One string, its escaped parentheses plain.
            int depth = 0;
            // Depth counts nested parentheses, so "(a (b) c)" ends at its last one. An escaped
            // parenthesis loses its backslash and leaves the depth alone; other escapes keep their
            // backslash. A string that is not closed takes the rest of the line.
            while (p < end) {
                if (*p == '\\' && p + 1 < end && (p[1] == '(' || p[1] == ')')) {
                    token += p[1];
                    p += 2;
                    continue;
                }
                token += *p;
                if (*p == '(') ++depth;
                if (*p == ')' && --depth == 0) {
                    ++p;
                    break;
                }
                ++p;
            }
        } else if (*p == '<' && p + 1 < end && p[1] == '<') {
            // The token ends at the first '>' found, together with a second one directly behind
            // it. With no '>' at all it runs to the end of the line.
            const char* close = std::find(p + 2, end, '>');
            if (close < end && close + 1 < end && close[1] == '>') ++close;
            if (close < end) ++close;
            token.assign(p, close);
            p = close;
        } else {
            // The first character is taken whatever it is: a token may begin with the slash that
            // would end the loop below, and each pass must move forward.
            token += *p++;
            while (p < end && !space(*p) && *p != '/')
                token += *p++;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

PdfContentInterpreter::PdfContentInterpreter(ImportLayerMap& layerMap, PdfStreamDecoder* decoder)
    : layerMap(layerMap)
    , decoder(decoder)
{
    // The base level has to exist before any content is read, since AddShape and Paint use
    // levels.back() unchecked. Callers of CloseLevel make sure it is not the one closed.
    levels.emplace_back();
}

PdfContentInterpreter::~PdfContentInterpreter()
{
    // What the import made is freed with it: a budget shared with the
    // import that goes on gets its share back.
    for (PathShape* p : pending)
        Release(PathOverhead + PointBytes * p->Verts.list.size());
    // An entry may be null: a form whose content could not be used leaves one in the table.
    for (const auto& [id, content] : parsedForms)
        if (content) Release(content->bytes);
    // The base level is subtracted because the constructor adds it without holding LevelBytes for
    // it.
    Release(SavedStateBytes * qint64(saved.size()) + LevelBytes * qint64(levels.size() - 1) + inlineHeld);
    for (PathShape* p : pending)
        delete p;
    // These are shapes that Finish has not handed over; after Finish the base level is empty and
    // nothing is deleted twice.
    for (Level& level : levels)
        for (Shape* s : level.items)
            delete s;
}

// Ends the import: paths that no operator painted are deleted, and groups left open are closed
// into their parents until the base level remains. Returns how many top-level shapes the group
// received.
size_t PdfContentInterpreter::Finish(GroupShape* group)
{
    DropPath();
    while (levels.size() > 1)
        CloseLevel();
    const size_t count = levels.front().items.size();
    for (Shape* s : levels.front().items)
        group->AddChild(s, false);
    // The group has the shapes now. Without clearing the list the destructor would delete them as
    // well.
    levels.front().items.clear();
    return count;
}

bool PdfContentInterpreter::Cancelled() const
{
    // Tells a user's cancel from a stop for another reason, such as a limit reached; in that case
    // this is false although the import has stopped.
    return stopped && budget && budget->Reason() == ImportBudget::Stop::Cancelled;
}

// Charges work done. False means the caller must leave without doing the work; after the first
// refusal the budget is not asked again. Without a budget nothing is refused.
bool PdfContentInterpreter::Spend(qint64 units)
{
    if (stopped) return false;
    if (!budget || budget->Spend(units)) return true;
    Stop();
    return false;
}

// Charges memory that stays in use until Release gives it back, with the same refusal rule as
// Spend.
bool PdfContentInterpreter::Hold(qint64 bytes)
{
    if (stopped) return false;
    if (!budget || budget->Hold(bytes)) return true;
    Stop();
    return false;
}

void PdfContentInterpreter::Release(qint64 bytes)
{
    // Does not look at the stopped flag, unlike Hold: memory freed after a stop, for instance by
    // the destructor, still has to be returned to a budget that others share.
    if (budget) budget->Release(bytes);
}

void PdfContentInterpreter::Stop()
{
    // None of the methods here clears the flag again, so a stop lasts for the rest of this
    // interpreter's work.
    stopped = true;
}

bool PdfContentInterpreter::PictureFits(qint64 bytes)
{
    if (stopped) return false;
    if (!budget || budget->Pictures().Fits(bytes)) return true;
    // A picture that is too big is counted and left out, while the import goes on. That differs
    // from a refused Hold or Spend, which stops everything.
    ++imagesTooLarge;
    qDebug() << "Import: a picture needs" << bytes << "bytes to decode, more than the pictures have left";
    return false;
}

bool PdfContentInterpreter::HoldPicture(const QImage& stored)
{
    // The pixels are charged to the picture budget and the fixed header to the general one. Only
    // the second can make this false, so callers ask PictureFits beforehand about the size.
    if (budget) budget->Pictures().Hold(stored);
    return Hold(PictureBudget::HeaderBytes);
}

bool PdfContentInterpreter::HoldBitmap()
{
    return Hold(BitmapOverhead);
}

void PdfContentInterpreter::DeletePath(PathShape* path)
{
    // Has to come before the delete, because the amount is computed from the path's own vertex
    // list.
    Release(PathOverhead + PointBytes * path->Verts.list.size());
    delete path;
}

PathShape* PdfContentInterpreter::NewPath(const Point2& first)
{
    auto* path = new PathShape;
    path->AddVert(Map(first));
    // The path joins pending before its memory is charged. If Hold refuses, the path is still
    // reachable there, and DropPath or the destructor frees it.
    pending.push_back(path);
    Hold(PathOverhead + PointBytes);
    return path;
}

float PdfContentInterpreter::Arg(size_t i) const
{
    // Operands count from the operator backwards.
    if (operands.size() < i + 1) return 0.0f;
    // With operands 10 20 30, Arg(0) is 30 and Arg(2) is 10. Counting from the end lets page
    // content with surplus leading operands still read the right ones.
    return float(operands[operands.size() - 1 - i].number);
}

// Counts from the front, the opposite of Arg, and also gives 0 for an operand that is not there.
float PdfContentInterpreter::First(size_t i) const
{
    return i < operands.size() ? float(operands[i].number) : 0.0f;
}

// Content coordinates pass through the current matrix, then from points to millimetres with
// mirroring, then the origin is added in millimetres. With an identity matrix and canvasScale 1, x
// = 72 gives 25.4; mirrored with an origin of 210 it gives 184.6.
Point2 PdfContentInterpreter::Map(const Point2& p) const
{
    const Point2 q = state.ctm.Map(p);
    const float sx = canvasScale * PointMm * (mirrorX ? -1.0f : 1.0f);
    const float sy = canvasScale * PointMm * (mirrorY ? -1.0f : 1.0f);
    return Point2(q.x * sx + pageOrigin.x, q.y * sy + pageOrigin.y);
}

// The part of Map that follows the current matrix, as a matrix. The two must stay in step, or the
// glyphs ShowText places through this one would no longer line up with paths placed through Map.
Matrix2 PdfContentInterpreter::PageMatrix() const
{
    const float sx = canvasScale * PointMm * (mirrorX ? -1.0f : 1.0f);
    const float sy = canvasScale * PointMm * (mirrorY ? -1.0f : 1.0f);
    return Matrix2(sx, 0.0f, 0.0f, sy, pageOrigin.x, pageOrigin.y);
}

Matrix2 PdfContentInterpreter::ImageMatrix() const
{
    return state.ctm
        * Matrix2(PointMm * (mirrorX ? -1.0f : 1.0f), 0.0f, 0.0f, PointMm * (mirrorY ? -1.0f : 1.0f),
            pageOrigin.x, pageOrigin.y);
}

void PdfContentInterpreter::AddShape(Shape* shape)
{
    // Null is passed over, so a caller may hand on the result of a shape maker without checking
    // it.
    if (shape) levels.back().items.push_back(shape);
}

// Each move begins a PathShape of its own, so a painted path with three sub-paths yields three
// shapes. A move with nothing drawn after it leaves a path without segments, which Paint deletes.
void PdfContentInterpreter::MoveTo(const Point2& p)
{
    NewPath(p);
    // Both points are kept in content coordinates, while the path stores mapped ones. They are
    // mapped again when used, with the matrix in force at that time.
    current = start = p;
    closed = false;
}

PathShape* PdfContentInterpreter::OpenPath()
{
    // Drawing without a move first starts at the current point, so the functions that follow can
    // rely on a path with at least one vertex.
    if (pending.empty()) MoveTo(current);
    if (closed) {
        // Drawing on after a close starts a new sub-path at the start point.
        NewPath(start);
        closed = false;
    }
    return pending.back();
}

void PdfContentInterpreter::LineTo(const Point2& p)
{
    PathShape* path = OpenPath();
    const Point2 to = Map(p);
    // Moves on even when the segment is skipped below. The length is measured from the last stored
    // vertex, so tiny steps add up: with steps of 0.001 mm the first two add nothing and the
    // third, 0.003 mm away, is stored.
    current = p;
    // A segment shorter than the tolerance adds nothing.
    if (Distance(to, path->Verts.list.last().pos) <= SegmentTolerance) return;
    const int from = path->AddVert(to) - 1;
    path->AddPrim(Prim::Line, from, from + 1);
    Hold(PointBytes);
}

void PdfContentInterpreter::CurveTo(const Point2& c1, const Point2& c2, const Point2& end, bool simplify)
{
    PathShape* path = OpenPath();
    QList<Vert>& verts = path->Verts.list;
    // A curve is dropped when its controls and end all lie at its start, and becomes a line when
    // both controls lie on the chord. SegmentDistance measures to the segment and not to the
    // endless line, so a control beyond an end of the chord, 3 mm past it say, keeps the curve a
    // curve.
    if (simplify) {
        const Point2 from = verts.last().pos;
        const Point2 p1 = Map(c1), p2 = Map(c2), p3 = Map(end);
        if (Distance(p1, from) <= SegmentTolerance && Distance(p2, from) <= SegmentTolerance
            && Distance(p3, from) <= SegmentTolerance) {
            current = end;
            return;
        }
        // Controls on the chord make a straight line.
        if (SegmentDistance(p1, from, p3) <= SegmentTolerance
            && SegmentDistance(p2, from, p3) <= SegmentTolerance) {
            // LineTo sets the current point itself and adds nothing when the end falls on the
            // start within the tolerance.
            LineTo(end);
            return;
        }
    }
    const int from = int(verts.size()) - 1;
    // The first control is stored with the vertex the curve leaves, the second with the new vertex
    // it arrives at.
    verts[from].c0 = Map(c1);
    Vert v(Map(end));
    v.c1 = Map(c2);
    verts.append(v);
    path->AddPrim(Prim::Bezier, from, from + 1);
    // Must come after the controls are mapped: the v operator passes current itself, by reference,
    // as the first control, and setting it earlier would move that control onto the end point.
    current = end;
    Hold(PointBytes);
}

void PdfContentInterpreter::ClosePath()
{
    // A path already closed is left alone, so "h" followed by "f", which closes too, does not add
    // a second closing line.
    if (pending.empty() || closed) return;
    PathShape* path = pending.back();
    QList<Prim>& prims = path->Prims.list;
    QList<Vert>& verts = path->Verts.list;
    // A move without segments has nothing to close and stays open, which lets Paint recognise and
    // delete it.
    if (prims.isEmpty()) return;
    // An end within the closing tolerance of the start is the start.
    const Preferences* prefs = theApp.preferences;
    // The closing distance comes from the preferences, with 0.01 when there are none, and a
    // negative setting counts as 0.
    const float autoClose = std::max(prefs ? prefs->DXFAutoClose : 0.01f, 0.0f);
    // If the end lies on the start, the last vertex is removed and the final segment led to vertex
    // 0, which takes over the removed vertex's c1 so that a closing curve keeps its form. A square
    // drawn back to its start has vertices 0 to 4; 4 goes and the last side joins 3 and 0. A path
    // of two vertices gets a closing line instead, since merging would leave one vertex.
    if (verts.size() > 2 && Distance(verts.last().pos, verts[0].pos) <= autoClose) {
        verts[0].c1 = verts.last().c1;
        verts.removeLast();
        prims.last().p1 = 0;
    } else {
        prims.append(Prim { Prim::Line, int(verts.size()) - 1, 0 });
    }
    closed = true;
    // Further drawing continues from the sub-path's start; OpenPath sees the closed flag and
    // begins a new path there.
    current = start;
}

// Gives each pending path the colour's layer and moves it to the innermost open level. Paths
// without segments, and those on a layer that is not imported, are deleted instead.
void PdfContentInterpreter::Paint(const QColor& colour)
{
    // A hidden Illustrator layer keeps nothing.
    const bool keep = !inLayer || layerImported;
    for (PathShape* path : pending) {
        if (path->Prims.list.isEmpty() || !keep) {
            DeletePath(path);
            continue;
        }
        layerMap.AddShape(colour, path);
        levels.back().items.push_back(path);
    }
    // Drops the pointers only: the paths have by now either been deleted or passed to the level.
    pending.clear();
}

void PdfContentInterpreter::DropPath()
{
    for (PathShape* p : pending)
        DeletePath(p);
    pending.clear();
}

void PdfContentInterpreter::SetColour(bool fill, int components)
{
    // A count of 0 comes from a pattern or an unknown colour space; the colour then stays as it
    // was.
    if (components <= 0 || !Has(size_t(components))) return;
    std::vector<double> v;
    // sc and scn may carry a pattern name last; only the numbers count.
    size_t end = operands.size();
    if (end && operands[end - 1].kind == PdfOperand::Name) --end;
    // Checked again because a trailing name has been taken off: "0.2 0.4 /P1 scn" has three
    // operands but only two numbers, too few for an RGB space. With "0.2 0.4 0.6 /P1 scn" the
    // three numbers before the name are used.
    if (end < size_t(components)) return;
    for (size_t i = end - size_t(components); i < end; ++i)
        v.push_back(operands[i].number);
    SetColour(fill, ColourOf(v));
}

void PdfContentInterpreter::SetColour(bool fill, const QColor& colour)
{
    (fill ? state.fill : state.stroke) = colour;
}

// Reads from the front, so values that follow the four components, as with the Xx operator, do not
// shift them.
QColor PdfContentInterpreter::Cmyk(size_t first) const
{
    return ColourOf({ First(first), First(first + 1), First(first + 2), First(first + 3) });
}

bool PdfContentInterpreter::OpenLevel(bool form)
{
    // A refusal also stops the import, so a caller that ignores the result, as the u operator
    // does, opens nothing and no further content is run.
    if (!Hold(LevelBytes)) return false;
    levels.emplace_back();
    levels.back().form = form;
    return true;
}

void PdfContentInterpreter::CloseLevel()
{
    // The level is taken out before its parent is looked up, since the parent is whatever is last
    // afterwards. The caller must make sure a level remains below this one.
    Level level = std::move(levels.back());
    levels.pop_back();
    Release(LevelBytes);
    std::vector<Shape*>& parent = levels.back().items;
    // A group of one is the shape alone, unless a form made it.
    if (level.items.empty()) return;
    if (level.items.size() == 1 && !level.form) {
        parent.push_back(level.items.front());
        return;
    }
    // The group takes over the level's shapes and goes to the parent as one item. An empty level
    // has left no trace, not even when a form opened it.
    auto* group = new GroupShape;
    for (Shape* s : level.items)
        group->AddChild(s, false);
    parent.push_back(group);
    Hold(GroupOverhead);
}

std::string PdfContentInterpreter::ContentOf(QPDFObjectHandle contents)
{
    std::string data;
    auto append = [&](QPDFObjectHandle stream) {
        if (!stream.isStream() || stopped) return;
        // The document is remembered from the first stream read. RunStream and FormContent give up
        // without it, and InlineImage needs it to create its stream.
        if (!owner) owner = stream.getOwningQPDF();
        if (decoder) {
            data += decoder->Decode(stream).data;
            // The decoder may have used up the shared budget by itself; this carries that stop
            // over to the interpreter's own flag.
            if (budget && budget->Stopped()) Stop();
        } else {
            std::shared_ptr<Buffer> bytes = stream.getStreamData(qpdf_dl_specialized);
            data.append(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        }
        // Streams of an array join between tokens.
        data += '\n';
    };
    if (contents.isArray()) {
        for (int i = 0; i < contents.getArrayNItems(); ++i)
            append(contents.getArrayItem(i));
    } else {
        append(contents);
    }
    if (budget) budget->AddText(qint64(data.size()));
    return data;
}

void PdfContentInterpreter::RunStream(QPDFObjectHandle contents)
{
    std::string data = ContentOf(contents);
    if (stopped || !owner || data.empty()) return;
    // The size against which ReadContent measures progress. Forms leave it alone, as their reading
    // reports no progress.
    pageContentSize = data.size();
    ReadContent(data, nullptr);
}

PdfContentInterpreter::ParsedContent* PdfContentInterpreter::FormContent(QPDFObjectHandle form)
{
    // Forms are kept by object number, not by name, since different resources may call the same
    // form by different names.
    const QPDFObjGen id = form.getObjGen();
    const auto found = parsedForms.find(id);
    if (found != parsedForms.end()) return found->second.get();
    // Parsed on its first use, and kept whatever the parse gave: a form
    // whose parse the budget stopped is not parsed again.
    std::unique_ptr<ParsedContent>& content = parsedForms[id];
    // If this gives nothing usable, the entry made above stays null, and later draws of the form
    // return at the lookup without decoding again.
    std::string data = ContentOf(form);
    if (stopped || !owner || data.empty()) return nullptr;
    content = std::make_unique<ParsedContent>();
    QPDFObjectHandle dict = form.getDict();
    QPDFObjectHandle matrix = dict.getKey("/Matrix");
    // A matrix that does not have exactly six entries is ignored, and the form is drawn with the
    // current matrix alone.
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
        float m[6];
        for (int i = 0; i < 6; ++i)
            m[i] = float(Number(matrix.getArrayItem(i)));
        content->matrix = Matrix2(m[0], m[1], m[2], m[3], m[4], m[5]);
        content->hasMatrix = true;
    }
    // A form without resources of its own leaves this unset; DrawForm then keeps those of the
    // content that draws it.
    if (QPDFObjectHandle own = dict.getKey("/Resources"); own.isDictionary()) content->resources = own;
    ReadContent(data, content.get());
    return content.get();
}

namespace {

// For tokens the tokenizer has already found to be numbers, so the kind is set without a check and
// the text is not kept, which makes the operand cheaper than one from LineOperand.
PdfOperand NumberOperand(const std::string& text)
{
    PdfOperand operand;
    operand.kind = PdfOperand::Number;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0.0;
    if (std::from_chars(begin, end, value).ec == std::errc()) operand.number = value;
    return operand;
}

// The entries of an inline image's dictionary, its text as the file wrote
// it between BI and ID: keys and values in turn.
std::vector<QPDFObjectHandle> ImageEntries(const std::string& text)
{
    std::vector<QPDFObjectHandle> entries;
    try {
        // The text lacks its brackets, so they are put around it to let the parser read it as a
        // dictionary. If parsing throws, the error is logged and the list comes back empty.
        QPDFObjectHandle dict = QPDFObjectHandle::parse("<< " + text + " >>", "inline image");
        if (!dict.isDictionary()) return entries;
        for (const std::string& key : dict.getKeys()) {
            entries.push_back(QPDFObjectHandle::newName(key));
            entries.push_back(dict.getKey(key));
        }
    } catch (const std::exception& e) {
        qDebug() << "PDF: inline image dictionary not readable:" << e.what();
    }
    return entries;
}

// An entry read straight from the dictionary's text as the toolkit's
// object.
QPDFObjectHandle PlainObject(const PdfInlineEntry& entry)
{
    switch (entry.kind) {
    case PdfInlineEntry::Name:
        return QPDFObjectHandle::newName(std::string(entry.text));
    case PdfInlineEntry::Integer:
        return QPDFObjectHandle::newInteger(entry.integer);
    case PdfInlineEntry::Real:
        // Handed over as text, so the number keeps the digits the file wrote.
        return QPDFObjectHandle::newReal(std::string(entry.text));
    case PdfInlineEntry::Boolean:
        return QPDFObjectHandle::newBool(entry.text == "true");
    case PdfInlineEntry::Null:
        break;
    }
    return QPDFObjectHandle::newNull();
}

} // namespace

// Gathers operands until an operator word arrives. Without a record, which is the page's case, the
// operator runs at once on the member operands; with one, operators and operands are appended to
// it for RunParsed. The buffer made below points into data without copying it, so data must stay
// unchanged and alive during the loop.
void PdfContentInterpreter::ReadContent(std::string& data, ParsedContent* record)
{
    // The toolkit's tokenizer reads the bytes; the operands are made here
    // rather than by its object parser, whose objects cost some five times
    // the reading (a page of a million lines reads in a fifth of the time).
    Buffer buffer(reinterpret_cast<unsigned char*>(data.data()), data.size());
    const auto input = std::make_shared<BufferInputSource>("content stream", &buffer);
    QPDFTokenizer tokenizer;
    // Makes the end of the data arrive as a token of its own, which the loop tests for.
    tokenizer.allowEOF();
    static const std::string context = "content stream";
    std::vector<PdfOperand>& gathered = record ? record->operands : operands;
    // Where the operands of the next operator begin.
    size_t first = gathered.size();
    // Dictionaries inside one another: one operand, whatever they hold.
    int dictionaries = 0;
    // Between BI and ID: the image's dictionary as written; after ID, the
    // image waiting for its EI (its dictionary null when it has none).
    bool imageDictionary = false;
    std::string imageText;
    bool imageWaiting = false;
    InlineDictionary* waitingDictionary = nullptr;
    std::string waitingData;
    auto push = [&](PdfOperand&& operand) {
        // Operands beyond the limit are dropped, the earliest being kept, so a stream of numbers
        // without an operator cannot grow the list without end.
        if (gathered.size() - first >= MaxOperands) return;
        if (record) {
            const qint64 bytes
                = qint64(sizeof(PdfOperand) + (operand.text.size() > 15 ? operand.text.size() : 0));
            record->bytes += bytes;
            if (!Hold(bytes)) return;
        }
        gathered.push_back(std::move(operand));
    };
    // Cuts back to where this operator's operands began; in a record the operands of earlier
    // operators lie before that point and must stay.
    auto drop = [&] { gathered.resize(first); };
    const std::string_view content(data);
    // An inline image read whole: a form keeps it with its operators, for
    // every time the form is drawn; the page's is drawn now.
    auto finishImage = [&](InlineDictionary& dictionary, std::string_view samples) {
        if (!record) {
            InlineImage(dictionary, samples);
            return;
        }
        // The name here is nominal: RunParsed recognises an inline image by its image pointer and
        // does not execute the operator. The samples are copied because they point into content
        // that is gone once the form has been read.
        ParsedOperator& parsed = record->operators.emplace_back();
        parsed.name = "EI";
        parsed.first = uint32_t(first);
        // A form's inline images keep their data for every time it is
        // drawn (their dictionaries are held once for all).
        const qint64 bytes = qint64(sizeof(ParsedOperator) + sizeof(InlineImageData) + samples.size());
        record->bytes += bytes;
        Hold(bytes);
        parsed.image
            = std::make_shared<InlineImageData>(InlineImageData { &dictionary, std::string(samples) });
    };
    while (!stopped) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, context, true);
        const QPDFTokenizer::token_type_e type = token.getType();
        if (type == QPDFTokenizer::tt_eof || !Spend(1)) break;
        if (imageDictionary) {
            if (type == QPDFTokenizer::tt_dict_open) ++dictionaries;
            if (type == QPDFTokenizer::tt_dict_close) --dictionaries;
            // ID ends the dictionary only outside nested dictionaries. Inside one it is an
            // ordinary word and is added to the text.
            if (type == QPDFTokenizer::tt_word && token.getValue() == "ID" && dictionaries <= 0) {
                imageDictionary = false;
                dictionaries = 0;
                waitingDictionary = decoder ? InlineImageDictionary(imageText) : nullptr;
                // The one white-space character after ID ends the keyword;
                // the samples begin after it.
                char separator = 0;
                input->read(&separator, 1);
                // Tells the tokenizer that the next token is raw image data. Without it the
                // samples would be split up as numbers, names and operators.
                tokenizer.expectInlineImage(input);
                const QPDFTokenizer::Token samples = tokenizer.readToken(input, context, true);
                // If the samples cannot be read as an image token, nothing waits and the EI that
                // may follow draws nothing.
                imageWaiting = samples.getType() == QPDFTokenizer::tt_inline_image;
                // This slower way stores the samples until EI arrives; the scan at BI handles the
                // image in one step.
                if (imageWaiting) waitingData = samples.getValue();
            } else if (imageText.size() < (size_t(1) << 20)) {
                imageText += token.getRawValue();
                imageText += ' ';
            }
            continue;
        }
        switch (type) {
        case QPDFTokenizer::tt_integer:
        case QPDFTokenizer::tt_real:
            // Contents of a dictionary are passed over. The whole dictionary counts as one blank
            // operand, added when its outermost bracket closes, so "/Tag << /A 1 >> BDC" has two
            // operands.
            if (dictionaries == 0) push(NumberOperand(token.getValue()));
            break;
        case QPDFTokenizer::tt_name:
            if (dictionaries == 0) push(PdfOperand { PdfOperand::Name, 0.0, token.getValue() });
            break;
        case QPDFTokenizer::tt_string:
            // The parentheses are put back so that strings look the same here as those from
            // LineOperand; ShowText takes them off again.
            if (dictionaries == 0) push(PdfOperand { PdfOperand::String, 0.0, "(" + token.getValue() + ")" });
            break;
        case QPDFTokenizer::tt_bool:
        case QPDFTokenizer::tt_null:
            // A blank operand keeps the place, so that the operands around it are still counted
            // correctly.
            if (dictionaries == 0) push(PdfOperand());
            break;
        case QPDFTokenizer::tt_dict_open:
            ++dictionaries;
            break;
        case QPDFTokenizer::tt_dict_close:
            if (dictionaries > 0 && --dictionaries == 0) push(PdfOperand());
            break;
        case QPDFTokenizer::tt_word: {
            if (dictionaries > 0) break;
            const std::string& op = token.getValue();
            const std::string_view word(op);
            if (word == "BI") {
                // The operands before an inline image go with it.
                drop();
                imageWaiting = false;
                if (ScanPdfInlineImage(content, size_t(input->tell()), inlineScan)) {
                    // Read at once, spending what the tokens of its
                    // dictionary, ID, its samples and EI would have.
                    if (Spend(qint64(inlineScan.tokens) + 2)) {
                        // The scan worked on the text and did not move the input. Without this
                        // jump the tokenizer would go on inside the image's dictionary and
                        // samples.
                        input->seek(qpdf_offset_t(inlineScan.dataEnd + 2), SEEK_SET);
                        InlineDictionary* dictionary
                            = decoder ? InlineImageDictionary(inlineScan.text) : nullptr;
                        if (dictionary)
                            finishImage(*dictionary,
                                content.substr(
                                    inlineScan.dataBegin, inlineScan.dataEnd - inlineScan.dataBegin));
                    }
                } else {
                    imageDictionary = true;
                    imageText.clear();
                }
            } else if (word == "EI") {
                drop();
                if (imageWaiting && waitingDictionary) finishImage(*waitingDictionary, waitingData);
                imageWaiting = false;
            } else if (word != "ID") {
                if (record) {
                    ParsedOperator& parsed = record->operators.emplace_back();
                    parsed.name = op;
                    // The operands are noted as a start and a count, not as pointers, because the
                    // shared list may move as it grows.
                    parsed.first = uint32_t(first);
                    parsed.count = uint32_t(gathered.size() - first);
                    const qint64 bytes = qint64(sizeof(ParsedOperator) + (op.size() > 15 ? op.size() : 0));
                    record->bytes += bytes;
                    Hold(bytes);
                } else {
                    // Maps the read position onto this page's share of the progress: from 200 with
                    // a span of 400, halfway through the content gives 400.
                    if (budget && pageContentSize > 0)
                        budget->SetPosition(progressFrom
                                + qint64(
                                    double(progressSpan) * double(input->tell()) / double(pageContentSize)),
                            1000);
                    // Costs nothing more, as its tokens were paid for one by one when they were
                    // read.
                    RunOperator(op, 0);
                }
            }
            // The next operator's operands start behind those just recorded. For the page the list
            // is emptied after each operator, so its start does not move.
            if (record) first = gathered.size();
            break;
        }
        default:
            // Arrays are read as their elements; what cannot be read is
            // passed over.
            break;
        }
    }
    if (!record) operands.clear();
}

void PdfContentInterpreter::RunParsed(const ParsedContent& content)
{
    for (const ParsedOperator& op : content.operators) {
        if (stopped) return;
        if (op.image) {
            if (!Spend(1)) return;
            // The address of the stored image serves as its key in inlineImages. It stays the same
            // for each replay because the record owns the image.
            InlineImage(*op.image->dictionary, op.image->data, op.image.get());
            continue;
        }
        const auto first = content.operands.begin() + std::ptrdiff_t(op.first);
        // A copy, since Execute rewrites and clears operands while the record must be intact for
        // the next time the form is drawn.
        operands.assign(first, first + std::ptrdiff_t(op.count));
        // Spends one unit for the operator and one for each operand, as reading the same tokens
        // from a page would: "10 20 l" costs 3.
        RunOperator(op.name, 1 + qint64(op.count));
    }
    operands.clear();
}

void PdfContentInterpreter::Run(QPDFObjectHandle contents, QPDFObjectHandle pageResources)
{
    resources = std::move(pageResources);
    // The number changes whenever names may mean something else. InlineImage compares it to know
    // when a sample length worked out under earlier resources has to be worked out again.
    ++resourcesGeneration;
    RunStream(std::move(contents));
    operands.clear();
}

PdfContentInterpreter::XObject PdfContentInterpreter::LookUpXObject(const std::string& name)
{
    XObject found;
    if (!resources.isDictionary()) return found;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return found;
    QPDFObjectHandle object = xobjects.getKey(name);
    if (!object.isStream()) return found;
    QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
    if (subtype.isNameAndEquals("/Form"))
        found.kind = XObject::Form;
    else if (subtype.isNameAndEquals("/Image"))
        found.kind = XObject::Image;
    // A stream of another subtype is returned with the kind it started with, and DrawXObject then
    // draws nothing.
    found.object = object;
    return found;
}

void PdfContentInterpreter::DrawXObject(const std::string& name)
{
    // A form with resources of its own names the same objects every time
    // it runs: they are looked up once.
    XObject object;
    // Names are remembered only for a form with its own resources. One without them uses its
    // caller's, where the same name may lead to another object at the next draw. A failed lookup
    // is remembered as well.
    if (running && running->resources.isDictionary()) {
        const auto [found, added] = running->xobjects.try_emplace(name);
        if (added) found->second = LookUpXObject(name);
        object = found->second;
    } else {
        object = LookUpXObject(name);
    }
    if (object.kind == XObject::Form)
        DrawForm(object.object);
    else if (object.kind == XObject::Image)
        DrawImage(object.object, resources);
}

void PdfContentInterpreter::DrawForm(QPDFObjectHandle form)
{
    // The depth limit also ends a form that draws itself, directly or through others.
    if (formDepth >= MaxFormDepth || stopped) return;
    // Forms are streams, which are indirect objects: the one key a form's
    // parsed content is kept by.
    if (!form.getObjGen().isIndirect()) return;
    // A path begun outside is dropped, so the form's first paint operator cannot paint it.
    DropPath();
    ParsedContent* const content = FormContent(form);
    if (!content) return;
    const size_t levelDepth = levels.size();
    // Marked as a form's level: a stray U inside cannot close it, and it stays a group even when
    // it holds a single shape.
    if (!OpenLevel(true)) return;
    const GraphicsState outer = state;
    QPDFObjectHandle outerResources = resources;
    ParsedContent* const outerRunning = running;
    // The form's matrix applies first and the caller's matrix after it, so the left factor has to
    // be the form's.
    if (content->hasMatrix) state.ctm = content->matrix * state.ctm;
    if (content->resources.isDictionary()) {
        resources = content->resources;
        ++resourcesGeneration;
    }
    const size_t savedDepth = saved.size();
    ++formDepth;
    running = content;
    std::vector<PdfOperand> outerOperands;
    // The caller's operands are put aside, as RunParsed overwrites and clears the member list;
    // they are swapped back afterwards.
    outerOperands.swap(operands);
    RunParsed(*content);
    operands.swap(outerOperands);
    running = outerRunning;
    --formDepth;
    DropPath();
    // Closes groups the form opened and did not close, leaving the form's own level for the call
    // below.
    while (levels.size() > levelDepth + 1)
        CloseLevel();
    CloseLevel();
    // States saved by q and not restored inside the form are thrown away with their memory, so
    // that a later Q outside does not pick one up.
    if (saved.size() > savedDepth) {
        Release(SavedStateBytes * qint64(saved.size() - savedDepth));
        saved.resize(savedDepth);
    }
    state = outer;
    // Counted again on the way out, because names return to the caller's meaning.
    if (content->resources.isDictionary()) ++resourcesGeneration;
    resources = outerResources;
}

void PdfContentInterpreter::DrawImage(QPDFObjectHandle stream, QPDFObjectHandle imageResources)
{
    if (!decoder || stopped) return;
    // An image drawn again is decoded once, and every bitmap that draws it
    // is a copy of the first, sharing its picture and the display copies
    // made of it.
    std::unique_ptr<BitmapShape>* cached = nullptr;
    if (const QPDFObjGen id = stream.getObjGen(); id.isIndirect()) {
        // The entry is made before decoding and stays null if decoding fails or the picture is too
        // large, so a bad image drawn a thousand times is tried once.
        const auto [found, added] = decodedImages.try_emplace(id);
        if (!added) {
            if (found->second) PlaceImage(*found->second);
            return;
        }
        cached = &found->second;
    }
    QPDFObjectHandle dict = stream.getDict();
    if (!DecodeFits(dict)) return;
    const PdfStreamBytes bytes = decoder->Decode(stream);
    if (budget && budget->Stopped()) {
        Stop();
        return;
    }
    DrawPicture(dict, bytes, imageResources, cached);
}

bool PdfContentInterpreter::DecodeFits(QPDFObjectHandle dict)
{
    // What decoding would take is asked of the pictures' bound before
    // anything is decoded: a picture that does not fit is left out.
    const qint64 need = PdfImageDecodeBytes(dict);
    // A negative need means left out without being counted in imagesTooLarge; only a picture
    // refused for its size is counted there.
    return need >= 0 && PictureFits(need);
}

// Decodes the samples, applies a soft mask if there is one, prepares the picture and places it.
// With a cached slot an unplaced model is stored there and copies are placed; otherwise the one
// bitmap made is placed itself and reported through drawn.
void PdfContentInterpreter::DrawPicture(QPDFObjectHandle dict, const PdfStreamBytes& bytes,
    QPDFObjectHandle imageResources, std::unique_ptr<BitmapShape>* cached, BitmapShape** drawn)
{
    PdfImageParams params;
    if (!ReadPdfImageParams(dict, bytes, imageResources, params)) return;
    QImage image = DecodePdfImage(params, bytes.data);
    if (image.isNull()) return;
    QPDFObjectHandle softMask = PdfDictValue(dict, "/SMask");
    // A mask whose parameters cannot be read is passed over, and the image is used without it.
    if (softMask.isStream()) {
        const PdfStreamBytes maskBytes = decoder->Decode(softMask);
        PdfImageParams maskParams;
        if (ReadPdfImageParams(softMask.getDict(), maskBytes, imageResources, maskParams))
            image = ApplyPdfSoftMask(image, DecodePdfImage(maskParams, maskBytes.data));
    }
    QImage ready = PreparePdfImage(image);
    // Lets go of the decoded picture before the shape is built, so that this function no longer
    // keeps it beside the prepared one.
    image = QImage();
    if (ready.isNull() || !HoldPicture(ready)) return;
    if (!cached) {
        // The bitmap made is the one placed; later ones copy it.
        if (!Spend(1) || !HoldBitmap()) return;
        BitmapShape* bitmap = MakePdfImageShape(ready, ImageMatrix());
        AddShape(bitmap);
        // A pointer without ownership: the bitmap belongs to the level it was added to.
        if (drawn) *drawn = bitmap;
        return;
    }
    // The model gets an identity matrix because it is never shown itself; PlaceImage gives each
    // copy the matrix in force at that draw.
    std::unique_ptr<BitmapShape> model(MakePdfImageShape(ready, Matrix2()));
    if (!model) return;
    // Must come before the model moves into the cache, as the move leaves the local pointer null.
    PlaceImage(*model);
    *cached = std::move(model);
}

void PdfContentInterpreter::PlaceImage(const BitmapShape& model)
{
    if (!Spend(1) || !HoldBitmap()) return;
    AddShape(PlacePdfImage(model, ImageMatrix()));
}

PdfContentInterpreter::InlineDictionary* PdfContentInterpreter::InlineImageDictionary(const std::string& text)
{
    // Keyed by the dictionary's text as written, so images with the same text share one parsed
    // dictionary and its derived values.
    if (const auto found = inlineDictionaryIndex.find(text); found != inlineDictionaryIndex.end())
        return found->second;
    if (stopped) return nullptr;
    // Nearly every dictionary is names and numbers, read straight from its
    // text; any other is the toolkit's parser's to read.
    std::vector<QPDFObjectHandle> parsed;
    const bool plain = ReadPdfInlineEntries(text, inlineEntries);
    if (!plain) parsed = ImageEntries(text);
    // Held as long as the import: the entry with its text, and the
    // dictionary's objects.
    const size_t entries = plain ? inlineEntries.size() : parsed.size();
    const qint64 held = InlineDictionaryBytes + qint64(text.size()) + InlineEntryBytes * qint64(entries);
    inlineHeld += held;
    if (!Hold(held)) return nullptr;
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    auto add = [&dict](const std::string& written, QPDFObjectHandle value) {
        const std::string key = InlineKey(written);
        // The length is left out, since the samples are handed over with their own size. The key
        // is expanded first because InlineValue matches full names.
        if (key != "/Length") dict.replaceKey(key, InlineValue(key, value));
    };
    // Entries come as key and value in turn; a last key without a value is ignored.
    for (size_t i = 0; i + 1 < entries; i += 2) {
        if (plain)
            add(std::string(inlineEntries[i].text), PlainObject(inlineEntries[i + 1]));
        else if (parsed[i].isName())
            add(parsed[i].getName(), parsed[i + 1]);
    }
    // The index keeps this entry's address, and so do recorded form images. Entries must therefore
    // not move or go away when others are added.
    InlineDictionary& dictionary = inlineDictionaries.emplace_back();
    dictionary.text = text;
    // Taken after the entry was added, so the first id is 1. It stands for the whole dictionary in
    // the key of a drawn picture.
    dictionary.id = uint32_t(inlineDictionaries.size());
    inlineDictionaryIndex.emplace(dictionary.text, &dictionary);
    dictionary.dict = dict;
    dictionary.need = PdfImageDecodeBytes(dict);
    dictionary.filtered = !PdfDictValue(dict, "/Filter").isNull();
    dictionary.direct = dictionary.filtered ? PdfDirectFiltersOf(dict) : PdfDirectFilters::None;
    return &dictionary;
}

// Draws one inline image, reusing an earlier picture where it can. A form's image is found by
// formKey; a page's, which has none, by its dictionary and samples. The samples are then decoded
// in one of three ways: taken as stored, through the direct filters, or through a stream of the
// document.
void PdfContentInterpreter::InlineImage(
    InlineDictionary& dictionary, std::string_view data, const void* formKey)
{
    if (!decoder || stopped) return;
    // A form's inline image keeps its picture for every time the form is
    // drawn.
    std::unique_ptr<BitmapShape>* cached = nullptr;
    if (formKey) {
        const auto [found, added] = inlineImages.try_emplace(formKey);
        if (!added) {
            if (found->second) PlaceImage(*found->second);
            return;
        }
        cached = &found->second;
    }
    // The page's inline images of one dictionary and samples show one
    // picture, decoded once, as an image object drawn again does: the first
    // bitmap it made is copied.
    BitmapShape** drawn = nullptr;
    if (!formKey) {
        InlinePictureKey key;
        key.dictionary = dictionary.id;
        // Short samples are their own key and longer ones are replaced by a digest. The digest
        // flag keeps short samples that happen to equal some digest from matching it.
        if (data.size() <= key.bytes.size()) {
            key.size = uint8_t(data.size());
            std::copy(data.begin(), data.end(), key.bytes.begin());
        } else {
            // The hasher is reused from image to image, so what the last one added has to be
            // cleared first.
            inlineDigest.reset();
            inlineDigest.addData(QByteArrayView(data.data(), qsizetype(data.size())));
            const QByteArrayView digest = inlineDigest.resultView();
            key.size = uint8_t(digest.size());
            key.digest = true;
            std::copy(digest.begin(), digest.end(), key.bytes.begin());
        }
        if (const auto found = drawnInlineImages.constFind(key); found != drawnInlineImages.cend()) {
            if (*found) PlaceImage(**found);
            return;
        }
        inlineHeld += InlineKeyBytes;
        if (!Hold(InlineKeyBytes)) return;
        // Points into the table, so nothing may be added to it before DrawPicture has filled the
        // slot. The slot starts null, and stays so if the picture cannot be made. The table does
        // not own the bitmaps; they must remain in the levels while content is being read.
        drawn = &drawnInlineImages[key];
    }
    if (dictionary.need < 0 || !PictureFits(dictionary.need)) return;
    QPDFObjectHandle dict = dictionary.dict;
    PdfStreamBytes bytes;
    if (!dictionary.filtered) {
        // The samples run up to the white space before EI: samples stored
        // as they are end where their rows do, which the resources of a
        // named colour space may decide.
        if (dictionary.generation != resourcesGeneration) {
            dictionary.generation = resourcesGeneration;
            dictionary.samples = StoredSamples(dict);
        }
        // For a grey image of 10 by 2 pixels at 8 bits, 20 bytes are wanted: of 21 given, the last
        // is white space and is cut off. With an unknown length, or with fewer bytes than
        // expected, all the data is passed on.
        bytes.data.assign(data.data(),
            dictionary.samples > 0 && data.size() >= dictionary.samples ? dictionary.samples : data.size());
        bytes.decoded = true;
    } else if (dictionary.direct != PdfDirectFilters::None) {
        bytes = decoder->DecodeDirect(data, dictionary.direct);
        if (budget && budget->Stopped()) {
            Stop();
            return;
        }
    } else {
        // Other filters are undone through one stream of the document,
        // which takes each inline image's dictionary and data in turn: a
        // page of a million inline images adds one object to the document,
        // not a million.
        if (!owner) return;
        if (!inlineStream.isInitialized()) inlineStream = QPDFObjectHandle::newStream(owner);
        inlineStream.replaceDict(dict);
        inlineStream.replaceStreamData(std::string(data), QPDFObjectHandle(), QPDFObjectHandle());
        try {
            bytes = decoder->Decode(inlineStream);
        } catch (const std::bad_alloc&) {
            // Running out of memory is not a fault of this image, so it is passed up and not
            // swallowed by the handler below.
            throw;
        } catch (const std::exception& e) {
            // Samples that do not decode leave their image out, as an image
            // object's do; the page imports without it.
            qDebug() << "PDF: inline image not decoded:" << e.what();
            return;
        }
        if (budget && budget->Stopped()) {
            Stop();
            return;
        }
    }
    DrawPicture(dict, bytes, resources, cached, drawn);
}

// The byte count of unfiltered samples, or 0 when it cannot be told, as with a colour space
// written as an array. It depends on the current resources when the space is named, which is why
// InlineImage ties it to the resources' generation.
size_t PdfContentInterpreter::StoredSamples(QPDFObjectHandle dict) const
{
    QPDFObjectHandle width = PdfDictValue(dict, "/Width"), height = PdfDictValue(dict, "/Height");
    QPDFObjectHandle bits = PdfDictValue(dict, "/BitsPerComponent"),
                     space = PdfDictValue(dict, "/ColorSpace");
    QPDFObjectHandle mask = PdfDictValue(dict, "/ImageMask");
    const bool stencil = mask.isBool() && mask.getBoolValue();
    // A stencil mask has one component of one bit, whatever its dictionary says about colour space
    // and depth.
    const int components = stencil ? 1 : space.isName() ? ComponentsOf(space.getName(), resources) : 0;
    const qint64 depth = stencil ? 1 : bits.isInteger() ? bits.getIntValue() : 0;
    if (!width.isInteger() || !height.isInteger() || components <= 0 || depth <= 0 || depth > 16
        || width.getIntValue() <= 0 || height.getIntValue() <= 0 || width.getIntValue() > PdfMaxImagePixels
        || height.getIntValue() > PdfMaxImagePixels)
        return 0;
    // Each row is rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, and
    // 10 RGB pixels of 8 bits take 30.
    const qint64 rows = (width.getIntValue() * components * depth + 7) / 8;
    return size_t(rows * height.getIntValue());
}

void PdfContentInterpreter::RunOperator(const std::string& op, qint64 cost)
{
    // When the cost is refused the operator does not run, yet its operands are cleared all the
    // same.
    if (Spend(cost)) Execute(op, false);
    operands.clear();
}

// Runs one line of Illustrator content. False comes only from an operator that fails, such as a U
// with no group; a stopped import and a skipped line both give true. Operands left at the end stay
// for the next line.
bool PdfContentInterpreter::ParsePathLine(const QByteArray& line)
{
    if (stopped) return true;
    // A line's tokens are held while it runs: a line of more than the budget
    // can hold stops the import.
    constexpr qint64 TokenBytes = 2 * qint64(sizeof(std::string));
    // One token more than the budget has room for, so an overlong line is not split in full but
    // still asks for too much and is refused by the Hold below.
    const size_t most = budget ? size_t(budget->Left() / TokenBytes) + 1 : SIZE_MAX;
    std::vector<std::string> tokens = TokenizeContentLine(line, most);
    const qint64 held = TokenBytes * qint64(tokens.size());
    if (!Hold(held)) return true;
    // Returns the tokens' memory on each way out of the function, the early returns included. It
    // is created only after Hold has agreed, so nothing is given back that was not taken.
    struct Give
    {
        PdfContentInterpreter* to;
        qint64 bytes;
        ~Give() { to->Release(bytes); }
    } give { this, held };
    if (!Spend(qint64(tokens.size()))) return true;
    size_t i = 0;
    if (!tokens.empty() && tokens[0] == "BX") {
        // A compatibility section runs to its EX; without one the line goes.
        const auto ex = std::find(tokens.begin(), tokens.end(), "EX");
        if (ex == tokens.end()) return true;
        i = size_t(ex - tokens.begin()) + 1;
    } else if (inTextObject) {
        // The text object began on an earlier line. Lines are skipped until one contains ET, and
        // reading resumes right behind it.
        const auto et = std::find(tokens.begin(), tokens.end(), "ET");
        if (et == tokens.end()) return true;
        inTextObject = false;
        i = size_t(et - tokens.begin()) + 1;
    }
    for (; i < tokens.size(); ++i) {
        std::string token = tokens[i];
        const unsigned char first = static_cast<unsigned char>(token[0]);
        if (std::isalpha(first) || first == '*') {
            if (!Execute(token, true)) return false;
            continue;
        }
        if (token == ";") {
            operands.clear();
            continue;
        }
        if (token[0] == '(' && token.back() != ')') {
            while (i + 1 < tokens.size()) {
                token += ' ';
                token += tokens[++i];
                if (token.back() == ')') break;
            }
        } else if (token[0] == '[') {
            // Array brackets are peeled off, so "[1 2]" leaves the plain operands 1 and 2. A
            // bracket standing alone becomes empty and is skipped below.
            token.erase(0, 1);
        } else if (token.back() == ']') {
            token.pop_back();
        } else if (token[0] == ']' && token.size() > 1) {
            // Something follows directly after the closing bracket: the rest becomes the next
            // token, so that it is examined afresh and may turn out to be an operator.
            tokens.insert(tokens.begin() + std::ptrdiff_t(i) + 1, token.substr(1));
            continue;
        }
        if (token.empty() || token == "]") continue;
        operands.push_back(LineOperand(token));
    }
    return true;
}

bool PdfContentInterpreter::Execute(std::string op, bool lineForm)
{
    // Illustrator and PostScript spellings.
    const std::string_view spelt(op);
    if (spelt == "ef")
        op = "f";
    else if (spelt == "rgb")
        op = "rg";
    else if (spelt == "np" || spelt == "clp")
        op = "n";
    else if (spelt == "pgsv" || spelt == "gsave")
        op = "q";
    else if (spelt == "pgrs" || spelt == "grestore")
        op = "Q";
    else if ((spelt == "scale" || spelt == "translate") && operands.size() == 2) {
        const double a = operands[0].number;
        const double b = operands[1].number;
        // Rewrites the short forms as a full matrix: "2 3 scale" becomes 2 0 0 3 0 0, and "5 7
        // translate" becomes 1 0 0 1 5 7. The two values had to be copied out first, as this
        // overwrites them.
        operands.assign(6, PdfOperand { PdfOperand::Number, 0.0, std::string() });
        if (spelt == "scale") {
            operands[0].number = a;
            operands[3].number = b;
        } else {
            operands[0].number = operands[3].number = 1.0;
            operands[4].number = a;
            operands[5].number = b;
        }
        // Has to be the branch's last step: spelt looks into op, so changing op earlier would
        // spoil the comparison above.
        op = "cm";
    }
    // Line form takes exactly the operands an operator reads.
    const size_t n = operands.size();
    // In page content "1 2 3 l" draws to (2, 3), the last two values; in line form the same
    // operator is ignored because its count is not exactly two.
    auto takes = [&](size_t count) { return lineForm ? n == count : n >= count; };
    bool keepOperands = false;
    bool ok = true;
    const char c = op[0];
    const std::string_view o(op);
    const uint32_t k = OperatorCode(o);

    if (k == "m"_op || (lineForm && c == 'm')) {
        if (takes(2)) MoveTo(Pt(0));
    } else if (k == "l"_op || k == "L"_op || k == "li"_op) {
        if (takes(2)) LineTo(Pt(0));
    } else if (k == "c"_op || k == "C"_op || o == "curveto") {
        if (takes(6)) CurveTo(Pt(4), Pt(2), Pt(0), true);
    } else if (k == "v"_op || k == "V"_op || (lineForm && (c == 'v' || c == 'V'))) {
        // The v curve has no first control of its own and uses the current point; y, below, uses
        // its end point as the second control.
        if (takes(4)) CurveTo(current, Pt(2), Pt(0));
    } else if (k == "y"_op || k == "Y"_op || (lineForm && (c == 'y' || c == 'Y'))) {
        if (takes(4)) CurveTo(Pt(2), Pt(0), Pt(0));
    } else if (k == "h"_op || k == "cp"_op) {
        ClosePath();
    } else if (k == "re"_op) {
        if (!Has(4)) return true;
        // Takes the last four operands. For "10 20 100 50 re" the corners are (10,20), (110,20),
        // (110,70) and (10,70), and ClosePath adds the fourth side.
        const float x = First(n - 4), y = First(n - 3), w = First(n - 2), h = First(n - 1);
        MoveTo(Point2(x, y));
        LineTo(Point2(x + w, y));
        LineTo(Point2(x + w, y + h));
        LineTo(Point2(x, y + h));
        ClosePath();
    } else if (k == "f"_op || k == "F"_op || k == "f*"_op) {
        // A fill closes the last sub-path; those before it paint as they are.
        if (c == 'f') ClosePath();
        Paint(state.fill);
    } else if (k == "B"_op || k == "B*"_op || k == "b"_op || k == "b*"_op) {
        if (c == 'b') ClosePath();
        // A white fill is a stroked outline: its stroke colour decides.
        const bool whiteFill = state.fill.rgba() == 0xFFFFFFFFu;
        Paint(whiteFill ? state.stroke : state.fill);
    } else if (k == "S"_op) {
        Paint(state.stroke);
    } else if (k == "s"_op) {
        ClosePath();
        Paint(state.stroke);
    } else if (k == "n"_op || k == "*"_op || (lineForm && (c == 'n' || c == 'N'))) {
        // A path that n ends without painting, such as one meant for clipping, leaves no shape.
        DropPath();
    } else if (k == "q"_op || (lineForm && c == 'q')) {
        if (Hold(SavedStateBytes)) saved.push_back(state);
    } else if (k == "Q"_op || (lineForm && c == 'Q')) {
        if (!saved.empty()) {
            state = saved.back();
            saved.pop_back();
            Release(SavedStateBytes);
        } else {
            // With nothing saved, only the matrix goes back to identity; the colours and text
            // settings stay.
            state.ctm = Matrix2();
        }
    } else if (k == "cm"_op || k == "ct"_op) {
        // The new matrix goes on the left, so it applies before the ones already there: after "2 0
        // 0 2 0 0 cm" and "1 0 0 1 10 0 cm", x = 1 becomes (1 + 10) * 2 = 22.
        if (Has(6)) state.ctm = Matrix2(Arg(5), Arg(4), Arg(3), Arg(2), Arg(1), Arg(0)) * state.ctm;
    } else if (k == "g"_op || k == "G"_op || k == "rg"_op || k == "RG"_op || k == "k"_op || k == "K"_op) {
        const bool fill = std::islower(static_cast<unsigned char>(c));
        // The name gives the count: two letters mean three RGB values, k or K four, g or G one.
        // The case of the first letter chooses fill or stroke.
        const int count = op.size() == 2 ? 3 : (c == 'k' || c == 'K' ? 4 : 1);
        if (count == 4 && lineForm && n != 4) {
            // In line form a k without exactly four operands sets no colour, and its operands stay
            // for the operator that follows.
            keepOperands = true;
        } else {
            (fill ? state.fillComponents : state.strokeComponents) = count;
            SetColour(fill, count);
        }
    } else if (k == "cs"_op || k == "CS"_op) {
        if (!Has(1) || operands.back().kind != PdfOperand::Name) return true;
        const bool fill = k == "cs"_op;
        // The count is remembered for later sc and scn operators, which do not say how many values
        // they take. The colour itself starts at black until one of them sets it.
        const int count = ComponentsOf(operands.back().text, resources);
        (fill ? state.fillComponents : state.strokeComponents) = count;
        SetColour(fill, QColor(Qt::black));
    } else if (k == "sc"_op || k == "scn"_op) {
        SetColour(true, state.fillComponents);
    } else if (k == "SC"_op || k == "SCN"_op) {
        SetColour(false, state.strokeComponents);
    } else if (k == "XA"_op || k == "Xa"_op) {
        if (Has(3)) SetColour(k == "Xa"_op, ColourOf({ Arg(2), Arg(1), Arg(0) }));
    } else if (k == "XK"_op || k == "Xk"_op) {
        if (Has(4)) SetColour(k == "Xk"_op, Cmyk(0));
    } else if (k == "XX"_op || k == "Xx"_op) {
        const bool fill = k == "Xx"_op;
        // The last operand tells which kind of colour the leading values hold: 1 reads the three
        // values before the last three as RGB, 0 reads the first four as CMYK, anything else gives
        // black.
        const int type = Has(1) ? int(Arg(0)) : -1;
        if (type == 1 && Has(6))
            SetColour(fill, ColourOf({ Arg(5), Arg(4), Arg(3) }));
        else if (type == 0 && Has(4))
            SetColour(fill, Cmyk(0));
        else
            SetColour(fill, QColor(Qt::black));
    } else if (k == "XI"_op) {
        if (n >= 17 && rasterImage) rasterImage(operands);
    } else if (k == "Do"_op) {
        if (Has(1) && operands.back().kind == PdfOperand::Name) DrawXObject(operands.back().text);
    } else if (k == "u"_op) {
        DropPath();
        OpenLevel(false);
        keepOperands = true;
    } else if (k == "U"_op) {
        DropPath();
        // A U inside a form cannot close the form's own level, which DrawForm still has to close.
        // At the base level U is a failure only when no shape has been made yet; otherwise it is
        // ignored.
        if (levels.size() > 1 && !levels.back().form) {
            CloseLevel();
        } else if (levels.size() == 1 && levels.front().items.empty()) {
            qDebug() << "no group to remove from";
            ok = false;
        }
        keepOperands = true;
    } else if (k == "Lb"_op) {
        inLayer = true;
        // The third operand must not be 0 for the layer to be kept. A first operand of 0 leaves it
        // out too, unless hidden layers are imported. Paint and ShowText consult the result until
        // LB ends the layer.
        layerImported = First(2) != 0.0f;
        if (First(0) == 0.0f && !importHiddenLayers) layerImported = false;
    } else if (k == "LB"_op) {
        inLayer = false;
    } else if (!lineForm && TextOperator(op)) {
    } else if (k == "BT"_op) {
        // Page content does not get here, since TextOperator has taken its BT. For line form this
        // makes ParsePathLine skip text from the next line up to ET.
        inTextObject = lineForm;
        keepOperands = true;
    } else if (k == "ET"_op) {
        inTextObject = false;
    } else if (k == "To"_op) {
        inAiTextObject = true;
    } else if (k == "TO"_op) {
        inAiTextObject = false;
    }
    if (c == 'E') keepOperands = true;
    // Page content clears its operands after each operator; keeping them is a matter of line form
    // alone.
    if (!lineForm || !keepOperands) operands.clear();
    return ok;
}

// The text operators of page content; false for any other operator.
// Illustrator art keeps its own text handling (its text objects are
// skipped).
bool PdfContentInterpreter::TextOperator(const std::string& op)
{
    const std::string_view o(op);
    const uint32_t k = OperatorCode(o);
    const size_t n = operands.size();
    auto number = [&](size_t fromTop) { return Arg(fromTop); };
    if (k == "BT"_op) {
        textMatrix = lineMatrix = Matrix2();
    } else if (k == "Tf"_op) {
        // The font name comes before the size. The size is stored even when the font cannot be
        // found.
        if (n >= 2 && operands[n - 2].kind == PdfOperand::Name) {
            SelectFont(operands[n - 2].text);
            state.fontSize = number(0);
        }
    } else if (k == "Tc"_op) {
        if (Has(1)) state.charSpacing = number(0);
    } else if (k == "Tw"_op) {
        if (Has(1)) state.wordSpacing = number(0);
    } else if (k == "Tz"_op) {
        if (Has(1)) state.horizontalScale = number(0) / 100.0f;
    } else if (k == "TL"_op) {
        if (Has(1)) state.leading = number(0);
    } else if (k == "Ts"_op) {
        if (Has(1)) state.rise = number(0);
    } else if (k == "Tr"_op) {
        if (Has(1)) state.renderMode = int(number(0));
    } else if (k == "Td"_op) {
        if (Has(2)) MoveTextLine(number(1), number(0));
    } else if (k == "TD"_op) {
        if (Has(2)) {
            // "0 -14 TD" moves down by 14 and also sets the leading to 14, so that a later T*
            // moves by the same step.
            state.leading = -number(0);
            MoveTextLine(number(1), number(0));
        }
    } else if (k == "Tm"_op) {
        if (Has(6))
            textMatrix = lineMatrix
                = Matrix2(number(5), number(4), number(3), number(2), number(1), number(0));
    } else if (k == "T*"_op) {
        MoveTextLine(0.0f, -state.leading);
    } else if (k == "Tj"_op || k == "'"_op || o == "\"") {
        if (o == "\"" && n >= 3) {
            // This operator carries word spacing, character spacing and the string, in that order,
            // and both spacings stay in force afterwards.
            state.wordSpacing = float(operands[n - 3].number);
            state.charSpacing = float(operands[n - 2].number);
        }
        if (k != "Tj"_op) MoveTextLine(0.0f, -state.leading);
        if (n >= 1 && operands.back().kind == PdfOperand::String) ShowText(operands.back().text);
    } else if (k == "TJ"_op) {
        // The array arrives as its elements: strings, and adjustments in
        // thousandths of the font size.
        for (const PdfOperand& o : operands) {
            if (o.kind == PdfOperand::String) {
                ShowText(o.text);
            } else if (o.kind == PdfOperand::Number) {
                // Adjustments are subtracted: -250 at size 12 and full width moves on by 0.25 * 12
                // = 3 units, and a positive value moves back to tighten the text.
                const float tx = float(-o.number / 1000.0) * state.fontSize * state.horizontalScale;
                textMatrix = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, tx, 0.0f) * textMatrix;
            }
        }
    } else {
        return false;
    }
    return true;
}

void PdfContentInterpreter::SelectFont(const std::string& name)
{
    // Cleared first, so if the lookup fails the text is counted as unreadable and not drawn in the
    // font selected before.
    state.font = nullptr;
    if (!resources.isDictionary()) return;
    QPDFObjectHandle fontResources = resources.getKey("/Font");
    if (!fontResources.isDictionary()) return;
    QPDFObjectHandle font = fontResources.getKey(name);
    if (!font.isDictionary()) return;
    const PdfFont::StreamReader read = [this](QPDFObjectHandle stream) -> std::string {
        if (decoder) return decoder->Decode(stream).data;
        std::shared_ptr<Buffer> bytes = stream.getStreamData(qpdf_dl_generalized);
        return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    };
    // Each font dictionary is read once, however often the text selects
    // it: one the resources write in place by the object it is (the entry
    // keeps the dictionary, so its address names no other while it lives),
    // one written apart by its number.
    const QPDFObjGen id = font.getObjGen();
    std::unique_ptr<PdfFont>* entry = nullptr;
    if (id.isIndirect()) {
        entry = &fonts[id];
    } else {
        DirectFont& direct = directFonts[font.getObjectPtr()];
        if (!direct.dictionary.isInitialized()) direct.dictionary = font;
        entry = &direct.font;
    }
    if (!*entry) {
        *entry = std::make_unique<PdfFont>(font, read, budget);
        if (budget && budget->Stopped()) {
            Stop();
            return;
        }
        if (!(*entry)->IsReadable())
            qDebug().noquote() << "PDF: text in font" << QString::fromStdString(name)
                               << "is left out:" << (*entry)->Problem();
    }
    // The pointer is also copied into saved states, while the fonts stay owned by the two tables.
    // Entries must therefore not be removed while content is still being run.
    state.font = entry->get();
}

void PdfContentInterpreter::MoveTextLine(float tx, float ty)
{
    // The offset counts from the start of the line, not from where the last text ended, which is
    // why the text matrix is set back to the line matrix below.
    lineMatrix = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, tx, ty) * lineMatrix;
    textMatrix = lineMatrix;
}

void PdfContentInterpreter::ShowText(const std::string& quoted)
{
    // The operand keeps the string's parentheses.
    const std::string bytes = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    PdfFont* font = state.font;
    if (!font || !font->IsReadable()) {
        // Counted once for each string that is not empty. The text position does not advance, as
        // no widths are known.
        if (!bytes.empty()) ++unreadableTexts;
        return;
    }
    const int mode = state.renderMode;
    // Invisible text and text that only clips advance without a mark.
    const bool draws = mode != 3 && mode != 7 && (!inLayer || layerImported);
    // Modes 1 and 5 outline the glyphs and take the stroke colour; the other drawing modes,
    // including fill with stroke, take the fill colour.
    const QColor colour = mode == 1 || mode == 5 ? state.stroke : state.fill;
    const float size = state.fontSize;
    const float scale = state.horizontalScale;
    for (const PdfFont::Code& code : font->Codes(bytes)) {
        if (stopped) return;
        if (draws) {
            const QPainterPath glyph = font->Outline(code.value);
            // A glyph spends by its outline, as the operators that would
            // draw it do.
            if (!Spend(1 + glyph.elementCount())) return;
            if (!glyph.isEmpty()) {
                // From left to right: font size with horizontal scale and rise, the text matrix,
                // the current matrix, then the page. Rise is applied here and not in the text
                // matrix, so it lifts the glyph without affecting where the next one goes.
                const Matrix2 placement = Matrix2(size * scale, 0.0f, 0.0f, size, 0.0f, state.rise)
                    * textMatrix * state.ctm * PageMatrix();
                auto* path = new PathShape;
                AppendPainterPath(*path, glyph, 1.0f, 1.0f, placement, false);
                if (path->Prims.list.isEmpty()) {
                    delete path;
                } else if (!Hold(PathOverhead + PointBytes * path->Verts.list.size())) {
                    delete path;
                    return;
                } else {
                    // A glyph goes straight to its layer and level without passing through
                    // pending, so a path being built at the same time is left untouched.
                    layerMap.AddShape(colour, path);
                    levels.back().items.push_back(path);
                }
            }
        }
        // Word spacing applies to the single-byte code 32; a two-byte code with the same value
        // does not get it.
        const bool space = code.bytes == 1 && code.value == 32;
        // A width of 500 at size 12 with character spacing 0.5 gives 0.5 * 12 + 0.5 = 6.5, and 5.2
        // at a horizontal scale of 0.8. The position advances for invisible text too, so what
        // follows it stays in place.
        const float advance = (float(font->Width(code.value) / 1000.0) * size + state.charSpacing
                                  + (space ? state.wordSpacing : 0.0f))
            * scale;
        textMatrix = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, advance, 0.0f) * textMatrix;
    }
}
