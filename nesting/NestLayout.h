#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

class Shape;

// One part's place in a layout: the transform that moves it there.
struct NestPlacement
{
    Matrix2 transform;
    bool enabled = false;
};

// How the nesting items of a run find their shapes: items by item key, and
// shapes by the item's shape key.
struct NestLookup
{
    struct Item
    {
        quint64 shapeKey = 0;
    };
    QHash<quint64, Item> items;
    QHash<quint64, Shape*> shapes;

    // The shape of the item under itemKey, or null.
    Shape* ShapeOfItem(quint64 itemKey) const;
};

// What SelectInside found for one placement: the shape (null when none was
// found), the local transform that would put it there, the transform it has,
// and whether it would lie inside the region.
struct PlacementCheck
{
    Shape* shape = nullptr;
    Matrix2 newLocal;
    Matrix2 before;
    bool inside = true;
};

// A nesting result: one placement per part, parallel to the caller's list of
// item keys.
class NestLayout
{
public:
    int kind = 2;
    QString name;
    QList<NestPlacement> placements;

    // Tries each enabled placement (moved by offset) on its shape and keeps
    // those that put the shape's bounds wholly inside region, borders
    // included. out gets one placement per placement of this layout, the
    // selected ones enabled with their transforms; checks gets one entry per
    // placement. Shapes end with the transforms they had. Returns the number
    // selected; placements whose item or shape is not found are not.
    int SelectInside(const QList<quint64>& itemKeys, const NestLookup& lookup, const Point2& offset,
        const Rect2& region, NestLayout& out, QList<PlacementCheck>& checks) const;
    // The placements whose shapes lie on the sheet at origin less half the
    // padding on each side; 0.001 of slack lets a part that touches that
    // border count.
    int CountInside(const QList<quint64>& itemKeys, const NestLookup& lookup, const Point2& origin,
        float width, float height, float padding) const;
};
