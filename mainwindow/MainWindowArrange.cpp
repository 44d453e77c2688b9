// The Arrange menu's commands: align and distribute, moves to anchors of the
// page and of the machine head, packing, same size, draw order, grouping,
// break apart, reverse, mirror across a line, the quarter turns, docking and
// Quick Nest.
// The work is done by the headless commands of mainwindow/commands.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "core/WorkArea.h"
#include "geometry/widgets/DialogProgressSource.h"
#include "mainwindow/commands/ArrangeCommands.h"
#include "mainwindow/commands/DockShapes.h"
#include "nesting/QuickNest.h"
#include "shapes/ShapeBreakApart.h"
#include "ui/widgets/OriginWidget.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include <memory>

// Binds the Arrange menu's actions to free functions that work on the window's current selection.
// A typical slot passes the selection and a few fixed codes to one command, then calls
// AfterArrangeCommand so the window catches up with the result. Commands that depend on the page,
// the mirrored axes, the held keys or the machine also receive an ArrangeContext, built afresh for
// each call. Some slots only pop up a menu of other actions, whose own slots then do the work.
// Nesting and docking gather their own inputs, and the quarter turns go through RotateSelection
// without the shared refresh.
ArrangeContext MainWindow::CurrentArrangeContext() const
{
    ArrangeContext context;
    context.mirrorX = m_preferences->mirrorX;
    context.mirrorY = m_preferences->mirrorY;
    const WorkArea& area = theApp.workArea;
    // The page starts at the origin and takes the stock size, so a stock of 400 by 300 spans (0,
    // 0) to (400, 300).
    context.page = Rect2::FromCoords(0.0f, 0.0f, area.stockSize.width, area.stockSize.height);
    context.originOffset = ProjectOriginOffset();
    // A set hook supplies the modifiers in place of the real keyboard. Otherwise
    // queryKeyboardModifiers reads the keys held right now, not the state left by the last input
    // event Qt handled.
    context.modifiers = arrangeModifiers ? arrangeModifiers() : QGuiApplication::queryKeyboardModifiers();
    context.machine = TheMachineControl;
    return context;
}

const Rect2& MainWindow::GetSelectionInfoBounds(Rect2& bounds) const
{
    // The selection's own bounds are the fallback when GetNodeBounds reports false. The returned
    // reference is the caller's argument, so it lives only as long as that object.
    if (!GetNodeBounds(selection, bounds)) bounds = selection.GetBounds();
    return bounds;
}

// Shared last step of the slots that run a command. It is called without looking at a result, so
// it also runs when the command found nothing to do.
void MainWindow::AfterArrangeCommand()
{
    RefreshSelectionUi();
}

// A null entry in the list becomes a separator. The menu only shows the actions and does not own
// them, so they outlive it and can appear in several menus.
void MainWindow::RunActionMenu(const QList<QAction*>& actions)
{
    // The window is the menu's parent, yet the menu is deleted on return; its destructor detaches
    // it from the window, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    for (QAction* a : actions) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    // The hook receives a menu that is destroyed when this method returns, so it must not keep the
    // reference. Without a hook, exec blocks until the menu closes.
    if (runArrangeMenu)
        runArrangeMenu(*menu);
    else
        menu->exec(QCursor::pos());
}

// ---- Align and distribute.
void MainWindow::on_actionAlign_Left_triggered()
{
    // The side codes are 0 and 2 for the two ends and 1 for the middle. With mirrorX on, left is
    // passed as 2 instead of 0, while the undo name stays "lefts" to match the menu.
    AlignX(selection, m_preferences->mirrorX ? 2 : 0, tr("lefts", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Right_triggered()
{
    AlignX(selection, m_preferences->mirrorX ? 0 : 2, tr("rights", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Vertical_Centers_triggered()
{
    // The middle stays the middle on a mirrored axis, so this needs no look at mirrorX.
    AlignX(selection, 1, tr("vertical centers", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Bottom_triggered()
{
    // In Y, code 0 is the bottom and 2 the top until mirrorY swaps them.
    AlignY(selection, m_preferences->mirrorY ? 2 : 0, tr("bottoms", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Top_triggered()
{
    AlignY(selection, m_preferences->mirrorY ? 0 : 2, tr("tops", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Horizontal_Centers_triggered()
{
    AlignY(selection, 1, tr("horizontal centers", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Centers_triggered()
{
    AlignCenters(selection);
    AfterArrangeCommand();
}

void MainWindow::on_actionDistribute_Horizontal_Centered_triggered()
{
    // The second argument picks centers (0) or spacing (1), and the last one the axis: 0 for
    // horizontal, 1 for vertical.
    Distribute(selection, 0, tr("horizontal centers", "undo name for distributing shapes"), 0);
    AfterArrangeCommand();
}

void MainWindow::on_actionDistribute_Horizontal_Spaced_triggered()
{
    Distribute(selection, 1, tr("horizontal spaced", "undo name for distributing shapes"), 0);
    AfterArrangeCommand();
}

void MainWindow::on_actionDistribute_Vertical_Centered_triggered()
{
    Distribute(selection, 0, tr("vertical centers", "undo name for distributing shapes"), 1);
    AfterArrangeCommand();
}

void MainWindow::on_actionDistribute_Vertical_Spaced_triggered()
{
    Distribute(selection, 1, tr("vertical spaced", "undo name for distributing shapes"), 1);
    AfterArrangeCommand();
}

void MainWindow::on_actionAlign_Vertically_triggered()
{
    // Shapes lined up vertically share an X position, hence the left, center and right actions
    // here. The chosen action's own slot refreshes the window.
    RunActionMenu({ ui->actionAlign_Left, ui->actionAlign_Vertical_Centers, ui->actionAlign_Right });
}

void MainWindow::on_actionAlign_Horizontally_triggered()
{
    RunActionMenu({ ui->actionAlign_Top, ui->actionAlign_Horizontal_Centers, ui->actionAlign_Bottom });
}

void MainWindow::on_actionDistribute_Horizontally_triggered()
{
    RunActionMenu({ ui->actionDistribute_Horizontal_Spaced, ui->actionDistribute_Horizontal_Centered });
}

void MainWindow::on_actionDistribute_Vertically_triggered()
{
    RunActionMenu({ ui->actionDistribute_Vertical_Spaced, ui->actionDistribute_Vertical_Centered });
}

// ---- Moves to anchors.
void MainWindow::MoveSelectionToAnchor(float h, float v, bool edge, bool head)
{
    // For h, -1 is left and 1 is right; for v, -1 is bottom and 1 is top; 0 is the center. Upper
    // left is therefore (-1, 1).
    const ArrangeContext context = CurrentArrangeContext();
    if (edge)
        MoveToEdge(selection, h, v, head, context);
    else
        MoveToAnchor(selection, h, v, head, context);
    AfterArrangeCommand();
}

void MainWindow::on_actionMove_to_Upper_Left_triggered()
{
    MoveSelectionToAnchor(-1, 1, false, false);
}

void MainWindow::on_actionMove_to_Upper_Right_triggered()
{
    MoveSelectionToAnchor(1, 1, false, false);
}

void MainWindow::on_actionMove_to_Lower_Left_triggered()
{
    MoveSelectionToAnchor(-1, -1, false, false);
}

void MainWindow::on_actionMove_to_Lower_Right_triggered()
{
    MoveSelectionToAnchor(1, -1, false, false);
}

void MainWindow::on_actionMove_to_Page_Center_triggered()
{
    MoveSelectionToAnchor(0, 0, false, false);
}

void MainWindow::on_actionMove_to_Left_triggered()
{
    // The edge flag sets this apart from an anchor move; its callers give exactly one non-zero
    // direction.
    MoveSelectionToAnchor(-1, 0, true, false);
}

void MainWindow::on_actionMove_to_Right_triggered()
{
    MoveSelectionToAnchor(1, 0, true, false);
}

void MainWindow::on_actionMove_to_Top_triggered()
{
    MoveSelectionToAnchor(0, 1, true, false);
}

void MainWindow::on_actionMove_to_Bottom_triggered()
{
    MoveSelectionToAnchor(0, -1, true, false);
}

void MainWindow::on_actionMove_Laser_to_Selection_Center_triggered()
{
    // The same direction codes serve the laser moves; only the head flag differs.
    MoveSelectionToAnchor(0, 0, false, true);
}

void MainWindow::on_actionMove_Laser_to_Upper_Left_of_Selection_triggered()
{
    MoveSelectionToAnchor(-1, 1, false, true);
}

void MainWindow::on_actionMove_Laser_to_Upper_Right_of_Selection_triggered()
{
    MoveSelectionToAnchor(1, 1, false, true);
}

void MainWindow::on_actionMove_Laser_to_Lower_Left_of_Selection_triggered()
{
    MoveSelectionToAnchor(-1, -1, false, true);
}

void MainWindow::on_actionMove_Laser_to_Lower_Right_of_Selection_triggered()
{
    MoveSelectionToAnchor(1, -1, false, true);
}

void MainWindow::on_actionMove_Laser_to_Left_of_Selection_triggered()
{
    MoveSelectionToAnchor(-1, 0, true, true);
}

void MainWindow::on_actionMove_Laser_to_Right_of_Selection_triggered()
{
    MoveSelectionToAnchor(1, 0, true, true);
}

void MainWindow::on_actionMove_Laser_to_Top_of_Selection_triggered()
{
    MoveSelectionToAnchor(0, 1, true, true);
}

void MainWindow::on_actionMove_Laser_to_Bottom_of_Selection_triggered()
{
    MoveSelectionToAnchor(0, -1, true, true);
}

void MainWindow::on_actionMove_Selection_triggered()
{
    // The null entry separates the moves of the selection from those of the laser.
    RunActionMenu({ ui->actionMove_to_Page_Center, ui->actionMove_to_Upper_Left,
        ui->actionMove_to_Upper_Right, ui->actionMove_to_Lower_Left, ui->actionMove_to_Lower_Right,
        ui->actionMove_to_Laser_Position, ui->actionMove_to_Left, ui->actionMove_to_Right,
        ui->actionMove_to_Top, ui->actionMove_to_Bottom, nullptr, ui->actionMove_Laser_to_Selection_Center,
        ui->actionMove_Laser_to_Upper_Left_of_Selection, ui->actionMove_Laser_to_Upper_Right_of_Selection,
        ui->actionMove_Laser_to_Lower_Left_of_Selection, ui->actionMove_Laser_to_Lower_Right_of_Selection,
        ui->actionMove_Laser_to_Top_of_Selection, ui->actionMove_Laser_to_Bottom_of_Selection,
        ui->actionMove_Laser_to_Left_of_Selection, ui->actionMove_Laser_to_Right_of_Selection });
}

void MainWindow::on_actionMove_to_Laser_Position_triggered()
{
    // Centered alignment stands when there is no origin widget to supply another.
    ALIGN_H h = ALIGN_HCENTER;
    ALIGN_V v = ALIGN_VCENTER;
    if (originWidget) originWidget->alignment(h, v);
    MoveToMachinePosition(selection, h, v, CurrentArrangeContext());
    AfterArrangeCommand();
}

void MainWindow::on_actionMove_H_Together_triggered()
{
    MoveTogether(selection, 'h');
    AfterArrangeCommand();
}

void MainWindow::on_actionMove_V_Together_triggered()
{
    MoveTogether(selection, 'v');
    AfterArrangeCommand();
}

void MainWindow::on_actionMake_same_width_triggered()
{
    MakeSameWidth(selection, CurrentArrangeContext());
    AfterArrangeCommand();
}

void MainWindow::on_actionMake_same_height_triggered()
{
    MakeSameHeight(selection, CurrentArrangeContext());
    AfterArrangeCommand();
}

// ---- Arrangement.
void MainWindow::on_actionPush_backward_in_draw_order_triggered()
{
    // The first flag is the direction, true for forward; the second goes all the way to that end.
    // Push to front is thus (true, true).
    ChangeDrawOrder(selection, false, false);
    AfterArrangeCommand();
}

void MainWindow::on_actionPush_forward_in_draw_order_triggered()
{
    ChangeDrawOrder(selection, true, false);
    AfterArrangeCommand();
}

void MainWindow::on_actionPush_to_back_triggered()
{
    ChangeDrawOrder(selection, false, true);
    AfterArrangeCommand();
}

void MainWindow::on_actionPush_to_front_triggered()
{
    ChangeDrawOrder(selection, true, true);
    AfterArrangeCommand();
}

void MainWindow::on_actionGroup_triggered()
{
    GroupSelection(selection);
    AfterArrangeCommand();
}

void MainWindow::on_actionUngroup_triggered()
{
    UngroupSelection(selection);
    AfterArrangeCommand();
}

void MainWindow::on_actionBreak_apart_triggered()
{
    UndoShapeCommands undo(UndoManager::Instance());
    BreakApart(selection, undo);
    AfterArrangeCommand();
}

void MainWindow::on_actionReverse_Shape_Direction_triggered()
{
    ReverseSelection(selection);
    AfterArrangeCommand();
}

void MainWindow::on_actionMirror_Across_Line_triggered()
{
    MirrorAcrossLine(selection);
    AfterArrangeCommand();
}

void MainWindow::on_actionRotate_90_Clockwise_triggered()
{
    // The angle is a quarter turn in radians, pi / 2, with clockwise positive here.
    RotateSelection(1.5707964f);
}

void MainWindow::on_actionRotate_90_Counter_Clockwise_triggered()
{
    RotateSelection(-1.5707964f);
}

// ---- Nesting.
void MainWindow::on_actionNesting_triggered()
{
    // Quick Nest dereferences the undo manager, so without one the slot ends before any dialog
    // opens.
    if (!theApp.undoManager) return;
    // The nesting dialog checks the selection, asks for the mode and runs
    // it; without one Quick Nest runs as it is.
    if (!DialogFactory::instance().run(
            QLatin1String(DialogNames::Nesting), this, QList<Shape*>(selection.shapes)))
        QuickNestSelection(selection.shapes, *m_preferences, *theApp.undoManager);
    AfterArrangeCommand();
}

// ---- Docking.
void MainWindow::DockSelectionShapes(int direction)
{
    DockSettings settings;
    settings.padding = m_preferences->DockPadding;
    settings.edgeBuffer = m_preferences->DockEdgeBuffer;
    settings.moveAsGroup = m_preferences->DockMoveAsGroup;
    settings.lockInner = m_preferences->DockLockInner;
    // The tolerance comes from the general output setting, unlike the four dock preferences above.
    settings.tolerance = m_preferences->OutputTolerance;
    settings.stockWidth = theApp.workArea.stockSize.width;
    settings.stockHeight = theApp.workArea.stockSize.height;
    // The reporting struct may point at this local, so it has to stay alive until DockShapes
    // returns. It is built even when dockProgress takes its place.
    DialogProgressSource dialogs(this);
    DockReporting reporting;
    reporting.progress = dockProgress ? dockProgress : &dialogs;
    reporting.post = [this](const QString& text) { messageQueue.Post(MsgCode_Info, text); };
    // The direction code goes through unchanged, so its meaning is set by DockShapes and the
    // callers.
    DockShapes(selection.shapes, direction, settings, reporting);
    AfterArrangeCommand();
}
