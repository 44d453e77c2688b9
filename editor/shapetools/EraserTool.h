#pragma once

#include "editor/UITool.h"

#include <QList>
#include <QPainterPath>

// Tool mode 35: rubs out what a round eraser dragged over the current page
// covers. On release every eligible shape under the stroke loses the part
// under it: open paths and plain outlines are cut, closed shapes with an
// area-clearing operation get the area as a hole or notch, bitmaps turn the
// pixels under it transparent; wholly covered shapes are deleted. The whole
// edit is one undo step "Erase". Shift and the wheel change the eraser size,
// which all erasers share for the program's run.
class EraserTool : public UITool
{
public:
    explicit EraserTool(ToolView* view);
    ~EraserTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override { }
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    bool IsBusy() override { return pressed; }
    bool AllowSelectionActions() override { return !pressed; }
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool Wheel(QWheelEvent* event) override;
    const char* ToolName() const override;

    // The eraser radius in millimetres, 5 at the program's start.
    static float EraserSize();
    static void SetEraserSize(float size);
    static constexpr float MinSize = 0.05f;
    static constexpr float MaxSize = 50.0f;

    const QList<Point2>& StrokePoints() const { return stroke; }
    const QPainterPath& StrokeOutline() const { return outline; }

    void RebuildStroke();
    // Erases the area (scene millimetres, closed polygons) from the current
    // page as one undo step; true when something changed.
    static bool Erase(const QPainterPath& area);

private:
    bool pressed = false;
    Point2 cursor {};
    bool cursorKnown = false;
    QList<Point2> stroke;
    QPainterPath outline;
};
