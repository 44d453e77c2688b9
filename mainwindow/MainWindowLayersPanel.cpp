// The layers dock: made with the other docks, tabbed with the operations
// list and library, and kept in step with the layer events.

#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "cnc/LayerUseCounts.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "editor/widgets/EditWindow.h"
#include "shapes/Layer.h"
#include "ui/layers/LayersPanel.h"
#include "ui/widgets/OperationsLibrary.h"

namespace {

// Follows the layer events on their way to the window and leaves them to
// the window's own handling as well.
class LayerEventFollower : public QObject
{
public:
    LayerEventFollower(QObject* window, LayersPanel* panel, std::function<void()> refresh)
        : QObject(window)
        , panel(panel)
        , refresh(std::move(refresh))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (int(event->type())) {
        case LE_LAYERS_CHANGED:
        case LE_PROJECT_REPLACED:
        case LE_UNITS_CHANGED:
            refresh();
            break;
        case LE_LAYER_CHANGED:
            if (auto* arg = dynamic_cast<LaserEvent_Arg*>(event))
                panel->SyncLayer(static_cast<Layer*>(arg->arg));
            break;
        case LE_LAYER_SELECTED:
            panel->SyncLayer(panel->SelectedLayer());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    LayersPanel* panel;
    std::function<void()> refresh;
};

} // namespace

QDockWidget* MainWindow::BuildLayersPanel()
{
    m_layersPanel = new LayersPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, m_layersPanel);
    tabifyDockWidget(m_operationsLibraryDock, m_layersPanel);
    m_layersPanel->flashLayer
        = [this](const Layer* layer, int ticks) { ui->ewEdit->FlashLayer(layer, ticks); };
    installEventFilter(new LayerEventFollower(this, m_layersPanel, [this] { RefreshLayersPanel(); }));
    RefreshLayersPanel();
    return m_layersPanel;
}

void MainWindow::RefreshLayersPanel()
{
    if (m_layersPanel) m_layersPanel->Refresh(CollectUsedLayers());
}
