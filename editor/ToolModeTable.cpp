/*
 * Answers questions about a tool mode from one constant table. The lookup goes by position, mode
 * minus one, and the two yes/no functions read their answer from the row it returns, so a mode is
 * described in a single place.
 */
#include "editor/ToolModeTable.h"

#include "editor/ToolMode.h"

#include <iterator>

namespace {

// The order matters: a row must stand at its mode's number, because the lookup does not compare
// the mode field. Several modes may name the same class, as the four polygon modes do.
constexpr ToolModeInfo Rows[] = {
    { ToolMode_Select, "SelectionTool", false },
    { ToolMode_Line, "LineTool", false },
    { ToolMode_Rect, "RectTool", true },
    { ToolMode_Ellipse, "EllipseTool", true },
    { ToolMode_Polygon3, "PolygonTool", true },
    { ToolMode_Polygon5, "PolygonTool", true },
    { ToolMode_Polygon6, "PolygonTool", true },
    { ToolMode_Polygon8, "PolygonTool", true },
    { ToolMode_Star, "StarTool", true },
    { ToolMode_DualStar, "DualStarTool", true },
    { ToolMode_Text, "TextTool", false },
    { ToolMode_NoTool, nullptr, false },
    { ToolMode_Fillet, "FilletTool", false },
    { ToolMode_Dogbone, "DogboneTool", false },
    { ToolMode_Tbone, "TboneTool", false },
    { ToolMode_BarCode, "BarCodeTool", true },
    { ToolMode_Braille, "BrailleTool", true },
    { ToolMode_ViewDrag, "ViewDragTool", false },
    { ToolMode_NodeEdit, "NodeEditTool", false },
    { ToolMode_NodeHighlight, "NodeHighlightTool", false },
    { ToolMode_StartPoints, "StartPointsTool", false },
    { ToolMode_TwoPointRotate, "TwoPointRotateTool", false },
    { ToolMode_Warp, "WarpTool", false },
    { ToolMode_Deform, "DeformTool", false },
    { ToolMode_ShapeMaker, "ShapeMakerTool", false },
    { ToolMode_Scissor, "ScissorTool", false },
    { ToolMode_TangentCircle, "GenerateTangentCircleTool", false },
    { ToolMode_TroubleShooter, "TroubleShooterTool", false },
    { ToolMode_AddTabs, "AddTabsTool", false },
    { ToolMode_Measure, "MeasureTool", false },
    { ToolMode_SlotResizer, "SlotResizerTool", false },
    { ToolMode_None, nullptr, false },
    { ToolMode_Freehand, "FreehandTool", false },
    { ToolMode_RefitShapes, "RefitShapesTool", false },
    { ToolMode_Eraser, "EraserTool", false },
    { ToolMode_PathTree, "PathTreeTool", false },
    { ToolMode_ToolpathViewer, "ToolPathViewerTool", false },
};
// Catches a row added or dropped, but not two rows swapped.
static_assert(std::size(Rows) == 37);

} // namespace

// Returns a copy. Mode 1 reads Rows[0] and mode 37 reads Rows[36]; 0 or 38 gives a row that
// repeats the number and has no class.
ToolModeInfo ToolModeRow(int mode)
{
    if (mode < 1 || mode > int(std::size(Rows))) return ToolModeInfo { mode, nullptr, false };
    return Rows[mode - 1];
}

// False both for numbers outside the table and for the rows whose class is null.
bool ModeHasTool(int mode)
{
    return ToolModeRow(mode).toolClass != nullptr;
}

bool RevertsToSelectAfterShape(int mode)
{
    return ToolModeRow(mode).placesShape;
}
