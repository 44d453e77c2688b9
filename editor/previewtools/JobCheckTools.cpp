/*
 * Gives the factory two makers, each a lambda without captures that allocates a new tool on the
 * view it is passed.
 */
#include "editor/previewtools/JobCheckTools.h"

#include "editor/ToolFactory.h"
#include "editor/ToolMode.h"
#include "editor/previewtools/ToolPathViewerTool.h"
#include "editor/previewtools/TroubleShooterTool.h"

void RegisterJobCheckTools()
{
    RegisterToolMaker(
        ToolMode_ToolpathViewer, [](ToolView* view) -> UITool* { return new ToolPathViewerTool(view); });
    RegisterToolMaker(
        ToolMode_TroubleShooter, [](ToolView* view) -> UITool* { return new TroubleShooterTool(view); });
}
