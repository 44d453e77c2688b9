#pragma once

#include "core/ShapeSelection.h"
#include "editor/EditWindowHost.h"
#include "editor/ToolMainWindow.h"
#include "ui/common/MainWindowPanelHost.h"
#include "ui/widgets/OperationsLibraryHost.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

// Import and export.
#include "core/Alignment.h"
#include "core/Point2.h"
#include "mainwindow/ImportExportRules.h"
class BitmapShape;
class Layer;
class ModelShape;
class QImage;
class QMimeData;
class QProgressDialog;
class Translator;

class CNCControlDock;
class Core_WebToolsLoader;
class CutRegistry;
class EditWindow;
class FoldedButton;
class LayerTable;
class OperationsLibrary;
class PlanarArrangementCache;
class Preferences;
class Project;
class ProjectOperationsBinding;
class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QNumEdit;
class QNumEntry;
class QRadioButton;
class QShortcut;
class QToolButton;
class QXYControl;
namespace Ui {
class MainWindow;
}

// The program's main window: it builds the form with every action, menu,
// toolbar and dock, hosts the design view and its tools, owns the
// preferences record and the open project, and is the one receiver of
// application events. It switches the design view's tool mode, the edit and
// control layouts and the simple interface, and shows at most one modeless
// tool dialog at a time while the rest of the window is disabled.
class MainWindow : public QMainWindow,
                   public ToolMainWindow,
                   public EditWindowHost,
                   public MainWindowPanelHost,
                   public OperationsLibraryHost
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a project or imports a design file; reports its own errors.
    bool LoadProject(const QString& path, bool asProject, bool showNotes);

    Project* project() const { return m_project.get(); }
    EditWindow* editWindow() const;
    // The "Move" dock with the machine control panel.
    CNCControlDock* controlDock() const { return m_controlDock; }
    OperationsLibrary* operationsLibraryDock() const { return m_operationsLibraryDock; }

    // A short message in the status bar; highlight draws attention to it.
    void ShowHighlitMessage(const QString& text, bool highlight);

    // Clears the process-wide pointers to the window, so that nothing posts
    // to it any more; the window itself lives on until it is destroyed.
    static void ClearGlobalPointers();

    // The window title: the program title, and the profile's name when the
    // program does not run on the core profile.
    static QString MakeWindowTitle();

    // Tool modes (ToolMode numbers). SetToolMode is the only way the window
    // changes the design view's tool; SyncToolActions checks the action of
    // the current mode and unchecks every other tool action.
    void SetToolMode(int mode) override;
    void SyncToolActions();
    int ToolMode() const { return currentToolMode; }
    // Above 0 the tick returns to the selection tool after this idle time.
    int ToolIdleTimeoutMs() const { return toolIdleTimeoutMs; }
    void ShowToolOptionField(bool shown);

    // Edit and control layouts; without a device both show the critical
    // message "No device selected" and change nothing.
    void SetControlMode(bool control);
    bool ControlMode() const { return controlMode; }
    void ApplySimpleMode(bool simple);

    // A modeless tool dialog: the rest of the window's direct children are
    // disabled until it closes, except those in allowed. Only the children
    // this disabled are enabled again, and a second tool closes the first
    // (its callback runs) before it opens.
    void OpenModelessTool(QWidget* dialog, const QList<QWidget*>& allowed, std::function<void(int result)> closed);
    QWidget* ModelessTool() const { return modelessTool; }
    // Makes the measure (30) and troubleshooter (28) windows; null leaves
    // the mode without its window.
    std::function<QDialog*(int mode, QWidget* parent)> makeToolWindow;

    void StartAutoSaveTimer();
    void StopAutoSaveTimer();
    bool AutoSaveTimerRunning() const { return autoSaveTimerId != 0; }

    // The widgets the construction adds to the form, by role.
    QToolButton* ShapeButton() const { return shapeButton; }
    QToolButton* DrawButton() const { return drawButton; }
    QToolButton* BooleanButton() const { return booleanButton; }
    QToolButton* CornerButton() const { return cornerButton; }
    const QList<FoldedButton*>& FoldedButtons() const { return foldedButtons; }
    QXYControl* PositionFields() const { return positionFields; }
    QXYControl* SizeFields() const { return sizeFields; }
    QXYControl* ScaleFields() const { return scaleFields; }
    QNumEdit* RotateField() const { return rotateField; }
    QLabel* ToolOptionLabel() const { return toolOptionLabel; }
    QNumEntry* ToolOptionField() const { return toolOptionField; }
    QByteArray DefaultWindowState() const { return defaultWindowState; }

    // The texts the tools hand in with "{ctrl}", "{shift}" and "{alt}" in the
    // platform's key names.
    static QString ExpandKeyNames(QString text);

    // Every text, tool tip and default shortcut of the form again, in the
    // current language; the user's hotkeys must be applied afterwards.
    void retranslateUi();

    // The kept web-tools list (not owned); its downloads rebuild the Web
    // Tools menu while the window exists.
    void SetWebTools(Core_WebToolsLoader* loader);

    // UndoSelectionHost.
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override;
    void FinishViewEdit() override;
    void SetCurrentLayer(int index) override;
    void SetCurrentTextFont(const KXFont& font) override;

    // ToolMainWindow.
    Point2 ProjectOriginOffset() const override;
    qreal DevicePixelRatio() const override;
    void ShowHighlitMessage(const QString& text, int style) override;
    void SetTextEditing(bool on) override;
    bool ModelessToolOpen() const override { return modelessTool != nullptr; }
    void ShowModelessTool(QWidget* dialog, QWidget* attachedTo, std::function<void()> closed) override;
    void ShowToolOption(bool show) override { ShowToolOptionField(show); }
    float ToolOptionValue() const override;
    void AddToolToolBar(QToolBar* toolBar) override;
    void OpenBarCodeEditor(BarCodeShape* shape) override;
    void OpenBrailleEditor(BrailleShape* shape) override;
    TextShape* CreateTextShape() override;
    void SetTextOptionsShape(TextShape* text, bool undoable) override;
    void MarkFontRecent(const KXFont& font) override;
    void ShowEditTextDialog() override;
    void EditBraille() override;
    void RotateSelection(float radians) override;

    // EditWindowHost.
    void UpdateSelectionInfo() override;
    void DeleteSelection(bool cut) override;
    void FrameSelection() override;
    void ShowCursorReadout(const QString& text) override;
    void ApplyToolButtonSize(int size, QToolBar* toolBar) override;
    bool TickSuspended() const override { return tickSuspended; }
    void SetBackgroundCaptureSaveEnabled(bool enabled) override;
    CutSetting* FocusedOperation() const override;

    // MainWindowPanelHost.
    UserDeviceDef* lastLoadedProfileDevice() const override { return nullptr; }
    void EnableJobControls(bool enable) override;
    void setJobPanelHoming(bool homing) override { jobPanelHoming = homing; }

    // OperationsLibraryHost.
    QList<Shape*> selectedShapes() const override;
    CutSetting* firstSelectedOperation() const override;
    bool editOperation(CutSetting* operation, QWidget* parent) override;

public slots:
    void SetupWebTools();
    void ClearHighlitMessage_Slot() override;
    void ToggleControlOrEditMode();
    void SetUIToControl() { SetControlMode(true); }
    void SetUIToEdit() { SetControlMode(false); }

    // Commands the tools start; the selection commands come with the
    // arrangement commands.
    void on_actionEditText_triggered() override;
    void on_actionEdit_BarCode_triggered() override;
    void on_actionEdit_Model_3D_triggered() override;
    void on_actionAlign_Bottom_triggered() override;
    void on_actionAlign_Vertical_Centers_triggered() override;
    void on_actionAlign_Horizontal_Centers_triggered() override;
    void on_actionFlip_Horizontal_triggered() override;
    void on_actionAlign_Left_triggered() override;
    void on_actionMove_to_Page_Center_triggered() override;
    void on_actionAlign_Right_triggered() override;
    void on_actionAlign_Top_triggered() override;
    void on_actionFlip_Vertical_triggered() override;

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private slots:
    // Tool slots.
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

    // View and print.
    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionZoom_to_Page_triggered();
    void on_actionFrame_Selection_triggered();
    void on_actionPrint_triggered();
    void on_actionPrint_Color_triggered();

    void on_actionTool_Library_triggered();

    void ShowMove_Clicked(bool checked);
    void ShowScale_Clicked(bool checked);
    void ShowRotate_Clicked(bool checked);
    void ShowShear_Clicked(bool checked);

    void modeless_closed(int result);

    // ---- Import and export of design files, pictures and preferences
    //      (MainWindowImport.cpp, MainWindowExport.cpp).
public:
    // One file into the current page. undoable false adds without history
    // (a design file opened as a project); noProjectQuestion skips the
    // question for a project file into an empty project. False when nothing
    // was imported.
    bool ImportFile(const QString& path, const Point2& position, bool undoable, bool noProjectQuestion,
                    ALIGN_H alignH, ALIGN_V alignV);
    // One file read into one new shape that the caller owns; null when it
    // failed (the user has been told).
    Shape* ImportFileShapes(const QString& path, const Point2& position, bool place, ALIGN_H alignH, ALIGN_V alignV);
    // The layers of one board; true when at least one file imported something.
    bool ImportPcbFiles(const QStringList& paths, const Point2& position);
    // True when the data held only local files forming one board, which were imported.
    bool ImportDroppedPcbFiles(const QMimeData* data, const Point2& position);
    // The pages of a project of two pages or more, added to this one.
    bool ImportProjectPages(const QString& path, bool undoable);
    // Offers to fit the stock to all shapes, with a margin the user gives.
    void AskResizeStockToArt();
    // Without asking: every shape moves to (margin, margin) and the stock fits them.
    void ResizeStockToArt(float margin);
    // One image file, empty when cancelled.
    QString AskImageFile();
    // Moves the shape's anchor onto the point, unless Shift is held.
    void PlaceShapeAtAnchor(Shape* shape, const Point2& point, ALIGN_H h, ALIGN_V v);
    // Writes a picture in the format its suffix names; asks for the path when empty.
    void SaveImageFile(const QImage& image, QString path);
    // A new bitmap of the model's depth map with the model's transform; null
    // when the model has none. Installed as the toolpath builder's hook.
    static BitmapShape* MakeDepthMapBitmap(ModelShape* model, Layer* layer, CutSetting* operation, bool attach);
    Point2 ViewCentre() const;

    // The 3-D model import wizard and the PCB import window are installed
    // here; while they are null, those files are refused with a message.
    // The wizard may set the grouping override: 1 keeps the group, 2 dissolves it.
    std::function<Shape*(Translator& translator, const char* data, size_t size, int& groupingOverride)>
        runModelImport;
    std::function<bool(const QStringList& paths, QList<PcbImportFile>& files)> runPcbImport;
    // Whether Shift is held; null asks the keyboard.
    std::function<bool()> shiftHeld;

private slots:
    void on_actionImport_triggered();
    void on_actionExport_triggered();
    void on_actionExport_Prefs_triggered();

private:
    Shape* ImportMeshFile(Translator& translator, const char* data, size_t size);
    void ShowFormatNotYetImportable(const QString& kind);
    void WarnIfOutsideWorkspace(Shape* shape, const QString& fileName);
    // 0: the preference decides whether an imported group stays; 1 keeps, 2 dissolves.
    int importGroupingOverride = 0;
    struct ImportBatch
    {
        QProgressDialog* dialog = nullptr;
        int index = 0;
        int count = 0;
        int layerOverride = -1;
    } importBatch;
    // ---- End of import and export.

private:
    // Construction steps, in their order.
    void BuildToolButtons();
    void BuildFoldedButtons();
    void BuildToolOptionField();
    void BuildDocks();
    void BuildWindowMenu();
    void BuildViewShortcuts();
    void BuildNumericToolbar();
    void BuildStatusBar();

    // The window's project replaced by another, its operations with it.
    void AdoptProject(std::unique_ptr<Project> project);
    // The machine-control object and the "Move" dock over it.
    void SetupMachineControl();
    // A tool slot: the action becomes the current one of its button first.
    void SelectTool(int mode, QToolButton* button, QAction* action);
    void EnableEditActions(bool enabled);

    std::unique_ptr<Ui::MainWindow> ui;

    bool modeToggleWhileBusy = false;
    bool controlMode = false;
    QByteArray editModeState;
    QAction* fullNestAction = nullptr;
    int currentToolMode = 1;
    QElapsedTimer toolIdleTimer;
    int toolIdleTimeoutMs = 0;
    int tickTimerId = 0;
    int autoSaveTimerId = 0;
    qint64 autoSaveStart = 0;

    ShapeSelection selection { 0 };

    QLabel* cursorReadout = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* modeIndicator = nullptr;
    QCheckBox* showMoveBox = nullptr;
    QCheckBox* showRotateBox = nullptr;
    QCheckBox* showSizeBox = nullptr;
    QCheckBox* showShearBox = nullptr;
    QXYControl* sizeFields = nullptr;
    QXYControl* scaleFields = nullptr;
    QXYControl* positionFields = nullptr;
    QWidget* originWidget = nullptr;
    QRadioButton* unitsMmButton = nullptr;
    QRadioButton* unitsInButton = nullptr;
    QNumEdit* rotateField = nullptr;
    QWidget* textOptions = nullptr;

    bool initialising = true;
    bool tickSuspended = false;
    bool jobPanelHoming = false;
    bool ownsGlyphRenderer = false;
    QByteArray defaultWindowState;

    QLabel* toolOptionLabel = nullptr;
    QNumEntry* toolOptionField = nullptr;
    QAction* toolOptionLabelAction = nullptr;
    QAction* toolOptionFieldAction = nullptr;
    QShortcut* f1Shortcut = nullptr;
    QShortcut* f3Shortcut = nullptr;
    QToolButton* shapeButton = nullptr;
    QToolButton* drawButton = nullptr;
    QToolButton* booleanButton = nullptr;
    QToolButton* cornerButton = nullptr;
    QList<FoldedButton*> foldedButtons;

    // The open modeless tool, the children it disabled and its callback.
    QPointer<QWidget> modelessTool;
    QList<QPointer<QWidget>> modelessDisabled;
    std::function<void(int)> modelessClosedCallback;
    int savedToolMode = 1;

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<LayerTable> m_layers;
    std::unique_ptr<CutRegistry> m_registry;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<ProjectOperationsBinding> m_operations;
    std::unique_ptr<PlanarArrangementCache> m_arrangementCache;
    CNCControlDock* m_controlDock = nullptr;
    OperationsLibrary* m_operationsLibraryDock = nullptr;
    Core_WebToolsLoader* m_webTools = nullptr;
};

extern MainWindow* MainWindowObject;
