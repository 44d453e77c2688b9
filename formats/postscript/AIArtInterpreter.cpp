/*
 * Executes path, paint and grouping operators as a stack machine: ParsePathLine splits a line,
 * pushes the operands and hands each operator word to Operator, which reads the stack and then
 * normally empties it. Move, line and curve operators build paths that wait in pendingSubpaths; a
 * paint operator finishes the current one and files or deletes the whole batch, and a discard
 * deletes it. Until a path is filed in a group this object owns it. currentVertex indexes the
 * vertices of currentPath and has a meaning while that path exists, so a segment operator has to
 * follow a move or a rectangle.
 */
#include "formats/postscript/AIArtInterpreter.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/postscript/PostScriptTokens.h"
#include "formats/registry/ImportLayerMap.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Points closer than this (millimetres) are one point.
constexpr float Degenerate = 0.0025f;

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Measures to the segment, not to the endless line through it, by clamping the projection. For p
// (5, 3) and the segment (0, 0) to (2, 0), t is 10 / 4 = 2.5, clamped to 1, so the distance is
// taken to (2, 0). A zero-length segment uses t = 0 and gives the distance to a.
float SegmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return Distance(p, Point2(a.x + t * dx, a.y + t * dy));
}

int Channel(double v)
{
    // Tested before the clamp, which would let a NaN through to the rounding. In range, 0.5 gives
    // 127.5 and rounds to 128, and 1.7 is held at 255.
    if (!std::isfinite(v)) return 0;
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

QColor Cmyk(double c, double m, double y, double k)
{
    // Black darkens each ink's remainder: an ink of 0.2 with k 0.5 leaves 0.8 * 0.5 = 0.4, which
    // is channel value 102.
    auto channel = [k](double v) { return Channel((1.0 - v) * (1.0 - k)); };
    return QColor(channel(c), channel(m), channel(y));
}

bool IsOperatorToken(const QByteArray& t)
{
    // Numbers, names with a leading slash, strings and brackets fail this test and go on to the
    // operand branches of ParsePathLine.
    return !t.isEmpty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '*');
}

} // namespace

AIArtInterpreter::AIArtInterpreter(ImportLayerMap& layerMap, GroupShape* root, Point2 scale, Point2 pageOffset)
    : layerMap(layerMap)
    , root(root)
    , currentGroup(root)
    , scale(scale)
    , pageOffset(pageOffset)
{
    if (const Preferences* prefs = theApp.preferences) {
        autoClose = prefs->DXFAutoClose;
        importHiddenLayers = prefs->ImportHiddenAILayers;
    }
}

AIArtInterpreter::~AIArtInterpreter()
{
    // Paths that no paint operator has reached belong to no group, so they have to be freed here.
    Discard();
}

Point2 AIArtInterpreter::Device(double x, double y) const
{
    // The transformation works in file units and the scale and offset come after it, so cm
    // operators never touch the page placement. With an identity matrix, x 72, scale 0.5 and
    // offset 10, the result is 46.
    const Point2 p = ctm.Map(Point2(float(x), float(y)));
    return Point2(p.x * scale.x + pageOffset.x, p.y * scale.y + pageOffset.y);
}

double AIArtInterpreter::Operand(qsizetype i) const
{
    // Index 0 is the bottom of the stack. A missing, non-numeric or non-finite operand reads as 0,
    // so an operator that must not run on missing operands has to test the count itself.
    if (i < 0 || i >= operandStack.size()) return 0.0;
    bool ok = false;
    const double v = operandStack[i].toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool AIArtInterpreter::ParsePathLine(const QByteArray& line)
{
    QList<QByteArray> tokens;
    SplitPostScriptLine(line, tokens);
    qsizetype i = 0;
    // A compatibility section at the start of a line is passed over up to its EX; without an EX on
    // the line, the whole line is dropped.
    if (!tokens.isEmpty() && tokens.front() == "BX") {
        const qsizetype ex = tokens.indexOf("EX");
        if (ex < 0) return true;
        i = ex + 1;
    }
    // The flag outlives the line, so following lines are dropped until one holds ET, and what
    // stands after ET is run. It is looked at once per line, so a BT takes effect from the next
    // line.
    if (inTextObject) {
        const qsizetype et = tokens.indexOf("ET", i);
        if (et < 0) return true;
        inTextObject = false;
        i = et + 1;
    }
    for (; i < tokens.size(); ++i) {
        QByteArray token = tokens[i];
        if (IsOperatorToken(token)) {
            if (!Operator(token)) return false;
            continue;
        }
        if (token == ";") {
            operandStack.clear();
        } else if (token.startsWith('(') && !token.endsWith(')')) {
            // A string with blanks arrives in pieces. "(Layer" and "1)" are joined to "(Layer 1)"
            // so that it counts as one operand; otherwise the operand counts and the positions
            // taken from the top of the stack would shift.
            QByteArray joined = token;
            while (i + 1 < tokens.size()) {
                joined += ' ' + tokens[++i];
                if (tokens[i].endsWith(')')) break;
            }
            operandStack.append(joined);
        } else if (token.startsWith('[')) {
            // Arrays are flattened: the brackets go and the elements stay on the stack as plain
            // operands, so "[3 2]" leaves 3 and 2.
            token.remove(0, 1);
            if (!token.isEmpty()) operandStack.append(token);
        } else if (token.endsWith(']')) {
            token.chop(1);
            if (!token.isEmpty()) operandStack.append(token);
        } else if (token.startsWith(']')) {
            // What is glued behind the bracket becomes the next token and is classified afresh.
            // "]0" thus yields the operand 0 on the next pass of the loop.
            tokens.insert(i + 1, token.mid(1));
        } else {
            operandStack.append(token);
        }
    }
    return true;
}

bool AIArtInterpreter::Operator(const QByteArray& name)
{
    QByteArray op = name;
    const qsizetype n = operandStack.size();
    // Illustrator and PostScript spellings of the content operators.
    if (op == "ef") op = "f";
    else if (op == "rgb") op = "rg";
    else if (op == "np" || op == "clp") op = "n";
    else if (op == "pgsv" || op == "gsave") op = "q";
    else if (op == "pgrs" || op == "grestore") op = "Q";
    else if ((op == "scale" || op == "translate") && n == 2) {
        // Both become a six-operand matrix, so that one branch below does the work: "2 3 scale"
        // turns into "2 0 0 3 0 0 cm", and "2 3 translate" into "1 0 0 1 2 3 cm".
        const QByteArray a = QByteArray::number(Operand(0), 'g', 6), b = QByteArray::number(Operand(1), 'g', 6);
        operandStack = op == "scale" ? QList<QByteArray> { a, "0", "0", b, "0", "0" }
                                     : QList<QByteArray> { "1", "0", "0", "1", a, b };
        op = "cm";
    }

    bool keepOperands = false;
    bool ok = true;
    // The starred spellings run like the plain ones where a branch tests first instead of op, so
    // "*m" moves like "m".
    const char first = op.size() > 1 && op[0] == '*' ? op[1] : op[0];
    const qsizetype count = operandStack.size();
    auto last = [&](qsizetype k) { return Operand(count - 1 - k); };

    if (op == "BT") {
        inTextObject = true;
        keepOperands = true;
    } else if (op.startsWith('E')) {
        if (op == "ET") inTextObject = false;
        keepOperands = true;
    } else if (op == "To") {
        inAiTextObject = true;
    } else if (op == "TO") {
        inAiTextObject = false;
    } else if (op == "u") {
        ok = BeginGroup();
        keepOperands = true;
    } else if (op == "U") {
        ok = EndGroup();
        keepOperands = true;
    } else if (op == "Lb") {
        if (count >= 3) {
            inLayer = true;
            // The third operand decides whether the layer's art is kept, and a first operand of 0
            // marks a hidden layer, which needs the preference as well. Paint consults the result
            // while inLayer holds.
            layerImported = Operand(2) != 0.0;
            if (Operand(0) == 0.0 && !importHiddenLayers) layerImported = false;
        }
    } else if (op == "LB") {
        inLayer = false;
    } else if (op == "re") {
        if (count >= 4) {
            const double x = Operand(0), y = Operand(1), w = Operand(2), h = Operand(3);
            StartSubPath();
            // The fifth corner repeats the first. FinishSubPath later finds the two at distance 0
            // and folds them into one vertex, which leaves four vertices and four lines.
            const Point2 corners[5] = { Device(x, y), Device(x + w, y), Device(x + w, y + h), Device(x, y + h),
                Device(x, y) };
            for (int k = 0; k < 5; ++k) {
                currentPath->AddVert(corners[k]);
                if (k > 0) currentPath->AddPrim(Prim::Line, k - 1, k);
            }
            currentPoint = corners[4];
            currentVertex = 4;
        }
    } else if (op == "cp") {
        // Vertex 0 is the start of the subpath, so a path already standing on it gets no second
        // closing line.
        if (currentPath && !currentPath->Prims.list.isEmpty() && currentVertex != 0) {
            currentPath->AddPrim(Prim::Line, currentVertex, 0);
            currentVertex = 0;
        }
    } else if (op == "h") {
        FinishSubPath(true);
    } else if (op == "f" || op == "F" || op == "S" || op == "s" || op == "B" || op == "b") {
        // A path is filed under one colour. For fill-and-stroke that is the fill, unless the fill
        // is white, when the stroke colour is taken instead.
        QColor colour = fillColour;
        if (op == "S" || op == "s") colour = strokeColour;
        else if (op == "B" || op == "b") colour = fillColour == QColor(255, 255, 255) ? strokeColour : fillColour;
        // The case of the letter decides about closing: f, s and b close the current subpath, F, S
        // and B leave it open unless its ends lie within the auto-close distance.
        FinishSubPath(std::islower(static_cast<unsigned char>(op[0])) != 0);
        Paint(colour);
    } else if (op == "cm" || op == "ct") {
        if (count >= 6) {
            // The six topmost operands are the matrix, so leftovers below them do no harm. The new
            // matrix goes on the left of the current one, which makes it act on points first.
            const qsizetype b = count - 6;
            const Matrix2 m(float(Operand(b)), float(Operand(b + 1)), float(Operand(b + 2)), float(Operand(b + 3)),
                float(Operand(b + 4)), float(Operand(b + 5)));
            ctm = m * ctm;
        }
    } else if (op == "g" || op == "G") {
        if (count >= 1) {
            const int v = Channel(last(0));
            (op == "g" ? fillColour : strokeColour) = QColor(v, v, v);
        }
    } else if (op == "rg" || op == "RG" || op == "XA" || op == "Xa") {
        if (count >= 3) {
            const QColor c(Channel(last(2)), Channel(last(1)), Channel(last(0)));
            (op == "rg" || op == "Xa" ? fillColour : strokeColour) = c;
        }
    } else if (op == "k" || op == "K") {
        // With any other operand count the colour stays as it was and the operands remain on the
        // stack for the next operator.
        if (count == 4)
            (op == "k" ? fillColour : strokeColour) = Cmyk(Operand(0), Operand(1), Operand(2), Operand(3));
        else
            keepOperands = true;
    } else if (op == "XK" || op == "Xk") {
        if (count >= 4)
            (op == "Xk" ? fillColour : strokeColour) = Cmyk(Operand(0), Operand(1), Operand(2), Operand(3));
    } else if (op == "XX" || op == "Xx") {
        if (count >= 1) {
            QColor c(0, 0, 0);
            // The topmost operand tells the colour kind. For kind 1 the stack ends with red,
            // green, blue and three more operands, hence positions 5, 4 and 3 from the top; for
            // kind 0 the four inks are at the bottom. Another kind, or too few operands, gives
            // black.
            const double kind = last(0);
            if (kind == 1.0 && count >= 6) c = QColor(Channel(last(5)), Channel(last(4)), Channel(last(3)));
            else if (kind == 0.0 && count >= 4) c = Cmyk(Operand(0), Operand(1), Operand(2), Operand(3));
            (op == "Xx" ? fillColour : strokeColour) = c;
        }
    } else if (first == 'm') {
        if (count == 2) MoveTo(Device(Operand(0), Operand(1)));
    } else if (op == "l" || op == "L" || op == "li") {
        if (count == 2 && currentPath) LineTo(Device(Operand(0), Operand(1)));
    } else if (op == "c" || op == "C" || op == "curveto") {
        if (count == 6 && currentPath)
            CurveTo(Device(Operand(0), Operand(1)), Device(Operand(2), Operand(3)), Device(Operand(4), Operand(5)));
    } else if (first == 'v' || first == 'V') {
        if (count == 4 && currentPath && currentVertex >= 0) {
            QList<Vert>& verts = currentPath->Verts.list;
            // This form names no first control point: the curve leaves with its control on the
            // current vertex. The first operand pair is the control at the far end.
            verts[currentVertex].c0 = verts[currentVertex].pos;
            Vert v(Device(Operand(2), Operand(3)));
            v.c1 = Device(Operand(0), Operand(1));
            verts.append(v);
            currentPath->AddPrim(Prim::Bezier, currentVertex, int(verts.size()) - 1);
            currentVertex = int(verts.size()) - 1;
            currentPoint = v.pos;
        }
    } else if (first == 'y' || first == 'Y') {
        if (count == 4 && currentPath && currentVertex >= 0) {
            QList<Vert>& verts = currentPath->Verts.list;
            // The mirror case of the form above: the operands give the leaving control, and the
            // arriving control coincides with the end point.
            verts[currentVertex].c0 = Device(Operand(0), Operand(1));
            Vert v(Device(Operand(2), Operand(3)));
            v.c1 = v.pos;
            verts.append(v);
            currentPath->AddPrim(Prim::Bezier, currentVertex, int(verts.size()) - 1);
            currentVertex = int(verts.size()) - 1;
            currentPoint = v.pos;
        }
    } else if (first == 'n' || first == 'N' || op == "*") {
        Discard();
    } else if (first == 'q') {
        // Just the matrix is saved; the colours are not restored by Q. The cap bounds the memory a
        // file full of q operators can take.
        if (ctmStack.size() < 4096) ctmStack.append(ctm);
    } else if (first == 'Q') {
        // A Q without a saved matrix falls back to the identity.
        ctm = ctmStack.isEmpty() ? Matrix2() : ctmStack.takeLast();
    }
    // This also runs for operators that no branch knows, so their operands cannot leak into the
    // next operator's count.
    if (!keepOperands) operandStack.clear();
    return ok;
}

void AIArtInterpreter::StartSubPath()
{
    // A path with no segments yet is reused and is already in pendingSubpaths, so it must not be
    // added again. currentVertex is stale after this call until the caller sets it.
    if (!currentPath || !currentPath->Prims.list.isEmpty()) {
        currentPath = new PathShape;
        pendingSubpaths.push_back(currentPath);
    } else {
        // A move without segments is forgotten.
        currentPath->Verts.list.clear();
    }
}

void AIArtInterpreter::MoveTo(const Point2& p)
{
    StartSubPath();
    currentPoint = p;
    currentVertex = currentPath->AddVert(p);
}

void AIArtInterpreter::LineTo(const Point2& p)
{
    currentPoint = p;
    if (currentVertex < 0 || currentVertex >= currentPath->Verts.list.size()) return;
    const Point2 at = currentPath->Verts.list[currentVertex].pos;
    // Steps are measured from the last kept vertex, so tiny moves add up instead of vanishing: at
    // 0.001 mm per step the first two are dropped and the third, 0.003 mm away, makes a line.
    if (Distance(p, at) > Degenerate) {
        const int index = currentPath->AddVert(p);
        currentPath->AddPrim(Prim::Line, currentVertex, index);
        currentVertex = index;
    } else {
        currentPoint = at;
    }
}

void AIArtInterpreter::CurveTo(const Point2& c1, const Point2& c2, const Point2& end)
{
    if (currentVertex < 0 || currentVertex >= currentPath->Verts.list.size()) return;
    // A curve whose points all sit on the current point has no extent and would add a segment of
    // no length.
    if (Distance(c1, currentPoint) <= Degenerate && Distance(c2, currentPoint) <= Degenerate
        && Distance(end, currentPoint) <= Degenerate)
        return;
    QList<Vert>& verts = currentPath->Verts.list;
    int index;
    // With both controls on the chord the curve is straight, and a plain line replaces it.
    // Otherwise the leaving control is stored in the start vertex and the arriving one in the end
    // vertex.
    if (SegmentDistance(c1, currentPoint, end) <= Degenerate && SegmentDistance(c2, currentPoint, end) <= Degenerate) {
        index = currentPath->AddVert(end);
        currentPath->AddPrim(Prim::Line, currentVertex, index);
    } else {
        verts[currentVertex].c0 = c1;
        Vert v(end);
        v.c1 = c2;
        verts.append(v);
        index = int(verts.size()) - 1;
        currentPath->AddPrim(Prim::Bezier, currentVertex, index);
    }
    currentVertex = index;
    currentPoint = end;
}

void AIArtInterpreter::FinishSubPath(bool close)
{
    if (!currentPath) return;
    QList<Prim>& prims = currentPath->Prims.list;
    QList<Vert>& verts = currentPath->Verts.list;
    if (prims.isEmpty()) {
        return;
    }
    const int endVertex = prims.last().p1;
    // Ends within the auto-close distance become one vertex even if no closing was asked for. With
    // a distance of 0.01, an end 0.005 mm from the start is merged.
    if (endVertex != 0 && Distance(verts[endVertex].pos, verts[0].pos) <= autoClose) {
        // The start vertex takes over the arriving control, so a closing curve keeps its shape.
        // The end vertex is removed only if it is the last one, since removing another would shift
        // the indices the segments hold.
        verts[0].c1 = verts[endVertex].c1;
        if (endVertex == verts.size() - 1) {
            verts.removeLast();
            currentVertex = 0;
        }
        prims.last().p1 = 0;
    }
    // A segment that already ends at vertex 0 needs no closing line, which lets h be followed by a
    // closing paint operator without a duplicate.
    if (close && prims.last().p1 != 0 && Distance(verts[prims.last().p1].pos, verts[0].pos) > 0.0f)
        prims.append(Prim { Prim::Line, int(verts.size()) - 1, 0 });
}

void AIArtInterpreter::Paint(const QColor& colour)
{
    for (PathShape* path : pendingSubpaths) {
        // Lone moves and art of layers that are not imported are freed here, because no group
        // takes them over.
        if (path->Prims.list.isEmpty() || (inLayer && !layerImported)) {
            delete path;
            continue;
        }
        currentGroup->AddChild(path, false);
        layerMap.AddShape(colour, path);
    }
    pendingSubpaths.clear();
    // The path now belongs to a group or is gone; with the pointer cleared, line and curve
    // operators are ignored until a new subpath starts.
    currentPath = nullptr;
}

void AIArtInterpreter::Discard()
{
    for (PathShape* path : pendingSubpaths)
        delete path;
    pendingSubpaths.clear();
    currentPath = nullptr;
}

bool AIArtInterpreter::BeginGroup()
{
    if (!currentGroup) {
        qDebug() << "no group to add to";
        return false;
    }
    auto* group = new GroupShape;
    currentGroup->AddChild(group, false);
    currentGroup = group;
    return true;
}

bool AIArtInterpreter::EndGroup()
{
    GroupShape* leaving = currentGroup;
    GroupShape* parent = leaving ? leaving->Parent : nullptr;
    if (!leaving || leaving == root || !parent) {
        // A surplus U at the root is tolerated once the root holds something; on an empty root it
        // is an error that ends the line.
        if (leaving && !leaving->Children.head) {
            qDebug() << "no group to remove from";
            return false;
        }
        return true;
    }
    currentGroup = parent;
    // Groups that hold nothing are dropped, and a group with a single child and no transform is
    // replaced by that child. The child is detached before the group is deleted, then handed to
    // the parent.
    if (!leaving->Children.head) {
        parent->RemoveChild(leaving, false);
        delete leaving;
    } else if (!leaving->Children.head->next && leaving->Transform.IsIdentity()) {
        auto* child = static_cast<Shape*>(leaving->Children.head);
        leaving->RemoveChild(child, false);
        parent->RemoveChild(leaving, false);
        delete leaving;
        parent->AddChild(child, false);
    }
    return true;
}
