#pragma once

// One input path of the polygon offsetter with its join and end types.

#include "geometry/ClipperTypes.h"

#include <vector>

namespace ClipperLib {
inline namespace qm {

enum JoinType
{
    Square = 0,
    Round = 1,
    Miter = 2
};
enum EndType
{
    ClosedPolygon = 0,
    ClosedLine = 1,
    OpenButt = 2,
    OpenSquare = 3,
    OpenRound = 4
};

class PolyNode
{
public:
    PolyNode() = default;
    virtual ~PolyNode() = default;

    void AddChild(PolyNode& child)
    {
        child.Parent = this;
        child.Index = static_cast<unsigned>(Childs.size());
        Childs.push_back(&child);
    }

    Path Contour;
    std::vector<PolyNode*> Childs;
    PolyNode* Parent = nullptr;
    unsigned Index = 0;
    ClipperLib::JoinType JoinType = Square;
    ClipperLib::EndType EndType = ClosedPolygon;
};

} // namespace qm
} // namespace ClipperLib
