#include "formats/plot/HPGLTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CurveFlattening.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>

namespace {

constexpr float DotRadius = 0.025f;

bool SameVert(const Vert& a, const Vert& b)
{
    return a.pos == b.pos && a.c0 == b.c0 && a.c1 == b.c1 && a.flags == b.flags;
}

// The state of one import: the pen, its position and the path it draws.
class PlotReader
{
public:
    PlotReader(float unitsToMm, Layer* layer)
        : scale(unitsToMm)
        , layer(layer)
        , group(new GroupShape)
    {
    }

    void Command(const QString& command);
    GroupShape* Finish();

private:
    void PenCommand(const QString& command, const QList<float>& fields);
    void Arc(const QList<float>& fields);
    QList<float> Fields(const QString& command) const;
    void OpenPath(const Point2& at);
    // An open path of its start vertex only, which pen-up moves shift; a
    // path that an arc drew with the pen up is finished instead.
    bool PendingStart() const { return path && path->Verts.list.size() == 1; }
    void EnsurePath();
    void DrawTo(const Point2& p);
    void FinishPath();

    float scale;
    Layer* layer;
    GroupShape* group;
    PathShape* path = nullptr;
    bool penDown = false;
    Point2 position { 0.0f, 0.0f };
};

QList<float> PlotReader::Fields(const QString& command) const
{
    int start = 2;
    while (start < command.size() && command.at(start).isLetter())
        ++start;
    const QString text = command.mid(start);
    QList<float> values;
    if (text.isEmpty()) return values;
    const QStringList parts = text.split(text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(' '));
    for (const QString& part : parts) {
        bool ok = false;
        const float v = part.toFloat(&ok);
        values.append(ok && std::isfinite(v) ? v : 0.0f);
    }
    return values;
}

void PlotReader::Command(const QString& command)
{
    static const char* const penCommands[] = { "PUPA", "PDPA", "PU", "PD", "PA" };
    for (const char* name : penCommands) {
        if (command.startsWith(QLatin1String(name))) {
            PenCommand(command, Fields(command));
            return;
        }
    }
    if (command.startsWith(QLatin1String("AA"))) Arc(Fields(command));
}

void PlotReader::PenCommand(const QString& command, const QList<float>& fields)
{
    if (command == QLatin1String("PU")) {
        if (penDown && path) FinishPath();
        penDown = false;
        return;
    }
    if (command == QLatin1String("PD")) {
        penDown = true;
        return;
    }
    const bool up = command.startsWith(QLatin1String("PU"));
    const bool down = command.startsWith(QLatin1String("PD"));
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const Point2 p(fields[i] * scale, fields[i + 1] * scale);
        if (up) {
            if (!penDown && PendingStart()) {
                path->Verts.list[0].pos = p;
            } else {
                if (path) FinishPath();
                OpenPath(p);
                penDown = false;
            }
        } else if (down || penDown) {
            DrawTo(p);
            penDown = true;
        } else if (PendingStart()) {
            path->Verts.list[0].pos = p;
        } else {
            if (path) FinishPath();
            OpenPath(p);
        }
        position = p;
    }
}

void PlotReader::Arc(const QList<float>& fields)
{
    if (fields.size() <= 2) return;
    const Point2 centre(fields[0] * scale, fields[1] * scale);
    const float sweep = fields[2];
    const float dx = position.x - centre.x;
    const float dy = position.y - centre.y;
    const float radius = std::sqrt(dx * dx + dy * dy);
    const float alpha = std::atan2(dy, dx);
    const float beta = alpha + sweep * 0.017453292f;
    const Point2 end(centre.x + radius * std::cos(beta), centre.y + radius * std::sin(beta));
    EnsurePath();
    QList<Point2> points;
    const int segments = AppendArcBeziers(centre, radius, alpha, beta, points);
    if (segments <= 0) {
        DrawTo(end);
        penDown = true;
    } else {
        points.first() = position;
        points.last() = end;
        for (int s = 0; s < segments; ++s) {
            const Point2* seg = points.constData() + 4 * s;
            const int last = int(path->Verts.list.size()) - 1;
            path->Verts.list[last].c0 = seg[1];
            Vert v(seg[3]);
            v.c1 = seg[2];
            const int added = path->AddVert(v);
            path->AddPrim(Prim::Bezier, last, added);
        }
    }
    position = end;
}

void PlotReader::OpenPath(const Point2& at)
{
    path = new PathShape;
    path->SetLayer(layer);
    path->AddVert(Vert(at));
}

// A drawing command with no path open starts one at the pen.
void PlotReader::EnsurePath()
{
    if (!path) OpenPath(position);
}

void PlotReader::DrawTo(const Point2& p)
{
    EnsurePath();
    const int last = int(path->Verts.list.size()) - 1;
    const int added = path->AddVert(Vert(p));
    path->AddPrim(Prim::Line, last, added);
}

void PlotReader::FinishPath()
{
    PathShape* done = path;
    path = nullptr;
    const QList<Vert>& verts = done->Verts.list;
    if (verts.size() < 2) {
        delete done;
        return;
    }
    if (verts.size() == 2 && SameVert(verts[0], verts[1])) {
        auto* dot = new EllipseShape;
        dot->SetLayer(done->GetLayer());
        dot->Rx = DotRadius;
        dot->Ry = DotRadius;
        Matrix2 m = Matrix2::Identity;
        m.SetTranslation(verts[0].pos);
        dot->SetTransform(m);
        group->AddChild(dot, true);
        delete done;
        return;
    }
    done->CloseGaps(0.001f, false);
    group->AddChild(done, true);
}

GroupShape* PlotReader::Finish()
{
    if (path) FinishPath();
    const Preferences* prefs = theApp.preferences;
    Matrix2 m = Matrix2::Identity;
    m.Scale(prefs && prefs->mirrorX ? -1.0f : 1.0f, prefs && prefs->mirrorY ? -1.0f : 1.0f);
    group->SetTransform(m);
    if (group->CountDescendants() == 0) {
        delete group;
        return nullptr;
    }
    return group;
}

} // namespace

Shape* HPGLTranslator::Import(const char* data, size_t size)
{
    if (!data || size == 0) return nullptr;
    QByteArray bytes(data, qsizetype(size));
    bytes.replace('\n', ';').replace('\r', ';');
    const Preferences* prefs = theApp.preferences;
    const float unitsPerInch = prefs && prefs->Hpgl_1000 ? 1000.0f : 1016.0f;
    PlotReader reader(25.4f / unitsPerInch, theApp.GetCurrentCutSetting());
    for (const QByteArray& piece : bytes.split(';')) {
        const QString command = QString::fromLatin1(piece.trimmed());
        if (!command.isEmpty()) reader.Command(command);
    }
    return reader.Finish();
}
