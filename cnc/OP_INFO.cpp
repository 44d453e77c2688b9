/*
 * Deletes the shapes in the two owned lists when the result goes.
 */
#include "cnc/OP_INFO.h"

#include "shapes/Shape.h"

OP_INFO::~OP_INFO()
{
    qDeleteAll(workingShapes);
    qDeleteAll(tempShapes);
}
