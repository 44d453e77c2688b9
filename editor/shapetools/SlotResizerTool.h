#pragma once

#include "editor/UITool.h"

#include <QList>
#include <QPen>
#include <QTransform>

// What the slot resize preview shows: the thickness change and the slot
// ends the slot finder found. The slot resize dialog fills it from its slot
// model and the view repaints after every change.
struct SlotPreviewEnd
{
    Shape* shape = nullptr;
    // The primitive of the slot's end line; for a whole-shape slot 1 to start
    // at its first corner.
    int index = 0;
    // The end line itself moves (depth, tab height).
    bool straightEnd = false;
    // The outline runs the other way.
    bool winding = false;
    // The shape itself is a four-cornered slot.
    bool wholeShape = false;
};

struct SlotPreview
{
    float oldThickness = 0.0f;
    float newThickness = 0.0f;
    // 0 slot width, 1 slot depth, 2 tab height.
    int mode = 0;
    QList<SlotPreviewEnd> ends;
};

// Tool mode 31: paints, for the slot resize dialog, the structure of the
// selected paths and, at every slot end found, the lines that stay (red),
// the lines that move (blue) and arrows showing by how much and which way.
// It takes no mouse input.
class SlotResizerTool : public UITool
{
public:
    explicit SlotResizerTool(ToolView* view);

    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    bool AllowSelectionActions() override { return false; }
    bool Cancel() override { return true; }
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    // The dialog's record; not owned. Nothing is painted before it is set.
    void SetModel(const SlotPreview* preview) { model = preview; }

    void PaintArrow(QPainter* painter, const Point2& start, const Point2& direction, float length) const;
    void PaintRoundEnd(QPainter* painter, float sign, float length, const Point2& p0, const Point2& p1,
        const Point2& p2, const Point2& p3, bool closed) const;

private:
    void PaintStructure(QPainter* painter, Shape* shape) const;

    const SlotPreview* model = nullptr;
    QPen fixedPen;
    QPen movingPen;
    QTransform transform;
};
