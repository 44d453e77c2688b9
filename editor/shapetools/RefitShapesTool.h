#pragma once

#include "editor/UITool.h"
#include "editor/shapetools/RefitShapesPanel.h"

#include <QList>

class PathShape;

// Tool mode 34: previews the selected paths refitted with fewer points (runs
// of points as lines and curves within a tolerance), driven by the refit
// dialog, and replaces them in one step "Optimize shapes" when the dialog
// applies. Closing the dialog, Escape and any undo leave the tool without a
// change. It has no pointer interaction of its own.
class RefitShapesTool : public UITool
{
public:
    explicit RefitShapesTool(ToolView* view);
    ~RefitShapesTool() override;

    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    bool AllowSelectionActions() override { return true; }
    void DocumentChanged() override;
    bool Cancel() override;
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override;

    void RebuildPreview();
    void Apply();
    void ClearPreview();

    const QList<PathShape*>& Sources() const { return sources; }
    // Aligned with the sources; null where the refit gave nothing.
    const QList<PathShape*>& Previews() const { return previews; }
    RefitCounts CountsBefore() const { return before; }
    RefitCounts CountsAfter() const { return after; }

private:
    // Later, from the event loop: the tool is never destroyed inside one of
    // its own calls.
    void ReturnToSelectionTool();

    RefitShapesPanel* dialog = nullptr;
    QList<PathShape*> sources;
    QList<PathShape*> previews;
    RefitCounts before;
    RefitCounts after;
    bool applying = false;
};
