/*
 * Reads an Excellon drill file line by line and turns its holes, slots and routed paths into
 * shapes of one group, in millimetres. HeaderLine collects units, number format and tool diameters
 * until the body starts, then BodyLine interprets each line against modal state such as the
 * current point, tool and interpolation. A plain hit is held back as pending, because the next
 * line may turn it into a slot, so whatever changes the tool or the pattern recording must call
 * EmitPending first. Holes and slots go through MakeShape, routes through FinishRoute, and both
 * end in AddShape, which charges the budget. The cancelled flag stops the work at every level.
 */
#include "formats/pcb/ExcellonTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/pcb/GerberTranslator.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/ImportShapeCost.h"
#include "geometry/PolygonOffsetter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QCoreApplication>
#include <QDebug>
#include <QScopeGuard>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double FullTurn = 6.2831854820251465;

bool IsNumberChar(char c)
{
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

} // namespace

// Gives millimetres. A number with a decimal point is taken as written, one without has its point
// implied by the digit format. In inches with the default 2.4 format, "015" with leading zeros
// kept is padded to "015000", which is 1.5 inches or 38.1 mm. With trailing zeros kept it becomes
// "000015", which is 0.0015 inches.
float ExcellonTranslator::ParseNumber(const QByteArray& text) const
{
    if (text.isEmpty()) return 0;
    const double u = metric ? 1.0 : 25.4;
    if (text.contains('.')) return float(text.toDouble() * u);
    QByteArray digits = text;
    double sign = 1;
    if (digits.startsWith('-')) {
        sign = -1;
        digits.remove(0, 1);
    } else if (digits.startsWith('+')) {
        digits.remove(0, 1);
    }
    // Without a format from the file, the fallback follows the unit in force: 3.3 digits for
    // metric, 2.4 for inches.
    const int intDigits = formatSource ? integerDigits : (metric ? 3 : 2);
    const int decDigits = formatSource ? decimalDigits : (metric ? 3 : 4);
    const int want = intDigits + decDigits;
    // The digit counts may come from the file, so very large ones get no padding; the division
    // below is bounded in the same way.
    if (want < 64) {
        if (leadingZeros)
            while (digits.size() < want)
                digits.append('0');
        else
            while (digits.size() < want)
                digits.prepend('0');
    }
    double v = digits.toDouble();
    for (int i = 0; i < decDigits && i < 64; ++i)
        v /= 10.0;
    return float(v * sign * u);
}

// The table keeps diameters as the file wrote them, and the unit in force at this call scales
// them. An unknown tool gives 0, which MakeShape and EmitSlot count as no usable tool and
// FinishRoute as no width.
float ExcellonTranslator::ToolDiameter(int tool) const
{
    const auto it = tools.constFind(tool);
    if (it == tools.constEnd()) return 0;
    return float(*it * (metric ? 1.0 : 25.4));
}

// Appends the way from current to p; the caller moves current afterwards. The centre is given
// relative to current. An arc without a centre, or with a radius of nearly zero, becomes a
// straight segment.
void ExcellonTranslator::AddRoutePoint(const DPoint2& p, double i, double j, bool haveCentre, bool ccw)
{
    const DPoint2 c = current;
    if (routePoints.isEmpty()) routePoints.append(c);
    if ((interpolation == 2 || interpolation == 3) && haveCentre) {
        const DPoint2 centre(c.x + i, c.y + j);
        const double r = std::hypot(c.x - centre.x, c.y - centre.y);
        if (r > 0.000001) {
            const double a0 = std::atan2(c.y - centre.y, c.x - centre.x);
            const double a1 = std::atan2(p.y - centre.y, p.x - centre.x);
            double sweep = ccw ? a1 - a0 : a0 - a1;
            // Brings the sweep into the direction of travel. From (1,0) to (0,1) about the origin
            // it is a quarter turn counterclockwise, but clockwise it starts as minus a quarter
            // and becomes three quarters. Equal start and end angles give a full circle.
            while (sweep <= 0)
                sweep += FullTurn;
            const int n = int(std::ceil(GerberCircleSegments(r) * sweep / FullTurn));
            // Makes the inner points only; the end is appended exactly as the file gave it, so
            // rounding does not carry into the next segment.
            for (int k = 1; k < n; ++k) {
                const double a = a0 + (ccw ? 1 : -1) * sweep * k / n;
                routePoints.append(DPoint2(centre.x + r * std::cos(a), centre.y + r * std::sin(a)));
            }
            routePoints.append(p);
            return;
        }
    }
    if (std::hypot(p.x - c.x, p.y - c.y) > 0.000001) routePoints.append(p);
}

Shape* ExcellonTranslator::Import(const char* data, size_t size)
{
    qDebug() << "Excellon: importing" << (filePath.isEmpty() ? QStringLiteral("(no filename)") : filePath)
             << "-" << size << "bytes";
    if (!data || size == 0) return nullptr;
    // Every hole, slot and route holds its shape in the import's budget.
    ImportBudgetScope scope(*this, qint64(size));
    budget = &scope.Budget();
    // The pointer refers into the scope, which is declared earlier and so destroyed later: budget
    // is null again before its target goes.
    const auto forget = qScopeGuard([this] { budget = nullptr; });
    return scope.Run([&] { return ImportFile(data, size); });
}

// The group owns the shapes while they are made, and result is a plain pointer to it for AddShape,
// cleared on both ways out.
Shape* ExcellonTranslator::ImportFile(const char* data, size_t size)
{
    auto group = std::make_unique<GroupShape>();
    result = group.get();
    // Line by line where the lines stand, and asked for the progress as the
    // shapes are made.
    const char* const end = data + size;
    int count = 0;
    for (const char* at = data; at < end;) {
        const char* stop = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!stop) stop = end;
        ++count;
        // Asks only once in 4096 lines, to keep the callback cheap, and clamps both numbers to
        // what its 32-bit arguments can hold.
        if (count % 4096 == 0 && progressCallback
            && !progressCallback(int32_t(std::min<qint64>(at - data, INT32_MAX)),
                int32_t(std::min<qint64>(qint64(size), INT32_MAX)))) {
            cancelled = true;
            break;
        }
        budget->SetPosition(at - data, qint64(size));
        QByteArray line(at, qsizetype(stop - at));
        at = stop + 1;
        line.replace('\r', "");
        line = line.trimmed();
        // HeaderLine reads the first character without a check, so empty lines must not reach it.
        if (line.isEmpty()) continue;
        if (inHeader)
            HeaderLine(line);
        else
            BodyLine(line);
        if (cancelled) break;
    }
    // The last hit is still pending at the end of the file, and a route may still be open without
    // its closing code; both would be lost without this.
    if (!cancelled) {
        EmitPending();
        FinishRoute();
    }
    static const char* sources[] = { "defaults", "units line", "FILE_FORMAT comment" };
    qDebug() << "Excellon:" << hitCount << "hitCount," << slotCount << "slotCount,"
             << (metric ? "metric" : "inch")
             << QStringLiteral("%1.%2")
                    .arg(formatSource ? integerDigits : (metric ? 3 : 2))
                    .arg(formatSource ? decimalDigits : (metric ? 3 : 4))
             << (leadingZeros ? "LZ" : "TZ") << "format from" << sources[std::clamp(formatSource, 0, 2)]
             << "," << tools.size() << "tools";
    if (noToolCount || routedPaths)
        qDebug() << "Excellon:" << noToolCount << "coordinates with no usable tool," << routedPaths
                 << "routed paths";
    if (overBudget)
        ReportCritical(QCoreApplication::translate("ExcellonTranslator", "Excellon Import"),
            QCoreApplication::translate("ExcellonTranslator",
                "The file repeats its holes into more than %1 shapes; nothing was imported.")
                .arg(ShapeBudget));
    // The budget's stop keeps what was made, and the import says so.
    if ((cancelled && !budget->Exhausted()) || !group->Children.head) {
        // The group goes with its owner here, and the layer map filled alongside it is emptied to
        // match.
        result = nullptr;
        layerMap = ImportLayerMap();
        return nullptr;
    }
    layerMap.AssignLayers();
    // Mirroring the point (1,1) shows by the signs which axes the preferences flip; without
    // preferences the group keeps the identity.
    Matrix2 m;
    if (const Preferences* prefs = theApp.preferences) {
        const QPointF mirror = prefs->MirrorPoint(QPointF(1, 1));
        if (mirror.x() < 0) m.m11 = -m.m11;
        if (mirror.y() < 0) m.m22 = -m.m22;
    }
    group->SetTransform(m);
    group->InvalidateAll();
    result = nullptr;
    return group.release();
}

void ExcellonTranslator::HeaderLine(const QByteArray& line)
{
    if (line == "%" || line.startsWith("M95")) {
        inHeader = false;
        return;
    }
    if (line.startsWith(';')) {
        // The format may stand in a comment: ";FILE_FORMAT=2:4" gives two integer and four decimal
        // digits. The 12 below is the length of the key with its equals sign. Of this and the
        // units line, the later one wins.
        const qsizetype at = line.indexOf("FILE_FORMAT=");
        if (at >= 0) {
            const QList<QByteArray> parts = line.mid(at + 12).trimmed().split(':');
            if (parts.size() == 2) {
                integerDigits = parts[0].trimmed().toInt();
                decimalDigits = parts[1].trimmed().toInt();
                formatSource = 2;
            }
        }
        return;
    }
    const char c = line[0];
    // Some headers have no end mark. Once a tool is defined, a coordinate, a G or R code, or a
    // tool without a diameter ("T01" rather than "T01C0.8") can only be the body, and the line is
    // passed on so that it is not lost.
    if (!tools.isEmpty()
        && (c == 'G' || c == 'R' || c == 'X' || c == 'Y' || (c == 'T' && !line.contains('C')))) {
        inHeader = false;
        BodyLine(line);
        return;
    }
    if (line.startsWith("METRIC") || line.startsWith("INCH")) {
        metric = line.startsWith("METRIC");
        for (const QByteArray& piece : line.split(',')) {
            const QByteArray part = piece.trimmed();
            if (part == "LZ")
                leadingZeros = true;
            else if (part == "TZ")
                leadingZeros = false;
            else if (part.contains('.')) {
                // The format is given by placeholders whose characters are counted:
                // "METRIC,LZ,000.000" means three digits on each side.
                const QList<QByteArray> d = part.split('.');
                if (d.size() == 2) {
                    integerDigits = int(d[0].size());
                    decimalDigits = int(d[1].size());
                    formatSource = 1;
                }
            }
        }
        return;
    }
    if (line.startsWith("M71")) {
        metric = true;
        return;
    }
    if (line.startsWith("M72")) {
        metric = false;
        return;
    }
    if (c == 'T') {
        qsizetype k = 1;
        while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k])))
            ++k;
        const int number = line.mid(1, k - 1).toInt();
        if (number == 0) return;
        // Walks the letter and number pairs after the tool number and keeps the diameter alone.
        // "T01F200S65C0.8" stores 0.8 for tool 1, passing over F and S. Defining the same tool
        // again replaces its diameter.
        while (k < line.size()) {
            const char l = line[k];
            if (l < 'A' || l > 'Z') {
                ++k;
                continue;
            }
            qsizetype e = k + 1;
            while (e < line.size() && IsNumberChar(line[e]))
                ++e;
            if (l == 'C') {
                const float d = line.mid(k + 1, e - k - 1).toFloat();
                if (d > 0) tools[number] = d;
            }
            k = e;
        }
    }
}

// Works in two steps: the loop reads the codes from left to right into flags and points, then the
// chain below acts once for the whole line. The order of codes matters, because a G85, R or M02
// already seen decides whether X and Y belong to the hit, the slot's end or an offset.
void ExcellonTranslator::BodyLine(const QByteArray& line)
{
    if (line.startsWith(';')) return;
    // Starting from current makes coordinates modal: a line with only X keeps the Y of the line
    // before.
    DPoint2 point = current, slotEnd, offset;
    bool havePoint = false, haveSlotEnd = false, seenR = false, seenM02 = false, seenG85 = false;
    bool motion = false, zeroSet = false, haveI = false, haveJ = false;
    int tool = -1, repeat = 0;
    double ci = 0, cj = 0;
    for (qsizetype k = 0; k < line.size();) {
        const char c = char(std::toupper(static_cast<unsigned char>(line[k])));
        if (c < 'A' || c > 'Z') {
            ++k;
            continue;
        }
        qsizetype e = k + 1;
        while (e < line.size() && IsNumberChar(line[e]))
            ++e;
        const QByteArray num = line.mid(k + 1, e - k - 1);
        k = e;
        const int n = num.toInt();
        switch (c) {
        case 'X':
        case 'Y': {
            const double v = ParseNumber(num);
            DPoint2& target = (seenR || seenM02) ? offset : seenG85 ? slotEnd : point;
            (c == 'X' ? target.x : target.y) = v;
            if (seenG85 && !seenR && !seenM02) haveSlotEnd = true;
            if (!seenG85 && !seenR && !seenM02) havePoint = true;
            break;
        }
        case 'T':
            tool = n;
            break;
        case 'R':
            seenR = true;
            repeat = n;
            break;
        case 'I':
            ci = ParseNumber(num);
            haveI = true;
            break;
        case 'J':
            cj = ParseNumber(num);
            haveJ = true;
            break;
        case 'G':
            if (n == 0) {
                FinishRoute();
                motion = true;
            } else if (n >= 1 && n <= 3) {
                interpolation = n;
                motion = true;
            } else if (n == 85 || n == 87) {
                seenG85 = true;
                // The slot's end starts as its beginning, so an axis left out after G85 stays the
                // same. "X10.Y5.G85X20." runs from (10,5) to (20,5).
                slotEnd = point;
            } else if (n == 92 || n == 93) {
                // Coordinates on such a line neither drill nor move the current point; the branch
                // below only releases the pending hit.
                zeroSet = motion = true;
            }
            break;
        case 'M':
            if (n == 71)
                metric = true;
            else if (n == 72)
                metric = false;
            else if (n == 15) {
                // Ends a route that is still open before starting the next. The width is fixed
                // here, from the tool in use at this moment.
                FinishRoute();
                routing = true;
                routeWidth = ToolDiameter(currentTool);
                routePoints = { current };
                motion = true;
            } else if (n == 16 || n == 17) {
                FinishRoute();
                motion = true;
            } else if (n == 25) {
                // The hit still pending came before the pattern, so it must be made before
                // recording starts.
                EmitPending();
                recordingPattern = true;
                pattern.clear();
            } else if (n == 1) {
                // The reverse case: the pending hit belongs to the pattern and must be made while
                // recording is still on.
                EmitPending();
                recordingPattern = false;
            } else if (n == 2) {
                seenM02 = true;
            }
            break;
        default:
            break;
        }
    }
    if (tool >= 0) {
        // EmitPending looks up the diameter of currentTool, so the held hit must go out before the
        // tool changes.
        EmitPending();
        currentTool = tool;
        if (!havePoint) return;
    }
    const double offsetLength = std::hypot(offset.x, offset.y);
    if (seenR) {
        // Turns a pending hit into lastElement, so that the repeat copies the hit just before it.
        EmitPending();
        if (hasLastElement && repeat > 0) {
            // The count comes from the file, so one that cannot fit is refused before any copy is
            // made.
            if (qint64(repeat) > ShapeBudget - shapes) {
                overBudget = cancelled = true;
                return;
            }
            // Each copy is placed from the original, not from the copy before. A hole at (10,5)
            // followed by "R3X2." gives holes at x 12, 14 and 16. Neither lastElement nor current
            // moves.
            for (int j = 1; j <= repeat && !cancelled; ++j) {
                Element e = lastElement;
                e.start = DPoint2(e.start.x + j * offset.x, e.start.y + j * offset.y);
                e.end = DPoint2(e.end.x + j * offset.x, e.end.y + j * offset.y);
                EmitElement(e, true);
            }
        }
    } else if (seenM02) {
        if (offsetLength > 0 || !pattern.isEmpty()) EmitPending();
        if (offsetLength > 0) {
            // Copies go straight to MakeShape, so they join neither the pattern nor lastElement,
            // and each offset counts from the recorded place. With a hole at (1,1), "M02X10."
            // gives (11,1) and a following "M02X20." gives (21,1).
            const QList<Element> copies = pattern;
            for (Element e : copies) {
                e.start = DPoint2(e.start.x + offset.x, e.start.y + offset.y);
                e.end = DPoint2(e.end.x + offset.x, e.end.y + offset.y);
                MakeShape(e);
            }
        }
    } else if (zeroSet) {
        EmitPending();
    } else if (!havePoint && !haveSlotEnd) {
        // No coordinates, so the pending hit stays held: a line with only a mode code may stand
        // between it and its G85.
        return;
    } else if (routing) {
        EmitPending();
        AddRoutePoint(point, ci, cj, haveI || haveJ, interpolation == 3);
        current = point;
    } else if (motion) {
        EmitPending();
        current = haveSlotEnd ? slotEnd : point;
    } else if (seenG85 && haveSlotEnd && !havePoint) {
        // A G85 with only an end uses up the pending hit as its start. "X1.Y1." and then
        // "G85X3.Y1." give one slot and no separate hole. Without a pending hit the slot starts at
        // current.
        DPoint2 start = current;
        if (pendingHit) {
            start = pendingPoint;
            pendingHit = false;
        }
        EmitSlot(start, slotEnd);
        current = slotEnd;
    } else {
        EmitPending();
        if (haveSlotEnd) {
            EmitSlot(point, slotEnd);
            current = slotEnd;
        } else {
            pendingHit = true;
            pendingPoint = point;
            current = point;
        }
    }
}

void ExcellonTranslator::EmitPending()
{
    if (!pendingHit) return;
    pendingHit = false;
    EmitElement({ pendingPoint, pendingPoint, ToolDiameter(currentTool), false }, false);
}

// Repeats leave lastElement alone but are still recorded, so a pattern holds the repeated holes
// too.
void ExcellonTranslator::EmitElement(const Element& e, bool fromRepeat)
{
    if (!fromRepeat) {
        lastElement = e;
        hasLastElement = true;
    }
    if (recordingPattern) pattern.append(e);
    MakeShape(e);
}

void ExcellonTranslator::EmitSlot(const DPoint2& a, const DPoint2& b)
{
    const double d = ToolDiameter(currentTool);
    // Checked before EmitElement, so a slot without a tool does not become the element that a
    // later R repeats.
    if (d <= 0) {
        ++noToolCount;
        return;
    }
    // A slot of no length is made as a round hole.
    if (std::hypot(b.x - a.x, b.y - a.y) <= 1e-6)
        EmitElement({ a, a, d, false }, false);
    else
        EmitElement({ a, b, d, true }, false);
}

// Takes ownership: the shape goes to the group, or is deleted when the budget refuses its memory
// or work. Needs budget and result, so it can run only inside an import.
void ExcellonTranslator::AddShape(Shape* shape)
{
    const ImportShapeCost cost = ImportShapeCost::Of(shape);
    if (!budget->Hold(cost.Bytes()) || !budget->Spend(cost.Work())) {
        delete shape;
        cancelled = true;
        return;
    }
    layerMap.AddShape(color, shape);
    result->AddChild(shape, false);
    if (++shapes > ShapeBudget) overBudget = cancelled = true;
}

void ExcellonTranslator::MakeShape(const Element& e)
{
    if (cancelled) return;
    if (e.diameter <= 0) {
        ++noToolCount;
        return;
    }
    if (!e.slot) {
        auto* hole = new EllipseShape;
        hole->Rx = hole->Ry = float(e.diameter / 2);
        hole->Translate(Point2(float(e.start.x), float(e.start.y)));
        ++hitCount;
        AddShape(hole);
        return;
    }
    const double dx = e.end.x - e.start.x, dy = e.end.y - e.start.y;
    const double length = std::hypot(dx, dy), angle = std::atan2(dy, dx);
    auto* slot = new RectShape;
    // The ends are the centres of the round caps, so half a diameter is added beyond each. Ends 10
    // mm apart with a 2 mm tool give half sizes of 6 and 1 and a corner radius of 1, which makes
    // the caps half circles.
    slot->Rx = float((length + e.diameter) / 2);
    slot->Ry = float(e.diameter / 2);
    slot->CornerRadius = float(e.diameter / 2);
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    // Turns the slot to the direction of its ends and moves it to the midpoint between them.
    const Matrix2 m(c, s, -s, c, float((e.start.x + e.end.x) / 2), float((e.start.y + e.end.y) / 2));
    slot->SetTransform(m);
    const double degrees = angle * 180.0 / Pi;
    // Logs only slots off the axes, and only among the first eight slots, comparing the wanted
    // angle with the one read back from the matrix.
    if (slotCount < 8 && std::abs(degrees - 90.0 * std::round(degrees / 90.0)) > 0.05) {
        const double applied = std::atan2(double(m.m12), double(m.m11)) * 180.0 / Pi;
        qDebug().noquote() << QString::asprintf("Excellon: diagonal slot (%.3f,%.3f)->(%.3f,%.3f) dia %.3f  "
                                                "axis wanted %+.1f applied %+.1f deg%s",
            e.start.x, e.start.y, e.end.x, e.end.y, e.diameter, degrees, applied,
            std::abs(applied - degrees) >= 0.1 ? "   <-- MISMATCH" : "");
    }
    ++slotCount;
    AddShape(slot);
}

// Makes the outline of the open route, if there is one, and forgets its points in either case, so
// it may be called at any time. A route with fewer than two points, no width or a cancelled import
// gives no shape.
void ExcellonTranslator::FinishRoute()
{
    const bool was = routing;
    routing = false;
    if (was && routePoints.size() >= 2 && routeWidth > 0 && !cancelled) {
        ClipperLib::Path path;
        // The offsetter works in whole numbers, so millimetres are scaled by 4096, which makes 1.5
        // mm 6144. The offset distance takes the same factor, and the outline is divided by it
        // again.
        for (const DPoint2& p : std::as_const(routePoints))
            path.emplace_back(std::llround(p.x * 4096.0), std::llround(p.y * 4096.0), -1);
        ClipperLib::PolygonOffsetter off(2.0, 20.48);
        off.AddPath(path, ClipperLib::Round, ClipperLib::OpenRound);
        ClipperLib::Paths out;
        ClipperLib::Path centres;
        // Half the width on each side of the path gives the full tool width, with round joins and
        // ends like the cut of a round tool.
        off.Execute(out, centres, routeWidth / 2 * 4096.0, 9e9);
        for (const ClipperLib::Path& poly : out) {
            if (poly.size() <= 2) continue;
            auto* shape = new PathShape;
            for (const ClipperLib::IntPoint& q : poly)
                shape->AddVert(Vert(Point2(float(double(q.X) / 4096.0), float(double(q.Y) / 4096.0))));
            const int n = int(poly.size());
            for (int k = 0; k + 1 < n; ++k)
                shape->AddPrim(Prim::Line, k, k + 1);
            // The loop above joins neighbours only; this line closes the outline from the last
            // vertex to the first.
            shape->AddPrim(Prim::Line, n - 1, 0);
            AddShape(shape);
        }
        ++routedPaths;
    }
    routePoints.clear();
}
