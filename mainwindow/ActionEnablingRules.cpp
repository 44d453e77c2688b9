/*
 * Turns facts about the document, selection and mode into lists of object names with an enabled
 * flag, and applies such lists to a window's actions and menus. SelectionFactsOf gathers part of
 * the facts, the caller completes them, a rule function yields the list, and ApplyActionStates
 * sets it. The rule functions touch no widgets. Some names, such as actionOffset and actionImport,
 * occur in more than one rule set, so the list applied last decides their state.
 */
#include "mainwindow/ActionEnablingRules.h"

#include "core/ShapeSelection.h"
#include "editor/ToolMode.h"
#include "editor/UITool.h"
#include "editor/widgets/EditWindow.h"
#include "shapes/CanCropBitmap.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "ui/layers/LayersPanel.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMimeData>

#include <initializer_list>

namespace {

// Appends one state to each of the names.
void Set(ActionStates& out, std::initializer_list<const char*> names, bool enabled)
{
    // Only the pointer to each name is stored, so a name must outlive the list; the string
    // literals used here do.
    for (const char* name : names)
        out.push_back({ name, enabled });
}

} // namespace

ActionStates SelectionActionStates(const SelectionEnablingFacts& f)
{
    const SelectionInfo& i = f.info;
    const bool any = i.AnySelected;
    const bool allowed = f.allowed;
    // True when something is selected, not all of it is immovable, and the tool lets selection
    // commands run. SelectionFieldsEnabled repeats this condition for the numeric fields, so
    // change both together.
    const bool movable = any && !i.NothingMovable && allowed;
    const int nodes = i.SelectedNodeCount;
    ActionStates s;
    s.reserve(120);

    Set(s, { "actionCopy" }, any);
    Set(s, { "actionDuplicate", "actionCut", "actionDelete" }, any && allowed);
    Set(s, { "actionUndo_History" }, allowed);
    Set(s, { "actionPaste", "actionPaste_in_place" }, allowed && f.pasteAvailable);
    Set(s, { "actionReverse_Shape_Direction" },
        any && !i.ConvertToPathPossible && !i.AnyBitmap && !i.UngroupPossible);
    Set(s,
        { "actionPush_backward_in_draw_order", "actionPush_forward_in_draw_order", "actionPush_to_front",
            "actionPush_to_back" },
        any && allowed);
    // Grouping takes two movable shapes, so two selected shapes with only one movable are not
    // enough. Arrays must be absent, or the whole selection must belong to a single one.
    Set(s, { "actionGroup" },
        i.MultipleSelected && i.MovableCount >= 2 && (i.AllInOneArray || i.ArrayCount == 0) && allowed);
    Set(s, { "actionClose_Path", "actionClose_selected_shapes_with_tolerance" }, i.AnyOpenPath && allowed);
    Set(s, { "actionAuto_Join_selected_shapes" }, i.JoinPossible && allowed);
    Set(s, { "actionUngroup" }, i.UngroupPossible && allowed);
    Set(s, { "actionConvert_to_Path" }, i.ConvertToPathPossible && allowed);
    Set(s, { "actionConvert_to_Bitmap" }, i.AnyNonBitmap && allowed);
    Set(s, { "actionBreak_apart" }, i.NoGroupOrBitmap && i.MovableCount > 0 && allowed);
    Set(s, { "actionApply_Path_to_Text" }, i.ApplyPathToTextPossible && allowed);
    Set(s, { "actionApply_Crop_Path_to_Image" }, f.canCropImage && allowed);
    Set(s, { "actionCopy_Along_Path" }, i.CopyAlongPathPossible && allowed);
    Set(s, { "actionRefresh_Image" }, i.RefreshImagePossible && allowed);
    Set(s, { "actionReplace_Image" }, i.ReplaceImagePossible && allowed);
    Set(s, { "actionReplace_Image_To_Fit" }, i.ReplaceImageToFitPossible && allowed);
    // Stays enabled even with nothing selected.
    Set(s, { "actionFrame_Selection" }, true);
    Set(s,
        { "actionFlip_Horizontal", "actionFlip_Vertical", "actionRotate_90_Clockwise",
            "actionRotate_90_Counter_Clockwise", "actionTwo_Point_Rotate_Scale", "actionMove_Selection",
            "actionDock_Left", "actionDock_Right", "actionDock_Up", "actionDock_Down", "actionNesting",
            "actionSVGNest" },
        movable);
    Set(s, { "actionMirror_Across_Line" }, i.MultipleSelected && i.LastIsStraightLine && allowed);
    // Without selected nodes this acts on shapes and needs several; with nodes it needs at least
    // two of them. Exactly one selected node disables it, however many shapes are selected.
    Set(s,
        { "actionAlignment_Tools", "actionAlign_Bottom", "actionAlign_Top", "actionAlign_Left",
            "actionAlign_Right", "actionAlign_Horizontal_Centers", "actionAlign_Vertical_Centers",
            "actionAlign_Vertically", "actionAlign_Horizontally" },
        allowed && (nodes == 0 ? i.MultipleSelected : nodes >= 2));
    // Unlike the alignments above, this works on shapes alone, so one selected node is enough to
    // disable it.
    Set(s, { "actionAlign_Centers" }, i.MultipleSelected && nodes == 0 && allowed);
    // Distribution needs something between two outer items, hence three shapes, or three nodes
    // once a node is selected.
    Set(s,
        { "actionDistribute_Vertically", "actionDistribute_Horizontally",
            "actionDistribute_Horizontal_Centered", "actionDistribute_Horizontal_Spaced",
            "actionDistribute_Vertical_Centered", "actionDistribute_Vertical_Spaced" },
        allowed && (nodes == 0 ? i.MoreThanTwoSelected : nodes >= 3));
    // Selected nodes switch off these whole-shape commands and the page moves below.
    Set(s,
        { "actionMove_H_Together", "actionMove_V_Together", "actionMake_same_width",
            "actionMake_same_height" },
        i.MultipleSelected && movable && nodes == 0);
    Set(s,
        { "actionMove_to_Lower_Left", "actionMove_to_Lower_Right", "actionMove_to_Upper_Left",
            "actionMove_to_Upper_Right", "actionMove_to_Left", "actionMove_to_Right", "actionMove_to_Top",
            "actionMove_to_Bottom", "actionMove_to_Page_Center", "actionMove_to_Laser_Position" },
        movable && nodes == 0);
    // The machine moves to the selection whatever the tool: nothing is edited.
    Set(s,
        { "actionMove_Laser_to_Selection_Center", "actionMove_Laser_to_Top_of_Selection",
            "actionMove_Laser_to_Bottom_of_Selection", "actionMove_Laser_to_Left_of_Selection",
            "actionMove_Laser_to_Right_of_Selection", "actionMove_Laser_to_Lower_Left_of_Selection",
            "actionMove_Laser_to_Upper_Left_of_Selection", "actionMove_Laser_to_Lower_Right_of_Selection",
            "actionMove_Laser_to_Upper_Right_of_Selection" },
        any);
    // Arrays copy locked shapes as they are.
    Set(s, { "actionGrid_Array", "actionCircularArray" }, any && allowed);
    // AllBitmaps, not AnyBitmap: a selection that mixes an image with other shapes keeps the
    // command.
    Set(s, { "actionOffset" }, any && !i.AllBitmaps && allowed);
    Set(s, { "actionSet_First_Target_Position", "actionSet_Second_Target_Position" },
        f.count == 1 && allowed);
    Set(s, { "actionResize_Slots" }, movable && !i.AllBitmaps);
    // Two ways to qualify: at least two shapes that can be welded, or a single shape whose outline
    // has several separate runs, which can be merged with each other.
    Set(s, { "actionWeld_Shapes" },
        allowed && ((i.WeldPossible && f.count >= 2) || (f.count == 1 && f.singleShapeOfSeveralRuns)));
    Set(s, { "actionCut_Shapes" }, i.CutShapesPossible && allowed);
    // Locking and unlocking follow the selection alone, not f.allowed. A selection with both
    // locked and unlocked shapes enables both.
    Set(s, { "actionLock_Selected_Shapes" }, i.AnyUnlocked);
    Set(s, { "actionUnlock_Selected_Shapes" }, i.AnyLocked);
    Set(s, { "actionBoolean_Tools", "actionUnion", "actionSubtract", "actionIntersection" },
        i.BooleanPossible && allowed);
    Set(s, { "actionWarp_Selection" }, any && allowed);
    Set(s, { "actShapeMaker" }, i.ShapeMakerPossible && allowed);
    Set(s, { "actionGenerate_Tangent_Circle" }, i.TangentCirclesPossible && allowed);
    Set(s, { "actionTrace_Image", "actionSave_Processed_Bitmap" },
        f.count == 1 && any && i.AllBitmaps && allowed);
    Set(s, { "actionRubber_band_outline_from_selection" }, any && allowed);
    Set(s, { "actionSelect_layer_vectors" }, f.layerSelected && allowed);
    Set(s, { "actionAdjust_Image" }, i.AnyBitmap && f.count == 1 && allowed);
    Set(s, { "actionTab_Wizard" }, f.count > 0);
    Set(s, { "actionSelect_Circles" }, f.pageHasShapes);
    return s;
}

bool SelectionFieldsEnabled(const SelectionEnablingFacts& f)
{
    return f.info.AnySelected && !f.info.NothingMovable && f.allowed;
}

ActionStates DocumentActionStates(bool enable, bool allowed, bool shapeMaker)
{
    ActionStates s;
    s.reserve(32);
    // These follow the open project only, whatever the active tool allows.
    Set(s,
        { "action_Save", "actionExport", "actionSelect", "actionDraw_Lines", "actDrawFreehand", "actEraser",
            "actionRectangle", "actionEllipse", "actionTriangle", "actionPentagon", "actionPolygon",
            "actionOctagon", "actionStar", "actionDualStar", "actionEditNodes", "actionScissors",
            "actionAddTabs", "actionStart_Points", "actionPan_Drag_View", "actionEditText",
            "actionRound_Corners", "actionDogbone_Corners", "actionTbone_Corners", "actionMeasure",
            "actionDeform_Selection", "actionCreate_BarCode" },
        enable);
    // Four of these names also appear in SelectionActionStates with stricter or different
    // conditions, so the order in which the two lists are applied matters.
    Set(s,
        { "actionImport", "actionUndo_History", "actionOffset", "actionWarp_Selection",
            "actionResize_Slots" },
        enable && allowed);
    Set(s, { "actShapeMaker" }, enable && allowed && shapeMaker);
    return s;
}

bool ToolOptionFieldEnabled(int toolMode)
{
    return toolMode == ToolMode_Fillet || toolMode == ToolMode_Dogbone || toolMode == ToolMode_Tbone;
}

ActionStates ControlModeStates(bool control)
{
    const bool edit = !control;
    ActionStates s;
    Set(s,
        { "action_New", "action_Open", "actionSave_As", "actionSave_cut_file", "actionProject_Edit",
            "actionImport", "actionSave_As_Template" },
        edit);
    // These are names of QMenu objects, not actions; ApplyActionStates looks up both kinds.
    Set(s,
        { "menuFilePrefs", "menuFileBundles", "menuEdit", "menuCNC_Tools", "menuAlignArrange", "menuWindow",
            "menuLanguage", "menuProfiles" },
        edit);
    Set(s, { "actionExit" }, true);
    return s;
}

bool ClipboardHoldsPasteable(const QMimeData* data, bool includeAi)
{
    if (!data) return false;
    // One matching format is enough, so plain text of whatever content counts as pasteable.
    return data->hasImage() || data->hasFormat(QStringLiteral("Kestrix/shapeList")) || data->hasText()
        || data->hasFormat(QStringLiteral("image/svg+xml"))
        || (includeAi && data->hasFormat(QStringLiteral("ADOBE AI3")));
}

bool PasteAvailable(bool useSystemClipboard, const QMimeData* systemClipboard, bool internalHoldsShapes)
{
    // The setting picks one source and the other is ignored: with the system clipboard chosen,
    // shapes held internally do not enable paste. The illustration format is not counted here.
    return useSystemClipboard ? ClipboardHoldsPasteable(systemClipboard, false) : internalHoldsShapes;
}

// Counts by comparing each segment with the one before it in the list. Order therefore matters:
// segments that touch but are not neighbours in the list count as separate runs. Whether the last
// segment returns to the first plays no part.
int OutlineRunCount(Shape& shape)
{
    PathShape* path = shape.GetPath();
    if (!path) return 0;
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& verts = path->verts();
    if (prims.isEmpty()) return 0;
    // The first segment opens the first run, so the loop starts at index 1.
    int runs = 1;
    for (qsizetype i = 1; i < prims.size(); ++i) {
        const int from = prims[i].p0;
        const int to = prims[i - 1].p1;
        // A run continues when the segment starts at the index where the previous one ended, or at
        // another vertex that compares equal. Segments 0-1, 1-2 and 5-6 make two runs, unless
        // vertices 2 and 5 are equal.
        if (from != to && !(verts[from] == verts[to])) ++runs;
    }
    return runs;
}

SelectionEnablingFacts SelectionFactsOf(const ShapeSelection& selection)
{
    SelectionEnablingFacts f;
    // A copy of the record as it is now; later selection changes do not reach these facts.
    f.info = theApp.selectionInfo;
    f.count = selection.Count();
    f.canCropImage = CanCropBitmap(selection);
    // The outline is examined only for a single selected shape, which keeps larger selections from
    // being walked. The facts not set here keep their defaults: allowed is true, while paste,
    // layer and page facts are false until the caller fills them in.
    if (f.count == 1 && selection.shapes.first())
        f.singleShapeOfSeveralRuns = OutlineRunCount(*selection.shapes.first()) > 1;
    return f;
}

void ApplyActionStates(QObject* root, const ActionStates& states)
{
    if (!root) return;
    // Maps names to objects once, so the window's children are not searched again for each state.
    // Unnamed objects are left out and the first object with a name keeps it. Actions go in before
    // menus, so an action wins over a menu of the same name.
    QHash<QString, QObject*> byName;
    const QList<QAction*> actions = root->findChildren<QAction*>();
    for (QAction* a : actions)
        if (!a->objectName().isEmpty() && !byName.contains(a->objectName()))
            byName.insert(a->objectName(), a);
    const QList<QMenu*> menus = root->findChildren<QMenu*>();
    for (QMenu* m : menus)
        if (!m->objectName().isEmpty() && !byName.contains(m->objectName()))
            byName.insert(m->objectName(), m);
    // States are applied in list order, so a name listed twice ends with its last state.
    for (const ActionState& state : states) {
        // An unknown name gives a null target; both casts below then fail and the state is
        // skipped.
        QObject* target = byName.value(QLatin1String(state.name));
        // An enabled state reaches the action only when its dialogMissing property is not true. An
        // action without that property reads as false and follows the state.
        if (auto* action = qobject_cast<QAction*>(target))
            action->setEnabled(state.enabled && !action->property(DialogMissingProperty).toBool());
        else if (auto* menu = qobject_cast<QMenu*>(target))
            menu->setEnabled(state.enabled);
    }
}

bool SelectionActionsAllowed(const EditWindow* view)
{
    // A missing or hidden design view rules selection commands out, whereas a visible view without
    // a tool allows them.
    if (!view || !view->isVisible()) return false;
    UITool* tool = view->Tool();
    return !tool || tool->AllowSelectionActions();
}

bool HasSelectedLayer(const LayersPanel* layers)
{
    return layers && layers->SelectedLayer();
}
