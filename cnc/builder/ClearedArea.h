#pragma once

#include <QList>

class Shape;

// What a rest pocket knows of the clearing before it. Owns the shapes of all
// three lists.
struct ClearedArea
{
    ClearedArea() = default;
    ~ClearedArea();
    ClearedArea(const ClearedArea&) = delete;
    ClearedArea& operator=(const ClearedArea&) = delete;

    // The pocket as drawn: an extra first level at the material top.
    QList<Shape*> pocketShapes;
    // Where the rest tool's centre moves in air the larger tool cleared.
    QList<Shape*> clearedArea;
    // The rest tool's centre area of the whole pocket: an entry through the
    // cleared area must reach its pass start inside it.
    QList<Shape*> pocketArea;
};
