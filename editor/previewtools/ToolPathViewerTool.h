#pragma once

#include "cnc/cncToolDef.h"
#include "editor/UITool.h"

#include <QCoreApplication>
#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <atomic>
#include <memory>
#include <unordered_map>

class QThread;
struct OP_INFO;

// The design-view tool that draws the computed toolpaths of the operation
// selected in the operations list: the area the cutter sweeps, the cutting
// moves with direction chevrons, the rapid moves and the start points.
//
// Making the tool builds every enabled operation. The preview of one build
// result is computed once, on a worker thread of its own, and kept for the
// life of the tool; the GUI thread reads a record only once its ready flag
// is set. The record holds the result it was made from, so a result its
// operation drops while the worker runs stays alive, and a later result can
// never be taken for an earlier one that happened to share its address.
// The tool ignores the mouse and refuses the selection commands.
class ToolPathViewerTool : public UITool
{
    Q_DECLARE_TR_FUNCTIONS(ToolPathViewerTool)

public:
    struct TOOLPATH_RUN
    {
        QList<QPointF> points;
        // The cutter's radius at the stock surface, one per point.
        QList<float> widths;
        // Only the first cutting run of a record holds one: the whole cut area.
        QPainterPath outline;
        bool rapid = false;
    };

    struct TOOLPATH
    {
        TOOLPATH();
        ~TOOLPATH();
        TOOLPATH(const TOOLPATH&) = delete;
        TOOLPATH& operator=(const TOOLPATH&) = delete;

        QList<QPointF> startPoints;
        QList<TOOLPATH_RUN> runs;
        std::atomic<bool> ready { false };
        // The worker ran out of memory and left the record empty.
        std::atomic<bool> outOfMemory { false };
        std::unique_ptr<QThread> thread;
        // Kept for the worker and as the cache's key.
        std::shared_ptr<OP_INFO> result;
    };

    // build false skips the job build (tests hand in results of their own).
    explicit ToolPathViewerTool(ToolView* view, bool build = true);
    ~ToolPathViewerTool() override;

    void MousePress(const Point2&) override { }
    void ModifiersChanged() override { }
    void MouseMove(const Point2&) override { }
    void MouseRelease(const Point2&) override { }
    bool AllowSelectionActions() override { return false; }
    bool AllowUndo() override { return false; }
    bool AllowRedo() override { return false; }
    void Paint(QPainter* painter, const QTransform& sceneToWidget) override;
    const char* ToolName() const override { return "ToolpathViewer"; }

    // Starts the worker of a result the cache has no record of yet.
    void UpdateCachedSequence(
        const std::shared_ptr<OP_INFO>& result, const cncToolDef& tool, bool variableDepth);
    // The record of a result, or null.
    const TOOLPATH* Record(const OP_INFO* result) const;
    int WorkersStarted() const { return workersStarted; }

    // The worker body: runs, start points and the outline, then ready and a
    // repaint request.
    static void ComputeSequence(
        TOOLPATH& record, const OP_INFO& result, const cncToolDef& tool, float radius, bool variableDepth);
    // The first phase alone: every XY segment once, split into cutting and
    // rapid runs of at least two points.
    static void ExtractRuns(TOOLPATH& record, const OP_INFO& result, const cncToolDef& tool);
    static void BuildVariableWidthOffsets(TOOLPATH& record);
    static void BuildConstantWidthOffsets(TOOLPATH& record, float radius);
    // A clockwise 24-gon; nothing for a radius of 0 or less.
    static void AddCirclePolygon(QPainterPath& path, const QPointF& centre, float radius);

    // A chevron at the middle of the segment once the distance travelled
    // since the last one reaches 100 pixels; pixel is ViewPixelSize.
    static void DrawDirectionChevron(
        QPainter* painter, const QPointF& a, const QPointF& b, double& distance, float pixel);

    // Draws a ready record: cut area, moves, chevrons and start circles;
    // pixel is ViewPixelSize, dark and smooth the DarkBackground and
    // Antialiasing preferences.
    static void PaintRecord(QPainter* painter, const TOOLPATH& record, const QTransform& sceneToWidget,
        float pixel, bool dark, bool smooth);

private:
    void BuildToolpaths();

    std::unordered_map<const OP_INFO*, std::unique_ptr<TOOLPATH>> cache;
    int workersStarted = 0;
};
