#pragma once

#include <QtGlobal>

class ImportBudget;
class Shape;

// What a tree of shapes holds, counted as an import's budget counts what it
// keeps: its plain shapes with their points, and its groups. A reader that
// places copies of a tree (a block's inserts, a use of a definition) counts
// each copy so, since every copy is walked and drawn point by point in the
// design however much of it the copies share.
struct ImportShapeCost
{
    qint64 shapes = 0;
    qint64 groups = 0;
    qint64 points = 0;

    // Walked with a stack of its own; null costs nothing.
    static ImportShapeCost Of(const Shape* shape);

    qint64 Bytes() const;
    // The work of making a copy and of every walk over it later: a step a
    // shape, a group and a point.
    qint64 Work() const { return shapes + groups + points; }
    ImportShapeCost& operator+=(const ImportShapeCost& other)
    {
        shapes += other.shapes;
        groups += other.groups;
        points += other.points;
        return *this;
    }
};

// Whether a copy of that cost fits in what the budget has left; when it
// does, it is held and its work spent (which may stop the import at the
// work bound, or when the progress says stop: false then as well).
bool HoldCopy(ImportBudget& budget, const ImportShapeCost& cost);
