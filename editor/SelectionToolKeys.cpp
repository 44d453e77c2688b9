// The selection tool's keys: Ctrl shows the single-shape controls, the
// comma and period keys rotate, and letters run the alignment commands.
#include "editor/SelectionTool.h"

#include "editor/RotateKeys.h"
#include "editor/ToolMainWindow.h"

#include <QKeyEvent>

// Turns key events into handle display, rotation and command calls. A press goes through fixed
// stages: the Ctrl handle switch, then the rotate keys, then the plain letters. The Ctrl switch
// does not consume the event, so it runs on into the later stages, while a rotate key or a known
// letter ends the walk with true. A release reports false in every case.
bool SelectionTool::KeyPress(QKeyEvent* event)
{
    if (!event) return false;
    if (event->key() == Qt::Key_Control && !pressed) UpdateHandles(true);
    const Qt::KeyboardModifiers modifiers = Modifiers();
    ToolMainWindow* window = MainWindow();
    if (HandleRotateKeys(event, modifiers, window)) return true;
    // The rotate keys come before this guard and are handed the modifiers. Past it, Ctrl+C or
    // Alt+B is not taken as an alignment letter, while Shift+B still is.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // The letter keys' commands are the window's command half.
    using Command = void (ToolCommandHost::*)();
    Command command = nullptr;
    switch (event->key()) {
    case Qt::Key_B:
        command = &ToolCommandHost::on_actionAlign_Bottom_triggered;
        break;
    case Qt::Key_C:
        command = &ToolCommandHost::on_actionAlign_Vertical_Centers_triggered;
        break;
    case Qt::Key_E:
        command = &ToolCommandHost::on_actionAlign_Horizontal_Centers_triggered;
        break;
    case Qt::Key_H:
        command = &ToolCommandHost::on_actionFlip_Horizontal_triggered;
        break;
    case Qt::Key_L:
        command = &ToolCommandHost::on_actionAlign_Left_triggered;
        break;
    case Qt::Key_P:
        command = &ToolCommandHost::on_actionMove_to_Page_Center_triggered;
        break;
    case Qt::Key_R:
        command = &ToolCommandHost::on_actionAlign_Right_triggered;
        break;
    case Qt::Key_T:
        command = &ToolCommandHost::on_actionAlign_Top_triggered;
        break;
    case Qt::Key_V:
        command = &ToolCommandHost::on_actionFlip_Vertical_triggered;
        break;
    default:
        return false;
    }
    // Without a window the letter still counts as handled, and nothing runs.
    if (ToolCommandHost* commands = window) (commands->*command)();
    return true;
}

bool SelectionTool::KeyRelease(QKeyEvent* event)
{
    // While pressed is set, Ctrl leaves the handles as they are, going down or up.
    if (event && event->key() == Qt::Key_Control && !pressed) UpdateHandles(false);
    return false;
}
