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
#include <QUrl>

#include <functional>
#include <memory>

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
class QMenu;
class QMimeData;
class QNumEdit;
class QNumEntry;
class QRadioButton;
class QShortcut;
class QToolButton;
class QXYControl;
class UndoNode;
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

    // ---- Pages, page tabs and the clipboard (MainWindowPages.cpp,
    // MainWindowClipboard.cpp).
public:
    void RebuildPageTabs();
    void UpdatePageTabsVisibility();
    void UpdatePageTabIconSize();
    void PromptRenamePage(int index);
    // The page menu of the tab at index; PageTabMenu runs it at a position.
    QMenu* MakePageTabMenu(int index, QWidget* parent);
    void CopySelection();
    void PasteClipboard(bool offset, bool useStoredPoint);
    void PasteMimeData(const QMimeData* data, const Point2& scenePoint, bool pointInView, bool offset,
                       float placement[2]);
    void PasteShapeList(const QByteArray& document, bool offset, bool pointInView, float placement[2],
                        const Point2& scenePoint);
    void DuplicateSelection(bool withOperations);
    // Set by the design view's context menu while it is open: a Paste from
    // it places at the global point where the menu was opened.
    void SetPasteTargetPoint(bool use, const QPoint& globalPoint);
    ShapeSelection& InternalClipboard() { return clipboard; }
    const QList<Shape*>& ModelClipList() const { return modelClipList; }
    // File URLs pasted from the clipboard, with the scene point of the paste.
    std::function<void(const QList<QUrl>& urls, const Point2& scenePoint)> openPastedUrls;
    // The project setup dialog; pageMode edits the current page's own setup.
    std::function<void(bool pageMode)> openProjectEditDialog;

signals:
    // The pages panel follows these: a page's thumbnail was rendered, and the
    // page tabs were turned off, so the panel must show.
    void pageThumbnailChanged(int page);
    void pagesPanelRequested();

public slots:
    void on_actionCopy_triggered();
    void on_actionCut_triggered();
    void on_actionPaste_triggered();
    void on_actionPaste_in_place_triggered();
    void on_actionDuplicate_triggered();
    void on_actionDuplicateWithOperations_triggered();
    void on_tbPages_currentChanged(int index);
    void OnPageTabDoubleClicked(int index);
    void OnPageTabContextMenu(const QPoint& position);
    void OnPageTabMoved(int from, int to);
    void on_btnAddPage_clicked();
    void on_btnDuplicatePage_clicked();
    void on_btnRemovePage_clicked();
    void on_btnPageSetup_clicked();
    void ScheduleThumbnailRefresh();
    void ProcessNextThumbnail();
    void RefreshLeavingPageThumbnail(int index);

private:
    void SetupPageTabs();
    void HandlePageEvent(unsigned type);
    void PushPageStep(UndoNode* step);
    bool AskRemovePage();
    void InsertPageAfterCurrent();
    void DuplicatePageAt(int index);
    void RemovePageAt(int index);
    void ScheduleStaleCurrentThumbnail();
    void ReleaseClipboards();

    // Set once the form's page tabs are set up; events may come before.
    bool pageTabsReady = false;
    bool pageTabsRebuilding = false;
    bool pageTabMoving = false;
    bool thumbnailRefreshScheduled = false;
    ShapeSelection clipboard { 1 };
    QList<Shape*> modelClipList;
    bool pasteAtStoredPoint = false;
    QPoint storedPastePoint;
    // ---- End of pages and clipboard.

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
