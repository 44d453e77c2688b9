#pragma once

#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "shapes/PathShape.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <cmath>
#include <string>

// A device that takes a number of bytes and then fails, like a full disk.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 room)
        : room(room)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        if (len > room) return -1;
        room -= len;
        return len;
    }

private:
    qint64 room;
};

// A closed polyline through the points.
inline PathShape* MakeWriterPolyline(const QList<Point2>& pts, bool closed = true)
{
    auto* p = new PathShape;
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

inline PathShape* MakeWriterSquare(float x, float y, float side)
{
    return MakeWriterPolyline({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } });
}

// Quarter circles of radius r about the origin from angle 0, counter-clockwise.
inline PathShape* MakeQuarterArcs(float r, int quarters, bool closed)
{
    const float k = 0.55228475f * r;
    const Point2 pos[4] = { { r, 0 }, { 0, r }, { -r, 0 }, { 0, -r } };
    const Point2 out[4] = { { r, k }, { -k, r }, { -r, -k }, { k, -r } };
    const Point2 in[4] = { { r, -k }, { k, r }, { -r, k }, { -k, -r } };
    auto* p = new PathShape;
    const int n = closed ? 4 : quarters + 1;
    for (int i = 0; i < n; ++i)
        p->AddVert(Vert(pos[i % 4], out[i % 4], in[i % 4]));
    for (int i = 0; i < quarters; ++i)
        p->AddPrim(Prim::Bezier, i, (i + 1) % n);
    return p;
}

inline Matrix2 ScaleRotateMove(float sx, float sy, float degrees, float tx, float ty)
{
    const float a = degrees * float(M_PI) / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    return Matrix2(c * sx, s * sx, -s * sy, c * sy, tx, ty);
}

// A drawn outline in millimetres: runs of points joined by straight lines.
// A run of one point is a point: a dot, or a pixel of a rendered page.
using OutlineRun = QList<DPoint2>;
using Outline = QList<OutlineRun>;

// The box of every point of the outline; empty (width -1) for no points.
struct OutlineBox
{
    double left = 0.0, top = 0.0, right = -1.0, bottom = 0.0;
    bool IsEmpty() const { return right < left; }
    void Add(const DPoint2& p);
    void Add(const OutlineBox& b);
};
OutlineBox BoxOf(const Outline& outline);

// The shape's outline in world coordinates, curves flattened within the
// tolerance.
Outline WorldOutline(Shape* shape, float tolerance = 0.002f);
Outline Translated(const Outline& outline, const DPoint2& by);

// The farthest any point of from, taken at most step apart along its lines,
// lies from the lines and points of to: both ways small, the two outlines
// are the same curves. at, when given, gets the farthest point.
double FarthestFrom(const Outline& from, const Outline& to, double step = 0.1, DPoint2* at = nullptr);

// One entity of a written file as a reader drew it: the layer as the file
// names it and the entity's outline.
struct ReadEntity
{
    QString layer;
    Outline outline;
};

// The entities of a DXF drawing's model space as ezdxf (python3-ezdxf)
// reads and draws them, in drawing units, with the number of errors its
// audit found. Empty when it ran, else why it could not.
QString ReadDxfWithEzdxf(const QByteArray& file, QList<ReadEntity>& entities, int& auditErrors);

// Each element under the root of an SVG document whose size is given in
// millimetres, rendered alone by rsvg-convert, zoomed to the given pixels a
// millimetre from the 96 pixels an inch its lengths are measured in: the
// centres of its inked pixels in the document's user units (y down) and, as
// its layer, the colour of its most opaque pixel ("#rrggbb"). Empty when it
// ran, else why it could not.
QString RenderSvgElements(const QByteArray& file, double pixelsPerMm, QList<ReadEntity>& entities);

// A shape as the window shows it, with the layer a reader is to find its
// entities on, as that reader names it.
struct DrawnShape
{
    std::string name;
    Shape* shape = nullptr;
    QString layer;
    // Written as one entity (a text may go out one outline a letter, a
    // shape with holes one a run).
    bool single = true;
    // Drawn filled: ink inside the outline is its own.
    bool filled = false;
};

// Each entity read belongs to the one shape whose box holds it; each shape
// is read back in its place, at its size, whole, on its layer, and nothing
// but the shapes is read. Within the tolerance of the reader's drawing;
// when the reader moves a drawing to a place of its own, up to that move.
void ExpectReadAsDrawn(
    const QList<DrawnShape>& page, const QList<ReadEntity>& read, double tolerance, bool movesTheDrawing);
