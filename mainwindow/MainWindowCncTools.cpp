// What the CNC editing tools of the design view need from the layers above
// the editor: the tab steps, which also switch the tabs of a shape's
// operation, and the message box of the tangent circle tool.
#include "mainwindow/MainWindowCncTools.h"

#include "app/widgets/MessageBoxes.h"
#include "cnc/undo/UndoChangeTabs.h"
#include "editor/shapetools/AddTabsTool.h"
#include "editor/shapetools/GenerateTangentCircleTool.h"

void InstallCncToolHooks()
{
    AddTabsTool::makeTabStep = [](Shape* shape, int edit, const Point2& position) -> UndoNode* {
        return new UndoChangeTabs(shape, edit, position, false);
    };
    GenerateTangentCircleTool::infoMessage
        = [](const QString& title, const QString& text) { ShowInfo(title, text); };
}
