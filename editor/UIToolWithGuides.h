#pragma once

#include "editor/UITool.h"

// A tool that places or moves things freely and lines them up, while Alt
// is held, with the edges and centres of other shapes. The guide lines it
// found are part of its state and painted by PaintGuides.
class UIToolWithGuides : public UITool
{
public:
    using UITool::UITool;

    // Aligns one point: the candidate (the point itself when null) is
    // matched against the other shapes within 1.5 ObjSnap radii; an axis is
    // taken when the current snap is none or the grid, or when the guide
    // scores better than the snap's distance from the candidate. A taken
    // axis moves the point and the result there. Not enabled (Alt not held)
    // hides the guides. The tool asks for a redraw whenever the guides
    // change.
    void SnapPointToGuides(bool enabled, bool excludeSelected, SnapResult& result, Point2& point,
        const Point2* candidate = nullptr);
    void ClearGuide();
    void PaintGuides(QPainter* painter, const QTransform& sceneToWidget) const;

    float guideX = 0.0f;
    float guideY = 0.0f;
    // Bits 0-1 the matched x line of the other shape (1 left, 2 centre,
    // 3 right), bits 2-3 its y line (4 bottom, 8 middle, 12 top); bits 4-7
    // the same for the matched value of the moved item. Only taken axes.
    int alignBits = 0;
    bool guidesVisible = false;
    // A line at guideY, a line at guideX.
    bool horizontalGuideOn = false;
    bool verticalGuideOn = false;

protected:
    // The search and the acceptance shared by the point and the move
    // alignment: on return the guide state is up to date and takeX, takeY
    // tell the taken axes of found.
    void UpdateGuideState(bool enabled, bool excludeSelected, const SnapResult& current,
        const Point2& reference, const float xs[3], const float ys[3], SnapResult& found, bool& takeX,
        bool& takeY);
};
