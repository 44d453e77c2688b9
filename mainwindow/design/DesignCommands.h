#pragma once

#include "core/Alignment.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/ShapeSelection.h"
#include "editor/ToolCommandHost.h"
#include "mainwindow/design/LayerPalette.h"
#include "mainwindow/design/PrintCutAlignment.h"
#include "mainwindow/design/RecentFontRecorder.h"
#include "ui/assistants/AssistantHost.h"
#include "ui/nesting/NestingHost.h"
#include "ui/operations/OperationsViewHost.h"
#include "ui/widgets/OperationsLibraryHost.h"
#include "ui/widgets/docks/ArtBrowserHost.h"

#include <QCoreApplication>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct ArrangeContext;
struct JobSink;
class ActionRegistry;
class BarCodeShape;
class BitmapShape;
class BrailleShape;
class RefitShapesPanel;
class CutSetting;
class DesignShapeDialogs;
class FullNestTestSession;
class LaserStatus;
class Layer;
class ModelShape;
class Preferences;
class ProgressSource;
class Project;
class QAction;
class QDialog;
class QMenu;
class QWidget;
class Shape;
class QMimeData;
class TextShape;
class UITool;
struct ModelEditOutcome;
struct Rect2;

// The numeric toolbar's fields.
enum class SelectionField
{
    Size,
    Scale,
    Position,
    Rotation
};

// What the design commands need of the window that owns them: the design
// view's selection and the open project, the preferences, the window's
// status line and message queue, and the few window states a long command
// holds (the tick, the auto-save check).
class DesignCommandsHost
{
public:
    virtual ~DesignCommandsHost() = default;

    // The design view's selection; the open project, null between projects.
    virtual ShapeSelection& designSelection() = 0;
    virtual Project* designProject() const = 0;
    virtual Preferences& designPreferences() const = 0;
    // Replaces the selection (no undo step) and shows it.
    virtual void setDesignSelection(const QList<Shape*>& shapes) = 0;
    // The selection facts and the actions that depend on them, again.
    virtual void refreshSelectionUi() = 0;
    // The workpiece origin on the stock; (0, 0) without a project.
    virtual Point2 designOriginOffset() const = 0;
    // The anchor the origin widget shows (Move to Laser Position).
    virtual void designAnchor(ALIGN_H& h, ALIGN_V& v) const = 0;
    // Switches the design view's tool.
    virtual void setDesignToolMode(int mode) = 0;
    // False while the view's tool is busy or keeps the selection to itself.
    virtual bool toolAllowsSelectionActions() const = 0;
    // The toolbar options after a preference of theirs changed.
    virtual void syncToolbarOptions() = 0;

    // The parent of the commands' dialogs and menus.
    virtual QWidget* designDialogParent() = 0;
    // A line of the protocol's message queue (code as MsgCode) and the
    // status label's text.
    virtual void postDesignMessage(int code, const QString& text) = 0;
    virtual void showDesignStatus(const QString& text) = 0;
    virtual void openDocumentation(const QString& topic) = 0;

    // Long commands hold the tick and the auto-save check.
    virtual bool designTickSuspended() const = 0;
    virtual void setDesignTickSuspended(bool suspended) = 0;
    virtual void stopDesignAutoSave() = 0;
    virtual void startDesignAutoSave() = 0;

    // The design view's scene point under a global point (inView false, and
    // no point, outside the view), and the centre of what the view shows.
    virtual Point2 designScenePoint(const QPoint& globalPoint, bool& inView) const = 0;
    virtual Point2 designViewCentre() const = 0;
    // The text tool takes pasted text while it is the view's tool.
    virtual bool textToolActive() const = 0;
    virtual bool pasteTextToTool(const QString& text) = 0;
    // The graphic of art library rows on the clipboard; false for none.
    virtual bool draggedArtGraphic(const QMimeData* data, QByteArray& graphic) const = 0;
    // Files on the clipboard open as dropped ones do.
    virtual void openDroppedUrls(const QMimeData* data, const Point2& at) = 0;
    // A text shape as the text options panel sets it up; null without the panel.
    virtual TextShape* createTextShape() = 0;
    // The actions that depend on the selection and the clipboard.
    virtual void updateSelectionActions() = 0;
    // The layer the layers dock has selected; null without one.
    virtual Layer* selectedPanelLayer() const = 0;
    // The design view's running tool is cancelled.
    virtual void cancelDesignTool() = 0;

    // The operations list's selected operation and the refit tool's panel.
    virtual CutSetting* selectedOperation() const = 0;
    virtual RefitShapesPanel* createRefitShapesPanel() = 0;
    // A new bitmap of the model's depth map with the model's transform,
    // attached to the model's image; null when the model has none.
    virtual BitmapShape* depthMapBitmap(ModelShape* model, Layer* layer, CutSetting* operation) const = 0;
    // The operations list's services: the design view's tool modes, the sink
    // mode's job run, the operations libraries and the status bar.
    virtual void switchDesignToolMode(int mode, bool focusView) = 0;
    virtual bool runDesignJobToSink(JobSink& sink) = 0;
    virtual void saveToOperationsLibrary(CutSetting* operation, int library) = 0;
    virtual void showDesignStatusMessage(const QString& text) = 0;
    // The operation of the operations list's first selected row; null without one.
    virtual CutSetting* firstListedOperation() const = 0;

    // The shape dialogs: the design view's tool mode, its lock while a tool
    // dialog is open and while the tab wizard is, its running tool and the
    // camera's picture it shows (null without).
    virtual int designToolMode() const = 0;
    virtual void setDesignViewDialogOpen(bool open) = 0;
    virtual void setDesignViewTabWizardOpen(bool open) = 0;
    virtual UITool* designViewTool() const = 0;
    virtual const BitmapShape* designBackgroundCapture() const = 0;
    // The window's one modeless tool: the dialog opens beside the design
    // view (and the job panel with besideJobPanel) while the rest of the
    // window waits; closed gets the dialog's result. The open one closes
    // first (its callback runs).
    virtual void openDesignModelessTool(
        QWidget* dialog, bool besideJobPanel, std::function<void(int result)> closed)
        = 0;
    virtual void closeDesignModelessTool() = 0;
    // The print-and-cut wizard as the modeless tool: it jogs the machine, so
    // the job panel keeps its Stop and Pause and the "Move" dock is shown
    // beside it. Its end reaches PrintCutAlignment::WizardClosed.
    virtual void openPrintCutWizard(QDialog* wizard) = 0;
    // The status bar's mode indicators and the job status line (null
    // without one), which show the special output modes.
    virtual void updateDesignModeIndicators() = 0;
    virtual LaserStatus* designJobStatus() const = 0;

    // The numeric toolbar's edits: the tool mode of the design view itself
    // (19 node editing) and the Lock Aspect toggle.
    virtual int designViewToolMode() const = 0;
    // The design view's own tool, without the window's switch of modes
    // (the optimise dialog's node highlight).
    virtual void setDesignViewToolMode(int mode) = 0;
    virtual bool designAspectLocked() const = 0;

    // The context menu: the scene point under a point of the design view,
    // the menu run at the global point until it closes, and the highlighted
    // status message of a refused Move to Page.
    virtual Point2 designViewScenePoint(const QPoint& viewPoint) const = 0;
    virtual void runDesignContextMenu(QMenu& menu, const QPoint& globalPoint) = 0;
    // The design view zoomed to show the area.
    virtual void frameDesignView(const Rect2& area) = 0;
    virtual void showDesignRefusal(const QString& text) = 0;

    // The picture file chosen to replace an image's; empty when cancelled.
    virtual QString askDesignImageFile() = 0;
};

// The design side of the main window's commands: the Arrange menu (align,
// distribute, anchor moves, sizing, draw order, grouping, docking and
// nesting), the shape commands of the Arrange and Tools menus (booleans,
// weld, cut, clean-up, conversions, crops, arrays, locking and deleting),
// the quarter turns and flips, the shape dialogs (DesignShapeDialogs), the
// numeric toolbar's edits, the clipboard, the selection commands, the design
// view's context menu, the layer palette, the design assistants' dialogs,
// print and cut's alignment (PrintCutAlignment) and the recent font; and
// what the assistant and nesting dialogs, the operations list, the
// operations library and the art library docks ask of the window, and the
// command half of what the interactive tools need (ToolCommandHost). The
// window owns it and forwards its slots here; the work itself is done by the
// headless commands of mainwindow/commands.
class DesignCommands : public ToolCommandHost,
                       public AssistantHost,
                       public NestingHost,
                       public OperationsLibraryHost,
                       public OperationsViewHost,
                       public ArtBrowserHost
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    DesignCommands(DesignCommandsHost& host, ActionRegistry& actions);
    ~DesignCommands() override;

    // The commands that edit shapes through dialogs of their own.
    DesignShapeDialogs& ShapeDialogs() const { return *shapeDialogs; }
    // Print and cut's targets and transform; the font of the latest text change.
    PrintCutAlignment& PrintCut() { return printCut; }
    RecentFontRecorder& RecentFonts() { return recentFonts; }

    // ---- What the window installs; unset, the command they serve does
    // nothing, or the operations list offers nothing. The 3-D import's
    // wizards: on a clone of a model at its depth-map page (the shape it
    // built, owned by the caller, and whether "Separate objects" was chosen;
    // false when cancelled or nothing built) and on a copy of a model edited
    // in place; the outline paths of the model trees (owned by the caller).
    // The tab wizard on the shapes; the text options bar shown again for the
    // selected texts; the operations list's job runs (3 save, 4 preview),
    // the design view's tool modes it offers and its tab wizard; the nesting
    // test run's session.
    std::function<bool(ModelShape* clone, Shape*& built, bool& separate)> runDepthMapWizard;
    std::function<QList<Shape*>(const QList<Shape*>& modelTrees)> makeModelOutlines;
    std::function<bool(ModelShape* copy, ModelEditOutcome& outcome)> runModelEditWizard;
    std::function<QWidget*(const QList<Shape*>& shapes, QWidget* parent)> makeTabWizard;
    std::function<void()> refreshTextOptions;
    std::function<void(int mode)> requestJob;
    std::function<bool(int mode)> viewToolAvailable;
    std::function<void()> showTabWizard;
    std::function<std::unique_ptr<FullNestTestSession>()> makeFullNestSession;
    // How a test run ends the program; unset, the event loop quits with 0
    // after the delay.
    std::function<void(int delayMs)> endFullNestTest;

    // The unattended nesting test run over the open project.
    void RunFullNestTest(int seconds, const QStringList& arguments);

    // The assistant and nesting dialogs into the dialog factory, the grid
    // array editor, and the measure tool's window through the window's maker
    // of tool windows (the other modes keep the maker there was).
    void InstallAssistants(std::function<QDialog*(int mode, QWidget* parent)>& makeToolWindow);

    // ---- The Arrange menu.
    // What the position and size fields show: the selected nodes' bounds
    // while editable nodes are picked, else the whole selection's.
    const Rect2& GetSelectionInfoBounds(Rect2& bounds) const;

    // Docks the selection towards a direction (0 +x, 1 -x, 2 +y, 3 -y).
    void DockSelectionShapes(int direction);
    // The Dock commands' codes as the user sees them: a mirrored view swaps
    // the directions before they reach dockSelection.
    void DockSelectionTowards(int direction);

    // The keyboard modifiers the commands read, the pop-up menus' modal run
    // and the docking dialogs; unset, the real ones. Tests replace them.
    std::function<Qt::KeyboardModifiers()> arrangeModifiers;
    std::function<void(QMenu& menu)> runArrangeMenu;
    // Runs the design view's context menu at the global point; unset, the host runs it modally.
    std::function<void(QMenu* menu, const QPoint& globalPoint)> execContextMenu;
    ProgressSource* dockProgress = nullptr;

    // Docks the selection; direction 0 and 1 along X, 2 and 3 along Y.
    std::function<void(int direction)> dockSelection
        = [this](int direction) { DockSelectionShapes(direction); };

    void on_actionAlign_Bottom_triggered() override;
    void on_actionAlign_Vertical_Centers_triggered() override;
    void on_actionAlign_Horizontal_Centers_triggered() override;
    void on_actionAlign_Left_triggered() override;
    void on_actionMove_to_Page_Center_triggered() override;
    void on_actionAlign_Right_triggered() override;
    void on_actionAlign_Top_triggered() override;
    void on_actionAlign_Centers_triggered();
    void on_actionAlign_Vertically_triggered();
    void on_actionAlign_Horizontally_triggered();
    void on_actionDistribute_Horizontal_Centered_triggered();
    void on_actionDistribute_Horizontal_Spaced_triggered();
    void on_actionDistribute_Vertical_Centered_triggered();
    void on_actionDistribute_Vertical_Spaced_triggered();
    void on_actionDistribute_Horizontally_triggered();
    void on_actionDistribute_Vertically_triggered();
    void on_actionMove_to_Upper_Left_triggered();
    void on_actionMove_to_Upper_Right_triggered();
    void on_actionMove_to_Lower_Left_triggered();
    void on_actionMove_to_Lower_Right_triggered();
    void on_actionMove_to_Left_triggered();
    void on_actionMove_to_Right_triggered();
    void on_actionMove_to_Top_triggered();
    void on_actionMove_to_Bottom_triggered();
    void on_actionMove_Laser_to_Selection_Center_triggered();
    void on_actionMove_Laser_to_Upper_Left_of_Selection_triggered();
    void on_actionMove_Laser_to_Upper_Right_of_Selection_triggered();
    void on_actionMove_Laser_to_Lower_Left_of_Selection_triggered();
    void on_actionMove_Laser_to_Lower_Right_of_Selection_triggered();
    void on_actionMove_Laser_to_Left_of_Selection_triggered();
    void on_actionMove_Laser_to_Right_of_Selection_triggered();
    void on_actionMove_Laser_to_Top_of_Selection_triggered();
    void on_actionMove_Laser_to_Bottom_of_Selection_triggered();
    void on_actionMove_Selection_triggered();
    void on_actionMove_to_Laser_Position_triggered();
    void on_actionMove_H_Together_triggered();
    void on_actionMove_V_Together_triggered();
    void on_actionMake_same_width_triggered();
    void on_actionMake_same_height_triggered();
    void on_actionPush_backward_in_draw_order_triggered();
    void on_actionPush_forward_in_draw_order_triggered();
    void on_actionPush_to_back_triggered();
    void on_actionPush_to_front_triggered();
    void on_actionGroup_triggered();
    void on_actionUngroup_triggered();
    void on_actionBreak_apart_triggered();
    void on_actionReverse_Shape_Direction_triggered();
    void on_actionMirror_Across_Line_triggered();
    void on_actionRotate_90_Clockwise_triggered();
    void on_actionRotate_90_Counter_Clockwise_triggered();
    void on_actionNesting_triggered();
    void on_actionDock_Left_triggered() { DockSelectionTowards(1); }
    void on_actionDock_Right_triggered() { DockSelectionTowards(0); }
    void on_actionDock_Up_triggered() { DockSelectionTowards(2); }
    void on_actionDock_Down_triggered() { DockSelectionTowards(3); }

    // ---- Flips and turns.
    void on_actionFlip_Horizontal_triggered() override;
    void on_actionFlip_Vertical_triggered() override;
    // Rotates the selection (or the selected nodes while nodes are edited)
    // about the centre of its bounds; a view mirrored once turns the other way.
    void RotateSelection(float radians) override;

    // ---- The shape commands.
    void DeleteSelection(bool cut);

    // 0 subtract (first minus second), 1 intersect, 2 unite, 3 exclusive or;
    // others subtract. True when a result replaced the two shapes.
    bool BooleanSelection(int operation);
    void AutoGroup();

    // Unlocks the shapes (groups always, with their members) through the
    // history, in an undo group of its own when ownGroup is set.
    void UnlockShapes(const QList<Shape*>& shapes, bool ownGroup);

    // A bitmap of a model's depth map, or a group of those for a group of
    // models; null when any model has no depth map.
    Shape* ModelToBitmapShape(Shape* shape, Layer* layer, CutSetting* operation) const;

    // The shapes of the current page, in draw order; the selection, or the
    // whole current page without one.
    QList<Shape*> CurrentPageShapes() const;
    QList<Shape*> SelectionOrPage() const;

    void on_actionAuto_Group_triggered();
    void on_actionAuto_Join_selected_shapes_triggered();
    void on_actionConvert_to_Path_triggered();
    void on_actionSubtract_triggered();
    void on_actionIntersection_triggered();
    void on_actionUnion_triggered();
    void on_actionWeld_Shapes_triggered();
    void on_actionCut_Shapes_triggered();
    void on_actionDelete_Duplicate_Shapes_triggered();
    void on_actionDelete_Overlapping_Lines_triggered();
    void on_actionRubber_band_outline_from_selection_triggered();
    void on_actionConvert_to_Bitmap_triggered();
    void on_actionEdit_Model_DepthMap_triggered();
    void on_actionGenerate_Model_Outline_triggered();
    void on_actionFlatten_Image_Crop_triggered();
    void on_actionRemove_Crop_from_Image_triggered();
    void on_actionFlatten_Array_triggered();
    void on_actionLock_Selected_Shapes_triggered();
    void on_actionUnlock_Selected_Shapes_triggered();
    void on_actionDelete_triggered();

    // ---- The shape edits made directly as undo steps, Select All (the
    // current page's shapes on shown layers), stepping the selection with
    // Tab, and the array commands.
    void SelectAllShapes();
    void SelectNeighbour(bool next);
    // The design view zoomed onto the selection, or the page's shapes or
    // the work area without one.
    void FrameSelection();
    void on_actionClose_Path_triggered();
    void on_actionRemove_Backup_Path_triggered();
    void on_actionApply_Path_to_Text_triggered();
    void on_actionApply_Crop_Path_to_Image_triggered();
    void on_actionRefresh_Image_triggered();
    void on_actionReplace_Image_triggered();
    void on_actionReplace_Image_To_Fit_triggered();
    void on_actionAdd_To_Array_triggered();
    void on_actionRemove_From_Array_triggered();
    void on_actionDuplicate_Array_triggered();
    void on_actionExit_Array_triggered();

    // ---- The design commands that open one dialog of the factory with the
    // auto-save check paused; an entry whose action is disabled opens nothing.
    void on_actionAlignment_Tools_triggered();
    void on_actionBoolean_Tools_triggered();
    void on_actionClose_selected_shapes_with_tolerance_triggered();
    void on_actionOptimize_selected_shapes_triggered();
    void on_actionReduce_Curves_and_Lines_triggered();

    // ---- The clipboard: copy, cut, paste and duplicate.
    // Pasted text longer than a text may be is refused with a message: every
    // character becomes outlines in the design, and a text of megabytes held
    // gigabytes and the window for a minute. The bound of every text
    // (TextShape::MaxLength).
    static constexpr qsizetype MaxPastedTextLength = 100'000;
    void CopySelection();
    void PasteClipboard(bool offset, bool useStoredPoint);
    void PasteMimeData(
        const QMimeData* data, const Point2& scenePoint, bool pointInView, bool offset, float placement[2]);
    void PasteShapeList(const QByteArray& document, bool offset, bool pointInView, float placement[2],
        const Point2& scenePoint);
    void DuplicateSelection(bool withOperations);
    // Why a text is too long to paste; empty when it is not.
    static QString PastedTextTooLongText(qsizetype length);

    // Set by the design view's context menu and the Edit menu while they are
    // open: a Paste from them places at the global point where the menu was
    // opened.
    void SetPasteTargetPoint(bool use, const QPoint& globalPoint);
    ShapeSelection& InternalClipboard() { return clipboard; }
    // The menu's Paste places by the point where the menu was opened.
    void WatchMenuForPaste(QMenu& menu);
    const QList<Shape*>& ModelClipList() const { return modelClipList; }
    void ReleaseClipboards();

    void on_actionCopy_triggered();
    void on_actionCut_triggered();
    void on_actionPaste_triggered();
    void on_actionPaste_in_place_triggered();
    void on_actionDuplicate_triggered();
    void on_actionDuplicateWithOperations_triggered();

    // ---- The selection commands; each new selection is one step.
    // The shapes, taken out of their groups first when some are in one, as
    // the new selection; name is the undo group's when one is needed.
    void SelectTakingOutOfGroups(const QList<Shape*>& shapes, const QString& name);
    void SelectOpenShapes(bool pocketOnly);
    void on_actionSelect_Contained_Shapes_triggered();
    void on_actionSelect_layer_vectors_triggered();
    void on_actionSelect_shapes_smaller_than_selected_triggered();
    void on_actionSelect_open_vectors_triggered();
    void on_actionSelect_open_shapes_set_to_scan_triggered();
    void on_actionInvert_Selection_triggered();

    // ---- The design view's context menu, at a point of the view; it opens
    // only in the selection tool. While it runs, a Paste from it places at
    // the global point where it was opened.
    void RunContextMenu(const QPoint& viewPosition);
    bool ContextMenuRunning() const { return contextMenuRunning; }
    QPoint ContextMenuPoint() const { return contextMenuPoint; }

    // ---- The editors and panels the tools ask for, through the window.
    void ShowEditTextDialog() override;
    void on_actionEditText_triggered() override;
    void on_actionEdit_BarCode_triggered() override;
    void EditBraille() override;
    void on_actionEdit_Model_3D_triggered() override;
    void OpenBarCodeEditor(BarCodeShape* shape) override;
    void OpenBrailleEditor(BrailleShape* shape) override;
    CutSetting* SelectedOperation() const override;
    RefitShapesPanel* CreateRefitShapesPanel() override;

    // ---- The numeric toolbar: its size, scale and position fields and its
    // rotation field edit the selection about the origin widget's anchor;
    // nodes selected in node editing take the edit instead of shapes.
    void EditSelectionField(SelectionField field, bool isX, float value);

    // ---- The layer palette: the unlocked selected shapes move to the
    // layer, as one step; a tool layer takes no shape with an operation or
    // a bitmap, and asks before manual tabs are lost.
    void AssignSelectionToLayer(int index);
    LayerPalette& Palette() { return palette; }

    // ---- The operations library dock and the art library dock.
    QList<Shape*> selectedShapes() const override;
    CutSetting* firstSelectedOperation() const override;
    // The modal operation editor on the operation, parented to parent (the
    // window without one); true when the user accepted and the edited
    // values were written into it.
    bool editOperation(CutSetting* operation, QWidget* parent) override;
    // The library takes the selection and pastes at the view centre.
    QList<Shape*> artSelection() const override;
    void pasteArtGraphic(const QByteArray& shapeList) override;
    QStringList artImportFilters() const override;

    // ---- The operations list: what it asks of the window.
    bool jobRequestAvailable(int mode) const override;
    void requestJobRun(int mode) override;
    bool toolModeAvailable(int mode) const override;
    void switchToolMode(int mode, bool focusView) override;
    bool tabWizardAvailable() const override;
    void openTabWizard() override;
    bool runJobToSink(JobSink& sink) override;
    void saveOperationToLibrary(CutSetting* operation, int library) override;
    void showStatusMessage(const QString& text) override;

    // ---- AssistantHost and NestingHost.
    QList<Shape*> SelectedShapes() const override;
    void SetSelection(const QList<Shape*>& shapes) override;
    bool BooleanOfSelection(int kind) override;
    void Align(AlignCommand command) override;
    void SetToolMode(int mode) override;
    void OpenDocumentation(const QString& topic) override;
    // One nesting option changed: stored in the preferences, which are saved.
    void NestingPrefChanged(int which, const QVariant& value) override;

private:
    // The node editor's share of a numeric edit: true when selected nodes took it.
    bool ApplyFieldToNodes(SelectionField field, bool isX, float value);
    Point2 FieldAnchor(const Rect2& bounds) const;

    BitmapShape* FirstSelectedBitmap() const;
    // A modal dialog of the factory with the auto-save check paused; -1 when
    // the dialog is not registered.
    int RunDialogPausingAutoSave(const char* name);
    bool ActionEnabled(const char* id) const;
    ArrangeContext CurrentArrangeContext() const;
    void AfterArrangeCommand();
    void RunActionMenu(const QList<QAction*>& actions);
    void RunActionMenu(const QStringList& ids);
    void MoveSelectionToAnchor(float h, float v, bool edge, bool head);

    // A shape command's result in place of the shapes: one undo group
    // "Weld shapes" that adds it, deletes the shapes and selects it.
    void ReplaceByWeldResult(Shape* result, const QList<Shape*>& replaced);
    void SuspendForLongCommand();
    void ResumeAfterLongCommand();

    DesignCommandsHost& host;
    ActionRegistry& actions;
    ShapeSelection& selection;
    std::unique_ptr<DesignShapeDialogs> shapeDialogs;
    LayerPalette palette;
    PrintCutAlignment printCut { host };
    RecentFontRecorder recentFonts { host.designDialogParent() };

    // The internal clipboard (the system clipboard's stand-in when the
    // preferences say so) and the ready copies of copied 3D models.
    ShapeSelection clipboard { 1 };
    QList<Shape*> modelClipList;
    bool pasteAtStoredPoint = false;
    QPoint storedPastePoint;
    bool contextMenuRunning = false;
    QPoint contextMenuPoint;
};
