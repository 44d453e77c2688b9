#include "formats/plot/GCodeTranslator.h"

#include "core/AppContext.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <charconv>
#include <cstring>
#include <memory>

namespace {

constexpr float MarkerRadius = 0.5f;

// Lines read between two asks of the progress.
constexpr int ProgressLines = 4096;
constexpr int32_t ProgressSteps = 1000;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool IsNumberChar(char c)
{
    return c == '+' || c == '-' || c == '.' || c == 'e' || (c >= '0' && c <= '9');
}

// The whole run as a number; false when it is not one.
bool ToFloat(const char* begin, const char* end, float& value)
{
    if (begin < end && *begin == '+') ++begin;
    if (begin == end) return false;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool Contains(const char* begin, const char* end, const char* text)
{
    const size_t n = std::strlen(text);
    if (size_t(end - begin) < n) return false;
    for (const char* p = begin; p + n <= end; ++p)
        if (std::memcmp(p, text, n) == 0) return true;
    return false;
}

} // namespace

void GCodeTranslator::Reset()
{
    motionMode = 0;
    relative = false;
    metric = true;
    laserState = 0;
    power = 0.0f;
    position[0] = position[1] = position[2] = 0;
    group = nullptr;
    path = nullptr;
    fanLaser = false;
    commentsDone = false;
    zDirection = 0;
    lastMarker[0] = lastMarker[1] = -1e20f;
    outOfRange = 0;
    positionInRange = true;
    heldPoints = 0;
}

Shape* GCodeTranslator::Import(const char* data, size_t size)
{
    if (!data || size == 0) return nullptr;
    // The moves' points and the plunges' circles hold memory in the budget
    // as they are made; past it the reading stops and keeps what it drew.
    ImportBudgetScope scope(*this, qint64(size));
    budget = &scope.Budget();
    const auto forget = qScopeGuard([this] {
        budget = nullptr;
        group = nullptr;
        path = nullptr;
    });
    return scope.Run([&] { return ImportMoves(data, size); });
}

Shape* GCodeTranslator::ImportMoves(const char* data, size_t size)
{
    Reset();
    auto owned = std::make_unique<GroupShape>();
    group = owned.get();
    path = new PathShape;
    path->SetLayer(theApp.GetCutSetting(0));
    group->AddChild(path, false);

    const char* pos = data;
    const char* const end = data + size;
    int lines = 0;
    while (pos < end && !budget->Stopped()) {
        if (++lines % ProgressLines == 0
            && !ReportProgress(int32_t(double(pos - data) / double(size) * ProgressSteps), ProgressSteps))
            return nullptr;
        budget->SetPosition(pos - data, qint64(size));
        while (pos < end && (IsBlank(*pos) || *pos == '\r' || *pos == '\n'))
            ++pos;
        const char* lineEnd = pos;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        if (lineEnd > pos) {
            Line line;
            ReadWords(pos, lineEnd, line);
            EndOfLine(line);
        }
        pos = lineEnd;
    }
    HoldPoints(true);
    if (budget->Reason() == ImportBudget::Stop::Cancelled) return nullptr;

    if (path->verts().isEmpty() || path->prims().isEmpty()) {
        group->RemoveChild(path, false);
        delete path;
    } else {
        path->InvalidateAll();
    }
    path = nullptr;
    if (outOfRange > 0)
        ReportWarning(QCoreApplication::translate("GCodeTranslator", "G-code import"),
            QCoreApplication::translate("GCodeTranslator",
                "%n move(s) reached past %1 mm from the origin, further than a design can hold, and were "
                "left "
                "out.",
                nullptr, outOfRange)
                .arg(QString::number(MaxDesignCoordinate, 'g', 3)));
    if (group->CountDescendants() == 0) return nullptr;
    group->InvalidateAll();
    return owned.release();
}

bool GCodeTranslator::HoldPoints(bool all)
{
    const qsizetype more = path->Verts.list.size() - heldPoints;
    if (more <= 0 || (!all && more < 4096)) return true;
    heldPoints += more;
    return budget->Hold(more * ImportBudget::PointBytes) && budget->Spend(more);
}

void GCodeTranslator::ReadWords(const char* pos, const char* end, Line& line)
{
    while (pos < end) {
        const char c = *pos;
        if (IsBlank(c)) {
            ++pos;
            continue;
        }
        if (c == ';') {
            Comment(pos + 1, end);
            return;
        }
        if (c < 'A' || c > 'Z') return;
        ++pos;
        const char* run = pos;
        while (pos < end && IsNumberChar(*pos))
            ++pos;
        float value = 0.0f;
        if (!ToFloat(run, pos, value)) return;
        switch (c) {
        case 'G': {
            const int code = int(value);
            if (code >= 0 && code <= 4)
                motionMode = uint8_t(code);
            else if (code == 20)
                metric = false;
            else if (code == 21)
                metric = true;
            else if (code == 90)
                relative = false;
            else if (code == 91)
                relative = true;
            break;
        }
        case 'M': {
            const int code = int(value);
            if (code == 3 || code == 4)
                laserState = uint8_t(code);
            else if (code == 5)
                laserState = 0;
            else if (fanLaser && code == 106)
                laserState = 3;
            else if (fanLaser && code == 107)
                laserState = 0;
            break;
        }
        case 'S':
            line.hasPower = true;
            for (;;) {
                if (line.powerCount < MaxPowerValues) line.power[line.powerCount++] = value;
                if (pos >= end || *pos != ':') break;
                run = ++pos;
                while (pos < end && IsNumberChar(*pos))
                    ++pos;
                if (!ToFloat(run, pos, value)) return;
            }
            break;
        case 'X':
        case 'Y':
        case 'Z': {
            const int a = c - 'X';
            line.hasAxis[a] = true;
            line.axis[a] = value;
            break;
        }
        default:
            break;
        }
    }
}

void GCodeTranslator::Comment(const char* pos, const char* end)
{
    if (commentsDone) return;
    static const char* const names[]
        = { "Smoothieware", "Rureredi 2", "FabKit", "Marlin", "LinuxCNC", "Bounds: X" };
    for (int i = 0; i < 6; ++i) {
        if (!Contains(pos, end, names[i])) continue;
        if (i == 3 || i == 4)
            fanLaser = true;
        else if (i == 5)
            commentsDone = true;
        return;
    }
}

void GCodeTranslator::EndOfLine(const Line& line)
{
    if (line.hasPower) power = line.power[0];
    if (!line.hasAxis[0] && !line.hasAxis[1] && !line.hasAxis[2]) return;
    if (motionMode >= 2) return;
    double next[3];
    for (int a = 0; a < 3; ++a) {
        const double v = metric ? line.axis[a] : line.axis[a] * 25.4;
        next[a] = !line.hasAxis[a] ? position[a] : relative ? position[a] + v : v;
    }
    // Relative moves sum in double, where no file reaches infinity; a move
    // to or from where no design can reach is left out, and the rest of the
    // drawing, in the same path, stays.
    const bool inRange
        = IsDesignCoordinate(next[0]) && IsDesignCoordinate(next[1]) && IsDesignCoordinate(next[2]);
    if (!inRange || !positionInRange) {
        ++outOfRange;
        zDirection = 0;
        for (int a = 0; a < 3; ++a)
            position[a] = next[a];
        positionInRange = inRange;
        return;
    }
    const bool xyChanged = float(next[0]) != float(position[0]) || float(next[1]) != float(position[1]);
    const bool zChanged = float(next[2]) != float(position[2]);
    if (motionMode == 1 && laserState != 0) {
        if (xyChanged) {
            const int n = line.powerCount;
            if (n < 2) {
                if (power > 0.0f) DrawLine(position[0], position[1], next[0], next[1]);
            } else {
                const double dx = (next[0] - position[0]) / n;
                const double dy = (next[1] - position[1]) / n;
                int j = 0;
                while (j < n) {
                    int k = j + 1;
                    while (k < n && line.power[k] == line.power[j])
                        ++k;
                    if (line.power[j] > 0.0f)
                        DrawLine(position[0] + dx * j, position[1] + dy * j, position[0] + dx * k,
                            position[1] + dy * k);
                    power = line.power[j];
                    j = k;
                }
            }
            zDirection = 0;
        } else if (zChanged) {
            PlungeTest(position[2], next[2]);
        }
    } else if (motionMode == 0) {
        if (xyChanged || !zChanged)
            zDirection = 0;
        else
            PlungeTest(position[2], next[2]);
    }
    for (int a = 0; a < 3; ++a)
        position[a] = next[a];
}

void GCodeTranslator::DrawLine(double ax, double ay, double bx, double by)
{
    if (!HoldPoints(false)) return;
    const Point2 a { float(ax), float(ay) };
    const Point2 b { float(bx), float(by) };
    const QList<Vert>& verts = path->Verts.list;
    if (verts.isEmpty() || verts.last().pos != a) path->AddVert(Vert(a));
    const int last = int(path->Verts.list.size()) - 1;
    const int added = path->AddVert(Vert(b));
    path->AddPrim(Prim::Line, last, added);
}

void GCodeTranslator::PlungeTest(double oldZ, double newZ)
{
    const int d = newZ < oldZ ? -1 : 1;
    if (zDirection != 0 && zDirection != d) {
        const float x = float(position[0]);
        const float y = float(position[1]);
        if ((x != lastMarker[0] || y != lastMarker[1])
            && budget->Hold(ImportBudget::ShapeOverhead + 4 * ImportBudget::PointBytes) && budget->Spend(5)) {
            auto* marker = new EllipseShape;
            marker->SetLayer(theApp.GetCutSetting(0));
            marker->Rx = MarkerRadius;
            marker->Ry = MarkerRadius;
            Matrix2 m = Matrix2::Identity;
            m.SetTranslation(Point2(x, y));
            marker->SetTransform(m);
            group->AddChild(marker, true);
            lastMarker[0] = x;
            lastMarker[1] = y;
        }
    }
    zDirection = d;
}
