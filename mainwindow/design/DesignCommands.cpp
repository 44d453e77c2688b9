// The design commands: the Arrange menu's commands (align and distribute,
// moves to anchors of the page and of the machine head, packing, same size,
// draw order, grouping, break apart, reverse, mirror across a line, the
// quarter turns, docking and Quick Nest) and the shape commands of the
// Arrange and Tools menus (grouping by nesting, joining, conversion to
// paths, booleans, weld, cut, clean-up, the hull outline, bitmaps of models
// and renders, crops, arrays, locking and deleting).
// The work is done by the headless commands of mainwindow/commands.

#include "mainwindow/design/DesignCommands.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "core/ShapeServices.h"
#include "core/WorkArea.h"
#include "editor/NodeTransforms.h"
#include "editor/ToolMode.h"
#include "geometry/ConvexHull.h"
#include "geometry/DeleteOverlappingLines.h"
#include "geometry/JoinShapes.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/ShapeCutter.h"
#include "geometry/ShapeOffsetter.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "geometry/raster/RenderShapesToImage.h"
#include "geometry/widgets/DialogProgress.h"
#include "geometry/widgets/DialogProgressSource.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ImportExportRules.h"
#include "mainwindow/ShapeCommandRules.h"
#include "mainwindow/commands/ArrangeCommands.h"
#include "mainwindow/commands/DockShapes.h"
#include "mainwindow/design/DesignShapeDialogs.h"
#include "nesting/QuickNest.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/ShapeBreakApart.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "ui/operations/widgets/CNCOperationDialog.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoChangeShapeLocks.h"
#include "undo/UndoChangeShapeProperties.h"
#include "undo/UndoDeleteListOfShapes.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoReplaceShapes.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoShapeCommands.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/bitmap/UndoFlattenImageCrop.h"
#include "undo/bitmap/UndoRemoveCropFromImage.h"
#include "undo/parametric/UndoConvertToPath.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QSet>

#include <memory>

namespace {

// Property code that UnlockShapes hands to UndoChangeShapeProperties together with the integer
// value 0.
constexpr int LockProperty = 1;

// Short name for the one undo manager that the commands below push to. Each pushed command is a
// bare new, and the manager takes it over.
UndoManager& History()
{
    return UndoManager::Instance();
}

// Opens an undo group and names it. The group has to be open first, because the name is set on the
// current group. The caller must reach EndGroup on every path from here on, so checks that can
// return early belong before this call.
void BeginNamedGroup(const QString& name)
{
    History().BeginGroup();
    History().SetGroupName(name);
}

} // namespace

// The host and the registry are kept for the lifetime of the object, so both must outlive it.
// AutoGroup reads the selection again after a push and expects to find the live one, not a
// snapshot. The shape dialogs receive this object while it is still being built, so they should
// keep the reference and not call back from their constructor.
DesignCommands::DesignCommands(DesignCommandsHost& host, ActionRegistry& actions)
    : host(host)
    , actions(actions)
    , selection(host.designSelection())
    , shapeDialogs(std::make_unique<DesignShapeDialogs>(host, *this))
{
}

DesignCommands::~DesignCommands()
{
    // Runs in the destructor body, so the clipboards are released while the members are still
    // alive.
    ReleaseClipboards();
}

// Gathers afresh, for one command, what the headless arrange functions need from the window: the
// mirror flags, the page, the origin offset, the keys held and the machine. It is built at the
// moment of the command because each of these can change between two commands.
ArrangeContext DesignCommands::CurrentArrangeContext() const
{
    ArrangeContext context;
    context.mirrorX = host.designPreferences().mirrorX;
    context.mirrorY = host.designPreferences().mirrorY;
    const WorkArea& area = theApp.workArea;
    // The page runs from the document origin to the stock size, so a stock of 300 by 200 gives the
    // rectangle (0, 0) to (300, 200).
    context.page = Rect2::FromCoords(0.0f, 0.0f, area.stockSize.width, area.stockSize.height);
    context.originOffset = host.designOriginOffset();
    // The arrangeModifiers hook, when set, replaces the keyboard. Otherwise the physical key state
    // is queried now, because the state remembered from the last event may be out of date when the
    // command comes from a menu.
    context.modifiers = arrangeModifiers ? arrangeModifiers() : QGuiApplication::queryKeyboardModifiers();
    context.machine = TheMachineControl;
    return context;
}

// Fills the caller's rectangle and returns a reference to that same rectangle, so the result lives
// only as long as the argument.
const Rect2& DesignCommands::GetSelectionInfoBounds(Rect2& bounds) const
{
    // The bounds of the selected nodes win; when GetNodeBounds reports none, the bounds of the
    // whole selection are used.
    if (!GetNodeBounds(selection, bounds)) bounds = selection.GetBounds();
    return bounds;
}

// Common last step of the arrange commands. It runs whether or not the command changed anything,
// as most of the headless functions are called here without looking at a result.
void DesignCommands::AfterArrangeCommand()
{
    host.refreshSelectionUi();
}

// Turns action names into registry actions and passes them to the overload that shows them. An
// empty name becomes a null entry, which the overload draws as a separator.
void DesignCommands::RunActionMenu(const QStringList& ids)
{
    QList<QAction*> list;
    for (const QString& id : ids)
        list.append(id.isEmpty() ? nullptr : actions.Action(id));
    RunActionMenu(list);
}

void DesignCommands::RunActionMenu(const QList<QAction*>& actions)
{
    // The unique_ptr deletes the menu when the function ends, although it also has a parent.
    // Adding an existing QAction does not give it to the menu, so the registry's actions survive.
    auto menu = std::make_unique<QMenu>(host.designDialogParent());
    // The parameter hides the member of the same name: the loop walks the passed list, not the
    // registry.
    for (QAction* a : actions) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    // The hook receives the finished menu in place of the blocking exec at the cursor. It must not
    // keep the reference, since the menu dies on return.
    if (runArrangeMenu)
        runArrangeMenu(*menu);
    else
        menu->exec(QCursor::pos());
}

// ---- Align and distribute.
void DesignCommands::on_actionAlign_Left_triggered()
{
    // AlignX takes 0 for the low X side, 1 for the centres and 2 for the high X side. With the
    // view mirrored in X, what the user sees as left is the high side, so Left passes 2 and Right
    // passes 0.
    AlignX(selection, host.designPreferences().mirrorX ? 2 : 0, tr("lefts", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Right_triggered()
{
    AlignX(
        selection, host.designPreferences().mirrorX ? 0 : 2, tr("rights", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Vertical_Centers_triggered()
{
    // Centres lie in the same place in a mirrored view, so code 1 needs no swap.
    AlignX(selection, 1, tr("vertical centers", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Bottom_triggered()
{
    // Same codes along Y: 0 is the low side, which is the bottom in an unmirrored view. With
    // mirrorY set, Bottom passes 2 and Top passes 0.
    AlignY(
        selection, host.designPreferences().mirrorY ? 2 : 0, tr("bottoms", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Top_triggered()
{
    AlignY(selection, host.designPreferences().mirrorY ? 0 : 2, tr("tops", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Horizontal_Centers_triggered()
{
    AlignY(selection, 1, tr("horizontal centers", "undo name for aligning shapes"));
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Centers_triggered()
{
    AlignCenters(selection);
    AfterArrangeCommand();
}

void DesignCommands::on_actionDistribute_Horizontal_Centered_triggered()
{
    // The second argument picks the method, 0 for even centres and 1 for even gaps; the last picks
    // the axis, 0 for X and 1 for Y. The four distribute commands are the four combinations.
    Distribute(selection, 0, tr("horizontal centers", "undo name for distributing shapes"), 0);
    AfterArrangeCommand();
}

void DesignCommands::on_actionDistribute_Horizontal_Spaced_triggered()
{
    Distribute(selection, 1, tr("horizontal spaced", "undo name for distributing shapes"), 0);
    AfterArrangeCommand();
}

void DesignCommands::on_actionDistribute_Vertical_Centered_triggered()
{
    Distribute(selection, 0, tr("vertical centers", "undo name for distributing shapes"), 1);
    AfterArrangeCommand();
}

void DesignCommands::on_actionDistribute_Vertical_Spaced_triggered()
{
    Distribute(selection, 1, tr("vertical spaced", "undo name for distributing shapes"), 1);
    AfterArrangeCommand();
}

void DesignCommands::on_actionAlign_Vertically_triggered()
{
    // Shows the three X alignments as a popup. The entries are the registry's own actions, so
    // choosing one runs the same handler as the Arrange menu does.
    RunActionMenu(QStringList { QStringLiteral("actionAlign_Left"),
        QStringLiteral("actionAlign_Vertical_Centers"), QStringLiteral("actionAlign_Right") });
}

void DesignCommands::on_actionAlign_Horizontally_triggered()
{
    RunActionMenu(QStringList { QStringLiteral("actionAlign_Top"),
        QStringLiteral("actionAlign_Horizontal_Centers"), QStringLiteral("actionAlign_Bottom") });
}

void DesignCommands::on_actionDistribute_Horizontally_triggered()
{
    RunActionMenu(QStringList { QStringLiteral("actionDistribute_Horizontal_Spaced"),
        QStringLiteral("actionDistribute_Horizontal_Centered") });
}

void DesignCommands::on_actionDistribute_Vertically_triggered()
{
    RunActionMenu(QStringList { QStringLiteral("actionDistribute_Vertical_Spaced"),
        QStringLiteral("actionDistribute_Vertical_Centered") });
}

// ---- Moves to anchors.
void DesignCommands::MoveSelectionToAnchor(float h, float v, bool edge, bool head)
{
    const ArrangeContext context = CurrentArrangeContext();
    // The edge commands pass exactly one non-zero value, such as (-1, 0) for left, while the
    // corner and centre commands go through MoveToAnchor.
    if (edge)
        MoveToEdge(selection, h, v, head, context);
    else
        MoveToAnchor(selection, h, v, head, context);
    AfterArrangeCommand();
}

void DesignCommands::on_actionMove_to_Upper_Left_triggered()
{
    // Corner move of the selection on the page: h is -1 for left and v is 1 for top. The handlers
    // that follow differ from this one only in the four arguments.
    MoveSelectionToAnchor(-1, 1, false, false);
}

void DesignCommands::on_actionMove_to_Upper_Right_triggered()
{
    MoveSelectionToAnchor(1, 1, false, false);
}

void DesignCommands::on_actionMove_to_Lower_Left_triggered()
{
    MoveSelectionToAnchor(-1, -1, false, false);
}

void DesignCommands::on_actionMove_to_Lower_Right_triggered()
{
    MoveSelectionToAnchor(1, -1, false, false);
}

void DesignCommands::on_actionMove_to_Page_Center_triggered()
{
    MoveSelectionToAnchor(0, 0, false, false);
}

void DesignCommands::on_actionMove_to_Left_triggered()
{
    MoveSelectionToAnchor(-1, 0, true, false);
}

void DesignCommands::on_actionMove_to_Right_triggered()
{
    MoveSelectionToAnchor(1, 0, true, false);
}

void DesignCommands::on_actionMove_to_Top_triggered()
{
    MoveSelectionToAnchor(0, 1, true, false);
}

void DesignCommands::on_actionMove_to_Bottom_triggered()
{
    MoveSelectionToAnchor(0, -1, true, false);
}

void DesignCommands::on_actionMove_Laser_to_Selection_Center_triggered()
{
    // From here on the last argument is true, so the head moves to a point of the selection and
    // the shapes stay.
    MoveSelectionToAnchor(0, 0, false, true);
}

void DesignCommands::on_actionMove_Laser_to_Upper_Left_of_Selection_triggered()
{
    MoveSelectionToAnchor(-1, 1, false, true);
}

void DesignCommands::on_actionMove_Laser_to_Upper_Right_of_Selection_triggered()
{
    MoveSelectionToAnchor(1, 1, false, true);
}

void DesignCommands::on_actionMove_Laser_to_Lower_Left_of_Selection_triggered()
{
    MoveSelectionToAnchor(-1, -1, false, true);
}

void DesignCommands::on_actionMove_Laser_to_Lower_Right_of_Selection_triggered()
{
    MoveSelectionToAnchor(1, -1, false, true);
}

void DesignCommands::on_actionMove_Laser_to_Left_of_Selection_triggered()
{
    MoveSelectionToAnchor(-1, 0, true, true);
}

void DesignCommands::on_actionMove_Laser_to_Right_of_Selection_triggered()
{
    MoveSelectionToAnchor(1, 0, true, true);
}

void DesignCommands::on_actionMove_Laser_to_Top_of_Selection_triggered()
{
    MoveSelectionToAnchor(0, 1, true, true);
}

void DesignCommands::on_actionMove_Laser_to_Bottom_of_Selection_triggered()
{
    MoveSelectionToAnchor(0, -1, true, true);
}

void DesignCommands::on_actionMove_Selection_triggered()
{
    // One popup with both families of moves. The empty QString in the middle becomes the separator
    // between moving the selection and moving the head.
    RunActionMenu(
        QStringList { QStringLiteral("actionMove_to_Page_Center"), QStringLiteral("actionMove_to_Upper_Left"),
            QStringLiteral("actionMove_to_Upper_Right"), QStringLiteral("actionMove_to_Lower_Left"),
            QStringLiteral("actionMove_to_Lower_Right"), QStringLiteral("actionMove_to_Laser_Position"),
            QStringLiteral("actionMove_to_Left"), QStringLiteral("actionMove_to_Right"),
            QStringLiteral("actionMove_to_Top"), QStringLiteral("actionMove_to_Bottom"), QString(),
            QStringLiteral("actionMove_Laser_to_Selection_Center"),
            QStringLiteral("actionMove_Laser_to_Upper_Left_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Upper_Right_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Lower_Left_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Lower_Right_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Top_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Bottom_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Left_of_Selection"),
            QStringLiteral("actionMove_Laser_to_Right_of_Selection") });
}

void DesignCommands::on_actionMove_to_Laser_Position_triggered()
{
    // Centre on both axes is the starting value; designAnchor takes both variables and can replace
    // them with the anchor chosen in the window.
    ALIGN_H h = ALIGN_HCENTER;
    ALIGN_V v = ALIGN_VCENTER;
    host.designAnchor(h, v);
    MoveToMachinePosition(selection, h, v, CurrentArrangeContext());
    AfterArrangeCommand();
}

void DesignCommands::on_actionMove_H_Together_triggered()
{
    // The letter chooses the axis: 'h' here, 'v' in the vertical command.
    MoveTogether(selection, 'h');
    AfterArrangeCommand();
}

void DesignCommands::on_actionMove_V_Together_triggered()
{
    MoveTogether(selection, 'v');
    AfterArrangeCommand();
}

void DesignCommands::on_actionMake_same_width_triggered()
{
    MakeSameWidth(selection, CurrentArrangeContext());
    AfterArrangeCommand();
}

void DesignCommands::on_actionMake_same_height_triggered()
{
    MakeSameHeight(selection, CurrentArrangeContext());
    AfterArrangeCommand();
}

// ---- Arrangement.
void DesignCommands::on_actionPush_backward_in_draw_order_triggered()
{
    // The first flag is the direction, true for forward; the second sends the shapes all the way.
    // So (false, false) is one step back, (true, false) one step forward, (false, true) to the
    // back and (true, true) to the front.
    ChangeDrawOrder(selection, false, false);
    AfterArrangeCommand();
}

void DesignCommands::on_actionPush_forward_in_draw_order_triggered()
{
    ChangeDrawOrder(selection, true, false);
    AfterArrangeCommand();
}

void DesignCommands::on_actionPush_to_back_triggered()
{
    ChangeDrawOrder(selection, false, true);
    AfterArrangeCommand();
}

void DesignCommands::on_actionPush_to_front_triggered()
{
    ChangeDrawOrder(selection, true, true);
    AfterArrangeCommand();
}

void DesignCommands::on_actionGroup_triggered()
{
    GroupSelection(selection);
    AfterArrangeCommand();
}

void DesignCommands::on_actionUngroup_triggered()
{
    UngroupSelection(selection);
    AfterArrangeCommand();
}

void DesignCommands::on_actionBreak_apart_triggered()
{
    // The adapter passes the edits of the headless command on to the undo manager. It lives on the
    // stack, so BreakApart has to be done with it when it returns.
    UndoShapeCommands undo(UndoManager::Instance());
    BreakApart(selection, undo);
    AfterArrangeCommand();
}

void DesignCommands::on_actionReverse_Shape_Direction_triggered()
{
    ReverseSelection(selection);
    AfterArrangeCommand();
}

void DesignCommands::on_actionMirror_Across_Line_triggered()
{
    MirrorAcrossLine(selection);
    AfterArrangeCommand();
}

void DesignCommands::on_actionRotate_90_Clockwise_triggered()
{
    // A quarter turn is pi / 2, about 1.5707964 radians. Clockwise is the positive value here, and
    // RotateSelection changes the sign when the view calls for it.
    RotateSelection(1.5707964f);
}

void DesignCommands::on_actionRotate_90_Counter_Clockwise_triggered()
{
    RotateSelection(-1.5707964f);
}

// ---- Nesting.
void DesignCommands::on_actionNesting_triggered()
{
    // Checked first because the fallback below dereferences this pointer.
    if (!theApp.undoManager) return;
    // The nesting dialog checks the selection, asks for the mode and runs
    // it; without one Quick Nest runs as it is.
    if (!DialogFactory::instance().run(
            QLatin1String(DialogNames::Nesting), host.designDialogParent(), QList<Shape*>(selection.shapes)))
        QuickNestSelection(selection.shapes, host.designPreferences(), *theApp.undoManager);
    AfterArrangeCommand();
}

// ---- Docking.
void DesignCommands::DockSelectionShapes(int direction)
{
    DockSettings settings;
    settings.padding = host.designPreferences().DockPadding;
    settings.edgeBuffer = host.designPreferences().DockEdgeBuffer;
    settings.moveAsGroup = host.designPreferences().DockMoveAsGroup;
    settings.lockInner = host.designPreferences().DockLockInner;
    settings.tolerance = host.designPreferences().OutputTolerance;
    settings.stockWidth = theApp.workArea.stockSize.width;
    settings.stockHeight = theApp.workArea.stockSize.height;
    // Created even when the dockProgress hook is set, because the pointer taken below must stay
    // valid until DockShapes has returned.
    DialogProgressSource dialogs(host.designDialogParent());
    DockReporting reporting;
    reporting.progress = dockProgress ? dockProgress : &dialogs;
    // Messages from the docking are posted as information through the host. The lambda captures
    // this object, so it must not be kept beyond the command.
    reporting.post = [this](const QString& text) { host.postDesignMessage(MsgCode_Info, text); };
    DockShapes(selection.shapes, direction, settings, reporting);
    AfterArrangeCommand();
}

// ---- Flips and turns.

void DesignCommands::on_actionFlip_Horizontal_triggered()
{
    // The interface is refreshed only when the flip reports a change. The flag is true for
    // horizontal and false for vertical.
    if (FlipSelection(selection, true)) host.refreshSelectionUi();
}

void DesignCommands::on_actionFlip_Vertical_triggered()
{
    if (FlipSelection(selection, false)) host.refreshSelectionUi();
}

// Turns selected nodes if it can, otherwise whole shapes, as a single undo step. A positive angle
// is the user's clockwise turn.
void DesignCommands::RotateSelection(float radians)
{
    // Selected nodes turn about their own centre; otherwise the unlocked
    // shapes turn about the centre of the whole selection.
    // A view mirrored once turns the other way in the document.
    const Preferences& prefs = host.designPreferences();
    // Two mirrored axes together amount to a half turn, which keeps the sense of rotation, so only
    // a difference between the flags flips the sign. With mirrorX alone, 1.5707964 becomes
    // -1.5707964; with both set it stays as it is.
    if (prefs.mirrorX != prefs.mirrorY) radians = -radians;
    const NodeSelection nodes = ValidNodeReferences(selection);
    if (!nodes.isEmpty()) {
        const Rect2 b = SelectedNodesBounds(nodes);
        const Point2 centre(b.x + b.width / 2, b.y + b.height / 2);
        // When the node transform reports that nothing was done, control falls through and the
        // shapes are turned instead.
        if (TransformSelectedNodes(selection, RotateAbout(centre, radians), tr("Rotate nodes"))) {
            host.refreshSelectionUi();
            return;
        }
    }
    QList<Shape*> unlocked;
    for (Shape* s : std::as_const(selection.shapes))
        if (s && !s->IsLocked()) unlocked.append(s);
    // Leaves before the push, so a fully locked or empty selection adds no entry to the undo
    // history.
    if (unlocked.isEmpty() || radians == 0.0f) return;
    // The pivot comes from the bounds of the whole selection, locked shapes included, although
    // those do not turn. Bounds with x 10 and width 40 give a pivot at x 30.
    const Rect2 b = selection.GetBounds();
    UndoManager::Instance().Push(
        new UndoRotateShapes(unlocked, radians, Point2(b.x + b.width / 2, b.y + b.height / 2)));
    host.refreshSelectionUi();
}

// Codes 0 and 1 dock along X, 2 and 3 along Y; a mirrored view swaps them
// so that the shapes move the way the user sees them.
void DesignCommands::DockSelectionTowards(int direction)
{
    // The work is handed to the dockSelection hook, so without it, or without a selection, the
    // command does nothing.
    if (selection.shapes.isEmpty() || !dockSelection) return;
    const Preferences& prefs = host.designPreferences();
    // Subtracting swaps the two codes of a pair: 1 - 0 is 1 and 1 - 1 is 0. For the Y pair the sum
    // is 5, so 2 becomes 3 and 3 becomes 2. The first swap stays within 0 and 1, so it can never
    // trigger the second.
    if (direction < 2 && prefs.mirrorX) direction = 1 - direction;
    if (direction >= 2 && prefs.mirrorY) direction = 5 - direction;
    dockSelection(direction);
}

// Lists the top-level shapes of the current page in list order; members of a group are not listed
// on their own. The result is empty when there is no project or no current page.
QList<Shape*> DesignCommands::CurrentPageShapes() const
{
    QList<Shape*> list;
    const Project* project = host.designProject();
    if (!project || !project->CurrentPage()) return list;
    // The page keeps its shapes in an intrusive linked list, so the nodes are the shapes
    // themselves. Copying the pointers out lets callers change the page without disturbing a walk
    // over it.
    for (MinNode* n = project->CurrentPage()->shapes.head; n; n = n->next)
        list.append(static_cast<Shape*>(n));
    return list;
}

// An empty selection stands for the whole current page. The clean-up commands use this, so they
// also work with nothing selected.
QList<Shape*> DesignCommands::SelectionOrPage() const
{
    return selection.shapes.isEmpty() ? CurrentPageShapes() : selection.shapes;
}

// Stops the auto save and the periodic tick, so that neither runs in the middle of a command whose
// progress dialog may process events. Each call needs a matching ResumeAfterLongCommand.
void DesignCommands::SuspendForLongCommand()
{
    host.stopDesignAutoSave();
    host.setDesignTickSuspended(true);
}

void DesignCommands::ResumeAfterLongCommand()
{
    host.setDesignTickSuspended(false);
    // A value of zero seconds means that auto save is switched off, so the timer must not be
    // started then.
    if (host.designPreferences().AutoSaveSeconds > 0) host.startDesignAutoSave();
}

// ---- Grouping by nesting, joining and conversion to paths.

void DesignCommands::on_actionAuto_Group_triggered()
{
    AutoGroup();
}

// Finds which shapes of the page belong together by nesting and groups each list, all in one undo
// step. The search looks at the whole page, with the selected shapes passed as a set for quick
// lookup.
void DesignCommands::AutoGroup()
{
    if (!host.designProject()) return;
    const QSet<Shape*> selected(selection.shapes.cbegin(), selection.shapes.cend());
    std::unique_ptr<QProgressDialog> dialog(DialogProgress::CreateNestingDialog(host.designDialogParent()));
    // The dialog appears only if the search is expected to last longer than 200 milliseconds, so
    // small pages do not flicker.
    dialog->setMinimumDuration(200);
    DialogProgress progress(dialog.get());
    const QList<QList<Shape*>> lists = AutoGroupLists(CurrentPageShapes(), selected, &progress);
    // The dialog closes before the undo work starts. The progress object still holds its raw
    // pointer and must not be used after this line.
    dialog.reset();
    if (lists.isEmpty()) return;

    UndoManager& history = History();
    // A single list is one command and needs no group around it. Three lists give three grouping
    // commands and one selection change, which undo together.
    const bool several = lists.size() > 1;
    if (several) history.BeginGroup();
    QList<Shape*> groups;
    for (const QList<Shape*>& list : lists) {
        history.Push(new UndoGroupShapes(list));
        // Grouping leaves the new group selected, so it is picked up from the selection straight
        // after the push. Reading it later would find only the last one.
        if (!selection.shapes.isEmpty()) groups.append(selection.shapes.first());
    }
    if (several) {
        // Each grouping replaced the selection, so all the new groups are selected together at the
        // end.
        history.Push(new UndoChangeSelection(groups));
        history.EndGroup();
    }
}

void DesignCommands::on_actionAuto_Join_selected_shapes_triggered()
{
    // Candidates are gathered before anything is suspended, so the early return needs no matching
    // resume.
    const QList<Shape*> candidates = AutoJoinCandidates(selection.shapes);
    if (candidates.isEmpty()) return;
    SuspendForLongCommand();
    UndoShapeCommands undo(History());
    DialogProgressSource progress(host.designDialogParent());
    // The job borrows the undo adapter and the progress source by pointer. Both are declared
    // before it and therefore outlive it.
    JoinShapes job;
    job.undo = &undo;
    job.progressSource = &progress;
    job.tolerance = 0.05f;
    job.setShapes(candidates);
    job.Run();
    ResumeAfterLongCommand();
}

void DesignCommands::on_actionConvert_to_Path_triggered()
{
    // Works on a copy of the list, because the pushed commands can change the selection during the
    // loop.
    const QList<Shape*> shapes = selection.shapes;
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Convert shapes to paths"));
    for (Shape* s : shapes) {
        // Groups, paths, bitmaps and locked shapes are passed over; the other types are each
        // converted by their own command inside the one group.
        const ShapeType type = s->GetType();
        if (type == ShapeType::Group || type == ShapeType::Path || type == ShapeType::Bitmap || s->IsLocked())
            continue;
        History().Push(new UndoConvertToPath(s));
    }
    History().EndGroup();
}

// ---- Booleans, weld, cut, clean-up and the hull outline.

void DesignCommands::ReplaceByWeldResult(Shape* result, const QList<Shape*>& replaced)
{
    UndoManager& history = History();
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Weld shapes"));
    history.Push(new UndoImportShape(result, tr("Weld"), false));
    history.Push(new UndoDeleteShapes(replaced, false));
    history.Push(new UndoChangeSelection(result));
    history.EndGroup();
}

// Runs a boolean on the selection in the order of selecting: the first shape is the subject and
// the second the clip, which matters for a subtraction. Returns false, with the document
// untouched, for fewer than two shapes or when the engine gives no result.
bool DesignCommands::BooleanSelection(int operation)
{
    if (selection.shapes.size() < 2) return false;
    // An unknown code falls back to 0, the subtraction, so 7 is treated like 0. The menu handlers
    // use 0 to 2; other values can arrive through BooleanOfSelection.
    if (operation < 0 || operation > 3) operation = 0;
    const QList<Shape*> shapes = selection.shapes;
    ShapeBoolean engine;
    engine.subject = shapes[0];
    engine.clip = shapes[1];
    // The tick is held off only around the computation and is restored before any return, whether
    // or not the engine succeeded.
    host.setDesignTickSuspended(true);
    const bool ran = engine.MakeShapesFromPaths(operation, false, true);
    host.setDesignTickSuspended(false);
    Shape* result = ran ? engine.result : nullptr;
    // The result is taken out of the engine, so that from here on this function alone holds it and
    // can hand it to the undo history.
    engine.result = nullptr;
    if (!result) return false;
    ReplaceByWeldResult(result, shapes);
    return true;
}

void DesignCommands::on_actionSubtract_triggered()
{
    BooleanSelection(0);
}

void DesignCommands::on_actionIntersection_triggered()
{
    BooleanSelection(1);
}

void DesignCommands::on_actionUnion_triggered()
{
    BooleanSelection(2);
}

void DesignCommands::on_actionWeld_Shapes_triggered()
{
    // WeldInputs leaves out what cannot take part. This filtered list, not the selection, is also
    // what gets replaced at the end.
    const QList<Shape*> inputs = WeldInputs(selection.shapes);
    if (inputs.isEmpty()) return;
    ShapeOffsetter offsetter;
    offsetter.inputs = inputs;
    // A distance of zero moves no edge, so the offsetter is used here purely to merge the
    // outlines.
    offsetter.delta = 0.0f;
    offsetter.joinMode = 2;
    host.setDesignTickSuspended(true);
    offsetter.Offset(false, true);
    host.setDesignTickSuspended(false);
    Shape* result = offsetter.result;
    // The offsetter gives up both the result and the borrowed input shapes before it goes out of
    // scope; the inputs still belong to the document.
    offsetter.result = nullptr;
    offsetter.inputs.clear();
    if (!result) return;
    // Only what went into the outline goes: bitmaps and open paths of the
    // selection took no part and stay.
    ReplaceByWeldResult(result, inputs);
}

void DesignCommands::on_actionCut_Shapes_triggered()
{
    const QList<Shape*> shapes = selection.shapes;
    auto warn = [this](const QString& text) { host.showDesignStatus(text); };
    // A text is drawn as many outlines and cannot cut.
    if (shapes.size() >= 2 && shapes.last()->GetType() == ShapeType::Text) {
        warn(QStringLiteral("The cutting shape must be a single, closed path, not a group, bitmap, or text"));
        return;
    }
    UndoShapeCommands undo(History());
    // The cut pieces get their layer from the cutting shape. The empty check protects last(),
    // which must not be called on an empty list; the short selections themselves are left to
    // CutShapesCommand.
    CutShapesCommand(shapes, undo, shapes.isEmpty() ? nullptr : shapes.last()->GetLayer(), warn);
}

void DesignCommands::on_actionDelete_Duplicate_Shapes_triggered()
{
    const Project* project = host.designProject();
    if (!project || !project->FirstShapeOfCurrentPage()) return;
    const QList<Shape*> list = SelectionOrPage();
    // Auto save pauses for the search alone and starts again before any message box, so it is not
    // left off while the user thinks about the answer.
    host.stopDesignAutoSave();
    QList<Shape*> duplicates;
    QList<Shape*> masters;
    DialogProgressSource progress(host.designDialogParent());
    FindDuplicateShapes(list, 0.025f, duplicates, masters, &progress);
    if (host.designPreferences().AutoSaveSeconds > 0) host.startDesignAutoSave();
    if (duplicates.isEmpty()) {
        ShowInfo(tr("No duplicates found"), tr("No duplicate shapes found"), false, false,
            host.designDialogParent());
        return;
    }
    // A master with several copies names each of them once.
    QList<Shape*> unique;
    // The same shape can be reported more than once. A list of A, B, A gives 2 in the question and
    // one deletion for each shape. The order of finding is kept.
    for (Shape* s : std::as_const(duplicates))
        if (!unique.contains(s)) unique.append(s);
    if (!ShowQuestion(tr("Duplicates found"),
            tr("%1 duplicate shapes were found - would you like to delete them?").arg(unique.size()), true,
            false, host.designDialogParent()))
        return;
    History().Push(new UndoDeleteListOfShapes(unique, false));
}

void DesignCommands::on_actionDelete_Overlapping_Lines_triggered()
{
    const Project* project = host.designProject();
    if (!project || !project->FirstShapeOfCurrentPage()) return;
    // Groups are opened down to their leaf shapes, since lines can overlap across group borders.
    // This is why shapes with a parent turn up in the loop below.
    const QList<Shape*> flat = CollectLeafShapesFromList(SelectionOrPage());
    QList<OverlapRecord> records;
    // At this point the overlaps are only recorded. The document changes further down, after the
    // user has agreed.
    DeleteOverlappingLines(flat, records, 0.025f, nullptr, 0, 0);
    const int count = CountOverlappingLines(records);
    if (count == 0) {
        ShowInfo(tr("No overlaps found"), tr("No overlapping lines found"), false, false,
            host.designDialogParent());
        return;
    }
    if (!ShowQuestion(tr("Overlaps found"),
            tr("%1 overlapping lines were found - would you like to delete them?").arg(count), true, false,
            host.designDialogParent()))
        return;

    // Each shape loses the listed primitives; a shape left without any goes.
    UndoManager& history = History();
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Delete overlapping lines"));
    QList<Shape*> oldTop, newTop, emptied;
    for (const OverlapRecord& r : std::as_const(records)) {
        // Records with nothing to remove are passed over, and locked shapes keep all their lines.
        if (!r.shape || r.primitives.isEmpty() || r.shape->IsLocked()) continue;
        // A null replacement means that no primitive is left, so the shape is deleted instead of
        // replaced.
        PathShape* replacement = PathWithoutPrimitives(*r.shape, r.primitives);
        if (!replacement) {
            emptied.append(r.shape);
        } else if (!r.shape->Parent) {
            oldTop.append(r.shape);
            newTop.append(replacement);
        } else {
            // A shape inside a group is replaced at once, by a delete and an add into the same
            // group. The parent is read before the delete, which may detach the shape from it.
            GroupShape* parent = r.shape->Parent;
            history.Push(new UndoDeleteListOfShapes({ r.shape }, false));
            history.Push(new UndoAddNewShapes({ replacement }, nullptr, true, parent));
        }
    }
    if (!oldTop.isEmpty())
        history.Push(new UndoReplaceShapes(
            oldTop, newTop, QCoreApplication::translate("MainWindow", "Delete overlapping lines")));
    if (!emptied.isEmpty()) history.Push(new UndoDeleteListOfShapes(emptied, false));
    history.EndGroup();
}

void DesignCommands::on_actionRubber_band_outline_from_selection_triggered()
{
    if (selection.shapes.isEmpty()) return;
    const float tolerance = host.designPreferences().OutputTolerance;
    ConvexHull hull;
    // The print-and-cut transform is set before the shapes are added, so that it is in place when
    // their points are taken over.
    hull.transform = printCut.Transform();
    for (Shape* s : std::as_const(selection.shapes))
        hull.addShape(s, tolerance);
    hull.ComputeConvexHull();
    PathShape* path = HullPathShape(hull.hull, theApp.GetCurrentCutSetting());
    // No hull path means nothing to import, and the command ends without an undo entry.
    if (!path) return;
    // The arc fit may stray one and a half times the output tolerance: a tolerance of 0.02 allows
    // 0.03.
    path->FitArcs(tolerance * 1.5f);
    History().Push(
        new UndoImportShape(path, QCoreApplication::translate("MainWindow", "Commputed Hull"), true));
}

// ---- Bitmaps, 3D models, crops and arrays.

Shape* DesignCommands::ModelToBitmapShape(Shape* shape, Layer* layer, CutSetting* operation) const
{
    if (!shape) return nullptr;
    if (shape->GetType() == ShapeType::Model) {
        return host.depthMapBitmap(static_cast<ModelShape*>(shape), layer, operation);
    }
    if (shape->GetType() != ShapeType::Group) return nullptr;
    // Held by a unique_ptr until the end, so that the half-built group is deleted when a child
    // cannot be converted.
    auto group = std::make_unique<GroupShape>();
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next) {
        Shape* child = ModelToBitmapShape(static_cast<Shape*>(n), layer, operation);
        if (!child) return nullptr;
        group->AddChild(child, false);
    }
    // The group takes over the transform and the layer of the original. The bounds are refreshed
    // last, when both the children and the transform are in place.
    group->SetTransform(shape->Transform);
    group->SetLayer(shape->GetLayer());
    group->RefreshBounds();
    return group.release();
}

// Two ways lead to a bitmap. A selection made wholly of models is turned into depth maps without a
// dialog, one bitmap shape for each selected tree. Anything else is rendered into a single bitmap
// after a dialog has asked for the settings.
void DesignCommands::on_actionConvert_to_Bitmap_triggered()
{
    Project* project = host.designProject();
    if (!project || selection.shapes.isEmpty()) return;
    const QList<Shape*> shapes = selection.shapes;
    UndoManager& history = History();
    if (AllModelTrees(shapes)) {
        // The layer and the operation of the first shape are used for all the new bitmaps.
        Layer* layer = shapes.first()->GetLayer();
        CutSetting* operation = shapes.first()->GetFirstOperation();
        QList<Shape*> bitmaps;
        for (Shape* s : shapes) {
            Shape* bitmap = ModelToBitmapShape(s, layer, operation);
            if (!bitmap) {
                // Nothing has been pushed yet, so the bitmaps made so far still belong to this
                // function. Deleting them here leaves the document as it was: either every tree is
                // converted or none.
                qDeleteAll(bitmaps);
                return;
            }
            bitmaps.append(bitmap);
        }
        BeginNamedGroup(QCoreApplication::translate("MainWindow", "Convert to Bitmap"));
        // The new shapes are added before the old ones are deleted, and the selection is set last
        // so that it ends on the bitmaps.
        history.Push(new UndoAddNewShapes(bitmaps, nullptr, true));
        history.Push(new UndoDeleteShapes(shapes, false));
        history.Push(new UndoChangeSelection(bitmaps));
        history.EndGroup();
        project->ShareCurrentPageGeometry();
        sendLaserEvent(LE_SELECTION_CHANGED);
        sendLaserEvent(LE_REDRAW);
        return;
    }

    // The dialog edits the render mode and the resolution, previewing
    // through the same rendering.
    DialogFactory& dialogs = DialogFactory::instance();
    const QString dialogName = QLatin1String(DialogNames::ConvertToBitmap);
    if (!dialogs.has(dialogName)) return;
    QList<Shape*> input = shapes;
    // Arrays that draw copies of the selected shapes are rendered too, each of them once. They
    // join only the input: the delete further down covers the selected shapes.
    for (Shape* array : ArraysFedBy(shapes))
        if (!input.contains(array)) input.append(array);
    BitmapRenderSettings settings;
    settings.renderMode = host.designPreferences().FilledView ? BitmapRenderSettings::RenderUseCutSettings
                                                              : BitmapRenderSettings::RenderOutlines;
    host.stopDesignAutoSave();
    // The dialog writes straight into the local settings through the pointer, so it is destroyed
    // before they are used for the final rendering.
    std::unique_ptr<QDialog> dialog = dialogs.make<QList<Shape*>, BitmapRenderSettings*>(
        dialogName, host.designDialogParent(), input, &settings);
    const bool accepted = dialog && dialogs.runModal(*dialog) == QDialog::Accepted;
    dialog.reset();
    if (accepted) {
        if (BitmapShape* bitmap = MakeBitmapShapeFromShapes(settings, input, theApp.GetCurrentCutSetting())) {
            // The image is registered with the project before the shape enters the page through
            // the undo command.
            bitmap->RegisterImageWithProject();
            BeginNamedGroup(tr("Convert shapes to bitmap", "undo name for converting shapes to a bitmap"));
            // Unlocking comes before the delete in the same group, so that locks do not hold the
            // sources back and one undo restores both. The false keeps it from opening a second
            // group.
            UnlockShapes(input, false);
            history.Push(new UndoAddNewShapes(bitmap, nullptr, true));
            history.Push(new UndoDeleteShapes(shapes, false));
            history.EndGroup();
            sendLaserEvent(LE_SELECTION_CHANGED);
            sendLaserEvent(LE_REDRAW);
        } else {
            qWarning() << "Error generating bitmap, see log.";
        }
    }
    // Reached after a cancel, a failed rendering and a success alike, so the auto save stopped
    // before the dialog starts again in each case.
    if (host.designPreferences().AutoSaveSeconds > 0) host.startDesignAutoSave();
}

void DesignCommands::on_actionEdit_Model_DepthMap_triggered()
{
    Project* project = host.designProject();
    if (!project || selection.shapes.size() != 1 || !runDepthMapWizard) return;
    Shape* shape = selection.shapes.first();
    if (shape->GetType() != ShapeType::Model) return;
    auto* model = static_cast<ModelShape*>(shape);
    // The wizard works on a clone, so cancelling leaves the model in the document unchanged.
    std::unique_ptr<ModelShape> clone(static_cast<ModelShape*>(model->Clone(nullptr)));
    Shape* built = nullptr;
    bool separate = false;
    const bool accepted = runDepthMapWizard(clone.get(), built, separate);
    clone.reset();
    if (!accepted || !built) {
        // A shape may have been built although the wizard was cancelled, and it is still owned
        // here. Deleting a null pointer does nothing, so both cases share this line.
        delete built;
        return;
    }
    UndoManager& history = History();
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Convert to Depth Map"));
    history.Push(new UndoAddNewShapes(built, nullptr, true));
    history.Push(new UndoDeleteShapes(model));
    // When separate parts are asked for, the new group is dissolved inside the same undo step.
    // Otherwise the built shape becomes the selection.
    if (separate && built->GetType() == ShapeType::Group)
        history.Push(new UndoUngroupShapes({ built }, true));
    else
        history.Push(new UndoChangeSelection(built));
    history.EndGroup();
    project->ShareCurrentPageGeometry();
    sendLaserEvent(LE_SELECTION_CHANGED);
    sendLaserEvent(LE_REDRAW);
}

void DesignCommands::on_actionGenerate_Model_Outline_triggered()
{
    Project* project = host.designProject();
    // The hook is tested last but before its only call, so the command does nothing when no
    // outline maker is set.
    if (!project || !AllModelTrees(selection.shapes) || !makeModelOutlines) return;
    const QList<Shape*> outlines = makeModelOutlines(selection.shapes);
    if (outlines.isEmpty()) return;
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Generate Outline"));
    History().Push(new UndoAddNewShapes(outlines, nullptr, true));
    History().EndGroup();
    project->ShareCurrentPageGeometry();
    sendLaserEvent(LE_REDRAW);
}

void DesignCommands::on_actionFlatten_Image_Crop_triggered()
{
    BitmapShape* bitmap = CropCommandBitmap(selection.shapes);
    // Both crop commands need a bitmap that has a crop shape; without one they leave before
    // pushing, so the undo history gets no empty entry.
    if (!bitmap || !bitmap->CropShape) return;
    History().Push(new UndoFlattenImageCrop(bitmap));
}

void DesignCommands::on_actionRemove_Crop_from_Image_triggered()
{
    BitmapShape* bitmap = CropCommandBitmap(selection.shapes);
    if (!bitmap || !bitmap->CropShape) return;
    History().Push(new UndoRemoveCropFromImage(bitmap, bitmap->CropShape));
}

void DesignCommands::on_actionFlatten_Array_triggered()
{
    ArrayShape* array = SelectedSourcesArray(selection.shapes);
    if (!array) return;
    // The array is rebuilt first, so that the copies taken from it match its present settings and
    // sources.
    array->Rebuild(true);
    const QList<Shape*> copies = FlattenedArrayCopies(*array);
    BeginNamedGroup(QCoreApplication::translate("MainWindow", "Flatten Virtual Grid Array"));
    // The copies are imported while the array still exists, and the array is deleted afterwards.
    // With no copies only the delete is pushed.
    if (!copies.isEmpty())
        History().Push(new UndoImportShape(
            copies, QCoreApplication::translate("MainWindow", "Flatten Grid Array"), false));
    History().Push(new UndoDeleteShapes(array));
    History().EndGroup();
}

// ---- Locking and deleting.

void DesignCommands::on_actionLock_Selected_Shapes_triggered()
{
    // One unlocked shape is enough to push a command for the whole selection, and the loop ends
    // there. If all are locked already, the history gets no entry.
    for (Shape* s : std::as_const(selection.shapes)) {
        if (!s->IsLocked()) {
            History().Push(new UndoChangeShapeLocks(selection.shapes, true));
            return;
        }
    }
}

void DesignCommands::on_actionUnlock_Selected_Shapes_triggered()
{
    for (Shape* s : std::as_const(selection.shapes)) {
        if (s->IsLocked()) {
            History().Push(new UndoChangeShapeLocks(selection.shapes, false));
            return;
        }
    }
}

// Unlocks shapes and, through recursion, all members of groups. With ownGroup true it wraps
// everything in one undo step; a caller with an open group passes false.
void DesignCommands::UnlockShapes(const QList<Shape*>& shapes, bool ownGroup)
{
    if (ownGroup) BeginNamedGroup(QCoreApplication::translate("MainWindow", "Unlock Shapes"));
    for (Shape* s : shapes) {
        if (s->GetType() == ShapeType::Group) {
            // A group gets the command whether or not it reports being locked, while a single
            // shape gets it only when locked.
            History().Push(
                new UndoChangeShapeProperties(s, LockProperty, UndoChangeShapeProperties::IntValue(0), true));
            QList<Shape*> children;
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                children.append(static_cast<Shape*>(n));
            // The recursion passes false, so the members at every depth land in the undo group
            // that is already open.
            UnlockShapes(children, false);
        } else if (s->IsLocked()) {
            History().Push(
                new UndoChangeShapeProperties(s, LockProperty, UndoChangeShapeProperties::IntValue(0), true));
        }
    }
    if (ownGroup) History().EndGroup();
}

// Deletes the selection, or cuts it when the flag is set, provided the active tool allows actions
// on the selection.
void DesignCommands::DeleteSelection(bool cut)
{
    if (selection.shapes.isEmpty()) return;
    if (!host.toolAllowsSelectionActions()) return;
    const QList<Shape*> shapes = selection.shapes;
    // The locks are read before the push, while the shapes are still in the document.
    bool anyLocked = false;
    for (Shape* s : shapes)
        if (s->IsLocked()) anyLocked = true;
    History().Push(new UndoDeleteShapes(shapes, cut));
    if (anyLocked && host.designPreferences().ShowLockedShapesWarning) {
        ShowWarning(tr("Locked shapes"),
            tr("Some shapes in your selection are locked.\nTo delete, select the shapes, right-click, choose "
               "'Unlock Selected Shapes'\nThen you can delete them as usual."),
            false, false, host.designDialogParent());
        // Cleared after the first warning, so the message does not return for every later delete.
        host.designPreferences().ShowLockedShapesWarning = false;
    }
}

void DesignCommands::on_actionDelete_triggered()
{
    DeleteSelection(false);
}

// ---- The editors and panels the tools ask for.

void DesignCommands::ShowEditTextDialog()
{
    shapeDialogs->ShowEditTextDialog();
}

void DesignCommands::on_actionEditText_triggered()
{
    // Editing text means switching to the text tool; no dialog is opened here.
    host.setDesignToolMode(ToolMode_Text);
}

void DesignCommands::on_actionEdit_BarCode_triggered()
{
    shapeDialogs->on_actionEdit_BarCode_triggered();
}

void DesignCommands::EditBraille()
{
    shapeDialogs->EditBraille();
}

void DesignCommands::on_actionEdit_Model_3D_triggered()
{
    shapeDialogs->on_actionEdit_Model_3D_triggered();
}

void DesignCommands::OpenBarCodeEditor(BarCodeShape* shape)
{
    shapeDialogs->OpenBarCodeEditor(shape);
}

void DesignCommands::OpenBrailleEditor(BrailleShape* shape)
{
    shapeDialogs->OpenBrailleEditor(shape);
}

CutSetting* DesignCommands::SelectedOperation() const
{
    return host.selectedOperation();
}

RefitShapesPanel* DesignCommands::CreateRefitShapesPanel()
{
    return host.createRefitShapesPanel();
}

// ---- The operations library dock and the art library dock.

QList<Shape*> DesignCommands::selectedShapes() const
{
    return selection.shapes;
}

CutSetting* DesignCommands::firstSelectedOperation() const
{
    return host.firstListedOperation();
}

// Lets the user edit an operation in a modal dialog and returns true only if the values were
// written back. No undo entry is made here, so the caller has to deal with the change.
bool DesignCommands::editOperation(CutSetting* operation, QWidget* parent)
{
    if (!operation) return false;
    CNCOperationDialog dialog(parent ? parent : host.designDialogParent());
    dialog.setOperation(operation);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog edits its own values and stores them only after acceptance, so a cancel leaves
    // the operation as it was.
    dialog.storeToOperation(operation);
    return true;
}

QList<Shape*> DesignCommands::artSelection() const
{
    return selection.shapes;
}

void DesignCommands::pasteArtGraphic(const QByteArray& shapeList)
{
    float placement[2] = { 0.0f, 0.0f };
    PasteShapeList(shapeList, true, false, placement, Point2());
}

QStringList DesignCommands::artImportFilters() const
{
    return BuildImportFilters();
}

// ---- What the operations list asks of the window.

bool DesignCommands::jobRequestAvailable(int) const
{
    return bool(requestJob);
}

void DesignCommands::requestJobRun(int mode)
{
    if (requestJob) requestJob(mode);
}

bool DesignCommands::toolModeAvailable(int mode) const
{
    // Without the hook no tool counts as available. The check comes first because calling an empty
    // std::function throws.
    return viewToolAvailable && viewToolAvailable(mode);
}

void DesignCommands::switchToolMode(int mode, bool focusView)
{
    host.switchDesignToolMode(mode, focusView);
}

bool DesignCommands::tabWizardAvailable() const
{
    return bool(showTabWizard);
}

void DesignCommands::openTabWizard()
{
    if (showTabWizard) showTabWizard();
}

bool DesignCommands::runJobToSink(JobSink& sink)
{
    return host.runDesignJobToSink(sink);
}

void DesignCommands::saveOperationToLibrary(CutSetting* operation, int library)
{
    host.saveToOperationsLibrary(operation, library);
}

void DesignCommands::showStatusMessage(const QString& text)
{
    host.showDesignStatusMessage(text);
}

// ---- What the assistant and nesting dialogs reach.

QList<Shape*> DesignCommands::SelectedShapes() const
{
    return selection.shapes;
}

void DesignCommands::SetSelection(const QList<Shape*>& shapes)
{
    host.setDesignSelection(shapes);
}

bool DesignCommands::BooleanOfSelection(int kind)
{
    return BooleanSelection(kind);
}

// Runs the same handlers as the menu, so calls from a dialog also get the mirror swap and the
// refresh of the interface.
void DesignCommands::Align(AlignCommand command)
{
    switch (command) {
    case AlignCommand::Left:
        on_actionAlign_Left_triggered();
        break;
    case AlignCommand::Right:
        on_actionAlign_Right_triggered();
        break;
    case AlignCommand::Top:
        on_actionAlign_Top_triggered();
        break;
    case AlignCommand::Bottom:
        on_actionAlign_Bottom_triggered();
        break;
    case AlignCommand::Centers:
        on_actionAlign_Centers_triggered();
        break;
    case AlignCommand::VerticalCenters:
        on_actionAlign_Vertical_Centers_triggered();
        break;
    case AlignCommand::HorizontalCenters:
        on_actionAlign_Horizontal_Centers_triggered();
        break;
    }
}

void DesignCommands::SetToolMode(int mode)
{
    host.setDesignToolMode(mode);
}

void DesignCommands::OpenDocumentation(const QString& topic)
{
    host.openDocumentation(topic);
}

// Stores one changed value of the nesting dialog. The number selects the preference: 0 padding, 1
// edge buffer, 2 lock inner, 3 rotation lock, 4 multisheet and 5 the last mode. QVariant gives
// zero or false for a value it cannot convert.
void DesignCommands::NestingPrefChanged(int which, const QVariant& value)
{
    Preferences& prefs = host.designPreferences();
    switch (which) {
    case 0:
        prefs.DockPadding = value.toFloat();
        break;
    case 1:
        prefs.DockEdgeBuffer = value.toFloat();
        break;
    case 2:
        prefs.DockLockInner = value.toBool();
        break;
    case 3:
        prefs.DockQuickNestLockRotation = value.toBool();
        break;
    case 4:
        prefs.NestMultisheet = value.toBool();
        break;
    case 5:
        prefs.NestLastMode = value.toInt();
        break;
    default:
        break;
    }
    // The toolbar is synchronised after the new value is stored, since it shows the same
    // preferences. An unknown number changes no value but still leads to the refresh and the save
    // request.
    host.syncToolbarOptions();
    sendLaserEvent(LE_SAVE_PREFS);
}
