#pragma once

#include <functional>

class ArtBrowser;
class CutSetting;
class DesignCommands;
class EditWindow;
class LayersPanel;
class OperationsView;
class QAction;
class QDockWidget;
class QDropEvent;
class QEvent;
class QMainWindow;
class QMenu;
class QShortcut;
class ShapePropertiesWidget;
class ShapeSelection;
struct Point2;

// The design side's docks of the main window: the layers dock, the art
// library and the shape properties dock. They are built with the window's
// other docks, follow its layer, selection and unit events, and take the art
// library's graphics dropped onto the window. Until they are built every
// call finds no dock and does nothing.
class DesignDocks
{
public:
    DesignDocks(QMainWindow& window, DesignCommands& design, ShapeSelection& selection);

    // The layers dock, tabbed with tabbedWith; it flashes a layer in the
    // view and follows the layer events on their way to the window.
    QDockWidget* BuildLayersPanel(EditWindow& view, QDockWidget* tabbedWith);
    // The art library and shape properties docks, registered through add
    // (key, dock, shown by default); both start closed.
    void BuildLibraryDocks(const std::function<void(const char*, QDockWidget*, bool)>& add);
    void AddToggles(QMenu* menu);
    // The operations list with the design commands as its host; the V-Carve
    // Inlay assistant, which the list owns and runs, also enters the Tools
    // menu after the entry.
    void SetupOperationsList(OperationsView& list, QMenu& toolsMenu, QAction* after);
    // The list's rows point at the operations: they go before the operations do.
    void ResetOperationsList() const;
    // The list's view-paths and troubleshoot checks, and the preview's leave
    // key, follow the tool mode.
    void SyncOperationsListToolMode(int mode, QShortcut* leavePreview) const;
    // The operation the design view highlights: the list's, while it has the focus.
    CutSetting* FocusedOperation() const;

    // The selection, shape and unit events for the shape properties dock.
    void ForwardEvent(QEvent* event);
    // The project, selection, operation, device and unit events for the
    // operations list, which takes them also before it has its host.
    static void ForwardToOperationsList(OperationsView& list, QEvent* event);
    // Show Properties: the properties dock shown and raised.
    void ShowProperties();

    bool IsArtGraphicDrag(const QDropEvent* event) const;
    // A graphic dragged from the art library, pasted centred on the point.
    bool DropArtGraphic(QDropEvent* event, const Point2& at);

    LayersPanel* Layers() const { return layers; }
    ArtBrowser* Art() const { return art; }
    ShapePropertiesWidget* Properties() const { return properties; }

private:
    void RefreshLayers();

    QMainWindow& window;
    DesignCommands& design;
    ShapeSelection& selection;
    LayersPanel* layers = nullptr;
    ArtBrowser* art = nullptr;
    ShapePropertiesWidget* properties = nullptr;
    OperationsView* operations = nullptr;
};
