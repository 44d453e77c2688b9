/*
 * Builds a real main window for each test and checks its form, tool modes, keys, docks and mode
 * switches from outside. The fixture points the settings at a temporary directory and records
 * message boxes before it creates the window, and takes these globals back only after the window
 * is gone. Tests find widgets and actions mostly by object name, trigger them and then read the
 * window, the design view and the recorded requests. Construction also fills process-wide state
 * such as dockPanels and the undo host, which destroying the window empties again, so windows must
 * not overlap between tests.
 */
#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/CrashReport.h"
#include "app/KeyNames.h"
#include "app/Preferences.h"
#include "app/widgets/HotkeyManager.h"
#include "controls/FoldedButton.h"
#include "controls/QNumEdit.h"
#include "controls/QNumEntry.h"
#include "controls/QXYControl.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "machine/widgets/CNCControlDock.h"
#include "mainwindow/DockPanels.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/MultiActionButton.h"
#include "ui/widgets/OperationsLibrary.h"
#include "ui/widgets/cncToolLibraryWidget.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three tests walk this table: one for existence, one for receivers and one for the checkable
// count. An action added to the form needs its row here and a higher number in the 298 check, and
// if it is checkable also in the 71 check. The names must match the object names exactly, since
// the lookups are by name.
const char* const AllActionNames[] = {
    "action_New",
    "action_Open",
    "action_Save",
    "actionSave_As",
    "actionExit",
    "actionZoom_In",
    "actionZoom_Out",
    "actionSettingsTool",
    "actionUndo",
    "actionRedo",
    "actionCopy",
    "actionCut",
    "actionPaste",
    "actionDelete",
    "actionSelect",
    "actionRectangle",
    "actionEllipse",
    "actionEditNodes",
    "actionAddTabs",
    "actionGroup",
    "actionUngroup",
    "actionDraw_Lines",
    "actDrawFreehand",
    "actEraser",
    "actionEditText",
    "actionFlip_Vertical",
    "actionFlip_Horizontal",
    "actionGrid_Array",
    "actionAlign_Left",
    "actionAlign_Right",
    "actionAlign_Top",
    "actionAlign_Bottom",
    "actionAlign_Vertical_Centers",
    "actionAlign_Horizontal_Centers",
    "actionFrame_Selection",
    "actionImport",
    "actionExport",
    "actionConvert_to_Path",
    "actionConvert_to_Bitmap",
    "actionCut_0",
    "actionCut_1",
    "actionCut_2",
    "actionCut_3",
    "actionCut_4",
    "actionCut_5",
    "actionCut_6",
    "actionCut_7",
    "actionCut_8",
    "actionCut_9",
    "actionCut_10",
    "actionCut_11",
    "actionCut_12",
    "actionCut_13",
    "actionCut_14",
    "actionCut_15",
    "actionCut_16",
    "actionCut_17",
    "actionCut_18",
    "actionCut_19",
    "actionCut_20",
    "actionCut_21",
    "actionCut_22",
    "actionCut_23",
    "actionCut_24",
    "actionCut_25",
    "actionCut_26",
    "actionCut_27",
    "actionCut_28",
    "actionCut_29",
    "actionToolCut_1",
    "actionToolCut_2",
    "actionOffset",
    "actionDebug_Drawing",
    "actionDebug_BezierPoints",
    "actionDebug_BoundingBox",
    "actionDebug_ClosingPrim",
    "actionDuplicate",
    "actionConvert_to_cut",
    "actionDrag_View",
    "actionCircularArray",
    "actionClose_Path",
    "actionPreview",
    "actionHelp_and_Notes",
    "actionLock_Aspect",
    "actionSelect_All",
    "actionRecent_Files",
    "actionAuto_Join_selected_shapes",
    "actionOptimize_selected_shapes",
    "actionEnable_Debug_Log",
    "actionMake_same_width",
    "actionMake_same_height",
    "actionPan_Drag_View",
    "actionWeld_Shapes",
    "actionCalibrate_Camera",
    "actionCheck_for_Updates",
    "actionReset_to_Default_Layout",
    "actionOnline_Documentation",
    "actionOnline_Video_Tutorials",
    "actionDelete_Duplicate_Shapes",
    "actionMove_to_Upper_Left",
    "actionMove_to_Upper_Right",
    "actionMove_to_Lower_Left",
    "actionMove_to_Page_Center",
    "actionDevice_Settings",
    "actionZoom_to_Page",
    "actionMove_to_Laser_Position",
    "actionTrace_Image",
    "actionEdit_Calibration_Value",
    "actionRotary_Setup",
    "actionSelect_open_vectors",
    "actionSelect_open_shapes_set_to_scan",
    "actionMachine_Settings",
    "actionPush_forward_in_draw_order",
    "actionPush_backward_in_draw_order",
    "actionMirror_Across_Line",
    "actionCalibrate_Camera_Alignment",
    "actionOpen_prefs_folder",
    "actionDistribute_Horizontal_Centered",
    "actionDistribute_Horizontal_Spaced",
    "actionDistribute_Vertical_Spaced",
    "actionDistribute_Vertical_Centered",
    "actionAlign_Vertically",
    "actionAlign_Horizontally",
    "actionMove_Selection",
    "actionDistribute_Horizontally",
    "actionDistribute_Vertically",
    "actionStart_Points",
    "actionSubtract",
    "actionIntersection",
    "actionUnion",
    "action_ShowNotes",
    "actionRefresh_Image",
    "actionReplace_Image",
    "actionReplace_Image_To_Fit",
    "actionPolygon",
    "actionView_Wireframe_Coarse",
    "actionView_Wireframe_Smooth",
    "actionView_Filled_Coarse",
    "actionView_Filled_Smooth",
    "actionView_Style",
    "actionPDF_Documentation_Link",
    "actionAlign_Centers",
    "actionPush_to_front",
    "actionPush_to_back",
    "actionDelete_Overlapping_Lines",
    "actionPaste_in_place",
    "actionTest_QNumEntry",
    "actionBreak_apart",
    "actionMove_H_Together",
    "actionMove_V_Together",
    "actionSelect_Contained_Shapes",
    "actionApply_Path_to_Text",
    "actionEdit_Text",
    "actionApply_Crop_Path_to_Image",
    "actionRemove_Crop_from_Image",
    "actionFlatten_Image_Crop",
    "actionEdit_Array",
    "actionAdd_To_Array",
    "actionRemove_From_Array",
    "actionDuplicate_Array",
    "actionFlatten_Array",
    "actionExit_Array",
    "actionCopy_Along_Path",
    "actionCapture_Camera_Image",
    "actionRotate_90_Clockwise",
    "actionRotate_90_Counter_Clockwise",
    "actionMove_to_Left",
    "actionMove_to_Right",
    "actionMove_to_Bottom",
    "actionRound_Corners",
    "actionMove_to_Lower_Right",
    "actionMove_to_Top",
    "actionMove_Laser_to_Selection_Center",
    "actionMove_Laser_to_Upper_Left_of_Selection",
    "actionMove_Laser_to_Upper_Right_of_Selection",
    "actionMove_Laser_to_Lower_Left_of_Selection",
    "actionMove_Laser_to_Lower_Right_of_Selection",
    "actionMove_Laser_to_Top_of_Selection",
    "actionMove_Laser_to_Bottom_of_Selection",
    "actionMove_Laser_to_Left_of_Selection",
    "actionMove_Laser_to_Right_of_Selection",
    "actionSupport_Forum",
    "actionClose_selected_shapes_with_tolerance",
    "actionFocus_Test",
    "actionSave_Processed_Bitmap",
    "actionShow_Properties",
    "actionSave_Background_Capture",
    "actionSet_First_Target_Position",
    "actionSet_Second_Target_Position",
    "actionAlign_Output_to_Targets",
    "actionCreate_BarCode",
    "actInsertBraille",
    "actEditBraille",
    "actionInvert_Selection",
    "actionFeeder_Setup",
    "actionReport_a_Bug",
    "actionView_Usage_Data",
    "actionGenerate_Support_Data",
    "actionCamera_Chooser",
    "actionLock_Selected_Shapes",
    "actionUnlock_Selected_Shapes",
    "actionToggle_Wireframe_Filled",
    "actionCut_Shapes",
    "actionPathTree_Debug",
    "actionReset_Print_Cut",
    "actionEdit_BarCode",
    "actionRubber_band_outline_from_selection",
    "actionModeless_Test",
    "actionInspect_Project_Shapes",
    "actionMeasure",
    "actionSave_cut_file",
    "actionPrint",
    "actionPrint_Color",
    "actionInterval_Test",
    "actionAlign_Output_to_Targets_no_scaling",
    "actionAdjust_Image",
    "actionNesting",
    "actionSVGNest",
    "actManageWebTools",
    "actionExport_Prefs",
    "actionImport_Prefs",
    "actionBoolean_Tools",
    "actionAlignment_Tools",
    "actionPnCWizard",
    "actionEnable_all_air",
    "actionDisable_all_air",
    "actionInvert_all_air",
    "actionTwo_Point_Rotate_Scale",
    "actionAbout_Kestrix",
    "actionLoad_Prefs_Backup",
    "actionRemove_Backup_Path",
    "actionCenter_Finder",
    "actionAuto_Group",
    "actionDock_Left",
    "actionDock_Right",
    "actionDock_Up",
    "actionDock_Down",
    "actionPrint_and_Cut",
    "actionMaterial_Test",
    "actionJog_Laser_Left",
    "actionJog_Laser_Right",
    "actionJog_Laser_Down",
    "actionJog_Laser_Up",
    "actionEdit_Model_DepthMap",
    "actionEdit_Model_WireFrame",
    "actionGenerate_Model_Outline",
    "actionEdit_Model_3D",
    "actionResize_Slots",
    "actionEdit_Hotkeys",
    "actionStartLaser",
    "actionSend_to_Laser",
    "actionPause_Laser",
    "actionStop_Laser",
    "actionHome_Laser",
    "actionGo_to_User_Origin",
    "actionFrame_Laser",
    "actionRubber_Band_Frame_Laser",
    "actionNew_Window",
    "actionProfile_Manager",
    "actionSelect_shapes_smaller_than_selected",
    "actionTool_Library",
    "actionProject_Edit",
    "actionWarp_Selection",
    "actionTab_Wizard",
    "actionDeform_Selection",
    "actShapeMaker",
    "actionExport_Bundle",
    "actionImport_Bundle",
    "actionExport_Vendor_Bundle",
    "actEditVendorBundle",
    "actionSettingsMenu",
    "actionScissors",
    "actionToggle_Side_Panels",
    "actionSelect_layer_vectors",
    "actionStar",
    "actionDualStar",
    "actionDuplicateWithOperations",
    "actionPentagon",
    "actionTriangle",
    "actionOctagon",
    "actionDevice_Management",
    "actionEnd_User_License_Agreement",
    "actionProbe_Settings",
    "actionProbing_Wizard",
    "actionDogbone_Corners",
    "actionTbone_Corners",
    "actionUndo_History",
    "actionReverse_Shape_Direction",
    "actionGenerate_Tangent_Circle",
    "actionSave_As_Template",
    "actionSelect_Circles",
    "actionVendor_URL",
    "actionSupport_URL",
    "actionSupport_Email",
    "actionCommunity_URL",
    "actionSubmit_Feature_Request",
    "actionTroubleshooter",
    "actionReduce_Curves_and_Lines",
};

// Owns one window per test together with the state it needs around it. The lookup helpers search
// by object name on each call, so they work only while window is set; a test that resets it must
// not call them afterwards.
class MainWindowFormTest : public ::testing::Test
{
protected:
    // The path and the responder are set first, so the window's construction already runs against
    // the temporary directory and the recorder. A fatal assertion here makes GoogleTest skip the
    // test body but still run TearDown, which copes with a window that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
    }

    void TearDown() override
    {
        // Destroys the window while the protocol, the responder and the settings path are still in
        // place, then returns the globals to the state the next test expects; the no-device test,
        // for example, starts by asserting a null protocol. A second reset does nothing, which
        // lets tests drop the window themselves.
        window.reset();
        theApp.protocol = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    // The form's actions are the window's children; two of them move to the
    // design view. The docks have actions of their own.
    QList<QAction*> formActions(const char* name) const
    {
        // The search stops at direct children, so a dock's own action with the same name is not
        // counted. The two lists are joined, not merged: actions of one name under both the window
        // and the view give a size of 2, which the uniqueness test reports.
        return window->findChildren<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly)
            + view()->findChildren<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }
    QAction* action(const char* name) const
    {
        const QList<QAction*> found = formActions(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Unlike the action lookup, this searches the whole tree below the window and needs both the
    // name and the type to match; otherwise it gives null. Where a name occurs twice and it
    // matters which one is found, search from a container, as the menu and tool bar test does for
    // btnAddPage.
    template<class T> T* child(const char* name) const { return window->findChild<T*>(QLatin1String(name)); }
    EditWindow* view() const { return window->editWindow(); }

    // The object names of the menus and tool bars that show an action.
    static QStringList placesOf(const QAction* action)
    {
        // associatedObjects also holds other users of the action, such as tool buttons, and the
        // casts leave those out. A menu or tool bar without a name still adds an empty string, so
        // an empty list really means that neither shows the action.
        QStringList places;
        for (QObject* object : action->associatedObjects())
            if (qobject_cast<QMenu*>(object) || qobject_cast<QToolBar*>(object))
                places << object->objectName();
        return places;
    }

    // The window is declared after the directory and the recorder, so it would also be destroyed
    // before them if TearDown had not already done it.
    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowFormTest, ConstructsInTheSelectionToolWithTheFieldsDisabled)
{
    window->show();
    EXPECT_EQ(window->ToolMode(), 1);
    EXPECT_EQ(view()->ToolMode(), 1);
    EXPECT_EQ(CurrentEditWindow, view());
    EXPECT_TRUE(action("actionSelect")->isChecked());
    for (const char* name : { "showMoveBox", "showSizeBox", "showRotateBox", "showShearBox" }) {
        auto* box = child<QCheckBox>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isChecked()) << name;
    }
    for (QWidget* field : { static_cast<QWidget*>(window->NumericBar().PositionFields()),
             static_cast<QWidget*>(window->NumericBar().SizeFields()),
             static_cast<QWidget*>(window->NumericBar().ScaleFields()),
             static_cast<QWidget*>(window->NumericBar().RotateField()) })
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    // The dock commands lose their Meta defaults at start.
    for (const char* name : { "actionDock_Left", "actionDock_Right", "actionDock_Up", "actionDock_Down" })
        EXPECT_TRUE(action(name)->shortcut().isEmpty()) << name;
    EXPECT_FALSE(window->Layout().DefaultState().isEmpty());
    // isHidden answers whether the widget itself was hidden, whatever its parents do. Two widgets
    // start hidden in edit mode: this one, which control mode shows, and the long arrange tool
    // bar.
    EXPECT_TRUE(child<QWidget>("operationsView")->isHidden());
    EXPECT_TRUE(child<QToolBar>("tbArrangeLong")->isHidden());
    EXPECT_TRUE(window->windowTitle().startsWith("<untitled> - Quenmark"))
        << window->windowTitle().toStdString();
}

TEST_F(MainWindowFormTest, AllActionsExistOnceWithTheirNames)
{
    // The set catches a name listed twice, which the size check alone would let through: the
    // action still exists once, but 298 rows with one repeat leave 297 names.
    QSet<QString> names;
    for (const char* name : AllActionNames) {
        EXPECT_EQ(formActions(name).size(), 1) << name;
        names.insert(QLatin1String(name));
    }
    EXPECT_EQ(names.size(), 298);
    // Every other named action is one the construction adds.
    for (QAction* a : window->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        // Covers the opposite direction, from the window to the table. The prefix takes in both
        // the action and the act names; an action with another name or none is passed over. Just
        // the window's direct children are scanned, so actions that moved to the view are covered
        // by the loop above alone.
        if (a->objectName().startsWith(QLatin1String("act"))) {
            EXPECT_TRUE(names.contains(a->objectName())) << a->objectName().toStdString();
        }
    }
}

// The form's actions that no slot or command is specified for: the form keeps
// them without a place in a menu or tool bar, or they only hold a state that
// others read. Triggering one of them is meant to do nothing.
const char* const ActionsWithoutEffect[] = {
    // Placed nowhere by the form, the construction or a context menu.
    "actionConvert_to_cut",
    "actionDrag_View",
    "actionRecent_Files",
    "actionCalibrate_Camera",
    "actionEdit_Calibration_Value",
    "actionRotary_Setup",
    "actionCalibrate_Camera_Alignment",
    "actionView_Filled_Coarse",
    "actionView_Filled_Smooth",
    "actionFocus_Test",
    "actionFeeder_Setup",
    "actionToggle_Wireframe_Filled",
    "actionModeless_Test",
    "actionEnable_all_air",
    "actionDisable_all_air",
    "actionInvert_all_air",
    "actionMaterial_Test",
    "actionGo_to_User_Origin",
    // Slots specified to have no effect.
    "actionSave_Processed_Bitmap",
    "actionInterval_Test",
    "actionAdjust_Image",
    "actionEdit_Model_WireFrame",
    // Disabled and hidden for good.
    "actionView_Style",
    "actionCapture_Camera_Image",
    "actionCamera_Chooser",
    "actionInspect_Project_Shapes",
    // A state the size fields read.
    "actionLock_Aspect",
};

// Every action of the form reaches the window (a slot connected by name, or a
// command the construction connected), unless it is one meant to do nothing;
// every key the window adds for itself has a receiver too.
TEST_F(MainWindowFormTest, EveryActionAndKeyOfTheWindowHasAReceiver)
{
    const QSet<QString> idle(std::begin(ActionsWithoutEffect), std::end(ActionsWithoutEffect));
    // The Web Tools menu connects its manager entry when it is built.
    window->SetupWebTools();
    // Receivers that do the work: the window, its parts and what it made;
    // not Qt's own menus, tool bars and groups, which every action has, nor
    // the usage recorder.
    QList<QObject*> workers { window.get(), &window->Web() };
    // The type is compared exactly rather than by cast, so the program's own subclasses of menus,
    // tool bars and buttons stay in the list of workers; it is the plain Qt objects that are left
    // out.
    for (QObject* object : window->findChildren<QObject*>()) {
        const QMetaObject* type = object->metaObject();
        if (type == &QMenu::staticMetaObject || type == &QMenuBar::staticMetaObject
            || type == &QToolBar::staticMetaObject || type == &QActionGroup::staticMetaObject
            || type == &QToolButton::staticMetaObject
            || object->objectName() == QLatin1String("actionUsageRecorder"))
            continue;
        // The actions themselves are children too and land here. That matters for functors
        // connected without a context object, for which Qt uses the sender as the receiver.
        workers << object;
    }
    // The lists check both ways: an action that reaches nothing must be listed as idle, and a
    // listed one must reach nothing. Giving such an action a function therefore means taking it
    // off the idle list.
    QStringList unwired, listedButWired;
    for (const char* name : AllActionNames) {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr) << name;
        // Disconnecting answers whether a connection existed; the window is
        // thrown away afterwards.
        bool reaches = false;
        // The disconnect stands before the ||, so it runs for each worker and not just until the
        // first hit. With null for signal and slot it removes whatever connections lead from this
        // action to that worker.
        for (QObject* worker : std::as_const(workers))
            reaches = QObject::disconnect(a, nullptr, worker, nullptr) || reaches;
        if (!reaches && !idle.contains(QLatin1String(name))) unwired << QLatin1String(name);
        if (reaches && idle.contains(QLatin1String(name))) listedButWired << QLatin1String(name);
    }
    EXPECT_TRUE(unwired.isEmpty()) << "reach nothing: " << unwired.join(u' ').toStdString();
    EXPECT_TRUE(listedButWired.isEmpty()) << "listed, yet wired: " << listedButWired.join(u' ').toStdString();

    // A key has no receivers but those the construction gave it.
    const QList<QShortcut*> keys = window->findChildren<QShortcut*>();
    EXPECT_GE(keys.size(), 3);
    for (QShortcut* key : keys)
        EXPECT_TRUE(QObject::disconnect(key, &QShortcut::activated, nullptr, nullptr))
            << key->objectName().toStdString() << " " << key->key().toString().toStdString();
}

TEST_F(MainWindowFormTest, ActionsCarryTheirTextsShortcutsFlagsAndPlaces)
{
    // The first character of place is read, so an action without a place needs an empty string
    // there, not a null pointer.
    struct Row
    {
        const char* name;
        const char* text;
        const char* shortcut;
        bool checkable;
        const char* place; // a menu or tool bar showing it; empty: none
    };
    // Texts are compared with their & mnemonics, and the shortcuts are in the portable spelling
    // that QKeySequence parses. The rows are a sample of the form; actions missing here are still
    // covered by the existence, receiver and count checks.
    const Row rows[] = {
        { "action_New", "&New", "Ctrl+N", false, "menu_File" },
        { "actionSave_As", "Save &As", "Ctrl+Shift+S", false, "menu_File" },
        { "actionExit", "E&xit", "Ctrl+Q", false, "menu_File" },
        { "actionRectangle", "&Rectangle", "Ctrl+R", true, "menuDraw_Shape" },
        { "actionEditNodes", "Edit &Nodes", "Ctrl+`", true, "tbTools" },
        { "actionAddTabs", "Add &Tabs", "Ctrl+Tab", true, "menuTools" },
        { "actionAlign_Vertical_Centers", "Align V-Center", "Alt+PgUp", false, "menuAlign" },
        { "actionUnion", "Boolean &Union", "Alt++", false, "menuTools" },
        { "actionPrint", "Print (black only)", "Ctrl+P", false, "menu_File" },
        { "actionPrint_Color", "Print (keep colors)", "Ctrl+Shift+P", false, "menu_File" },
        { "actionSave_cut_file", "Save_cut_file", "Alt+Shift+L", false, "menu_File" },
        { "actionMeasure", "Measure", "Alt+M", true, "tbTools" },
        { "actionScissors", "Trim Shapes", "Ctrl+K", true, "menuTools" },
        { "actionPush_forward_in_draw_order", "Push Forward in Draw Order", "PgUp", false,
            "menuAlignArrange" },
        { "actionView_Wireframe_Smooth", "-  Wireframe / Smooth", "", true, "menuWindow" },
        { "actionView_Filled_Smooth", "-  Filled / Smooth", "", true, "" },
        { "actionCut_7", "C07", "", true, "tbCutPalette" },
        { "actionToolCut_2", "T2", "", true, "tbCutPalette" },
        { "actionToggle_Side_Panels", "Toggle Side Panels", "F12", false, "menuWindow" },
        { "actionJog_Laser_Up", "Jog Machine Up", "Ctrl+Shift+]", false, "menuMove_Laser_to_Selection" },
        { "actionStop_Laser", "Stop Machine", "Ctrl+Cancel", false, "" },
        { "actionPause_Laser", "Pause Machine", "Pause", false, "" },
        { "actionNesting", "Nesting", "Ctrl+Shift+N", false, "tbDocking" },
        { "actionBoolean_Tools", "Boolean Assistant", "Ctrl+B", false, "menuTools" },
        { "actionTool_Library", "Tool Library", "", false, "menuCNC_Tools" },
        { "actionTroubleshooter", "Troubleshooter", "", true, "menuCNC_Tools" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* a = action(row.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(row.shortcut)));
        EXPECT_EQ(a->isCheckable(), row.checkable);
        const QStringList places = placesOf(a);
        // A named place must be among those found, and further places are allowed: actionRectangle
        // just has to appear in menuDraw_Shape. An empty place is strict, so actionPause_Laser
        // fails as soon as one menu or tool bar shows it.
        if (*row.place) {
            EXPECT_TRUE(places.contains(QLatin1String(row.place))) << places.join(u' ').toStdString();
        } else {
            EXPECT_TRUE(places.isEmpty()) << places.join(u' ').toStdString();
        }
    }
    EXPECT_EQ(action("actionView_Wireframe_Coarse")->statusTip(),
        "Fastest possible display, but not pretty. Does not show filled shapes, but allows you to see "
        "through to "
        "things that might be hidden");
    // The form's tool tips, before the hotkey manager fills in the keys.
    const auto formToolTip = [this](const char* name) { return TheHotkeyTable->BaseToolTip(action(name)); };
    // The braces are still unexpanded here: {shortcut} and {shift} are placeholders in the base
    // text, so these checks do not depend on the assigned keys or the platform's key names.
    EXPECT_TRUE(formToolTip("actionRectangle").contains("Create Rectangle ({shortcut})"));
    EXPECT_TRUE(formToolTip("actionRectangle").contains("{shift} + Drag to make a square"));
    EXPECT_TRUE(formToolTip("actionStart_Points").startsWith("Set shape start point ({shift} + Click"));
    EXPECT_TRUE(formToolTip("actionEditNodes").contains("Insert Node at midpoint"));
    EXPECT_TRUE(action("actionLock_Aspect")->isChecked());
    // Nothing is selected; the open project allows the document commands.
    for (const char* name : { "actionCopy", "actionCut", "actionPaste", "actionGenerate_Tangent_Circle" })
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("actionExport")->isEnabled());
    for (const char* name :
        { "actionCapture_Camera_Image", "actionSave_Processed_Bitmap", "actionSave_Background_Capture",
            "actionCamera_Chooser", "actionInspect_Project_Shapes", "actionPathTree_Debug" })
        EXPECT_FALSE(action(name)->isVisible()) << name;
    EXPECT_EQ(action("actionTroubleshooter")->menuRole(), QAction::NoRole);
    int checkable = 0;
    for (const char* name : AllActionNames)
        checkable += action(name)->isCheckable() ? 1 : 0;
    // Counts the flag over the whole table, so an action that gains or loses it is noticed even
    // without a row above.
    EXPECT_EQ(checkable, 71);
}

TEST_F(MainWindowFormTest, MenusToolbarsAndDocksByNameAndTitle)
{
    // The order counts here: the entries of the menu bar are compared with this list by index, so
    // inserting a menu means inserting its row at the same position and raising both the asserted
    // size and the loop bound.
    const std::pair<const char*, const char*> menus[] = {
        { "menu_File", "&File" },
        { "menuEdit", "&Edit" },
        { "menuTools", "Tools" },
        { "menuAlignArrange", "&Arrange" },
        { "menuCNC_Tools", "CNC Tools" },
        { "menuWeb_Tools", "Web Tools" },
        { "menuWindow", "&Window" },
        { "menuLanguage", "Language" },
        { "menuProfiles", "Profiles" },
        { "menuVendorInfo", "VendorInfo" },
        { "menuHelp", "&Help" },
    };
    auto* bar = child<QMenuBar>("menuBar");
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> entries = bar->actions();
    ASSERT_EQ(entries.size(), 11);
    for (int i = 0; i < 11; ++i) {
        ASSERT_NE(entries[i]->menu(), nullptr);
        EXPECT_EQ(entries[i]->menu()->objectName(), menus[i].first);
        EXPECT_EQ(entries[i]->menu()->title(), menus[i].second);
    }
    const std::pair<const char*, const char*> submenus[] = {
        { "menuFilePrefs", "Preferences" },
        { "menuFileBundles", "Bundles" },
        { "menuSelection_Tools", "Selection Tools" },
        { "menuImage_options", "Image options" },
        { "menuDraw_Shape", "Draw Shapes" },
        { "menuAlign", "Align" },
        { "menuDistribute", "Distribute" },
        { "menuDock", "Dock" },
        { "menuMove_Selected_Objects", "Move Selected Objects" },
        { "menuMove_Laser_to_Selection", "Move Machine to Selection" },
    };
    for (const auto& [name, title] : submenus) {
        auto* menu = child<QMenu>(name);
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(menu->title(), title);
    }
    // Draw Shapes sits in Tools after the eraser.
    const QList<QAction*> tools = child<QMenu>("menuTools")->actions();
    // Guards the fixed indexes below. Separators are entries of a menu as well and shift the
    // positions: with the eraser at index 3, the Draw Shapes submenu has to be the fifth entry.
    ASSERT_GE(tools.size(), 5);
    EXPECT_EQ(tools[3]->objectName(), "actEraser");
    EXPECT_EQ(tools[4]->menu(), child<QMenu>("menuDraw_Shape"));

    const std::pair<const char*, const char*> toolbars[] = {
        { "tbMain", "Main" },
        { "tbArrangement", "Arrange" },
        { "tbArrangeLong", "Arrange (long)" },
        { "tbCutPalette", "Color Palette" },
        { "tbNumericEdits", "Numeric Edits" },
        { "tbText", "Text Options" },
        { "tbBoolTools", "Modifiers" },
        { "tbTools", "Creation Tools" },
        { "tbDocking", "Docking" },
    };
    // Counts just the tool bars that hang directly on the window, so one inside a dock does not
    // disturb the number. A new tool bar of the window needs a row above and a new count.
    EXPECT_EQ(window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly).size(), 9);
    for (const auto& [name, title] : toolbars) {
        auto* toolbar = child<QToolBar>(name);
        ASSERT_NE(toolbar, nullptr) << name;
        EXPECT_EQ(toolbar->windowTitle(), title);
    }
    EXPECT_EQ(window->toolBarArea(child<QToolBar>("tbTools")), Qt::LeftToolBarArea);
    EXPECT_EQ(window->toolBarArea(child<QToolBar>("tbBoolTools")), Qt::LeftToolBarArea);
    EXPECT_EQ(window->toolBarArea(child<QToolBar>("tbCutPalette")), Qt::BottomToolBarArea);
    EXPECT_TRUE(window->toolBarBreak(child<QToolBar>("tbNumericEdits")));
    EXPECT_EQ(child<QDockWidget>("dwTop")->windowTitle(), "Operations");
    EXPECT_EQ(child<QDockWidget>("dwBottom")->windowTitle(), "Job Control");
    EXPECT_EQ(child<QLabel>("labelOperationMode")->text(), "Control Mode");
    // The pages panel has a button of the same name.
    EXPECT_EQ(
        child<QWidget>("pageTabsContainer")->findChild<QToolButton*>("btnAddPage")->toolTip(), "Add Page");
}

TEST_F(MainWindowFormTest, TheFormTreeHoldsTheDesignView)
{
    EditWindow* edit = view();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), "ewEdit");
    // The view sits in a page container, and actions parented to it are not direct children of the
    // window; that is why formActions asks the view as well.
    EXPECT_EQ(edit->parentWidget(), child<QWidget>("ewEditPageContainer"));
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(edit->font().pointSize(), 10);
    EXPECT_TRUE(edit->hasMouseTracking());
    // ClickFocus means that the Tab key cannot move the focus into the view, which the test of the
    // view's keys relies on.
    EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(edit->autoFillBackground());
    EXPECT_NE(child<QTabBar>("tbPages"), nullptr);
    EXPECT_EQ(child<QWidget>("listOperations")->parentWidget(), child<QWidget>("splitterGandP"));
    auto* text = child<QWidget>("textOptions");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isEnabled());
}

TEST_F(MainWindowFormTest, RetranslateSetsEveryTextAndDefaultShortcutAgain)
{
    QAction* open = action("action_Open");
    QAction* dock = action("actionDock_Left");
    open->setText("x");
    open->setShortcut(QKeySequence());
    child<QToolBar>("tbMain")->setWindowTitle("x");
    child<QMenu>("menuHelp")->setTitle("x");
    window->retranslateUi();
    EXPECT_EQ(open->text(), "&Open");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(child<QToolBar>("tbMain")->windowTitle(), "Main");
    EXPECT_EQ(child<QMenu>("menuHelp")->title(), "&Help");
    // The form's defaults come back, which the hotkey set-up then replaces.
    EXPECT_EQ(dock->shortcut(), QKeySequence("Meta+Ctrl+Shift+A"));
}

// One step of the tool walk: the action to trigger, the mode that window and view must report, the
// button that must show the action, and whether the action stays checked. button is also the index
// into the buttons array of the test, so its numbers and that array's order belong together.
struct ToolRow
{
    const char* action;
    int mode;
    int button; // 0 none, 1 shape, 2 draw, 3 corner
    // False means that none of the compared tool actions is checked in this mode, not just this
    // one.
    bool checked; // the mode has a checked action
};

TEST_F(MainWindowFormTest, ToolSlotsSetTheirModeAndCheckTheirAction)
{
    // The rows run one after another on the same window, so each starts from the mode before it.
    // Rectangle comes ahead of Select because the window is already in mode 1 at the start; as the
    // first row, Select would pass without changing anything.
    const ToolRow rows[] = {
        { "actionRectangle", 3, 1, true },
        { "actionSelect", 1, 0, true },
        { "actionDraw_Lines", 2, 2, true },
        { "actionEllipse", 4, 1, true },
        { "actionTriangle", 5, 1, true },
        { "actionPentagon", 6, 1, true },
        { "actionPolygon", 7, 1, true },
        { "actionOctagon", 8, 1, true },
        { "actionStar", 9, 1, true },
        { "actionDualStar", 10, 1, true },
        { "actionEditText", 11, 0, true },
        { "actionRound_Corners", 13, 3, true },
        { "actionDogbone_Corners", 14, 3, true },
        { "actionTbone_Corners", 15, 3, true },
        { "actionCreate_BarCode", 16, 0, false },
        { "actionPan_Drag_View", 18, 0, true },
        { "actionEditNodes", 19, 0, true },
        { "actionStart_Points", 21, 0, true },
        { "actionTwo_Point_Rotate_Scale", 22, 0, false },
        { "actionWarp_Selection", 23, 0, false },
        { "actionDeform_Selection", 24, 0, false },
        { "actShapeMaker", 25, 0, true },
        { "actionScissors", 26, 0, true },
        { "actionTroubleshooter", 28, 0, true },
        { "actionAddTabs", 29, 0, true },
        { "actionMeasure", 30, 0, true },
        { "actDrawFreehand", 33, 2, true },
        { "actEraser", 35, 2, true },
        { "actionPathTree_Debug", 36, 0, false },
    };
    QList<QAction*> toolActions;
    for (const ToolRow& row : rows)
        if (row.checked) toolActions << action(row.action);
    // Index 0 is a filler for rows without a button and is not dereferenced.
    MultiActionButton* buttons[] = { nullptr, window->Tools().ShapeButton(), window->Tools().DrawButton(),
        window->Tools().CornerButton() };
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.action);
        QAction* a = action(row.action);
        ASSERT_NE(a, nullptr);
        // trigger() does nothing on a disabled action, and with nothing selected a tool may be
        // disabled, as the tangent circle further down is.
        a->setEnabled(true);
        a->trigger();
        EXPECT_EQ(window->ToolMode(), row.mode);
        EXPECT_EQ(view()->ToolMode(), row.mode);
        // After a true row exactly one action of the list may be checked, after a false one none.
        // Once actionEditNodes has run, actionPan_Drag_View from the row before must be off; after
        // actionCreate_BarCode, mode 16, the whole list must be off.
        for (QAction* other : std::as_const(toolActions))
            EXPECT_EQ(other->isChecked(), row.checked && other == a) << other->objectName().toStdString();
        if (row.button) {
            EXPECT_EQ(buttons[row.button]->currentAction(), a);
        }
        // Only the corner tools have a radius.
        EXPECT_EQ(window->NumericBar().ToolOptionField()->isEnabled(), row.mode >= 13 && row.mode <= 15);
        EXPECT_EQ(window->NumericBar().ToolOptionLabel()->isEnabled(), row.mode >= 13 && row.mode <= 15);
        // Mode 12, which sets this timeout, has no row here and is covered by the next test.
        EXPECT_EQ(window->Tick().toolIdleTimeoutMs, 0);
    }
    // Without three circles selected the tangent circle entry ends in the
    // selection tool at once.
    QAction* tangent = action("actionGenerate_Tangent_Circle");
    tangent->setEnabled(true);
    tangent->trigger();
    EXPECT_EQ(window->ToolMode(), 1);
    EXPECT_EQ(view()->ToolMode(), 1);
    EXPECT_TRUE(action("actionSelect")->isChecked());
}

TEST_F(MainWindowFormTest, ModeTwelveArmsTheIdleTimeoutAndOthersDisarmIt)
{
    // No action in the tool table leads to mode 12, so it is set directly. Entering it sets 15000
    // ms, which is 15 seconds, and leaves the two actions below unchecked.
    window->SetToolMode(12);
    EXPECT_EQ(window->Tick().toolIdleTimeoutMs, 15000);
    for (QAction* a : { action("actionSelect"), action("actionRectangle") })
        EXPECT_FALSE(a->isChecked());
    window->SetToolMode(3);
    EXPECT_EQ(window->Tick().toolIdleTimeoutMs, 0);
    window->SetToolMode(12);
    window->SetToolMode(1);
    EXPECT_EQ(window->Tick().toolIdleTimeoutMs, 0);
}

TEST_F(MainWindowFormTest, TheRadiusFieldShowsOnlyWhenAToolAsksForIt)
{
    QToolBar* bar = child<QToolBar>("tbBoolTools");
    // A tool bar hides items that do not fit and offers them in its extension menu. The large size
    // leaves room, so that isVisible below reflects the request and not a lack of space.
    window->resize(1600, 1200);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->NumericBar().ToolOptionField()->isVisible());
    window->NumericBar().ShowToolOptionField(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->NumericBar().ToolOptionField()->isVisible());
    EXPECT_TRUE(window->NumericBar().ToolOptionLabel()->isVisible());
    EXPECT_EQ(window->NumericBar().ToolOptionLabel()->text(), "Radius:");
    EXPECT_EQ(window->NumericBar().ToolOptionField()->parentWidget(), bar);
    EXPECT_FLOAT_EQ(window->NumericBar().ToolOptionValue(), 5.0f);
    window->NumericBar().ShowToolOptionField(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->NumericBar().ToolOptionField()->isVisible());
}

TEST_F(MainWindowFormTest, ViewKeysActOnlyWhileTheDesignViewHasTheFocus)
{
    window->show();
    // Qt matches shortcuts against the focus widget of the active window, so the test cannot go on
    // until the window is active; the assertion ends it if the platform does not grant that.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QAction* clockwise = action("actionRotate_90_Clockwise");
    EXPECT_EQ(clockwise->parent(), view());
    // A WidgetShortcut fires only while a widget that owns the action has the focus itself; focus
    // in a child or elsewhere in the window is not enough. That keeps plain keys such as the full
    // stop and the comma free for typing in other fields.
    EXPECT_EQ(clockwise->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(clockwise->shortcut(), QKeySequence(Qt::Key_Period));
    EXPECT_EQ(action("actionRotate_90_Counter_Clockwise")->shortcut(), QKeySequence(Qt::Key_Comma));
    for (const char* name :
        { "actionInvert_Selection", "actionPush_forward_in_draw_order", "actionPush_backward_in_draw_order" })
        EXPECT_EQ(action(name)->shortcutContext(), Qt::WidgetShortcut) << name;

    auto* next = view()->findChild<QShortcut*>("selectNextShortcut");
    ASSERT_NE(next, nullptr);
    for (const char* name : { "selectPreviousShortcut", "invertSelectionShortcut", "pushForwardShortcut",
             "pushBackwardShortcut" }) {
        auto* shortcut = view()->findChild<QShortcut*>(QLatin1String(name));
        ASSERT_NE(shortcut, nullptr) << name;
        EXPECT_EQ(shortcut->context(), Qt::WidgetShortcut) << name;
    }
    QSignalSpy tabs(next, &QShortcut::activated);
    QSignalSpy turns(clockwise, &QAction::triggered);
    QSignalSpy inverts(action("actionInvert_Selection"), &QAction::triggered);
    QSignalSpy forwards(action("actionPush_forward_in_draw_order"), &QAction::triggered);
    // These need a selection or a document; here only the keys' reach matters.
    for (QAction* needed :
        { clockwise, action("actionInvert_Selection"), action("actionPush_forward_in_draw_order") })
        needed->setEnabled(true);

    QWidget* other = child<QWidget>("btnAddPage");
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Period);
    // Tab may move the focus on to another widget, but not into the view, because that takes focus
    // by click only.
    QTest::keyClick(other, Qt::Key_Tab);
    QTest::keyClick(other, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(other, Qt::Key_PageUp);
    EXPECT_EQ(turns.count(), 0);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(inverts.count(), 0);
    EXPECT_EQ(forwards.count(), 0);

    view()->setFocus();
    // Without the focus the counts below would stay 0 for the wrong reason.
    ASSERT_TRUE(view()->hasFocus());
    QTest::keyClick(view(), Qt::Key_Period);
    QTest::keyClick(view(), Qt::Key_Tab);
    QTest::keyClick(view(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view(), Qt::Key_PageUp);
    // Each key must act exactly once. A count of 2 would mean that a shortcut object and the
    // action both answered the same key; a count of 0 can mean that Qt found the key ambiguous and
    // held back the normal signal.
    EXPECT_EQ(turns.count(), 1);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(inverts.count(), 1);
    EXPECT_EQ(forwards.count(), 1);

    // These act anywhere in the window.
    for (const char* name : { "f1Shortcut", "f3Shortcut", "focusZShortcut" }) {
        // The search is limited to direct children, so it also proves that these belong to the
        // window and not to the view.
        auto* shortcut = window->findChild<QShortcut*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(shortcut, nullptr) << name;
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut) << name;
    }
}

TEST_F(MainWindowFormTest, ModeCommandsWithoutADeviceSayNoDeviceSelected)
{
    ASSERT_EQ(theApp.protocol, nullptr);
    // Both ways into control mode must refuse without a device: the direct setter and the toggle
    // each leave one request, which makes two.
    window->SetControlMode(true);
    window->ToggleControlOrEditMode();
    ASSERT_EQ(answers.requests.size(), 2);
    for (const MessageRequest& request : std::as_const(answers.requests)) {
        EXPECT_EQ(request.title, "No device selected");
        EXPECT_EQ(
            request.text, "In order to perform this operation, you need to set up and select a device.");
    }
    EXPECT_FALSE(window->ControlMode());
    EXPECT_TRUE(action("action_New")->isEnabled());
}

TEST_F(MainWindowFormTest, ControlModeKeepsExitAndDisablesFileCommands)
{
    Protocol_Dummy protocol;
    theApp.protocol = &protocol;
    // isVisible is false for children of a window that is not shown, so the checks below need
    // this.
    window->show();
    // Starts from the rectangle tool, so that the later mode 1 is a result of the switch and not
    // the initial state.
    window->SetToolMode(3);
    window->ToggleControlOrEditMode();
    ASSERT_TRUE(window->ControlMode());
    EXPECT_EQ(window->ToolMode(), 1);
    // Exit is the exception among the file commands checked here: New and Open go off, but the
    // user must still be able to leave the program from control mode.
    EXPECT_TRUE(action("actionExit")->isEnabled());
    EXPECT_FALSE(action("action_New")->isEnabled());
    EXPECT_FALSE(action("action_Open")->isEnabled());
    EXPECT_FALSE(child<QMenu>("menuEdit")->menuAction()->isEnabled());
    EXPECT_FALSE(child<QToolBar>("tbMain")->isVisible());
    EXPECT_FALSE(view()->isVisible());
    EXPECT_TRUE(child<QWidget>("operationsView")->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());

    window->ToggleControlOrEditMode();
    EXPECT_FALSE(window->ControlMode());
    EXPECT_TRUE(action("action_New")->isEnabled());
    EXPECT_TRUE(child<QMenu>("menuEdit")->menuAction()->isEnabled());
    EXPECT_TRUE(child<QToolBar>("tbMain")->isVisible());
    EXPECT_TRUE(view()->isVisible());
    EXPECT_FALSE(child<QWidget>("operationsView")->isVisible());
    EXPECT_TRUE(answers.requests.isEmpty());
    // The dummy ends with this body, before TearDown destroys the window, so the global must let
    // go of it here.
    theApp.protocol = nullptr;
}

TEST_F(MainWindowFormTest, SimpleModeTwiceInsertsTheAssistantsOnceAndLeavingRestores)
{
    QToolBar* modifiers = child<QToolBar>("tbBoolTools");
    QToolBar* arrange = child<QToolBar>("tbArrangement");
    QAction* booleans = action("actionBoolean_Tools");
    QAction* alignments = action("actionAlignment_Tools");
    auto* size = child<QCheckBox>("showSizeBox");
    // click() goes through the box's own handler and turns it off first, so the later check that
    // it is on shows what simple mode did.
    size->click();
    ASSERT_FALSE(size->isChecked());

    // The second call must change nothing: the insertion of the two assistants may not be
    // repeated, hence the counts of 1 below instead of contains().
    window->ApplySimpleMode(true);
    window->ApplySimpleMode(true);
    EXPECT_EQ(modifiers->actions().count(booleans), 1);
    EXPECT_EQ(arrange->actions().count(alignments), 1);
    EXPECT_EQ(child<QToolBar>("tbArrangeLong")->actions().count(alignments), 1);
    EXPECT_EQ(child<QMenu>("menuAlignArrange")->actions().count(alignments), 1);
    // Simple mode offers one assistant each in place of the detailed align and boolean commands;
    // the old entries are hidden and come back below.
    EXPECT_FALSE(child<QMenu>("menuAlign")->menuAction()->isVisible());
    for (const char* name : { "actionUnion", "actionSubtract", "actionIntersection", "actionAlign_Centers",
             "actionAlign_Vertically", "actionAddTabs", "actionMirror_Across_Line" })
        EXPECT_FALSE(action(name)->isVisible()) << name;
    // Hidden and all checked through their own handlers.
    EXPECT_TRUE(size->isHidden());
    EXPECT_TRUE(size->isChecked());
    EXPECT_TRUE(theApp.preferences->ShowScaleHandles);

    window->ApplySimpleMode(false);
    EXPECT_FALSE(modifiers->actions().contains(booleans));
    EXPECT_FALSE(arrange->actions().contains(alignments));
    EXPECT_FALSE(child<QMenu>("menuAlignArrange")->actions().contains(alignments));
    EXPECT_TRUE(child<QMenu>("menuAlign")->menuAction()->isVisible());
    for (const char* name : { "actionUnion", "actionSubtract", "actionIntersection", "actionAlign_Centers",
             "actionAlign_Top", "actionAlign_Bottom", "actionAlign_Left", "actionAlign_Right",
             "actionAlign_Horizontal_Centers", "actionAlign_Vertical_Centers", "actionAlign_Horizontally",
             "actionAlign_Vertically", "actionAddTabs" })
        EXPECT_TRUE(action(name)->isVisible()) << name;
    // The window is not shown in this test, so isHidden is used for the box; isVisible would be
    // false in either case.
    EXPECT_FALSE(size->isHidden());
}

TEST_F(MainWindowFormTest, WithoutAProtocolTheMachineCommandsAreHidden)
{
    // Leaving simple mode shows many commands again, and this call makes sure that it does not
    // bring back those that need a machine. The fixture leaves the protocol null.
    window->ApplySimpleMode(false);
    // isVisibleTo tells whether the dock would be seen if the window were shown, so no show() is
    // needed.
    EXPECT_FALSE(window->controlDock()->isVisibleTo(window.get()));
    for (const char* name :
        { "actionMove_Laser_to_Selection_Center", "actionMove_Laser_to_Right_of_Selection",
            "actionMove_to_Laser_Position", "actionPrint_and_Cut", "actionCenter_Finder" })
        EXPECT_FALSE(action(name)->isVisible()) << name;
}

TEST_F(MainWindowFormTest, LeavingTheMeasureToolClosesItsWindow)
{
    // QPointer turns null when the dialog is destroyed, which the last check uses.
    QPointer<QDialog> measure;
    // Takes the place of the function that builds tool windows and hands out a plain dialog for
    // mode 30, the measure tool; the other modes get null and so no window.
    window->Modes().makeToolWindow = [&](int mode, QWidget* parent) -> QDialog* {
        if (mode != 30) return nullptr;
        measure = new QDialog(parent);
        return measure;
    };
    window->show();
    action("actionMeasure")->trigger();
    ASSERT_FALSE(measure.isNull());
    EXPECT_TRUE(measure->isVisible());
    EXPECT_EQ(window->ModelessTool(), measure.data());
    EXPECT_FALSE(child<QToolBar>("tbMain")->isEnabled());

    action("actionRectangle")->trigger();
    EXPECT_EQ(window->ToolMode(), 3);
    EXPECT_FALSE(window->ModelessToolOpen());
    EXPECT_TRUE(child<QToolBar>("tbMain")->isEnabled());
    // The closed dialog is deleted through a deferred delete event. processEvents leaves such
    // events alone outside a running event loop, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(measure.isNull());
}

TEST_F(MainWindowFormTest, ZoomAndPrintCommandsReachTheDesignView)
{
    window->resize(1200, 800);
    window->show();
    const float zoom = view()->Transform().zoom;
    action("actionZoom_In")->trigger();
    // One step in multiplies by 1.25 and the step out divides by it: a zoom of 2 goes to 2.5 and
    // back to 2, each within 0.0002.
    EXPECT_NEAR(view()->Transform().zoom, zoom * 1.25f, zoom * 1e-4f);
    action("actionZoom_Out")->trigger();
    EXPECT_NEAR(view()->Transform().zoom, zoom, zoom * 1e-4f);

    // A page without shapes opens no print dialog, so this only proves the
    // keys and that nothing is asked.
    int dialogs = 0;
    // Replaces the real dialog, which would wait for a user, with a counter; dialogs is captured
    // by reference, so a call would be seen in the check at the end.
    view()->runPrintDialog = [&](QPrinter&, const QString&, bool) {
        ++dialogs;
        return false;
    };
    action("actionPrint")->trigger();
    action("actionPrint_Color")->trigger();
    EXPECT_EQ(dialogs, 0);
}

TEST_F(MainWindowFormTest, HintsNameThePlatformKeys)
{
    const QString text = ExpandKeyNames("Hold {ctrl} or {shift} or {alt}");
    EXPECT_FALSE(text.contains(u'{'));
    // Takes the expected name from Qt itself: where the native text is Ctrl+A, dropping the last
    // two characters, the plus sign and the A, leaves Ctrl. So the platform's spelling is not
    // fixed here.
    EXPECT_TRUE(
        text.contains(QKeySequence(Qt::CTRL | Qt::Key_A).toString(QKeySequence::NativeText).chopped(2)));
}

TEST_F(MainWindowFormTest, TheToolLibraryOpensInManageMode)
{
    bool managed = false;
    // Queued before the trigger, which returns only when the modal dialog closes; the timer fires
    // inside the dialog's event loop. Capturing by reference works because managed outlives that
    // loop, and reject() is what lets the trigger return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<cncToolLibraryWidget*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        managed = dialog->manageMode;
        dialog->reject();
    });
    action("actionTool_Library")->trigger();
    // Stays false as well if no dialog came up, so this also catches a command that opens nothing.
    EXPECT_TRUE(managed);
}

TEST_F(MainWindowFormTest, DocksJoinTheRegistryUnderTheirKeys)
{
    EXPECT_EQ(dockPanels.value("DockState_Move"), static_cast<QDockWidget*>(window->controlDock()));
    EXPECT_EQ(dockPanels.value("DockState_JobControl"), child<QDockWidget>("dwBottom"));
    EXPECT_EQ(dockPanels.value("DockState_OperationsView"), child<QDockWidget>("dwTop"));
    EXPECT_EQ(dockPanels.value("DockState_OperationsLibrary"), window->findChild<OperationsLibrary*>());
    EXPECT_TRUE(dockPanelDefaults.value("DockState_OperationsLibrary"));
    // Every side panel but the job control is a tab beside the operations
    // list, the art library on the left; the shape properties start closed.
    const QList<QDockWidget*> tabs = window->tabifiedDockWidgets(child<QDockWidget>("dwTop"));
    for (const char* key : { "DockState_LayersPanel", "DockState_Move", "DockState_Console",
             "DockState_Macros", "DockState_VariableText", "DockState_ShapeProperties",
             "DockState_PagesPanel", "DockState_OperationsLibrary" })
        EXPECT_TRUE(tabs.contains(dockPanels.value(QLatin1String(key)))) << key;
    EXPECT_FALSE(tabs.contains(child<QDockWidget>("dwBottom")));
    EXPECT_EQ(window->dockWidgetArea(child<QDockWidget>("dwBottom")), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(dockPanels.value("DockState_ArtBrowser")), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(dockPanels.value("DockState_ShapeProperties")->isVisibleTo(window.get()));
    EXPECT_TRUE(child<QMenu>("menuWindow")
                    ->actions()
                    .contains(window->findChild<OperationsLibrary*>()->toggleViewAction()));
    EXPECT_EQ(UndoSelectionHost::Current(), static_cast<UndoSelectionHost*>(&window->ToolHost()));
    EXPECT_EQ(MainWindowPanelHost::instance(), &window->PanelHost());
    // Destroys the window within the test to see that it takes back its registrations; a pointer
    // left behind would outlive its object and reach later tests. The reset in TearDown then finds
    // nothing to do.
    window.reset();
    EXPECT_EQ(UndoSelectionHost::Current(), nullptr);
    EXPECT_EQ(MainWindowPanelHost::instance(), nullptr);
    EXPECT_TRUE(dockPanels.isEmpty());
    EXPECT_EQ(UndoSelectionHost::Current(), nullptr);
}

// A history entry that has nothing but a name. Undo and Redo do nothing, so moving through the
// history changes no document.
class NamedStep : public UndoNode
{
public:
    explicit NamedStep(QString name)
        : name(std::move(name))
    {
    }
    QString DisplayName() const override { return name; }
    void Undo() override { }
    void Redo() override { }

private:
    QString name;
};

TEST_F(MainWindowFormTest, CrashReportsListTheUndoHistory)
{
    UndoManager& history = UndoManager::Instance();
    // The manager is one instance for the whole process, so steps from earlier tests are dropped
    // first.
    history.Clear();
    history.Push(new NamedStep(QStringLiteral("Older Step")));
    history.Push(new NamedStep(QStringLiteral("Newest Step")));
    // Leaves one step on each side: Older Step can still be undone, Newest Step can be redone.
    // Both names must appear in the report, so it has to cover the redo side too.
    history.Undo();
    const QString path
        = WriteCrashReport(settings.path() + QStringLiteral("/crash"), QStringLiteral("stack"));
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Older Step"));
    EXPECT_TRUE(text.contains("Newest Step"));
    history.Clear();
    window.reset();
    // Without the window no history is reported.
    const QString later
        = WriteCrashReport(settings.path() + QStringLiteral("/crash2"), QStringLiteral("stack"));
    QFile second(later);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(second.readAll()).contains("Older Step"));
}

} // namespace
