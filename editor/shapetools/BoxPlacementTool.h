#pragma once

#include "editor/SelectionTool.h"
#include "editor/shapetools/PlacementBox.h"

#include <QString>

// Common part of the bar code and Braille tools: a drag away from the
// selection handles lays out a box, the release puts the new shape there
// and opens its editor as the main window's modeless tool dialog. Presses on
// handles and clicks act as in the selection tool. While a modeless tool
// dialog is open (the editor of the shape just placed, say) the tool
// ignores the pointer altogether rather than queueing anything.
class BoxPlacementTool : public SelectionTool
{
public:
    ~BoxPlacementTool() override;

    void MousePress(const Point2& point) override;
    void ModifiersChanged() override;
    void MouseMove(const Point2& point) override;
    void MouseRelease(const Point2& point) override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    bool StatusText(QString& text, bool& replace) override;

    const PlacementBox& Box() const { return box; }

protected:
    // cursor: the tool's resting cursor; squareBox: the box always square.
    BoxPlacementTool(ToolView* view, int cursor, const QString& hint, bool squareBox);

    // Puts a new shape in the box with one undo step and opens its editor.
    virtual void Place() = 0;
    // The read-out of the box being dragged.
    virtual QString BoxStatus() const = 0;

    PlacementBox box;
    // Kept by the bar code tool, whose symbols are laid out square.
    bool square = false;

private:
    bool EditorOpen() const;
    bool Placing() const { return pressed && dragMode == DragNone; }
    void ShowHint();

    const int cursor;
    const QString hint;
    const bool squareBox;
};
