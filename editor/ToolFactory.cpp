/*
 * Maps a tool mode number to a newly made tool. Modes known here are handled by the switch, and
 * the remaining numbers are looked up in a table of makers that other libraries fill through
 * RegisterToolMaker. A maker therefore has to be registered before its mode is first requested, or
 * the request returns null. Nothing is cached: asking twice for the same mode makes two
 * independent tools, both given the same view.
 */
#include "editor/ToolFactory.h"

#include "editor/SelectionTool.h"
#include "editor/ToolMode.h"
#include "editor/ViewDragTool.h"
#include "editor/shapetools/BarCodeTool.h"
#include "editor/shapetools/BrailleTool.h"
#include "editor/shapetools/DualStarTool.h"
#include "editor/shapetools/EllipseTool.h"
#include "editor/shapetools/LineTool.h"
#include "editor/shapetools/NodeEditTool.h"
#include "editor/shapetools/NodeHighlightTool.h"
#include "editor/shapetools/PathTreeTool.h"
#include "editor/shapetools/PolygonTool.h"
#include "editor/shapetools/RectTool.h"
#include "editor/shapetools/StarTool.h"
#include "editor/shapetools/TextTool.h"

#include "editor/shapetools/AddTabsTool.h"
#include "editor/shapetools/DogboneTool.h"
#include "editor/shapetools/FilletTool.h"
#include "editor/shapetools/GenerateTangentCircleTool.h"
#include "editor/shapetools/SlotResizerTool.h"
#include "editor/shapetools/StartPointsTool.h"
#include "editor/shapetools/TboneTool.h"

#include "editor/shapetools/DeformTool.h"
#include "editor/shapetools/EraserTool.h"
#include "editor/shapetools/FreehandTool.h"
#include "editor/shapetools/MeasureTool.h"
#include "editor/shapetools/RefitShapesTool.h"
#include "editor/shapetools/ScissorTool.h"
#include "editor/shapetools/ShapeMakerTool.h"
#include "editor/shapetools/TwoPointRotateTool.h"
#include "editor/shapetools/WarpTool.h"

#include <QHash>

namespace {

// The table is a local static, constructed at the first call. A library can thus register a maker
// from its own static initialisation without depending on the order in which source files are
// initialised.
QHash<int, ToolMaker>& RegisteredMakers()
{
    static QHash<int, ToolMaker> makers;
    return makers;
}

} // namespace

UITool* CreateToolForMode(int mode, ToolView* view)
{
    switch (mode) {
    case ToolMode_Select:
        return new SelectionTool(view);
    case ToolMode_Line:
        return new LineTool(view);
    case ToolMode_Rect:
        return new RectTool(view);
    case ToolMode_Ellipse:
        return new EllipseTool(view);
    // The four polygon modes share one class and differ only in the number passed to it, so
    // another such mode needs just a further case.
    case ToolMode_Polygon3:
        return new PolygonTool(view, 3);
    case ToolMode_Polygon5:
        return new PolygonTool(view, 5);
    case ToolMode_Polygon6:
        return new PolygonTool(view, 6);
    case ToolMode_Polygon8:
        return new PolygonTool(view, 8);
    case ToolMode_Star:
        return new StarTool(view);
    case ToolMode_DualStar:
        return new DualStarTool(view);
    case ToolMode_Text:
        return new TextTool(view);
    case ToolMode_BarCode:
        return new BarCodeTool(view);
    case ToolMode_Braille:
        return new BrailleTool(view);
    case ToolMode_ViewDrag:
        return new ViewDragTool(view);
    case ToolMode_NodeEdit:
        return new NodeEditTool(view);
    case ToolMode_NodeHighlight:
        return new NodeHighlightTool(view);
    case ToolMode_PathTree:
        return new PathTreeTool(view);
    // The CNC corner, tab and start-point tools.
    case ToolMode_Fillet:
        return new FilletTool(view);
    case ToolMode_Dogbone:
        return new DogboneTool(view);
    case ToolMode_Tbone:
        return new TboneTool(view);
    case ToolMode_StartPoints:
        return new StartPointsTool(view);
    case ToolMode_AddTabs:
        return new AddTabsTool(view);
    case ToolMode_TangentCircle:
        return new GenerateTangentCircleTool(view);
    case ToolMode_SlotResizer:
        return new SlotResizerTool(view);
    // The trimming, area and transform tools.
    case ToolMode_Freehand:
        return new FreehandTool(view);
    case ToolMode_Eraser:
        return new EraserTool(view);
    case ToolMode_RefitShapes:
        return new RefitShapesTool(view);
    case ToolMode_ShapeMaker:
        return new ShapeMakerTool(view);
    case ToolMode_Scissor:
        return new ScissorTool(view);
    case ToolMode_Measure:
        return new MeasureTool(view);
    case ToolMode_TwoPointRotate:
        return new TwoPointRotateTool(view);
    case ToolMode_Warp:
        return new WarpTool(view);
    case ToolMode_Deform:
        return new DeformTool(view);
    default: {
        // Reached only by modes without a case above, so a maker registered for one of those modes
        // is stored but never called. The lookup uses value with a null default, which does not
        // add an entry for an unknown mode as the index operator would.
        const ToolMaker maker = RegisteredMakers().value(mode, nullptr);
        return maker ? maker(view) : nullptr;
    }
    }
}

// Registering a mode again replaces its earlier maker. Null removes the entry instead of being
// stored, and removing a mode that was not registered does nothing.
void RegisterToolMaker(int mode, ToolMaker maker)
{
    if (maker)
        RegisteredMakers().insert(mode, maker);
    else
        RegisteredMakers().remove(mode);
}
