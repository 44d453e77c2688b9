/*
 * Makes the main window the centre that owns the preferences, the project, the document and
 * machine sessions and the tool parts, while most of its inline methods just forward to them. An
 * action or event enters through a slot or an event override, goes on to a part such as design,
 * documents, modes or webTools, and the parts get back to the window through host objects built on
 * *this. The selection, the preferences and the action registry are shared by reference among
 * several parts. Declaration order is therefore behaviour: members are built from top to bottom,
 * each host before the part that takes it, and destroyed from bottom to top.
 */
#pragma once

#include "core/Alignment.h"
#include "core/AxisPosition.h"
#include "core/Point2.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/SupportCommands.h"
#include "mainwindow/design/DesignCommands.h"
#include "mainwindow/design/DesignDocks.h"
#include "mainwindow/design/SelectionReadouts.h"
#include "mainwindow/document/DocumentSession.h"
#include "mainwindow/machine/MachineSession.h"
#include "mainwindow/machine/WindowMachineHost.h"
#include "mainwindow/window/ContextHelp.h"
#include "mainwindow/window/DefaultLayout.h"
#include "mainwindow/window/DisplayChecks.h"
#include "mainwindow/window/HelpHosts.h"
#include "mainwindow/window/InterfaceLanguage.h"
#include "mainwindow/window/ModalJobBar.h"
#include "mainwindow/window/ModelessTools.h"
#include "mainwindow/window/NumericToolbar.h"
#include "mainwindow/window/ProfilesMenu.h"
#include "mainwindow/window/SidePanels.h"
#include "mainwindow/window/StatusBarWidgets.h"
#include "mainwindow/window/TickState.h"
#include "mainwindow/window/ToolButtons.h"
#include "mainwindow/window/ToolModes.h"
#include "mainwindow/window/UpdateCheck.h"
#include "mainwindow/window/WindowHosts.h"
#include "shapes/text/KXFont.h"

#include <QDialog>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// These types appear below through pointers, references and unique_ptr, so a declaration is enough
// and their headers stay out of each includer. A type held by value, such as ShapeSelection, needs
// its full header above. Keep class and struct as in the definition: MSVC encodes the keyword in
// symbol names, and a mismatch can end in a link error.
class ApplicationEventRouter;
class BitmapShape;
class CheckForUpdatesDialog;
class CNCControlDock;
class ConvexHull;
class Core_WebToolsLoader;
class CutBuilder;
class CutRegistry;
class CutSetting;
class EditWindow;
class JobControlWidget;
struct JobRequest;
struct JobSettings;
class Layer;
class LayersPanel;
class LayerTable;
class ModelShape;
class OperationsLibrary;
class ArtBrowser;
class PagesPanel;
class VariableTextWidget;
struct WindowShell;
class OperationsView;
class PlanarArrangementCache;
class Preferences;
class Project;
class ProjectOperationsBinding;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QIcon;
class QImage;
class QMimeData;
class QModelIndex;
class QNumEdit;
class QShortcut;
class QTextOptions;
class QToolButton;
class QXYControl;
struct Rect2;
class UserDeviceDef;
class WebToolWindow;
namespace Ui {
// The form class, a different type from the global MainWindow below in spite of the shared name.
// Inside the window's code an unqualified MainWindow means the window, so the form must be written
// Ui::MainWindow.
class MainWindow;
}

// The program's main window: the form (actions, menus, toolbars, docks and the
// design view), the preferences and the open project, and the one receiver of
// application events. The services it owns and the parts in window/ do the work.
class MainWindow : public QMainWindow
{
    Q_OBJECT

    // ---- MainWindow.cpp: construction, what the window owns and the widgets it adds to the form.
public:
    // The default member initialisers in this class run in declaration order, before the
    // constructor's body. ui and m_preferences have no initialiser here, yet displayChecks,
    // interfaceLanguage, defaultLayout, support and webTools dereference them in theirs. Both must
    // therefore be filled in the constructor's own initialiser list; the body would be too late.
    explicit MainWindow(QWidget* parent = nullptr);
    // Must be defined in a .cpp that sees the full types, because unique_ptr members such as shell
    // and m_layers delete types that are just forward-declared here. Members are destroyed right
    // after the destructor's body, and the base class deletes the remaining child widgets later
    // still. A child's destructor must therefore not reach for the window's members.
    ~MainWindow() override;
    // The window keeps ownership. AdoptProject can replace the project, after which a pointer
    // taken earlier dangles, so callers should ask again instead of storing the result.
    Project* project() const { return m_project.get(); }
    EditWindow* editWindow() const;

    // The "Move" dock with the machine control panel.
    CNCControlDock* controlDock() const { return m_controlDock; }

    // Nothing posts to the window any more; it lives on until it is destroyed.
    static void ClearGlobalPointers();

    // The widgets the construction adds to the form, by role.
    const NumericToolbar& NumericBar() const { return numericBar; }
    const ToolButtons& Tools() const { return toolButtons; }
    const StatusBarWidgets& StatusWidgets() const { return statusWidgets; }
    // The window's answers to the design view and the panels, installed while it lives.
    MainWindowPanelHost& PanelHost() { return panelHost; }
    ToolMainWindow& ToolHost() { return toolHost; }
    // Const, yet it hands out preferences that can be changed: a const unique_ptr does not make
    // its target const. Design(), Machine() and Documents() work the same way, while parts held by
    // value, such as selection or tick, need a non-const accessor for this.
    Preferences& WindowPreferences() const { return *m_preferences; }
    // The form's texts and default shortcuts again; the user's hotkeys must follow.
    void retranslateUi();
    // The kept web-tools list (not owned) rebuilds the Web Tools menu while the window exists.
    void SetWebTools(Core_WebToolsLoader* loader);
    // Gives out the live selection, the same object that designDocks refers to, not a snapshot. A
    // change made through the reference is seen there at once.
    ShapeSelection& Selection() { return selection; }
    void SetSelection(const QList<Shape*>& shapes);
    void RefreshSelectionUi();
    // Takes radians: 90 degrees is about 1.5708. A caller with degrees must multiply by pi / 180
    // first.
    void RotateSelection(float radians);
    void EnableJobControls(bool enable);
    // Stores the flag and does nothing more. Whatever depends on it has to be refreshed by the
    // caller or read it later.
    void setJobPanelHoming(bool homing) { jobPanelHoming = homing; }
    bool PrefsWereMissing() const { return prefsWereMissing; }

public slots:
    void SetupWebTools();
    // Commands the tools start.
    void on_actionEditText_triggered();
    // Qt's by-name connection, which a uic form's setupUi performs, takes a slot name apart as
    // on_, object name, signal. This one answers triggered of the action named
    // actionFlip_Horizontal. Renaming either the action or the slot breaks the link without a
    // compile error; Qt at most prints a warning at run time. The same holds for the other
    // on_..._triggered slots.
    void on_actionFlip_Horizontal_triggered();
    void on_actionFlip_Vertical_triggered();

private:
    // Construction steps, in their order.
    void BuildDocks();
    void BuildWindowMenu();
    // The window's project replaced by another, its operations with it.
    void AdoptProject(std::unique_ptr<Project> project);

    // No preferences could be read at construction: the help page opens once.
    bool prefsWereMissing = false;
    // Stands before the hosts and tools that work on the form, so the form object is destroyed
    // after them. It holds the pointers to the form's widgets and does not own the widgets, which
    // belong to their Qt parents.
    std::unique_ptr<Ui::MainWindow> ui;
    // The shell's parts: events, key filter, prompts, first show, status messages, layouts.
    std::unique_ptr<WindowShell> shell;
    // The hosts from here on receive *this while the window is still being built. Their
    // constructors may keep the reference but must not call the window or touch members declared
    // further down, which do not exist yet.
    WindowEditHost editHost { *this };
    WindowPanelHost panelHost { *this };
    ToolbarEditReceiver toolbarEdits { *this };
    WindowToolHost toolHost { *this };
    // True from member initialisation on, so code that runs while the constructor is still adding
    // widgets can already see it. It stays true until something clears it.
    bool initialising = true;
    bool jobPanelHoming = false;
    bool ownsGlyphRenderer = false;
    QAction* fullNestAction = nullptr;
    // Declared before designDocks, which takes a reference to it. As a value member it keeps its
    // address for the window's whole life, so to change the selection alter this object and do not
    // try to swap in another.
    ShapeSelection selection { 0 };
    // Declared before readouts, which is built on a reference to it near the end of the class. The
    // order also lets readouts go first on destruction.
    NumericToolbar numericBar;
    ToolButtons toolButtons;
    StatusBarWidgets statusWidgets;
    QTextOptions* textOptions = nullptr;
    // Precedes the parts that take *m_preferences, so those are destroyed first. They hold on to
    // this one object: a reload has to change its contents, because putting a new Preferences into
    // the pointer would leave their references dangling.
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<LayerTable> m_layers;
    std::unique_ptr<CutRegistry> m_registry;
    // Destruction runs upwards from m_arrangementCache: cache, operations, project, registry,
    // layers, preferences. Whatever depends on the project thus goes before it. Assigning to
    // m_project deletes the old project at once, so replacing it at run time cannot rely on this
    // order and has to deal with m_operations explicitly.
    std::unique_ptr<Project> m_project;
    std::unique_ptr<ProjectOperationsBinding> m_operations;
    std::unique_ptr<PlanarArrangementCache> m_arrangementCache;
    // This and the panel pointers below start as null and are plain pointers, so destroying the
    // members deletes none of the panels. Code that can run before the docks exist must test them,
    // and so must callers of controlDock().
    CNCControlDock* m_controlDock = nullptr;
    OperationsLibrary* m_operationsLibraryDock = nullptr;
    PagesPanel* m_pagesPanel = nullptr;
    VariableTextWidget* m_variableTextDock = nullptr;
    ArtBrowser* m_artBrowser = nullptr;
    Core_WebToolsLoader* m_webTools = nullptr;

    // ---- The design commands (design/DesignCommands.h); the slots forward in MainWindowDesignForwards.cpp.
public:
    DesignCommands& Design() const { return *design; }
    void FinishViewEdit();
    // One call carries one coordinate: isX true means value is the control's X, false its Y. A
    // change of both takes two calls, and between them the other coordinate still has its old
    // value.
    void xyChanged(QXYControl* control, bool isX, float value);
    void valueChanged(QNumEdit* edit, float value);
    void LoadPalette();
    // The index comes from the caller, so keep it within the palette's range and be ready for a
    // null button where a pointer is returned.
    QToolButton* PaletteButton(int index) const;
    LayersPanel* layersPanel() const { return designDocks.Layers(); }
    OperationsView* operationsView() const;

public slots:
    void on_actionAlign_Bottom_triggered();
    void on_actionAlign_Vertical_Centers_triggered();
    void on_actionAlign_Horizontal_Centers_triggered();
    void on_actionAlign_Left_triggered();
    void on_actionMove_to_Page_Center_triggered();
    void on_actionAlign_Right_triggered();
    void on_actionAlign_Top_triggered();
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
    void on_actionCopy_triggered();
    void on_actionCut_triggered();
    void on_actionPaste_triggered();
    void on_actionPaste_in_place_triggered();
    void on_actionDuplicate_triggered();
    void on_actionDuplicateWithOperations_triggered();
    void on_actionTab_Wizard_triggered();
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
    void on_actionEdit_Array_triggered();
    void on_actionFlatten_Array_triggered();
    void on_actionLock_Selected_Shapes_triggered();
    void on_actionUnlock_Selected_Shapes_triggered();
    void on_actionDelete_triggered();
    void on_actionEdit_BarCode_triggered();
    // An ordinary slot name that the by-name connection passes over, so it needs an explicit
    // connect or a direct call. The two slots after it do follow the pattern, but their actions
    // are named actInsertBraille and actEditBraille, with act and not action in front.
    void InsertBraille();
    void on_actInsertBraille_triggered();
    void on_actEditBraille_triggered();
    // Not the same slot as on_actionEditText_triggered near the top: the underscore makes it
    // answer actionEdit_Text instead of actionEditText. Merging or renaming one of them would
    // leave the other action without its slot.
    void on_actionEdit_Text_triggered();
    void on_actionOffset_triggered();
    void on_actionCircularArray_triggered();
    void on_actionGrid_Array_triggered();
    void on_actionCopy_Along_Path_triggered();
    void on_actionResize_Slots_triggered();
    void on_actionTrace_Image_triggered();
    // Has no on_ prefix and so is not found by name. It must be connected in code, which suits an
    // action such as fullNestAction that is held in a member and not in the form.
    void onFullNestTriggered();
    void on_actionSelect_Contained_Shapes_triggered();
    void on_actionSelect_layer_vectors_triggered();
    void on_actionSelect_shapes_smaller_than_selected_triggered();
    void on_actionSelect_open_vectors_triggered();
    void on_actionSelect_open_shapes_set_to_scan_triggered();
    void on_actionSelect_Circles_triggered();
    void on_actionInvert_Selection_triggered();
    // Qt emits this signal just when the widget's context menu policy is CustomContextMenu. The
    // position is in the widget's own coordinates, or the viewport's for a scroll area, and has to
    // be mapped to global ones before a menu is opened there.
    void on_ewEdit_customContextMenuRequested(const QPoint& position);
    void on_actionEdit_Model_3D_triggered();
    void on_actionShow_Properties_triggered();
    // By-name connection needs one slot per action object, hence thirty near-identical slots
    // numbered 0 to 29. A further palette entry would need its own action and its own slot, here
    // actionCut_30 and on_actionCut_30_triggered.
    void on_actionCut_0_triggered();
    void on_actionCut_1_triggered();
    void on_actionCut_2_triggered();
    void on_actionCut_3_triggered();
    void on_actionCut_4_triggered();
    void on_actionCut_5_triggered();
    void on_actionCut_6_triggered();
    void on_actionCut_7_triggered();
    void on_actionCut_8_triggered();
    void on_actionCut_9_triggered();
    void on_actionCut_10_triggered();
    void on_actionCut_11_triggered();
    void on_actionCut_12_triggered();
    void on_actionCut_13_triggered();
    void on_actionCut_14_triggered();
    void on_actionCut_15_triggered();
    void on_actionCut_16_triggered();
    void on_actionCut_17_triggered();
    void on_actionCut_18_triggered();
    void on_actionCut_19_triggered();
    void on_actionCut_20_triggered();
    void on_actionCut_21_triggered();
    void on_actionCut_22_triggered();
    void on_actionCut_23_triggered();
    void on_actionCut_24_triggered();
    void on_actionCut_25_triggered();
    void on_actionCut_26_triggered();
    void on_actionCut_27_triggered();
    void on_actionCut_28_triggered();
    void on_actionCut_29_triggered();
    // The tool entries count from 1, unlike the palette slots above, which count from 0. Keep the
    // two numberings apart when an index is derived from the name.
    void on_actionToolCut_1_triggered();
    void on_actionToolCut_2_triggered();

private:
    void SetupDesignCommands();
    // Invoked by name: a test start of the nesting run passes its time and arguments.
    Q_INVOKABLE void runFullNestTest(int seconds, const QStringList& arguments);
    // Friendship is neither inherited nor passed on, so a host that reads the window's private
    // members needs its own friend line. A base class or a helper of the host gains nothing from
    // it. Later sections repeat this for their hosts.
    friend class WindowDesignHost;
    friend class WindowToolHost;
    friend class WindowEditHost;
    // Static, so it can run from a member initialiser without relying on a finished window. It
    // returns the interface type, which keeps the concrete host out of this header. The window
    // passed in is still under construction, so the host may bind to it but not use it yet.
    static std::unique_ptr<DesignCommandsHost> MakeDesignHost(MainWindow& window);
    // The host first: the commands hold it, the design docks hold the commands.
    std::unique_ptr<DesignCommandsHost> designHost = MakeDesignHost(*this);
    // actionRegistry is declared further down and is not constructed when this line runs.
    // DesignCommands may bind the reference here but must not call the registry in its
    // constructor. On destruction the registry is gone first, so the commands' destructor must not
    // use it either.
    std::unique_ptr<DesignCommands> design = std::make_unique<DesignCommands>(*designHost, actionRegistry);
    // Dereferences design, so it has to follow it. The docks are destroyed before the commands and
    // the selection they refer to.
    DesignDocks designDocks { *this, *design, selection };

    // ---- MainWindowCallbacks.cpp: print and cut and the recent font (design/DesignCommands.h).
public:
    // The window keeps no targets or transform of its own: these methods pass straight through to
    // the object behind design->PrintCut(). The menu slots below call that same object, so the
    // panel and the menu work on one state.
    void SetFirstTarget() { design->PrintCut().SetFirstTarget(); }
    void SetSecondTarget() { design->PrintCut().SetSecondTarget(); }
    void ResetPrintAndCut();
    void UpdatePrintAndCutTransform() { design->PrintCut().UpdateTransform(); }
    void SelectSpecialOutputMode(int kind) { design->PrintCut().SelectSpecialOutputMode(kind); }
    void SetFirstTargetChecked(bool checked) { design->PrintCut().SetFirstTargetChecked(checked); }
    void SetSecondTargetChecked(bool checked) { design->PrintCut().SetSecondTargetChecked(checked); }
    void AlignOutputToTargetsUnscaled() { design->PrintCut().AlignUnscaled(); }
    void AlignOutputToTargetsScaled() { design->PrintCut().AlignScaled(); }
    // Record and the slot recent_font_timer work on the same RecentFonts object: this one hands it
    // a font, the timer slot calls Fire on it. Whoever starts the timer must keep it from firing
    // after design has been destroyed.
    void RecordRecentFont(const KXFont& font) { design->RecentFonts().Record(font); }

public slots:
    void on_actionSet_First_Target_Position_triggered() { design->PrintCut().SetFirstTarget(); }
    void on_actionSet_Second_Target_Position_triggered() { design->PrintCut().SetSecondTarget(); }
    // The command without a suffix is the scaled alignment, and the one named no_scaling is the
    // unscaled. Exchanging the two calls would compile and quietly change the size of the output.
    void on_actionAlign_Output_to_Targets_triggered() { design->PrintCut().AlignScaled(); }
    void on_actionAlign_Output_to_Targets_no_scaling_triggered() { design->PrintCut().AlignUnscaled(); }
    // Says so when there is nothing to reset.
    void on_actionReset_Print_Cut_triggered();
    void on_actionPnCWizard_triggered() { design->PrintCut().OpenWizard(); }
    void recent_font_timer() { design->RecentFonts().Fire(); }

private:
    void BuildDeviceServices();
    void ReleaseDeviceServices();
    // Declared in a private section and not among the slots, so a string-based or by-name
    // connection cannot find it. Connect it by member pointer or through a lambda inside the
    // class.
    void actionPnCWizard_closed(int result);

    // ---- MainWindowClose.cpp: closing the window.
protected:
    // The event decides the outcome: ignoring it keeps the window open, accepting it lets Qt hide
    // the window. Hiding is not deleting unless the window has the delete-on-close attribute, so
    // timers and sessions can go on after an accepted close.
    void closeEvent(QCloseEvent* event) override;

    // ---- MainWindowContextHelp.cpp: F1 context help.
public:
    ContextHelp& HelpTopics() { return contextHelp; }

public slots:
    void help_action_triggered();
    void f1_action_triggered();
    void on_actionHelp_and_Notes_triggered();

private:
    ContextHelp contextHelp { *this, dockPanels };

    // ---- The machine session with the command port and REST; forwards in MainWindowMachineForwards.cpp.
public:
    MachineSession& Machine() const { return *machine; }
    void SetCurrentDevice(UserDeviceDef* device, const QString& portText, bool doConnect);
    void CloseCurrentDevice();
    void SetVerboseConsole(bool on);
    void SetControlPanelDevice(UserDeviceDef* device);
    void RestorePanelVisibility();
    void OnProtocolMessage(qint32 code, const QString& text);
    void ShowSettingsDialog();

public slots:
    void on_actionDevice_Management_triggered();
    void on_actionCenter_Finder_triggered();
    void readCommandData();
    void SetupRest();
    void restImportFile(
        const QString& filePath, bool groupShapes, const ToolPosition& position, const QString& origin);
    void restOpenFile(const QString& filePath);
    void restStartJob();
    void pendantRepairFirewall();

public slots:
    // F3: the device settings, as Device Settings in the menu.
    void f3_action_triggered();

private slots:
    // Private slots still take part in by-name connection, because moc's generated code makes the
    // call. The access level stops just direct calls from outside the class, which is why other
    // code uses a public method such as ShowSettingsDialog.
    void on_actionDevice_Settings_triggered();
    void on_actionMachine_Settings_triggered();
    void on_actionSettingsMenu_triggered();
    void on_actionSettingsTool_triggered();

private:
    friend class WindowMachineHost;
    // These three lines form a chain: the host is made on the window, the host makes the session,
    // and the session supplies the queue. Reordering them would dereference a null pointer while
    // the window is being built.
    std::unique_ptr<WindowMachineHost> machineHost = std::make_unique<WindowMachineHost>(*this);
    std::unique_ptr<MachineSession> machine = machineHost->MakeSession();
    // A reference is bound once, at construction. If machine were given a new session later, this
    // name would still mean the old session's queue, so change the session in place and do not
    // replace it.
    ProtocolMessageQueue& messageQueue = machine->Messages();

    // ---- MainWindowDialogs.cpp: commands that open one dialog.
public:
    void UpdateDialogActions();

public slots:
    void on_actionAlignment_Tools_triggered();
    void on_actionBoolean_Tools_triggered();
    void on_actionClose_selected_shapes_with_tolerance_triggered();
    void on_actionOptimize_selected_shapes_triggered();
    void on_actionReduce_Curves_and_Lines_triggered();
    void on_actionPrint_and_Cut_triggered();
    void on_actionTest_QNumEntry_triggered();
    void on_actionUndo_History_triggered();
    void on_action_ShowNotes_triggered();
    void on_actionExport_Bundle_triggered();
    void on_actionExport_Vendor_Bundle_triggered();
    void on_actionImport_Bundle_triggered();
    void EditVendorBundle();

    // ---- MainWindowDisplayChecks.cpp: first-show placement, display checks, restarts
    // (window/DisplayChecks.h).
public:
    DisplayChecks& Display() { return displayChecks; }
    // The two flags mean different things and sit side by side: ask first, then skipSavePrompt.
    // The compiler accepts them swapped, so RequestRestart(false, true) is a restart with ask off
    // and the save prompt skipped.
    void RequestRestart(bool ask, bool skipSavePrompt) { displayChecks.RequestRestart(ask, skipSavePrompt); }

public slots:
    void postShowSettingsChecks() { displayChecks.PostShowSettingsChecks(); }

private:
    friend class WindowDisplayChecksHost;
    std::unique_ptr<DisplayChecksHost> displayHost = MakeWindowDisplayChecksHost(*this);
    // Needs m_preferences already filled and displayHost built just before. It is destroyed before
    // both, so its destructor can still reach them.
    DisplayChecks displayChecks { *this, *m_preferences, *displayHost };

    // ---- MainWindowDocuments.cpp: projects, drops, import/export, pages, recent files (DocumentSession).
public:
    DocumentSession& Documents() const { return *documents; }
    // remember and showNotes are neighbouring flags that the compiler cannot tell apart. Check
    // their order at each call, as with the flags undoable and noProjectQuestion of ImportFile
    // below.
    bool LoadProject(const QString& path, bool remember, bool showNotes);
    void NewProject(bool showSetup) { documents->NewProject(showSetup); }
    // The slots below use three combinations: Save passes false, false; Save As true, false; Save
    // As Template true, true. They drop the result, so a caller that must know whether the project
    // was written, for example before closing it, has to call this method and test the return
    // value.
    bool SaveProject(bool saveAs, bool asTemplate) { return documents->SaveProject(saveAs, asTemplate); }
    bool CloseProject() { return documents->CloseProject(); }
    void DoAutoSave() { documents->DoAutoSave(); }
    void StartAutoSaveTimer();
    void StopAutoSaveTimer();
    void RemoveRestoreFiles() { documents->RemoveRestoreFiles(); }
    // Inside a drop, data belongs to the drag operation and is not kept alive beyond it. Work put
    // off until later must copy the URLs first and not hold the pointer.
    void OpenDroppedUrls(const QMimeData* data, const Point2& at) { documents->OpenDroppedUrls(data, at); }
    void SaveImageFile(const QImage& image, QString path);
    // Static, so it works without a window and takes what it needs as arguments: the model, the
    // layer, the operation and whether to attach the result.
    static BitmapShape* MakeDepthMapBitmap(
        ModelShape* model, Layer* layer, CutSetting* operation, bool attach);
    bool ImportFile(const QString& path, const Point2& position, bool undoable, bool noProjectQuestion,
        ALIGN_H alignH, ALIGN_V alignV);
    Shape* ImportFileShapes(
        const QString& path, const Point2& position, bool place, ALIGN_H alignH, ALIGN_V alignV);
    bool ImportPcbFiles(const QStringList& paths, const Point2& position);
    QString AskImageFile() { return documents->Importer().AskImageFile(); }
    void RebuildPageTabs() { documents->Tabs().Rebuild(); }
    void UpdatePageTabsVisibility() { documents->Tabs().UpdateVisibility(); }
    void UpdatePageTabIconSize() { documents->Tabs().UpdateIconSize(); }
    void PromptRenamePage(int index) { documents->renamePage(index); }
    void CreateRecentMenus();
    void UpdateRecentMenus() { documents->UpdateRecentMenus(); }
    // Test it before calling: invoking an empty std::function throws std::bad_function_call.
    // Setting it lets a caller decide the Shift state without a real key press.
    std::function<bool()> shiftHeld; // null asks the keyboard

public slots:
    void on_action_New_triggered() { documents->New(); }
    // Returns whether the open succeeded for direct callers. When the action's signal starts it,
    // Qt discards the value.
    bool on_action_Open_triggered() { return documents->Open(); }
    void on_action_Save_triggered() { SaveProject(false, false); }
    void on_actionSave_As_triggered() { SaveProject(true, false); }
    void on_actionSave_As_Template_triggered() { SaveProject(true, true); }
    void on_actionExport_triggered() { documents->Exporter().Export(); }
    void on_actionExport_Prefs_triggered() { documents->Exporter().ExportPreferences(); }
    void on_actionImport_triggered() { documents->Importer().Import(); }
    // Qt's tab classes also emit currentChanged when code adds, removes or selects a tab, not just
    // on a click, and they pass -1 when no tab is left. The index must therefore be checked, and
    // rebuilding the tabs can lead back into this slot.
    void on_tbPages_currentChanged(int index) { documents->Tabs().CurrentChanged(index); }
    void OnPageTabDoubleClicked(int index) { documents->Tabs().DoubleClicked(index); }
    void OnPageTabContextMenu(const QPoint& position) { documents->Tabs().ContextMenu(position); }
    // Qt reports a tab move after the bar has changed, so the page order has to follow the bar.
    // Moving tab 0 to 2 in A, B, C gives B, C, A; swapping the two entries would give C, B, A and
    // put the pages out of step with their tabs.
    void OnPageTabMoved(int from, int to) { documents->Tabs().Moved(from, to); }
    void on_btnAddPage_clicked() { documents->appendPage(); }
    void on_btnDuplicatePage_clicked() { documents->Tabs().DuplicateCurrent(); }
    void on_btnRemovePage_clicked() { documents->Tabs().RemoveCurrent(); }
    void on_btnPageSetup_clicked() { OpenProjectEditDialog(true); }
    void ScheduleThumbnailRefresh() { documents->Tabs().ScheduleThumbnailRefresh(); }
    void ProcessNextThumbnail() { documents->Tabs().ProcessNextThumbnail(); }
    // Goes to the session itself, unlike the two slots above, which go to its page tabs. The index
    // is that of the page being left, so call it while that index still names the same page.
    void RefreshLeavingPageThumbnail(int index) { documents->RefreshIfStale(index); }
    void NewProjectSetup() { documents->NewProjectSetup(); }
    // The default argument lets it be called plainly for the project mode, while the page set-up
    // button passes true. Do not connect an action's triggered(bool) to it directly: the checked
    // state would arrive as pageMode. on_actionProject_Edit_triggered avoids that by passing false
    // itself.
    void OpenProjectEditDialog(bool pageMode = false) { documents->OpenProjectEditDialog(pageMode); }
    void on_actionProject_Edit_triggered() { documents->OpenProjectEditDialog(false); }
    void OpenRecentProject();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    // The answer of the enter event stands for the whole drag.
    void dragMoveEvent(QDragMoveEvent*) override { }
    void dragLeaveEvent(QDragLeaveEvent*) override { }
    void dropEvent(QDropEvent* event) override;

private:
    friend class WindowDocumentHost;
    static std::unique_ptr<DocumentSessionHost> MakeDocumentHost(MainWindow& window);
    void SetupPageTabs();

    // The window's side of the document session; the session goes first.
    std::unique_ptr<DocumentSessionHost> documentHost = MakeDocumentHost(*this);
    // Dereferences documentHost, made just before. It is built after the machine session and the
    // design commands, and destroyed before them, so documents may still use those while they
    // close down.
    std::unique_ptr<DocumentSession> documents = std::make_unique<DocumentSession>(*documentHost);

    // ---- MainWindowEnabling.cpp: action enabling.
public:
    // The application events call these; the rules are in ActionEnablingRules.h.
    void EnableDocumentActions(bool enable);
    void UpdateSelectionActions();
    // The form's actions and menus by object name; the rules reach them through it.
    ActionRegistry& Actions() { return actionRegistry; }

protected:
    // Qt calls this each time the window is shown, also after it was hidden, and on some platforms
    // when it is restored from the minimised state. Work meant for the first show needs its own
    // guard.
    void showEvent(QShowEvent* event) override;

private slots:
    void onSetPositionModeRequested(bool on);

private:
    // Built after design, which already holds a reference to it, and before profilesMenu and
    // webTools, which take it further down. It must stay a value member: the references count on
    // its address never changing.
    ActionRegistry actionRegistry;

    // ---- MainWindowEvents.cpp: the application events (window/ApplicationEvents.h).
public:
    ApplicationEventRouter& Events();

protected:
    // Events pass through here before the specific handlers such as closeEvent, showEvent and
    // timerEvent. Whatever is not handled must go on to QMainWindow::event, or those handlers,
    // painting and layout stop working.
    bool event(QEvent* event) override;

private:
    friend class WindowEventHost;

    // ---- MainWindowFirstShow.cpp: the first-show work (window/FirstShow.h).
public:
    void RunFirstShow(const QStringList& arguments);
    bool ShxFolderMissing() const;

public slots:
    void main_first_shown();

private:
    friend class WindowFirstShowHost;

    // ---- Jobs: the job-control dock, the G-code list, framing, the job road and the job checks.
public:
    JobControlWidget* jobControlDock() const;
    void UpdateStartButton();
    void PromptFindInGCode();
    void FindNextInGCode();
    void FindPreviousInGCode();
    void FindInGCode(bool forward);
    // Writes its result into the settings the caller passes and, being const, leaves the window's
    // own members alone. The caller owns the settings and decides when they are used.
    void MakeFrameSettings(JobSettings& settings, const Point2& position, float startZ) const;
    bool FrameRectangle(const Rect2& rectangle, float value);
    bool FrameOutline(const QList<QPointF>& points, const JobSettings& settings, float value);
    bool ComputeFrameHull(ConvexHull& hull, int mode, bool boundsOnly);
    // Changes the rectangle in place, so a caller that still needs the original bounds must copy
    // them first, and a second call on the same rectangle applies the adjustment again. Static: it
    // depends on no window state.
    static void AdjustBoundsForToolOffset(Rect2& bounds, const CutSetting* operation);
    bool IsControlMode() const;
    void ResetOverrides();
    bool StopJobFromPanel();
    void FocusMoveDock();
    // The three job methods differ in what the caller brings: RequestJob a mode number, RunJob a
    // filled JobRequest, GenerateJob the shapes, their bounds and the kind of origin as well. All
    // take the CutBuilder as a plain pointer, so it must outlive the call.
    bool RequestJob(int mode, CutBuilder* builder);
    bool RunJob(JobRequest* request, CutBuilder* builder);
    bool GenerateJob(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request, int originKind,
        CutBuilder* builder);
    void RunGCodeFile(QWidget* parent);
    void AppendJobLog(const QString& sentFile);
    CutSetting* SelectedOperation() const;

public slots:
    // Either index can be invalid: previous when nothing was current before, current when the list
    // becomes empty. Test isValid() before taking a row, since an invalid index reports row -1.
    void ListOperation_LineChanged(const QModelIndex& current, const QModelIndex& previous);

private:
    // Escape while the toolpath preview is the tool, enabled only then.
    QShortcut* leavePreviewShortcut = nullptr;

    // ---- MainWindowKeyboard.cpp: the keyboard filter, the locale and language changes.
protected:
    // The application-wide key filter (window/KeyboardFilter.h).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Qt delivers LanguageChange here when a translator is installed or removed, so one change of
    // language can arrive more than once. Retranslation must therefore give the same result when
    // repeated. Other kinds of change, such as activation, come the same way and belong to the
    // base class.
    void changeEvent(QEvent* event) override;

private:
    friend class WindowKeyboardHost;
    void RetranslateWindow();

    // ---- MainWindowLanguage.cpp: the interface language (window/InterfaceLanguage.h), font and icon sizes.
public:
    void ApplyFontScale(float fontSize);
    void ApplyToolButtonSize(int size);
    // With one argument the number is a size, with two it is a step. Giving skipMain a default
    // value would make one-argument calls ambiguous between the two overloads.
    void ApplyToolButtonSize(int step, bool skipMain);
    InterfaceLanguage& Language() { return interfaceLanguage; }
    void BuildLanguageMenu();
    void LoadLanguage(const QString& code) { interfaceLanguage.Load(code); }
    // The layer palette's icons, normal and wide, at the current icon size.
    void RefreshCutPaletteIcons();

public slots:
    void slotLanguageChanged(QAction* action);

private:
    // Takes the preferences by dereferencing the pointer, so it relies on them being set before
    // this line runs. LoadLanguage passes its code straight to this object.
    InterfaceLanguage interfaceLanguage { *m_preferences };

    // ---- The default layout and the window-size check (window/DefaultLayout.h).
public:
    DefaultLayout& Layout() { return defaultLayout; }
    // A plain method despite the on_ name: it stands outside the slots section, so moc does not
    // list it and string-based connections cannot reach it. Call it directly or connect it by
    // member pointer.
    void on_doWindowSizeCheck() { defaultLayout.WindowSizeCheck(); }

public slots:
    void on_actionReset_to_Default_Layout_triggered() { defaultLayout.ResetToDefault(); }

private:
    // Uses *ui during member initialisation, so the form object has to exist by then. Its widgets
    // do not exist until setupUi has run, so the layout's constructor must not touch them if that
    // call comes in the constructor's body.
    DefaultLayout defaultLayout { *this, *ui };

    // ---- MainWindowMnemonics.cpp: menu mnemonics, the hotkey editor and the actions' usage events.
public:
    // Strips the mnemonic of each top-level menu whose Alt letter a hotkey
    // takes, and gives it back once that hotkey has gone.
    void fixMenuMnemonicConflicts();
    // Every named action of the window records a usage event when triggered.
    void InstrumentActions();

public slots:
    void on_actionEdit_Hotkeys_triggered();

    // ---- MainWindowModes.cpp: tool modes, layouts and the modeless tool.
public:
    // Tool modes and the edit and control layouts (window/ToolModes.h).
    ToolModes& Modes() { return modes; }
    void SetToolMode(int mode) { modes.SetToolMode(mode); }
    void SyncToolActions() { modes.SyncToolActions(); }
    int ToolMode() const { return modes.ToolMode(); }
    void SetControlMode(bool control) { modes.SetControlMode(control); }
    bool ControlMode() const { return modes.ControlMode(); }
    void ApplySimpleMode(bool simple);

    // The one modeless tool dialog (window/ModelessTools.h).
    void OpenModelessTool(
        QWidget* dialog, const QList<QWidget*>& allowed, std::function<void(int result)> closed);
    // The job panel stays usable beside the open tool while the machine runs.
    void KeepJobPanelWhileMachineRuns();
    // A job runs, or the machine moves of its own (homing, jogging).
    bool MachineRuns() const;
    void BuildModalJobBar();
    // Pause, Resume and Stop over a modal window while the machine runs
    // (window/ModalJobBar.h).
    ModalJobBar* JobBar() const { return jobBar; }
    QWidget* ModelessTool() const { return modeless.Tool(); }
    bool ModelessToolOpen() const { return modeless.IsOpen(); }
    // Its closed callback takes no argument, whereas the one for OpenModelessTool receives the
    // dialog's result code. A tool that must tell accepted from rejected needs the other method.
    void ShowModelessTool(QWidget* dialog, QWidget* attachedTo, std::function<void()> closed);

public slots:
    // The mode is held by modes and not by the window. SetUIToControl and SetUIToEdit set a fixed
    // state and can be repeated without flipping it, whereas this slot depends on the state it
    // finds.
    void ToggleControlOrEditMode() { modes.ToggleControlOrEditMode(); }
    void SetUIToControl() { SetControlMode(true); }
    void SetUIToEdit() { SetControlMode(false); }

private slots:
    void on_actionSelect_triggered();
    void on_actionDraw_Lines_triggered();
    void on_actionRectangle_triggered();
    void on_actionEllipse_triggered();
    void on_actionTriangle_triggered();
    void on_actionPentagon_triggered();
    void on_actionPolygon_triggered();
    void on_actionOctagon_triggered();
    void on_actionStar_triggered();
    void on_actionDualStar_triggered();
    void on_actionRound_Corners_triggered();
    void on_actionDogbone_Corners_triggered();
    void on_actionTbone_Corners_triggered();
    void on_actionCreate_BarCode_triggered();
    void on_actionPan_Drag_View_triggered();
    void on_actionEditNodes_triggered();
    void on_actionStart_Points_triggered();
    void on_actionTwo_Point_Rotate_Scale_triggered();
    void on_actionWarp_Selection_triggered();
    void on_actionDeform_Selection_triggered();
    void on_actionScissors_triggered();
    void on_actionGenerate_Tangent_Circle_triggered();
    void on_actionTroubleshooter_triggered();
    void on_actionAddTabs_triggered();
    void on_actionMeasure_triggered();
    void on_actionPathTree_Debug_triggered();
    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionZoom_to_Page_triggered();
    void on_actionFrame_Selection_triggered();
    void on_actionPrint_triggered();
    void on_actionPrint_Color_triggered();
    void on_actionTool_Library_triggered();
    void on_actionProbe_Settings_triggered();
    void on_actionProbing_Wizard_triggered();
    // This slot and the three after it do not follow the on_ pattern and need an explicit connect.
    // checked is the button's new state, so it says what to show and need not be toggled again.
    void ShowMove_Clicked(bool checked);
    void ShowScale_Clicked(bool checked);
    void ShowRotate_Clicked(bool checked);
    void ShowShear_Clicked(bool checked);
    void modeless_closed(int result);

private:
    friend class WindowToolModesHost;
    ModelessTools modeless { *this };
    // Null until the bar has been built, so JobBar() can return null to a caller that runs early.
    ModalJobBar* jobBar = nullptr;
    std::unique_ptr<ToolModesHost> modesHost = MakeWindowModesHost(*this);
    // The last of three steps: modesHost is made on the window, then modes on the host. modes goes
    // first on destruction, so it never outlives the host it calls.
    ToolModes modes { *modesHost };

    // ---- MainWindowPreferencesImport.cpp: preferences applied and stored, and the SHX fonts.
public:
    // Loads the file unless skipLoad; false when nothing could be loaded.
    bool ApplyPreferences(bool skipLoad);
    void RefreshAfterPreferences();
    void StorePreferences();
    void LoadShxFonts();
    void ImportPreferencesFile(const QString& path) { documents->ImportPreferencesFile(path); }
    // Turns an int into a flag: 0 gives false and any other value, for example 1, 2 or -1, gives
    // true. The menu slot below passes true directly to the session.
    void ImportPreferences(int confirm) { documents->ImportPreferences(confirm != 0); }

public slots:
    void on_actionImport_Prefs_triggered() { documents->ImportPreferences(true); }

    // ---- MainWindowPrompts.cpp: the prompts the tick queues (window/MachinePrompts.h).
public:
    // Opens a documentation topic; unset, the documentation index does.
    std::function<void(const QString& key)> openDoc;
    void OpenDocTopic(const QString& key);

public slots:
    bool ShowMachineStatusMsg();
    void ShowMachineSizeMismatch();
    void ShowConnectionLostHelp();
    void ShowAlarm2Help();

    // ---- MainWindowReadouts.cpp: toolbar read-outs (design/SelectionReadouts.h, ToolbarReadouts.h).
public:
    void UpdateUndoRedoTexts();
    void UpdateShortcutToolTips();
    void SyncToolbarOptions();
    void SyncUnitControls();
    void UpdateSelectionInfo();

private slots:
    void on_EditOriginChanged(ALIGN_H AlignH, ALIGN_V AlignV);

private:
    void BuildDockOptionsPanel();
    SelectionReadouts readouts { numericBar };

    // ---- Side panels (window/SidePanels.cpp): hiding and showing the side panels.
public:
    // False hides the visible side panels, true shows those it hid at their former sizes.
    void ShowSidePanels(bool show) { sidePanels.Show(show); }
    bool SidePanelsHidden() const { return sidePanels.Hidden(); }

public slots:
    // Passing Hidden() as the wanted state makes this a toggle. With the panels hidden, Hidden()
    // is true and Show(true) brings them back; with them visible, Show(false) hides them.
    void on_actionToggle_Side_Panels_triggered() { sidePanels.Show(sidePanels.Hidden()); }

private:
    SidePanels sidePanels { *this, dockPanels };

    // ---- MainWindowSlots.cpp: slots that do their own work.
public slots:
    void on_actionSelect_All_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionExit_triggered();
    void on_actionOpen_prefs_folder_triggered();
    void on_actionLoad_Prefs_Backup_triggered();
    void on_actionNew_Window_triggered();
    void on_actionProfile_Manager_triggered();
    // Ends in Triggered with a capital T and has no on_ prefix, so the by-name connection does not
    // find it and it must be connected in code. ProfileSelect_Triggered is in the same position.
    void actionGet_Controller_Info_Triggered();
    void on_actionView_Wireframe_Coarse_triggered();
    void on_actionView_Wireframe_Smooth_triggered();
    // on is the action's checked state after the click. The action must be checkable: otherwise Qt
    // passes false each time and the drawing could never be switched on from here. This holds for
    // the three debug slots after it too.
    void on_actionDebug_Drawing_triggered(bool on);
    void on_actionDebug_BezierPoints_triggered(bool on);
    void on_actionDebug_BoundingBox_triggered(bool on);
    void on_actionDebug_ClosingPrim_triggered(bool on);
    void on_actionDock_Left_triggered();
    void on_actionDock_Right_triggered();
    void on_actionDock_Up_triggered();
    void on_actionDock_Down_triggered();
    void on_actionJog_Laser_Left_triggered();
    void on_actionJog_Laser_Right_triggered();
    void on_actionJog_Laser_Down_triggered();
    void on_actionJog_Laser_Up_triggered();
    void on_actionStartLaser_triggered();
    void on_actionSend_to_Laser_triggered();
    void on_actionSave_cut_file_triggered();
    void on_actionFrame_Laser_triggered();
    void on_actionRubber_Band_Frame_Laser_triggered();
    void on_actionHome_Laser_triggered();
    void on_actionPause_Laser_triggered();
    void on_actionStop_Laser_triggered();
    void on_actionClose_Path_triggered();
    void on_actionRemove_Backup_Path_triggered();
    void on_actionApply_Path_to_Text_triggered();
    void on_actionApply_Crop_Path_to_Image_triggered();
    void on_actionRefresh_Image_triggered();
    void on_actionReplace_Image_triggered();
    void on_actionReplace_Image_To_Fit_triggered();
    void action_selectNext();
    void action_selectPrev();
    void on_actionAdd_To_Array_triggered();
    void on_actionRemove_From_Array_triggered();
    void on_actionDuplicate_Array_triggered();
    void on_actionExit_Array_triggered();

    // ---- The start-up checks (window/StartupChecks.h), with the window's timers and exit seams.
public:
    StartupChecks& Startup() { return startupChecks; }

public slots:
    void runStartupChecks() { startupChecks.Run(); }
    void runUpdateCheck() { startupChecks.RunUpdateCheck(); }

private:
    WindowStartupHost startupHost { *this };
    // Built on startupHost, declared just before it, and destroyed first. A timer still waiting to
    // call runStartupChecks or runUpdateCheck must have the window as its receiver, so that Qt
    // drops the call once the window is gone.
    StartupChecks startupChecks { startupHost };

    // ---- MainWindowStatusBar.cpp: status message, mode indicators, title and units.
public:
    // A short message in the status bar; highlight draws attention to it.
    void ShowHighlitMessage(const QString& text, bool highlight);
    void UpdateWindowTitle();
    // An overload picked by the argument's type: true selects the bool version above, 1 selects
    // this one with style 1. An unscoped enum lands here by promotion to int. Cast on purpose
    // where the type is unclear, since both versions compile.
    void ShowHighlitMessage(const QString& text, int style);
    void UpdateModeIndicators();
    void SetUnits(int units);
    void SwitchUnits();
    bool HighlitMessageShown() const;

public slots:
    void ClearHighlitMessage_Slot();

    // ---- MainWindowTick.cpp: the tick and its state (window/TickState.h).
public:
    TickState& Tick() { return tick; }

protected:
    // Receives ticks from timers started on the window object itself; a QTimer signals its own
    // timeout instead. With several such timers running, the event's timer id tells them apart.
    void timerEvent(QTimerEvent* event) override;

private:
    TickState tick;

    // ---- MainWindowHelp.cpp: Help and Profiles menus (SupportCommands, UpdateCheck, WebTools...).
public:
    void RebuildProfilesMenu() { profilesMenu.Rebuild(); }
    ProfilesMenu& Profiles() { return profilesMenu; }
    void ShowUpdateDialog(bool automatic) { updateCheck.Show(automatic); }
    CheckForUpdatesDialog* UpdateDialog() const { return updateCheck.Dialog(); }
    void SaveBackgroundCapture();
    SupportCommands& Support() { return support; }
    WebTools& Web() { return webTools; }
    void OpenWebTool(const QString& name) { webTools.Open(name); }
    void OpenDocumentationTool(const QString& title) { webTools.OpenDocumentation(title); }
    void ShowToolWindow(WebToolWindow* window) { webTools.ShowToolWindow(window); }
    void EndToolWindow() { webTools.EndToolWindow(); }
    WebToolWindow* createWebTool(const QString& name, const QUrl& url, const QStringList& allowedDomains,
        const QString& userAgentSuffix, const QIcon& icon, bool allowAll);

public slots:
    void ProfileSelect_Triggered();
    void on_actionEnd_User_License_Agreement_triggered();
    void on_actionGenerate_Support_Data_triggered();
    void on_actionReport_a_Bug_triggered();
    void on_actionSubmit_Feature_Request_triggered();
    void on_actionView_Usage_Data_triggered();
    // Opens (appending) or closes the debug log file.
    void on_actionEnable_Debug_Log_toggled(bool on);
    void on_actionOnline_Documentation_triggered();
    void on_actionOnline_Video_Tutorials_triggered();
    void on_actionPDF_Documentation_Link_triggered();
    void on_actionSupport_Forum_triggered();
    void on_actionCheck_for_Updates_triggered();
    // Passes the stored loader on as it stands, which is null until one has been set, so call
    // SetWebTools before this slot.
    void UpdateWebFiles() { UpdateCheck::FetchWebFiles(m_webTools); }
    // Opens the same dialog as a check on request but with automatic set to true, so the dialog
    // can tell that the user did not ask for it.
    void start_auto_update_check() { ShowUpdateDialog(true); }
    void update_dialog_closed(int result);
    void on_actionSave_Background_Capture_triggered() { SaveBackgroundCapture(); }
    void on_actionAbout_Kestrix_triggered();
    void on_actionVendor_URL_triggered();
    void on_actionSupport_URL_triggered();
    void on_actionCommunity_URL_triggered();
    void on_actionSupport_Email_triggered();
    void handleWebToolDownload(const QString& path) { webTools.HandleDownload(path); }
    void onManageWebToolsTriggered() { webTools.Manage(); }
    void on_actionSVGNest_triggered() { webTools.SvgNest(); }

private:
    // Takes the registry declared far above, which outlives it. Rebuild may therefore be called at
    // any time after construction without passing the registry again.
    ProfilesMenu profilesMenu { actionRegistry };
    SupportCommands support { *this, *m_preferences };
    UpdateCheck updateCheck { *this };
    // Declared last: the tool windows go first, before what the other members delete could call.
    WindowWebToolsHost webToolsHost { *this };
    // Put new members above webToolsHost, not below this line: a member added here would be
    // destroyed before the tool windows, which may still call back while they close. The host, the
    // preferences and the registry it refers to all stand higher and so outlive it.
    WebTools webTools { webToolsHost, *this, *m_preferences, actionRegistry };
};

// A plain global pointer that does not follow the window's lifetime by itself. Code that can run
// during start-up or shutdown must test it for null, and must not delete the window through it.
extern MainWindow* MainWindowObject;
