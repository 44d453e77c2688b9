#include "editor/ToolFactory.h"

#include "editor/SelectionTool.h"
#include "editor/ToolMode.h"
#include "editor/ViewDragTool.h"

UITool* CreateToolForMode(int mode, ToolView* view)
{
    switch (mode) {
    case ToolMode_Select:
        return new SelectionTool(view);
    case ToolMode_ViewDrag:
        return new ViewDragTool(view);
    default:
        return nullptr;
    }
}
