#pragma once

#include "core/ToolModel.h"
#include "core/UnitInfo.h"
#include "core/WorkArea.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <atomic>

class AppApiManager;
class ArtLibrary;
class Connection;
class Core_Theme;
class CutRegistry;
class CutSetting;
class Layer;
class OperationsLibraryFile;
class PendantApiManager;
class PerDeviceAppApiManager;
class Preferences;
class Project;
class Protocol;
class RestBridge;
class TelemetryStore;
class UiStyle;
class UndoManager;
class UserDeviceDef;
class cncToolLibrary;

// Facts about the design-view selection, rewritten whole by
// ShapeSelection::UpdateInfo after every selection change and read by the
// main window's action update and the tools in between. "Last" is the last
// shape of the selection list. The values below are those of the empty
// selection.
struct SelectionInfo
{
    bool AnySelected = false;
    bool MultipleSelected = false;
    bool MoreThanTwoSelected = false;
    // The last shape is a path of two vertices joined by one straight line.
    bool LastIsStraightLine = false;
    // Every shape is a source of one and the same array.
    bool AllInOneArray = true;
    // Every shape is locked or is a text set along a path.
    bool NothingMovable = true;
    bool AnyLocked = false;
    bool AnyUnlocked = false;
    bool AnyBitmap = false;
    int MovableCount = 0;
    // Different arrays the shapes are sources of.
    int ArrayCount = 0;
    // Selected nodes that are still valid (ValidNodeReferences).
    int SelectedNodeCount = 0;
    bool UngroupPossible = false;
    bool ConvertToPathPossible = false;
    bool AnyNonBitmap = false;
    bool NoGroupOrBitmap = false;
    bool AllBitmaps = true;
    bool RefreshImagePossible = false;
    bool ReplaceImagePossible = false;
    bool ReplaceImageToFitPossible = false;
    bool JoinPossible = false;
    bool AnyOpenPath = false;
    bool ApplyPathToTextPossible = false;
    bool CopyAlongPathPossible = false;
    bool WeldPossible = true;
    bool BooleanPossible = false;
    bool CutShapesPossible = false;
    bool TangentCirclesPossible = false;
    bool ShapeMakerPossible = false;

    bool operator==(const SelectionInfo&) const = default;
};

// The design view's debug drawing, switched from the main window's debug
// menu. The three details act only while enabled is set.
struct DrawingDebug
{
    bool enabled = false;
    bool bezierPoints = false;
    bool boundingBoxes = false;
    bool closingPrimitives = false;
};

// The one record of the application's shared state. Pointer members only
// refer to objects owned elsewhere; the objects of higher libraries that the
// record conceptually embeds are created by those libraries before main() and
// published here.
class AppContext
{
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Entry index of layers; entry 0 for an index of 32 or more, null when the
    // entry does not exist.
    Layer* GetCutSetting(int index) const;
    Layer* GetCurrentCutSetting() const;

    SelectionInfo selectionInfo;
    qint32 currentLayerIndex = -1;
    Project* project = nullptr;
    Preferences* preferences = nullptr;
    QString settingsDir;
    UserDeviceDef* currentDevice = nullptr;
    QString currentDeviceGuid;
    QList<CutSetting*> fiberOperationsA;
    QList<CutSetting*> fiberOperationsB;
    QList<QIcon> layerIconsA;
    QList<QIcon> layerIconsB;
    QList<Layer*> layers;
    Connection* connection = nullptr;
    Protocol* protocol = nullptr;
    std::atomic<qint32> streamLine { 0 };
    qint32 runType = 0;
    CutRegistry* cutRegistry = nullptr; // published by its library
    ToolModel toolModel;
    UnitInfo deviceUnits;
    UnitInfo controlUnits;
    UnitInfo designUnits;
    UndoManager* undoManager = nullptr; // published by its library
    TelemetryStore* telemetryStore = nullptr; // published by its library
    WorkArea workArea;
    QList<ArtLibrary*> artLibraries;
    RestBridge* restBridge = nullptr;
    AppApiManager* appApiManager = nullptr;
    PendantApiManager* pendantApiManager = nullptr;
    PerDeviceAppApiManager* perDeviceAppApiManager = nullptr;
    Core_Theme* theme = nullptr; // published by its library
    UiStyle* uiStyle = nullptr; // published by its library
    bool releaseMode = false;
    DrawingDebug drawingDebug;
    bool mainWindowClosing = false;
    cncToolLibrary* toolLibrary = nullptr; // published by its library
    // The libraries open in the Operations Library dock, in its order; the
    // dock owns them and keeps this list in step.
    QList<OperationsLibraryFile*> operationsLibraries;
};

class Core_Docs;
class Core_MachineControl;
class EditWindow;
class FontRegistry;
class HotkeyManager;
class MainWindow;
class QWidget;
class PlanarArrangementCache;
class ShxFontLibrary;

// Process-wide objects of the same start-up unit. The main-window receiver of
// application events, MainWindowReceiver, sits with the event delivery.
// The main window is held as a widget so that libraries below the shell can
// parent dialogs to it; the shell casts back where it needs its own type.
extern QWidget* MainWindowWidget;
extern EditWindow* CurrentEditWindow;
// Objects of higher libraries, created and published there.
extern PlanarArrangementCache* ThePlanarArrangementCache;
extern ShxFontLibrary* TheShxFontLibrary;
extern FontRegistry* TheFontRegistry;
extern HotkeyManager* TheHotkeyTable;
extern Core_Docs* TheDocs;
// The one machine-control object; null before the main window made it and
// after it is gone.
extern Core_MachineControl* TheMachineControl;
// The settings profile in use.
extern QString ProfileKey;
extern QString ProfileName;
extern QString ProfileIcon;
extern bool ProfileIsCore;
// Set up and cleared by the main window.
extern void* PanelStateA;
extern void* PanelStateB;
extern void* ModelWizardSupport;
// While the operation editor is open the REST interface refuses operation updates.
extern bool CutEditorOpen;
// The text of the device's last "error:" or "ALARM:" message until the user
// dismisses it; empty while none is pending. Probing and other machine
// actions refuse to start while it is set.
extern QString LastDeviceAlarm;

// Constructed before any other object of the program's static initialisation
// and destroyed after all of them.
extern AppContext theApp;
