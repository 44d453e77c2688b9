/*
 * Manages the lifetime of a build's array copies and computes the bounding rectangle of its
 * resulting toolpaths.
 */
#include "cnc/CutBuilder.h"

#include "shapes/Shape.h"

#include <limits>

CutBuilder::CutBuilder() = default;

// The builder owns these copies, so pointers to them must not be used after it is gone.
CutBuilder::~CutBuilder()
{
    qDeleteAll(ownedArrayCopies);
}

QRectF CutBuilder::GetPathBounds() const
{
    float minX = std::numeric_limits<float>::max(), minY = minX;
    // The limits start inverted, so the first real point sets all four.
    float maxX = -minX, maxY = -minX;
    bool any = false;
    for (const auto& info : results) {
        if (!info) continue;
        for (const Toolpath& path : info->toolpaths) {
            for (const ToolpathVert& v : path.verts) {
                // Marker points that only carry a travel height have no position.
                if (v.x == Toolpath::NotGiven || v.y == Toolpath::NotGiven) continue;
                any = true;
                minX = std::min(minX, v.x);
                minY = std::min(minY, v.y);
                maxX = std::max(maxX, v.x);
                maxY = std::max(maxY, v.y);
            }
        }
    }
    // Without a real point the inverted limits would give a meaningless rectangle.
    if (!any) return QRectF();
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}
