#pragma once

#include "core/MinList.h"
#include "shapes/Prim.h"
#include "shapes/Vert.h"

#include <QList>

class PathShape;

// One vertex of the editable vertex sequence kept by vertex-editing undo steps.
class VertNode : public MinNode
{
public:
    Vert v;
    // Type of the primitive that leaves the vertex; 0 for the last vertex of
    // an open path.
    int32_t NextType = 0;
};

class VertList : public MinList
{
public:
    // Appends one node per primitive start, and the last end when the path
    // is open. False, with the list untouched, when the path has a gap.
    bool FromPath(const PathShape& path, bool& closed);
    // The vertices in list order; primitive i from node i to node i + 1 with
    // node i's type, and for a closed list a last one back to node 0.
    void ToPathArrays(bool closed, QList<Prim>& prims, QList<Vert>& verts) const;
};

VertNode* NewVertNode(VertList& list, MinNode* after, const Vert& v, int nextType);
