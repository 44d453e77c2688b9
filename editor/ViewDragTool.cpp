/*
 * Constructing the tool only hands the view to UITool.
 */
#include "editor/ViewDragTool.h"

ViewDragTool::ViewDragTool(ToolView* view)
    : UITool(view)
{
}
