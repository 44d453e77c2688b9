#include "formats/svg/SVGTranslator.h"

#include "formats/svg/SvgPathData.h"
#include "formats/svg/SvgTransform.h"
#include "formats/svg/SvgTree.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QDebug>

#include <memory>

bool SVGTranslator::ComposeTransform(const SvgElement& element, const Matrix2& parent, Matrix2& out) const
{
    Matrix2 own;
    if (!ParseSvgTransform(element, own))
        qWarning().noquote() << "Invalid SVG transform ignored:"
                             << element.attribute(QStringLiteral("transform"));
    out = Matrix2::Multiply(own, parent);
    return !IsDegenerateTransform(out);
}

bool SVGTranslator::BeginShape(
    const SvgElement& element, const Matrix2& parent, Matrix2& m, QColor& colour, bool& painted) const
{
    if (!ComposeTransform(element, parent, m)) return false;
    bool noPaint = false;
    painted = ParseStyle(element, colour, noPaint);
    return !noPaint;
}

void SVGTranslator::FinishShape(const SvgElement& element, Shape* shape, GroupShape* group,
    const QColor& colour, bool painted, qint64 pointsHeld)
{
    if (!Spend(1, ImportShapeCost::Of(shape).points - pointsHeld)) {
        delete shape;
        return;
    }
    if (!definitionMode || painted) layerMap.AddShape(colour, shape);
    if (group)
        group->AddChild(shape, false);
    else
        StoreDefinition(element, shape, Matrix2());
}

bool SVGTranslator::ReadCentre(const SvgElement& element, float (&centre)[2]) const
{
    const char* names[2] = { "cx", "cy" };
    for (int axis = 0; axis < 2; ++axis) {
        const QString text = element.attribute(QLatin1String(names[axis]));
        if (!text.isEmpty() && !ParseLength(text, centre[axis], axis)) return false;
    }
    return true;
}

void SVGTranslator::ImportCircle(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    float r = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("r")), r, 2) || !(r > 0.0f)) return;
    float c[2] = { 0.0f, 0.0f };
    if (!ReadCentre(element, c)) return;
    auto* shape = new EllipseShape;
    shape->Rx = r;
    shape->Ry = r;
    shape->SetTransform(Matrix2::Multiply(Matrix2(Point2(c[0], c[1])), m));
    FinishShape(element, shape, group, colour, painted);
}

void SVGTranslator::ImportEllipse(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    float c[2] = { 0.0f, 0.0f };
    if (!ReadCentre(element, c)) return;
    float rx = 0.0f;
    float ry = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("rx")), rx, 0)) rx = 0.0f;
    if (!ParseLength(element.attribute(QStringLiteral("ry")), ry, 1)) ry = 0.0f;
    if (!(rx > 0.0f) || !(ry > 0.0f)) return;
    auto* shape = new EllipseShape;
    shape->Rx = rx;
    shape->Ry = ry;
    shape->SetTransform(Matrix2::Multiply(Matrix2(Point2(c[0], c[1])), m));
    FinishShape(element, shape, group, colour, painted);
}

void SVGTranslator::ImportRect(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    auto length = [&](const char* name, int axis) {
        float v = 0.0f;
        return ParseLength(element.attribute(QLatin1String(name)), v, axis) ? v : 0.0f;
    };
    const float x = length("x", 0);
    const float y = length("y", 1);
    const float width = length("width", 0);
    const float height = length("height", 1);

    // A corner radius given on one axis serves both; with both, their mean.
    auto radius = [&](const char* name, int axis, float& out) {
        const QString text = element.attribute(QLatin1String(name));
        return !text.isEmpty() && ParseLength(text, out, axis) && out >= 0.0f;
    };
    float rx = 0.0f;
    float ry = 0.0f;
    bool haveX = radius("rx", 0, rx);
    const bool haveY = radius("ry", 1, ry);
    if (!haveY) ry = rx;
    if (!haveX && haveY) {
        rx = ry;
        haveX = true;
    }
    const float cornerRadius = haveX ? (rx + ry) / 2.0f : 0.0f;

    if (!(width > 0.0f) || !(height > 0.0f)) return;
    auto* shape = new RectShape;
    shape->Rx = width / 2.0f;
    shape->Ry = height / 2.0f;
    shape->CornerRadius = cornerRadius;
    shape->SetTransform(Matrix2::Multiply(Matrix2(Point2(x + width / 2.0f, y + height / 2.0f)), m));
    FinishShape(element, shape, group, colour, painted);
}

void SVGTranslator::ImportLine(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    const char* names[4] = { "x1", "y1", "x2", "y2" };
    QString texts[4];
    bool anyGiven = false;
    for (int i = 0; i < 4; ++i) {
        texts[i] = element.attribute(QLatin1String(names[i]));
        if (texts[i].startsWith(QLatin1String("NaN"))) return;
        anyGiven = anyGiven || !texts[i].isEmpty();
    }
    if (!anyGiven) return;
    float v[4];
    for (int i = 0; i < 4; ++i)
        if (!ParseLength(texts[i], v[i], i % 2)) v[i] = 0.0f;
    auto* shape = new PathShape;
    shape->AddVert(Vert(m.Map(Point2(v[0], v[1]))));
    shape->AddVert(Vert(m.Map(Point2(v[2], v[3]))));
    shape->AddPrim(Prim::Line, 0, 1);
    FinishShape(element, shape, group, colour, painted);
}

void SVGTranslator::ImportPolyline(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& inherited, bool closed)
{
    Matrix2 m;
    QColor colour = inherited;
    bool painted = false;
    if (!BeginShape(element, matrix, m, colour, painted)) return;
    const QString points = element.attribute(QStringLiteral("points"));
    // Pairs of numbers as far as they go; a number left over is not read.
    SvgPathTokens tokens(points);
    QStringView x;
    QStringView y;
    if (!tokens.Next(x) || !tokens.Next(y)) return;

    auto shape = std::make_unique<PathShape>();
    qsizetype pairs = 0;
    // The points the budget holds already: a list of millions is held as
    // it grows.
    qint64 held = 0;
    Point2 first;
    Point2 last;
    do {
        float v[2] = { 0.0f, 0.0f };
        ReadSvgNumber(x, v[0]);
        ReadSvgNumber(y, v[1]);
        const Point2 p(v[0], v[1]);
        if (pairs++ == 0) {
            first = p;
            shape->AddVert(Vert(m.Map(p)));
        } else {
            AppendSvgLine(p, m, *shape);
        }
        last = p;
        if (const qint64 more = shape->Verts.list.size() - held; more >= 4096) {
            held += more;
            if (!Spend(0, more)) return;
        }
    } while (tokens.Next(x) && tokens.Next(y));
    QList<Prim>& prims = shape->Prims.list;
    if (prims.isEmpty() || shape->Verts.list.size() < 2) return;
    if (pairs > 1 && last.x == first.x && last.y == first.y)
        prims.last().p1 = 0;
    else if (closed)
        prims.append(Prim { Prim::Line, int(shape->Verts.list.size()) - 1, 0 });
    FinishShape(element, shape.release(), group, colour, painted, held);
}
