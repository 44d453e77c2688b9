#pragma once

#include "editor/UITool.h"

#include <functional>

class PathShape;
class UndoNode;

// Tool mode 29: places, moves and removes manual holding tabs on the
// outlines of the selected shapes. A click on an outline adds a tab, a drag
// of a tab moves it along the outline, Shift-click or a double-click on a
// tab removes it, Ctrl-click removes all tabs of the shape, and a press away
// from the outlines starts a selection band. Every change is an undo step.
class AddTabsTool : public UITool
{
public:
    explicit AddTabsTool(ToolView* view);

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool DoubleClick(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    int State() const { return state; }

    // The tab edits of the history, applied: add a tab at the position (in
    // the shape's coordinates), remove the tabs there, or remove them all.
    // The step also switches the tabs of the shape's operation, which the
    // operations layer owns, so the application installs the maker; without
    // it the tool changes nothing.
    enum TabEdit : int
    {
        AddTab = 0,
        RemoveTab = 1,
        RemoveAllTabs = 2,
    };
    static std::function<UndoNode*(Shape* shape, int edit, const Point2& position)> makeTabStep;

    // The outline point nearest to the point within outlinePixels, in the
    // shape's coordinates, and the nearest of the shape's tabs within
    // tabRadius world millimetres of it. Null when no outline is that near.
    Shape* PickOutlineAndTab(const Point2& point, float outlinePixels, float tabRadius, Point2& outlinePoint,
        bool& tabFound, Point2& tab) const;

private:
    float PressTabRadius() const;

    Point2 currentPoint {};
    Point2 pressPoint {};
    Point2 bandPoint {};
    bool pressed = false;
    int state = 0;
    Point2 outlinePoint {};
    Point2 movedTab {};
    bool moving = false;
    Shape* shape = nullptr;
    bool ignoreNextRelease = false;
};

// A tab marker: a 10 pixel circle about the point, with the painter's pen
// and brush.
void PaintTabMarker(QPainter* painter, const QTransform& transform, const Point2& point);
// The tabs of a shape (groups recursing), red while its tabs are switched
// on and green while off; nothing for shapes outside the visible rectangle
// or without a cut outline.
void PaintShapeTabs(QPainter* painter, const QTransform& transform, const Rect2& visible, Shape* shape);
