#pragma once

#include "core/Matrix2.h"
#include "shapes/PathShape.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <cmath>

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
