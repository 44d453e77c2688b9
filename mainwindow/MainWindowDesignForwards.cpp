// The window's slots and members of the design side: one-line forwards to
// the design commands. The slots keep their names, which the form connects
// by.

#include "mainwindow/MainWindow.h"

#include "mainwindow/design/DesignShapeDialogs.h"

#include <QAction>

// ---- The Arrange menu, the shape commands, the clipboard and the selection commands.

void MainWindow::on_ewEdit_customContextMenuRequested(const QPoint& position)
{
    // Qt gives the point in the design view's own widget coordinates, not screen ones, and it is
    // handed on as it came. Converting it here as well as further on would shift the menu by the
    // view's place on the screen.
    design->RunContextMenu(position);
}

// Takes radians: a quarter turn is about 1.5708, while a plain 90 would mean a little over 14 full
// turns. Without the on_ prefix the form does not connect it by name, so it has to be called from
// code.
void MainWindow::RotateSelection(float radians)
{
    design->RotateSelection(radians);
}

// The form looks these slots up by name at run time. Renaming one here and in the header still
// compiles, but the menu entry then does nothing, so the form's action and the slot have to be
// renamed together.
void MainWindow::on_actionAlign_Bottom_triggered()
{
    // The pointer is used without a check, here as in the forwards below, so design must exist
    // before the first action can fire and must outlive the last one.
    design->on_actionAlign_Bottom_triggered();
}

// Easily mixed up with Align_Vertically and Align_Centers further down. The three are separate
// actions with separate commands, so a change meant for one has to be made under exactly that
// name.
void MainWindow::on_actionAlign_Vertical_Centers_triggered()
{
    design->on_actionAlign_Vertical_Centers_triggered();
}

void MainWindow::on_actionAlign_Horizontal_Centers_triggered()
{
    design->on_actionAlign_Horizontal_Centers_triggered();
}

void MainWindow::on_actionAlign_Left_triggered()
{
    design->on_actionAlign_Left_triggered();
}

void MainWindow::on_actionMove_to_Page_Center_triggered()
{
    design->on_actionMove_to_Page_Center_triggered();
}

void MainWindow::on_actionAlign_Right_triggered()
{
    design->on_actionAlign_Right_triggered();
}

void MainWindow::on_actionAlign_Top_triggered()
{
    design->on_actionAlign_Top_triggered();
}

void MainWindow::on_actionAlign_Centers_triggered()
{
    design->on_actionAlign_Centers_triggered();
}

void MainWindow::on_actionAlign_Vertically_triggered()
{
    design->on_actionAlign_Vertically_triggered();
}

void MainWindow::on_actionAlign_Horizontally_triggered()
{
    design->on_actionAlign_Horizontally_triggered();
}

// Horizontal distribution has three entries, Centered, Spaced and plain Horizontally, and vertical
// distribution has the same three. Each keeps its own command in design; none of them is an alias
// of another here.
void MainWindow::on_actionDistribute_Horizontal_Centered_triggered()
{
    design->on_actionDistribute_Horizontal_Centered_triggered();
}

void MainWindow::on_actionDistribute_Horizontal_Spaced_triggered()
{
    design->on_actionDistribute_Horizontal_Spaced_triggered();
}

void MainWindow::on_actionDistribute_Vertical_Centered_triggered()
{
    design->on_actionDistribute_Vertical_Centered_triggered();
}

void MainWindow::on_actionDistribute_Vertical_Spaced_triggered()
{
    design->on_actionDistribute_Vertical_Spaced_triggered();
}

void MainWindow::on_actionDistribute_Horizontally_triggered()
{
    design->on_actionDistribute_Horizontally_triggered();
}

void MainWindow::on_actionDistribute_Vertically_triggered()
{
    design->on_actionDistribute_Vertically_triggered();
}

void MainWindow::on_actionMove_to_Upper_Left_triggered()
{
    design->on_actionMove_to_Upper_Left_triggered();
}

void MainWindow::on_actionMove_to_Upper_Right_triggered()
{
    design->on_actionMove_to_Upper_Right_triggered();
}

void MainWindow::on_actionMove_to_Lower_Left_triggered()
{
    design->on_actionMove_to_Lower_Left_triggered();
}

void MainWindow::on_actionMove_to_Lower_Right_triggered()
{
    design->on_actionMove_to_Lower_Right_triggered();
}

void MainWindow::on_actionMove_to_Left_triggered()
{
    design->on_actionMove_to_Left_triggered();
}

void MainWindow::on_actionMove_to_Right_triggered()
{
    design->on_actionMove_to_Right_triggered();
}

void MainWindow::on_actionMove_to_Top_triggered()
{
    design->on_actionMove_to_Top_triggered();
}

void MainWindow::on_actionMove_to_Bottom_triggered()
{
    design->on_actionMove_to_Bottom_triggered();
}

// The laser moves go to the design commands and not to the machine session. Nothing is asked here
// about a connection or a running job, so the call is made whenever the action fires.
void MainWindow::on_actionMove_Laser_to_Selection_Center_triggered()
{
    design->on_actionMove_Laser_to_Selection_Center_triggered();
}

void MainWindow::on_actionMove_Laser_to_Upper_Left_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Upper_Left_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Upper_Right_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Upper_Right_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Lower_Left_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Lower_Left_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Lower_Right_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Lower_Right_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Left_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Left_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Right_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Right_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Top_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Top_of_Selection_triggered();
}

void MainWindow::on_actionMove_Laser_to_Bottom_of_Selection_triggered()
{
    design->on_actionMove_Laser_to_Bottom_of_Selection_triggered();
}

void MainWindow::on_actionMove_Selection_triggered()
{
    design->on_actionMove_Selection_triggered();
}

// Reads much like the Move_Laser slots above but is a command of its own. Swapping the two kinds
// would compile without complaint, since they all take no arguments and return nothing.
void MainWindow::on_actionMove_to_Laser_Position_triggered()
{
    design->on_actionMove_to_Laser_Position_triggered();
}

void MainWindow::on_actionMove_H_Together_triggered()
{
    design->on_actionMove_H_Together_triggered();
}

void MainWindow::on_actionMove_V_Together_triggered()
{
    design->on_actionMove_V_Together_triggered();
}

void MainWindow::on_actionMake_same_width_triggered()
{
    design->on_actionMake_same_width_triggered();
}

void MainWindow::on_actionMake_same_height_triggered()
{
    design->on_actionMake_same_height_triggered();
}

// One of two pairs, backward and forward against to back and to front. The pairs differ by a word
// or two in the name, so match the whole name when adding a shortcut or a menu entry.
void MainWindow::on_actionPush_backward_in_draw_order_triggered()
{
    design->on_actionPush_backward_in_draw_order_triggered();
}

void MainWindow::on_actionPush_forward_in_draw_order_triggered()
{
    design->on_actionPush_forward_in_draw_order_triggered();
}

void MainWindow::on_actionPush_to_back_triggered()
{
    design->on_actionPush_to_back_triggered();
}

void MainWindow::on_actionPush_to_front_triggered()
{
    design->on_actionPush_to_front_triggered();
}

void MainWindow::on_actionGroup_triggered()
{
    design->on_actionGroup_triggered();
}

void MainWindow::on_actionUngroup_triggered()
{
    design->on_actionUngroup_triggered();
}

void MainWindow::on_actionBreak_apart_triggered()
{
    design->on_actionBreak_apart_triggered();
}

void MainWindow::on_actionReverse_Shape_Direction_triggered()
{
    design->on_actionReverse_Shape_Direction_triggered();
}

void MainWindow::on_actionMirror_Across_Line_triggered()
{
    design->on_actionMirror_Across_Line_triggered();
}

// No angle is passed, unlike RotateSelection above: the size and the direction of the turn are
// settled behind this call. Changing what RotateSelection is given does not change this entry.
void MainWindow::on_actionRotate_90_Clockwise_triggered()
{
    design->on_actionRotate_90_Clockwise_triggered();
}

void MainWindow::on_actionRotate_90_Counter_Clockwise_triggered()
{
    design->on_actionRotate_90_Counter_Clockwise_triggered();
}

// Not the full nest: that one has its own action and goes through the shape dialogs, in
// onFullNestTriggered below.
void MainWindow::on_actionNesting_triggered()
{
    design->on_actionNesting_triggered();
}

// The four Dock entries belong to the shape commands and go to design. They have nothing to do
// with the window's dock panels, which are reached through designDocks.
void MainWindow::on_actionDock_Left_triggered()
{
    design->on_actionDock_Left_triggered();
}

void MainWindow::on_actionDock_Right_triggered()
{
    design->on_actionDock_Right_triggered();
}

void MainWindow::on_actionDock_Up_triggered()
{
    design->on_actionDock_Up_triggered();
}

void MainWindow::on_actionDock_Down_triggered()
{
    design->on_actionDock_Down_triggered();
}

void MainWindow::on_actionFlip_Horizontal_triggered()
{
    design->on_actionFlip_Horizontal_triggered();
}

void MainWindow::on_actionFlip_Vertical_triggered()
{
    design->on_actionFlip_Vertical_triggered();
}

void MainWindow::on_actionAuto_Group_triggered()
{
    design->on_actionAuto_Group_triggered();
}

void MainWindow::on_actionAuto_Join_selected_shapes_triggered()
{
    design->on_actionAuto_Join_selected_shapes_triggered();
}

void MainWindow::on_actionConvert_to_Path_triggered()
{
    design->on_actionConvert_to_Path_triggered();
}

void MainWindow::on_actionSubtract_triggered()
{
    design->on_actionSubtract_triggered();
}

void MainWindow::on_actionIntersection_triggered()
{
    design->on_actionIntersection_triggered();
}

void MainWindow::on_actionUnion_triggered()
{
    design->on_actionUnion_triggered();
}

// Kept apart from Union above, with a command of its own, so the two may not be folded into one
// slot.
void MainWindow::on_actionWeld_Shapes_triggered()
{
    design->on_actionWeld_Shapes_triggered();
}

void MainWindow::on_actionCut_Shapes_triggered()
{
    design->on_actionCut_Shapes_triggered();
}

void MainWindow::on_actionDelete_Duplicate_Shapes_triggered()
{
    design->on_actionDelete_Duplicate_Shapes_triggered();
}

void MainWindow::on_actionDelete_Overlapping_Lines_triggered()
{
    design->on_actionDelete_Overlapping_Lines_triggered();
}

void MainWindow::on_actionRubber_band_outline_from_selection_triggered()
{
    design->on_actionRubber_band_outline_from_selection_triggered();
}

void MainWindow::on_actionConvert_to_Bitmap_triggered()
{
    design->on_actionConvert_to_Bitmap_triggered();
}

// The depth map wizard is a hook in design that SetupDesignCommands fills. Keep that set-up ahead
// of the first moment the user can reach this action.
void MainWindow::on_actionEdit_Model_DepthMap_triggered()
{
    design->on_actionEdit_Model_DepthMap_triggered();
}

// The maker of model outlines is likewise installed by SetupDesignCommands, so the same order
// applies.
void MainWindow::on_actionGenerate_Model_Outline_triggered()
{
    design->on_actionGenerate_Model_Outline_triggered();
}

void MainWindow::on_actionFlatten_Image_Crop_triggered()
{
    design->on_actionFlatten_Image_Crop_triggered();
}

void MainWindow::on_actionRemove_Crop_from_Image_triggered()
{
    design->on_actionRemove_Crop_from_Image_triggered();
}

void MainWindow::on_actionFlatten_Array_triggered()
{
    design->on_actionFlatten_Array_triggered();
}

void MainWindow::on_actionLock_Selected_Shapes_triggered()
{
    design->on_actionLock_Selected_Shapes_triggered();
}

void MainWindow::on_actionUnlock_Selected_Shapes_triggered()
{
    design->on_actionUnlock_Selected_Shapes_triggered();
}

// No shapes are passed: the command finds for itself what it acts on. Code that wants to delete a
// particular shape cannot say so through this slot.
void MainWindow::on_actionDelete_triggered()
{
    design->on_actionDelete_triggered();
}

void MainWindow::on_actionCopy_triggered()
{
    design->on_actionCopy_triggered();
}

void MainWindow::on_actionCut_triggered()
{
    design->on_actionCut_triggered();
}

void MainWindow::on_actionPaste_triggered()
{
    // Has to stay a direct call. WatchEditMenuForPaste lets the paste point go by a zero timer
    // once the Edit menu hides; a paste queued for a later turn of the event loop could run after
    // that and lose the place where the menu was opened.
    design->on_actionPaste_triggered();
}

void MainWindow::on_actionPaste_in_place_triggered()
{
    design->on_actionPaste_in_place_triggered();
}

void MainWindow::on_actionDuplicate_triggered()
{
    design->on_actionDuplicate_triggered();
}

// The action's name has no underscores between its words, unlike most around it. The slot has to
// copy that spelling exactly, or the form finds no match.
void MainWindow::on_actionDuplicateWithOperations_triggered()
{
    design->on_actionDuplicateWithOperations_triggered();
}

void MainWindow::on_actionSelect_Contained_Shapes_triggered()
{
    design->on_actionSelect_Contained_Shapes_triggered();
}

void MainWindow::on_actionSelect_layer_vectors_triggered()
{
    design->on_actionSelect_layer_vectors_triggered();
}

void MainWindow::on_actionSelect_shapes_smaller_than_selected_triggered()
{
    design->on_actionSelect_shapes_smaller_than_selected_triggered();
}

void MainWindow::on_actionSelect_open_vectors_triggered()
{
    design->on_actionSelect_open_vectors_triggered();
}

void MainWindow::on_actionSelect_open_shapes_set_to_scan_triggered()
{
    design->on_actionSelect_open_shapes_set_to_scan_triggered();
}

void MainWindow::on_actionInvert_Selection_triggered()
{
    design->on_actionInvert_Selection_triggered();
}

// One underscore away from on_actionEdit_Text_triggered below, yet a different action: this one
// runs a command of design itself, the other opens the text dialog of the shape dialogs.
void MainWindow::on_actionEditText_triggered()
{
    design->on_actionEditText_triggered();
}

// ---- The shape dialogs' forwards.

void MainWindow::on_actionEdit_BarCode_triggered()
{
    // From here the calls go one step further, to the object that ShapeDialogs() returns. It is
    // asked for on each call and not kept in the window, so there is no second reference to hold
    // in step with design.
    design->ShapeDialogs().on_actionEdit_BarCode_triggered();
}

// For callers in code; the form does not connect it, as its name lacks the on_ pattern. The menu
// slot below makes the same call, so both ways in behave alike.
void MainWindow::InsertBraille()
{
    design->ShapeDialogs().InsertBraille();
}

void MainWindow::on_actInsertBraille_triggered()
{
    design->ShapeDialogs().InsertBraille();
}

// The Braille actions begin with act, not action. Tidying the prefix here alone would cut the slot
// off from its action.
void MainWindow::on_actEditBraille_triggered()
{
    design->ShapeDialogs().EditBraille();
}

void MainWindow::on_actionEdit_Text_triggered()
{
    design->ShapeDialogs().ShowEditTextDialog();
}

void MainWindow::on_actionOffset_triggered()
{
    design->ShapeDialogs().on_actionOffset_triggered();
}

void MainWindow::on_actionCircularArray_triggered()
{
    design->ShapeDialogs().on_actionCircularArray_triggered();
}

void MainWindow::on_actionGrid_Array_triggered()
{
    design->ShapeDialogs().on_actionGrid_Array_triggered();
}

void MainWindow::on_actionCopy_Along_Path_triggered()
{
    design->ShapeDialogs().on_actionCopy_Along_Path_triggered();
}

void MainWindow::on_actionResize_Slots_triggered()
{
    design->ShapeDialogs().on_actionResize_Slots_triggered();
}

void MainWindow::on_actionTrace_Image_triggered()
{
    design->ShapeDialogs().on_actionTrace_Image_triggered();
}

void MainWindow::on_actionEdit_Array_triggered()
{
    design->ShapeDialogs().on_actionEdit_Array_triggered();
}

void MainWindow::on_actionTab_Wizard_triggered()
{
    // The command behind this slot has a name of its own, so searching for the slot's name does
    // not lead to it; look for ShowTabWizard. The text and Braille slots above differ in the same
    // way.
    design->ShapeDialogs().ShowTabWizard();
}

void MainWindow::on_actionEdit_Model_3D_triggered()
{
    design->ShapeDialogs().on_actionEdit_Model_3D_triggered();
}

void MainWindow::on_actionSelect_Circles_triggered()
{
    design->ShapeDialogs().on_actionSelect_Circles_triggered();
}

// Its name does not fit the form's pattern, so SetupDesignCommands connects fullNestAction to it
// by hand. Giving it an on_ name would not replace that connection.
void MainWindow::onFullNestTriggered()
{
    design->ShapeDialogs().onFullNestTriggered();
}

void MainWindow::runFullNestTest(int seconds, const QStringList& arguments)
{
    // Goes straight to design, while the menu's full nest goes through the shape dialogs. The time
    // is in whole seconds, and nothing is returned to the caller.
    design->RunFullNestTest(seconds, arguments);
}

void MainWindow::on_actionClose_Path_triggered()
{
    design->on_actionClose_Path_triggered();
}

void MainWindow::on_actionRemove_Backup_Path_triggered()
{
    design->on_actionRemove_Backup_Path_triggered();
}

void MainWindow::on_actionApply_Path_to_Text_triggered()
{
    design->on_actionApply_Path_to_Text_triggered();
}

void MainWindow::on_actionApply_Crop_Path_to_Image_triggered()
{
    design->on_actionApply_Crop_Path_to_Image_triggered();
}

void MainWindow::on_actionRefresh_Image_triggered()
{
    design->on_actionRefresh_Image_triggered();
}

void MainWindow::on_actionReplace_Image_triggered()
{
    design->on_actionReplace_Image_triggered();
}

// Separate from Replace_Image above; the fitting is chosen by which command is called, not by a
// flag.
void MainWindow::on_actionReplace_Image_To_Fit_triggered()
{
    design->on_actionReplace_Image_To_Fit_triggered();
}

void MainWindow::action_selectNext()
{
    // One command serves both directions: true steps to the next shape, false to the previous one.
    // The two slots must keep opposite values.
    design->SelectNeighbour(true);
}

void MainWindow::action_selectPrev()
{
    design->SelectNeighbour(false);
}

void MainWindow::on_actionAdd_To_Array_triggered()
{
    design->on_actionAdd_To_Array_triggered();
}

void MainWindow::on_actionRemove_From_Array_triggered()
{
    design->on_actionRemove_From_Array_triggered();
}

void MainWindow::on_actionDuplicate_Array_triggered()
{
    design->on_actionDuplicate_Array_triggered();
}

void MainWindow::on_actionExit_Array_triggered()
{
    design->on_actionExit_Array_triggered();
}

// ---- The layer palette.

void MainWindow::on_actionCut_0_triggered()
{
    // Layer indexes count from zero and match the number in the action's name: Cut_0 gives 0,
    // Cut_29 gives 29. Each action needs its own slot, because the triggered signal does not tell
    // which action fired.
    design->AssignSelectionToLayer(0);
}

void MainWindow::on_actionCut_1_triggered()
{
    design->AssignSelectionToLayer(1);
}

void MainWindow::on_actionCut_2_triggered()
{
    design->AssignSelectionToLayer(2);
}

void MainWindow::on_actionCut_3_triggered()
{
    design->AssignSelectionToLayer(3);
}

void MainWindow::on_actionCut_4_triggered()
{
    design->AssignSelectionToLayer(4);
}

void MainWindow::on_actionCut_5_triggered()
{
    design->AssignSelectionToLayer(5);
}

void MainWindow::on_actionCut_6_triggered()
{
    design->AssignSelectionToLayer(6);
}

void MainWindow::on_actionCut_7_triggered()
{
    design->AssignSelectionToLayer(7);
}

void MainWindow::on_actionCut_8_triggered()
{
    design->AssignSelectionToLayer(8);
}

void MainWindow::on_actionCut_9_triggered()
{
    design->AssignSelectionToLayer(9);
}

void MainWindow::on_actionCut_10_triggered()
{
    design->AssignSelectionToLayer(10);
}

void MainWindow::on_actionCut_11_triggered()
{
    design->AssignSelectionToLayer(11);
}

void MainWindow::on_actionCut_12_triggered()
{
    design->AssignSelectionToLayer(12);
}

void MainWindow::on_actionCut_13_triggered()
{
    design->AssignSelectionToLayer(13);
}

void MainWindow::on_actionCut_14_triggered()
{
    design->AssignSelectionToLayer(14);
}

void MainWindow::on_actionCut_15_triggered()
{
    design->AssignSelectionToLayer(15);
}

void MainWindow::on_actionCut_16_triggered()
{
    design->AssignSelectionToLayer(16);
}

void MainWindow::on_actionCut_17_triggered()
{
    design->AssignSelectionToLayer(17);
}

void MainWindow::on_actionCut_18_triggered()
{
    design->AssignSelectionToLayer(18);
}

void MainWindow::on_actionCut_19_triggered()
{
    design->AssignSelectionToLayer(19);
}

void MainWindow::on_actionCut_20_triggered()
{
    design->AssignSelectionToLayer(20);
}

void MainWindow::on_actionCut_21_triggered()
{
    design->AssignSelectionToLayer(21);
}

void MainWindow::on_actionCut_22_triggered()
{
    design->AssignSelectionToLayer(22);
}

void MainWindow::on_actionCut_23_triggered()
{
    design->AssignSelectionToLayer(23);
}

void MainWindow::on_actionCut_24_triggered()
{
    design->AssignSelectionToLayer(24);
}

void MainWindow::on_actionCut_25_triggered()
{
    design->AssignSelectionToLayer(25);
}

void MainWindow::on_actionCut_26_triggered()
{
    design->AssignSelectionToLayer(26);
}

void MainWindow::on_actionCut_27_triggered()
{
    design->AssignSelectionToLayer(27);
}

void MainWindow::on_actionCut_28_triggered()
{
    design->AssignSelectionToLayer(28);
}

void MainWindow::on_actionCut_29_triggered()
{
    // The last entry whose number equals its layer index. A further Cut_30 would land on index 30,
    // which the first tool layer below already uses.
    design->AssignSelectionToLayer(29);
}

void MainWindow::on_actionToolCut_1_triggered()
{
    // Tool layers follow the thirty ordinary ones, and their names count from 1, so the index is
    // the number plus 29: ToolCut_1 gives 30.
    design->AssignSelectionToLayer(30);
}

void MainWindow::on_actionToolCut_2_triggered()
{
    // By the same sum, 2 + 29 = 31, the highest index the palette's slots pass.
    design->AssignSelectionToLayer(31);
}

void MainWindow::on_actionShow_Properties_triggered()
{
    designDocks.ShowProperties();
}
