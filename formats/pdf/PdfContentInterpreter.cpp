#include "formats/pdf/PdfContentInterpreter.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/pdf/PdfFont.h"
#include "formats/pdf/PdfImages.h"
#include "formats/pdf/PdfStreams.h"
#include "formats/registry/ImportLayerMap.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/TextShape.h"

#include <QDebug>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Points to millimetres.
constexpr float PointMm = 25.4f / 72.0f;

// Segments and curves shorter than this (millimetres) are degenerate.
constexpr float SegmentTolerance = 0.0025f;

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance of p from the segment a b.
float SegmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, Point2(a.x + t * dx, a.y + t * dy));
}

double Number(QPDFObjectHandle o)
{
    return o.isNumber() ? o.getNumericValue() : 0.0;
}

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
    QPDFObjectHandle space = QPDFObjectHandle::newName(name);
    if (resources.isDictionary()) {
        QPDFObjectHandle named = resources.getKey("/ColorSpace");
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
        QPDFObjectHandle n = arg.getDict().getKey("/N");
        if (n.isInteger()) return int(n.getIntValue());
        return 3;
    }
    return 0;
}

void PushOperand(std::vector<PdfOperand>& out, QPDFObjectHandle o)
{
    PdfOperand operand;
    if (o.isNumber()) {
        operand.kind = PdfOperand::Number;
        operand.number = o.getNumericValue();
    } else if (o.isName()) {
        operand.kind = PdfOperand::Name;
        operand.text = o.getName();
    } else if (o.isString()) {
        operand.kind = PdfOperand::String;
        operand.text = "(" + o.getStringValue() + ")";
    } else if (o.isArray()) {
        // Arrays are read as their elements.
        for (int i = 0; i < o.getArrayNItems(); ++i)
            PushOperand(out, o.getArrayItem(i));
        return;
    }
    out.push_back(std::move(operand));
}

PdfOperand LineOperand(const std::string& token)
{
    PdfOperand operand;
    operand.text = token;
    double value = 0.0;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (!token.empty() && *begin == '+') ++begin;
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
    for (const auto& [shortKey, longKey] : keys)
        if (key == shortKey) return longKey;
    return key;
}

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

std::vector<std::string> TokenizeContentLine(const QByteArray& line)
{
    std::vector<std::string> tokens;
    const char* p = line.constData();
    const char* end = p + line.size();
    auto space
        = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
    while (p < end) {
        if (space(*p)) {
            ++p;
            continue;
        }
        std::string token;
        if (*p == '(') {
            // One string, its escaped parentheses plain.
            int depth = 0;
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
            const char* close = std::find(p + 2, end, '>');
            if (close < end && close + 1 < end && close[1] == '>') ++close;
            if (close < end) ++close;
            token.assign(p, close);
            p = close;
        } else {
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
    levels.emplace_back();
}

PdfContentInterpreter::~PdfContentInterpreter()
{
    for (PathShape* p : pending)
        delete p;
    for (Level& level : levels)
        for (Shape* s : level.items)
            delete s;
}

size_t PdfContentInterpreter::Finish(GroupShape* group)
{
    DropPath();
    while (levels.size() > 1)
        CloseLevel();
    const size_t count = levels.front().items.size();
    for (Shape* s : levels.front().items)
        group->AddChild(s, false);
    levels.front().items.clear();
    return count;
}

float PdfContentInterpreter::Arg(size_t i) const
{
    // Operands count from the operator backwards.
    if (operands.size() < i + 1) return 0.0f;
    return float(operands[operands.size() - 1 - i].number);
}

float PdfContentInterpreter::First(size_t i) const
{
    return i < operands.size() ? float(operands[i].number) : 0.0f;
}

Point2 PdfContentInterpreter::Map(const Point2& p) const
{
    const Point2 q = state.ctm.Map(p);
    const float sx = canvasScale * PointMm * (mirrorX ? -1.0f : 1.0f);
    const float sy = canvasScale * PointMm * (mirrorY ? -1.0f : 1.0f);
    return Point2(q.x * sx + pageOrigin.x, q.y * sy + pageOrigin.y);
}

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
    if (shape) levels.back().items.push_back(shape);
}

void PdfContentInterpreter::MoveTo(const Point2& p)
{
    auto* path = new PathShape;
    path->AddVert(Map(p));
    pending.push_back(path);
    current = start = p;
    closed = false;
}

PathShape* PdfContentInterpreter::OpenPath()
{
    if (pending.empty()) MoveTo(current);
    if (closed) {
        // Drawing on after a close starts a new sub-path at the start point.
        auto* path = new PathShape;
        path->AddVert(Map(start));
        pending.push_back(path);
        closed = false;
    }
    return pending.back();
}

void PdfContentInterpreter::LineTo(const Point2& p)
{
    PathShape* path = OpenPath();
    const Point2 to = Map(p);
    current = p;
    // A segment shorter than the tolerance adds nothing.
    if (Distance(to, path->Verts.list.last().pos) <= SegmentTolerance) return;
    const int from = path->AddVert(to) - 1;
    path->AddPrim(Prim::Line, from, from + 1);
}

void PdfContentInterpreter::CurveTo(const Point2& c1, const Point2& c2, const Point2& end, bool simplify)
{
    PathShape* path = OpenPath();
    QList<Vert>& verts = path->Verts.list;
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
            LineTo(end);
            return;
        }
    }
    const int from = int(verts.size()) - 1;
    verts[from].c0 = Map(c1);
    Vert v(Map(end));
    v.c1 = Map(c2);
    verts.append(v);
    path->AddPrim(Prim::Bezier, from, from + 1);
    current = end;
}

void PdfContentInterpreter::ClosePath()
{
    if (pending.empty() || closed) return;
    PathShape* path = pending.back();
    QList<Prim>& prims = path->Prims.list;
    QList<Vert>& verts = path->Verts.list;
    if (prims.isEmpty()) return;
    // An end within the closing tolerance of the start is the start.
    const Preferences* prefs = theApp.preferences;
    const float autoClose = std::max(prefs ? prefs->DXFAutoClose : 0.01f, 0.0f);
    if (verts.size() > 2 && Distance(verts.last().pos, verts[0].pos) <= autoClose) {
        verts[0].c1 = verts.last().c1;
        verts.removeLast();
        prims.last().p1 = 0;
    } else {
        prims.append(Prim { Prim::Line, int(verts.size()) - 1, 0 });
    }
    closed = true;
    current = start;
}

void PdfContentInterpreter::Paint(const QColor& colour)
{
    // A hidden Illustrator layer keeps nothing.
    const bool keep = !inLayer || layerImported;
    for (PathShape* path : pending) {
        if (path->Prims.list.isEmpty() || !keep) {
            delete path;
            continue;
        }
        layerMap.AddShape(colour, path);
        levels.back().items.push_back(path);
    }
    pending.clear();
}

void PdfContentInterpreter::DropPath()
{
    for (PathShape* p : pending)
        delete p;
    pending.clear();
}

void PdfContentInterpreter::SetColour(bool fill, int components)
{
    if (components <= 0 || !Has(size_t(components))) return;
    std::vector<double> v;
    // sc and scn may carry a pattern name last; only the numbers count.
    size_t end = operands.size();
    if (end && operands[end - 1].kind == PdfOperand::Name) --end;
    if (end < size_t(components)) return;
    for (size_t i = end - size_t(components); i < end; ++i)
        v.push_back(operands[i].number);
    SetColour(fill, ColourOf(v));
}

void PdfContentInterpreter::SetColour(bool fill, const QColor& colour)
{
    (fill ? state.fill : state.stroke) = colour;
}

QColor PdfContentInterpreter::Cmyk(size_t first) const
{
    return ColourOf({ First(first), First(first + 1), First(first + 2), First(first + 3) });
}

void PdfContentInterpreter::CloseLevel()
{
    Level level = std::move(levels.back());
    levels.pop_back();
    std::vector<Shape*>& parent = levels.back().items;
    // A group of one is the shape alone, unless a form made it.
    if (level.items.empty()) return;
    if (level.items.size() == 1 && !level.form) {
        parent.push_back(level.items.front());
        return;
    }
    auto* group = new GroupShape;
    for (Shape* s : level.items)
        group->AddChild(s, false);
    parent.push_back(group);
}

void PdfContentInterpreter::RunStream(QPDFObjectHandle contents)
{
    // A form drawn again is decoded once.
    const QPDFObjGen id = contents.getObjGen();
    if (contents.isStream() && id.isIndirect()) {
        const auto found = decodedForms.find(id);
        if (found != decodedForms.end()) {
            QPDFObjectHandle::parseContentStream(found->second, this);
            return;
        }
    }
    std::string data;
    auto append = [&](QPDFObjectHandle stream) {
        if (!stream.isStream()) return;
        if (!owner) owner = stream.getOwningQPDF();
        if (decoder) {
            data += decoder->Decode(stream).data;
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
    if (!owner || data.empty()) return;
    if (formDepth == 0) pageContentSize = data.size();
    QPDFObjectHandle decoded = QPDFObjectHandle::newStream(owner, data);
    if (contents.isStream() && id.isIndirect()) decodedForms.emplace(id, decoded);
    QPDFObjectHandle::parseContentStream(decoded, this);
}

void PdfContentInterpreter::Run(QPDFObjectHandle contents, QPDFObjectHandle pageResources)
{
    resources = std::move(pageResources);
    RunStream(std::move(contents));
    operands.clear();
}

void PdfContentInterpreter::DrawXObject(const std::string& name)
{
    if (!resources.isDictionary()) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    QPDFObjectHandle object = xobjects.getKey(name);
    if (!object.isStream()) return;
    QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
    if (subtype.isNameAndEquals("/Form"))
        DrawForm(object);
    else if (subtype.isNameAndEquals("/Image"))
        DrawImage(object, resources);
}

void PdfContentInterpreter::DrawForm(QPDFObjectHandle form)
{
    if (formDepth >= MaxFormDepth) return;
    QPDFObjectHandle dict = form.getDict();
    DropPath();
    const GraphicsState outer = state;
    QPDFObjectHandle outerResources = resources;
    QPDFObjectHandle matrix = dict.getKey("/Matrix");
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
        float m[6];
        for (int i = 0; i < 6; ++i)
            m[i] = float(Number(matrix.getArrayItem(i)));
        state.ctm = Matrix2(m[0], m[1], m[2], m[3], m[4], m[5]) * state.ctm;
    }
    if (dict.getKey("/Resources").isDictionary()) resources = dict.getKey("/Resources");
    const size_t savedDepth = saved.size();
    const size_t levelDepth = levels.size();
    levels.emplace_back();
    levels.back().form = true;
    ++formDepth;
    std::vector<PdfOperand> outerOperands;
    outerOperands.swap(operands);
    RunStream(form);
    operands.swap(outerOperands);
    --formDepth;
    DropPath();
    while (levels.size() > levelDepth + 1)
        CloseLevel();
    CloseLevel();
    saved.resize(std::min(saved.size(), savedDepth));
    state = outer;
    resources = outerResources;
}

void PdfContentInterpreter::DrawImage(QPDFObjectHandle stream, QPDFObjectHandle imageResources)
{
    if (!decoder) return;
    // An image drawn again is decoded once.
    const QPDFObjGen id = stream.getObjGen();
    if (id.isIndirect()) {
        const auto found = decodedImages.find(id);
        if (found != decodedImages.end()) {
            if (!found->second.isNull()) AddShape(MakePdfImageShape(found->second, ImageMatrix()));
            return;
        }
        decodedImages.emplace(id, QImage());
    }
    QPDFObjectHandle dict = stream.getDict();
    const PdfStreamBytes bytes = decoder->Decode(stream);
    PdfImageParams params;
    if (!ReadPdfImageParams(dict, bytes, imageResources, params)) return;
    QImage image = DecodePdfImage(params, bytes.data);
    if (image.isNull()) return;
    QPDFObjectHandle softMask = dict.getKey("/SMask");
    if (softMask.isStream()) {
        const PdfStreamBytes maskBytes = decoder->Decode(softMask);
        PdfImageParams maskParams;
        if (ReadPdfImageParams(softMask.getDict(), maskBytes, imageResources, maskParams))
            image = ApplyPdfSoftMask(image, DecodePdfImage(maskParams, maskBytes.data));
    }
    if (id.isIndirect()) decodedImages[id] = image;
    AddShape(MakePdfImageShape(image, ImageMatrix()));
}

void PdfContentInterpreter::InlineImage()
{
    if (!decoder || !owner) return;
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(owner, inlineData);
    QPDFObjectHandle dict = stream.getDict();
    for (size_t i = 0; i + 1 < inlineEntries.size(); i += 2) {
        if (!inlineEntries[i].isName()) continue;
        const std::string key = InlineKey(inlineEntries[i].getName());
        if (key == "/Length") continue;
        dict.replaceKey(key, InlineValue(key, inlineEntries[i + 1]));
    }
    DrawImage(stream, resources);
}

void PdfContentInterpreter::handleObject(QPDFObjectHandle object, size_t offset, size_t length)
{
    // Progress follows the page's own content; forms and glyphs run inside
    // one of its objects.
    if (formDepth == 0 && progress && pageContentSize > 0 && ++objectsSinceProgress >= 2048) {
        objectsSinceProgress = 0;
        if (!progress(std::min(1.0, double(offset + length) / double(pageContentSize)))) {
            cancelled = true;
            terminateParsing();
            return;
        }
    }
    handleObject(std::move(object));
}

void PdfContentInterpreter::handleObject(QPDFObjectHandle object)
{
    if (cancelled) return;
    if (object.isOperator()) {
        const std::string op = object.getOperatorValue();
        if (op == "BI") {
            inInlineImage = true;
            inlineEntries.clear();
            inlineData.clear();
        } else if (op == "ID") {
            return;
        } else if (op == "EI") {
            if (inInlineImage) InlineImage();
            inInlineImage = false;
            inlineEntries.clear();
            inlineData.clear();
        } else {
            Execute(op, false);
        }
        operands.clear();
    } else if (object.isInlineImage()) {
        inlineData = object.getInlineImageValue();
    } else if (inInlineImage) {
        inlineEntries.push_back(object);
    } else {
        PushOperand(operands, object);
    }
}

bool PdfContentInterpreter::ParsePathLine(const QByteArray& line)
{
    std::vector<std::string> tokens = TokenizeContentLine(line);
    size_t i = 0;
    if (!tokens.empty() && tokens[0] == "BX") {
        // A compatibility section runs to its EX; without one the line goes.
        const auto ex = std::find(tokens.begin(), tokens.end(), "EX");
        if (ex == tokens.end()) return true;
        i = size_t(ex - tokens.begin()) + 1;
    } else if (inTextObject) {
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
            token.erase(0, 1);
        } else if (token.back() == ']') {
            token.pop_back();
        } else if (token[0] == ']' && token.size() > 1) {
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
    if (op == "ef")
        op = "f";
    else if (op == "rgb")
        op = "rg";
    else if (op == "np" || op == "clp")
        op = "n";
    else if (op == "pgsv" || op == "gsave")
        op = "q";
    else if (op == "pgrs" || op == "grestore")
        op = "Q";
    else if ((op == "scale" || op == "translate") && operands.size() == 2) {
        const double a = operands[0].number;
        const double b = operands[1].number;
        operands.assign(6, PdfOperand { PdfOperand::Number, 0.0, std::string() });
        if (op == "scale") {
            operands[0].number = a;
            operands[3].number = b;
        } else {
            operands[0].number = operands[3].number = 1.0;
            operands[4].number = a;
            operands[5].number = b;
        }
        op = "cm";
    }
    // Line form takes exactly the operands an operator reads.
    const size_t n = operands.size();
    auto takes = [&](size_t count) { return lineForm ? n == count : n >= count; };
    bool keepOperands = false;
    bool ok = true;
    const char c = op[0];

    if (op == "m" || (lineForm && c == 'm')) {
        if (takes(2)) MoveTo(Pt(0));
    } else if (op == "l" || op == "L" || op == "li") {
        if (takes(2)) LineTo(Pt(0));
    } else if (op == "c" || op == "C" || op == "curveto") {
        if (takes(6)) CurveTo(Pt(4), Pt(2), Pt(0), true);
    } else if (op == "v" || op == "V" || (lineForm && (c == 'v' || c == 'V'))) {
        if (takes(4)) CurveTo(current, Pt(2), Pt(0));
    } else if (op == "y" || op == "Y" || (lineForm && (c == 'y' || c == 'Y'))) {
        if (takes(4)) CurveTo(Pt(2), Pt(0), Pt(0));
    } else if (op == "h" || op == "cp") {
        ClosePath();
    } else if (op == "re") {
        if (!Has(4)) return true;
        const float x = First(n - 4), y = First(n - 3), w = First(n - 2), h = First(n - 1);
        MoveTo(Point2(x, y));
        LineTo(Point2(x + w, y));
        LineTo(Point2(x + w, y + h));
        LineTo(Point2(x, y + h));
        ClosePath();
    } else if (op == "f" || op == "F" || op == "f*") {
        // A fill closes the last sub-path; those before it paint as they are.
        if (c == 'f') ClosePath();
        Paint(state.fill);
    } else if (op == "B" || op == "B*" || op == "b" || op == "b*") {
        if (c == 'b') ClosePath();
        // A white fill is a stroked outline: its stroke colour decides.
        const bool whiteFill = state.fill.rgba() == 0xFFFFFFFFu;
        Paint(whiteFill ? state.stroke : state.fill);
    } else if (op == "S") {
        Paint(state.stroke);
    } else if (op == "s") {
        ClosePath();
        Paint(state.stroke);
    } else if (op == "n" || op == "*" || (lineForm && (c == 'n' || c == 'N'))) {
        DropPath();
    } else if (op == "q" || (lineForm && c == 'q')) {
        saved.push_back(state);
    } else if (op == "Q" || (lineForm && c == 'Q')) {
        if (!saved.empty()) {
            state = saved.back();
            saved.pop_back();
        } else {
            state.ctm = Matrix2();
        }
    } else if (op == "cm" || op == "ct") {
        if (Has(6)) state.ctm = Matrix2(Arg(5), Arg(4), Arg(3), Arg(2), Arg(1), Arg(0)) * state.ctm;
    } else if (op == "g" || op == "G" || op == "rg" || op == "RG" || op == "k" || op == "K") {
        const bool fill = std::islower(static_cast<unsigned char>(c));
        const int count = op.size() == 2 ? 3 : (c == 'k' || c == 'K' ? 4 : 1);
        if (count == 4 && lineForm && n != 4) {
            keepOperands = true;
        } else {
            (fill ? state.fillComponents : state.strokeComponents) = count;
            SetColour(fill, count);
        }
    } else if (op == "cs" || op == "CS") {
        if (!Has(1) || operands.back().kind != PdfOperand::Name) return true;
        const bool fill = op == "cs";
        const int count = ComponentsOf(operands.back().text, resources);
        (fill ? state.fillComponents : state.strokeComponents) = count;
        SetColour(fill, QColor(Qt::black));
    } else if (op == "sc" || op == "scn") {
        SetColour(true, state.fillComponents);
    } else if (op == "SC" || op == "SCN") {
        SetColour(false, state.strokeComponents);
    } else if (op == "XA" || op == "Xa") {
        if (Has(3)) SetColour(op == "Xa", ColourOf({ Arg(2), Arg(1), Arg(0) }));
    } else if (op == "XK" || op == "Xk") {
        if (Has(4)) SetColour(op == "Xk", Cmyk(0));
    } else if (op == "XX" || op == "Xx") {
        const bool fill = op == "Xx";
        const int type = Has(1) ? int(Arg(0)) : -1;
        if (type == 1 && Has(6))
            SetColour(fill, ColourOf({ Arg(5), Arg(4), Arg(3) }));
        else if (type == 0 && Has(4))
            SetColour(fill, Cmyk(0));
        else
            SetColour(fill, QColor(Qt::black));
    } else if (op == "XI") {
        if (n >= 17 && rasterImage) rasterImage(operands);
    } else if (op == "Do") {
        if (Has(1) && operands.back().kind == PdfOperand::Name) DrawXObject(operands.back().text);
    } else if (op == "u") {
        DropPath();
        levels.emplace_back();
        keepOperands = true;
    } else if (op == "U") {
        DropPath();
        if (levels.size() > 1 && !levels.back().form) {
            CloseLevel();
        } else if (levels.size() == 1 && levels.front().items.empty()) {
            qDebug() << "no group to remove from";
            ok = false;
        }
        keepOperands = true;
    } else if (op == "Lb") {
        inLayer = true;
        layerImported = First(2) != 0.0f;
        if (First(0) == 0.0f && !importHiddenLayers) layerImported = false;
    } else if (op == "LB") {
        inLayer = false;
    } else if (!lineForm && TextOperator(op)) {
    } else if (op == "BT") {
        inTextObject = lineForm;
        keepOperands = true;
    } else if (op == "ET") {
        inTextObject = false;
    } else if (op == "To") {
        inAiTextObject = true;
    } else if (op == "TO") {
        inAiTextObject = false;
    }
    if (c == 'E') keepOperands = true;
    if (!lineForm || !keepOperands) operands.clear();
    return ok;
}

// The text operators of page content; false for any other operator.
// Illustrator art keeps its own text handling (its text objects are
// skipped).
bool PdfContentInterpreter::TextOperator(const std::string& op)
{
    const size_t n = operands.size();
    auto number = [&](size_t fromTop) { return Arg(fromTop); };
    if (op == "BT") {
        textMatrix = lineMatrix = Matrix2();
    } else if (op == "Tf") {
        if (n >= 2 && operands[n - 2].kind == PdfOperand::Name) {
            SelectFont(operands[n - 2].text);
            state.fontSize = number(0);
        }
    } else if (op == "Tc") {
        if (Has(1)) state.charSpacing = number(0);
    } else if (op == "Tw") {
        if (Has(1)) state.wordSpacing = number(0);
    } else if (op == "Tz") {
        if (Has(1)) state.horizontalScale = number(0) / 100.0f;
    } else if (op == "TL") {
        if (Has(1)) state.leading = number(0);
    } else if (op == "Ts") {
        if (Has(1)) state.rise = number(0);
    } else if (op == "Tr") {
        if (Has(1)) state.renderMode = int(number(0));
    } else if (op == "Td") {
        if (Has(2)) MoveTextLine(number(1), number(0));
    } else if (op == "TD") {
        if (Has(2)) {
            state.leading = -number(0);
            MoveTextLine(number(1), number(0));
        }
    } else if (op == "Tm") {
        if (Has(6))
            textMatrix = lineMatrix
                = Matrix2(number(5), number(4), number(3), number(2), number(1), number(0));
    } else if (op == "T*") {
        MoveTextLine(0.0f, -state.leading);
    } else if (op == "Tj" || op == "'" || op == "\"") {
        if (op == "\"" && n >= 3) {
            state.wordSpacing = float(operands[n - 3].number);
            state.charSpacing = float(operands[n - 2].number);
        }
        if (op != "Tj") MoveTextLine(0.0f, -state.leading);
        if (n >= 1 && operands.back().kind == PdfOperand::String) ShowText(operands.back().text);
    } else if (op == "TJ") {
        // The array arrives as its elements: strings, and adjustments in
        // thousandths of the font size.
        for (const PdfOperand& o : operands) {
            if (o.kind == PdfOperand::String) {
                ShowText(o.text);
            } else if (o.kind == PdfOperand::Number) {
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
    const QPDFObjGen id = font.getObjGen();
    if (!id.isIndirect()) {
        directFonts.push_back(std::make_unique<PdfFont>(font, read));
        state.font = directFonts.back().get();
    } else {
        auto found = fonts.find(id);
        if (found == fonts.end()) {
            found = fonts.emplace(id, std::make_unique<PdfFont>(font, read)).first;
            if (!found->second->IsReadable())
                qDebug().noquote() << "PDF: text in font" << QString::fromStdString(name)
                                   << "is left out:" << found->second->Problem();
        }
        state.font = found->second.get();
    }
}

void PdfContentInterpreter::MoveTextLine(float tx, float ty)
{
    lineMatrix = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, tx, ty) * lineMatrix;
    textMatrix = lineMatrix;
}

void PdfContentInterpreter::ShowText(const std::string& quoted)
{
    // The operand keeps the string's parentheses.
    const std::string bytes = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    PdfFont* font = state.font;
    if (!font || !font->IsReadable()) {
        if (!bytes.empty()) ++unreadableTexts;
        return;
    }
    const int mode = state.renderMode;
    // Invisible text and text that only clips advance without a mark.
    const bool draws = mode != 3 && mode != 7 && (!inLayer || layerImported);
    const QColor colour = mode == 1 || mode == 5 ? state.stroke : state.fill;
    const float size = state.fontSize;
    const float scale = state.horizontalScale;
    for (const PdfFont::Code& code : font->Codes(bytes)) {
        if (draws) {
            const QPainterPath glyph = font->Outline(code.value);
            if (!glyph.isEmpty()) {
                const Matrix2 placement = Matrix2(size * scale, 0.0f, 0.0f, size, 0.0f, state.rise)
                    * textMatrix * state.ctm * PageMatrix();
                auto* path = new PathShape;
                AppendPainterPath(*path, glyph, 1.0f, 1.0f, placement, false);
                if (path->Prims.list.isEmpty()) {
                    delete path;
                } else {
                    layerMap.AddShape(colour, path);
                    levels.back().items.push_back(path);
                }
            }
        }
        const bool space = code.bytes == 1 && code.value == 32;
        const float advance = (float(font->Width(code.value) / 1000.0) * size + state.charSpacing
                                  + (space ? state.wordSpacing : 0.0f))
            * scale;
        textMatrix = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, advance, 0.0f) * textMatrix;
    }
}
