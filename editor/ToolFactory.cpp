#include "editor/ToolFactory.h"

#include "editor/SelectionTool.h"
#include "editor/ToolMode.h"

UITool* CreateToolForMode(int mode, ToolView* view)
{
    switch (mode) {
    case ToolMode_Select:
        return new SelectionTool(view);
    default:
        return nullptr;
    }
}
