/*
 * Deletes the shapes of three lists, so none may appear twice.
 */
#include "cnc/builder/ClearedArea.h"

#include "shapes/Shape.h"

ClearedArea::~ClearedArea()
{
    qDeleteAll(pocketShapes);
    qDeleteAll(clearedArea);
    qDeleteAll(pocketArea);
}
