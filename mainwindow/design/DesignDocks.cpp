// The layers dock, tabbed with the operations library and kept in step with
// the layer events; the art library and shape properties docks, fed the
// window's selection, events, preferences and drops.

#include "mainwindow/design/DesignDocks.h"

#include "cnc/LayerUseCounts.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "core/Point2.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMode.h"
#include "editor/widgets/EditWindow.h"
#include "mainwindow/design/DesignCommands.h"
#include "project/ArtLibraries.h"
#include "shapes/Layer.h"
#include "ui/layers/LayersPanel.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui/widgets/docks/ArtBrowser.h"
#include "ui/widgets/docks/ShapePropertiesWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>

#include <utility>

namespace {

// Follows the layer events on their way to the window and leaves them to
// the window's own handling as well.
class LayerEventFollower : public QObject
{
public:
    // The window is the parent, so the filter lives as long as the window it watches. The panel is
    // held as a plain pointer and used unchecked.
    LayerEventFollower(QObject* window, LayersPanel* panel, std::function<void()> refresh)
        : QObject(window)
        , panel(panel)
        , refresh(std::move(refresh))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast to int lets the switch compare the event type with the LE_ ids, which are not
        // QEvent::Type names.
        switch (int(event->type())) {
        case LE_LAYERS_CHANGED:
        case LE_PROJECT_REPLACED:
        case LE_UNITS_CHANGED:
            refresh();
            break;
        case LE_LAYER_CHANGED:
            // An event of another class is skipped here. The argument is cast to Layer without a
            // check, so whoever sends LE_LAYER_CHANGED must put a Layer there.
            if (auto* arg = dynamic_cast<LaserEvent_Arg*>(event))
                panel->SyncLayer(static_cast<Layer*>(arg->arg));
            break;
        case LE_LAYER_SELECTED:
            panel->SyncLayer(panel->SelectedLayer());
            break;
        default:
            break;
        }
        // The base version returns false, and that is what lets the event travel on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    LayersPanel* panel;
    std::function<void()> refresh;
};

} // namespace

// Keeps references and builds nothing, so the window, the commands and the selection must outlive
// this object.
DesignDocks::DesignDocks(QMainWindow& window, DesignCommands& design, ShapeSelection& selection)
    : window(window)
    , design(design)
    , selection(selection)
{
}

// Meant to run once: a second call would install a second filter while the first went on feeding
// the earlier panel. The view is captured by reference for flashing, so it must stay alive as long
// as the panel can flash a layer.
QDockWidget* DesignDocks::BuildLayersPanel(EditWindow& view, QDockWidget* tabbedWith)
{
    layers = new LayersPanel(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, layers);
    window.tabifyDockWidget(tabbedWith, layers);
    layers->flashLayer = [&view](const Layer* layer, int ticks) { view.FlashLayer(layer, ticks); };
    window.installEventFilter(new LayerEventFollower(&window, layers, [this] { RefreshLayers(); }));
    // The filter sees just the events from now on, so the panel gets its first content here.
    RefreshLayers();
    return layers;
}

void DesignDocks::RefreshLayers()
{
    // The used layers are collected anew each time rather than adjusted, so the panel needs no
    // record of what changed.
    if (layers) layers->Refresh(CollectUsedLayers());
}

void DesignDocks::BuildLibraryDocks(const std::function<void(const char*, QDockWidget*, bool)>& add)
{
    art = new ArtBrowser(design, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, art);
    add("DockState_ArtBrowser", art, false);
    // The function reads the selection whenever the dock calls it, so the dock gets the current
    // shapes and not those of build time.
    properties = new ShapePropertiesWidget([this] { return selection.shapes; }, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, properties);
    add("DockState_ShapeProperties", properties, false);
    // Both start closed; the saved layout or the Window menu opens them.
    art->hide();
    properties->hide();
    // Libraries another program changed are read again when the window
    // comes to the front; the list then shows them anew.
    QPointer<ArtBrowser> browser(art);
    // The listener is kept outside this object and can outlast the dock. The guarded pointer turns
    // null when the dock is destroyed, and a later reload then does nothing.
    ArtLibraries::reloadListener() = [browser] {
        if (browser) browser->RefreshContent();
    };
    // The preferences were read before the docks were made.
    art->ReloadLibraries();
}

// Call this after BuildLibraryDocks, which makes the two docks whose own show and hide actions are
// added here.
void DesignDocks::AddToggles(QMenu* menu)
{
    menu->addAction(art->toggleViewAction());
    menu->addAction(properties->toggleViewAction());
}

void DesignDocks::ForwardEvent(QEvent* event)
{
    if (!properties) return;
    switch (unsigned(event->type())) {
    case LE_SELECTION_CHANGED:
    case LE_SHAPES_CHANGED:
        // The event is delivered at once and stays owned by the caller, so the dock has handled it
        // when this returns.
        QCoreApplication::sendEvent(properties, event);
        break;
    case LE_UNITS_CHANGED:
    case LE_CONTROL_UNITS_CHANGED:
        // A change of units leaves the selection alone, so the dock is marked for an update
        // instead of being sent the event.
        properties->markSelectionDirty();
        break;
    default:
        break;
    }
}

void DesignDocks::ShowProperties()
{
    if (!properties) return;
    properties->show();
    properties->raise();
}

bool DesignDocks::IsArtGraphicDrag(const QDropEvent* event) const
{
    // Qt's item views share this format for their drags, so the format alone proves little; the
    // drag's source must also be one of the library's graphic lists.
    return art && event->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))
        && art->IsGraphicList(art->dragSource(event));
}

// The result tells whether the drag was one of the library's, not whether something was pasted: if
// its data can't be read, the drop is still accepted and true is returned.
bool DesignDocks::DropArtGraphic(QDropEvent* event, const Point2& at)
{
    if (!IsArtGraphicDrag(event)) return false;
    QByteArray shapeList;
    if (art->DraggedShapeData(event->mimeData(), shapeList)) {
        float placement[2] = { 0.0f, 0.0f };
        design.PasteShapeList(shapeList, true, true, placement, at);
    }
    // The graphics list would take a move as leave to drop its own rows.
    event->setDropAction(Qt::CopyAction);
    // Plain accept keeps the copy action set above; acceptProposedAction would put the proposed
    // one back.
    event->accept();
    return true;
}

void DesignDocks::SetupOperationsList(OperationsView& list, QMenu& toolsMenu, QAction* after)
{
    operations = &list;
    list.setHost(&design);
    // The list is the action's parent, so the entry leaves the Tools menu when the list is
    // destroyed.
    auto* assistant = new QAction(QIcon(QStringLiteral(":/res/icons/vcarve-inlay-assistant.png")),
        QCoreApplication::translate("MainWindow", "V-Carve Inlay Assistant"), &list);
    assistant->setObjectName(QStringLiteral("actionVCarve_Inlay_Assistant"));
    QObject::connect(assistant, &QAction::triggered, &list, &OperationsView::RunInlayAssistant);
    QList<QAction*> entries = toolsMenu.actions();
    const qsizetype at = entries.indexOf(after);
    // Inserting before the entry that follows puts the assistant right behind the given one. With
    // entries A, B, C and after = B, the index is 1 and the assistant goes before C. If after is
    // C, or is not in the menu (index -1), the null pointer appends it at the end.
    toolsMenu.insertAction(at >= 0 && at + 1 < entries.size() ? entries[at + 1] : nullptr, assistant);
}

void DesignDocks::ResetOperationsList() const
{
    if (operations) operations->ResetList();
}

void DesignDocks::SyncOperationsListToolMode(int mode, QShortcut* leavePreview) const
{
    if (operations) {
        // Both checks are set on every call, so entering one mode clears the other's check and any
        // third mode clears both.
        operations->SetViewPathsChecked(mode == ToolMode_ToolpathViewer);
        operations->SetTroubleshootChecked(mode == ToolMode_TroubleShooter);
    }
    // This stands outside the test for the list, so the shortcut follows the mode even before the
    // list is set up.
    if (leavePreview) leavePreview->setEnabled(mode == ToolMode_ToolpathViewer);
}

CutSetting* DesignDocks::FocusedOperation() const
{
    return operations ? operations->SelectedOperation(true) : nullptr;
}

void DesignDocks::ForwardToOperationsList(OperationsView& list, QEvent* event)
{
    const unsigned type = unsigned(event->type());
    switch (type) {
    case LE_PROJECT_REPLACED:
    case LE_OPERATIONS_RELOAD:
    case LE_SELECTION_CHANGED:
    case LE_OPERATION_CHANGED:
    case LE_OPERATION_ADDED:
    case LE_OPERATION_REMOVED: {
        // An event without an argument is still passed on, with null in its place, unlike a layer
        // change in the filter above.
        const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(event);
        list.handleLaserEvent(type, withArg ? withArg->arg : nullptr);
        break;
    }
    case LE_DEVICES_CHANGED:
    case LE_RESET_DEVICE:
        // Device events refresh the columns alone and do not reach handleLaserEvent.
        list.UpdateColumns();
        break;
    case LE_CONTROL_UNITS_CHANGED:
        list.UpdateDepthUnits();
        break;
    default:
        break;
    }
}
