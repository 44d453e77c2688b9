#pragma once

#include <QDockWidget>
#include <QList>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

class Layer;
class LayerCheckBox;
class QMenu;
class QTreeWidget;

namespace Ui {
class LayersPanel;
}

// One row of the layers panel.
class LayerTreeItem : public QTreeWidgetItem
{
public:
    LayerTreeItem(QTreeWidget* tree, Layer* layer);
    Layer* layer = nullptr; // not owned
};

// The dock that lists the layers in use: show or hide and fade each one in
// the design view (every change an undo step), rename it in place, select
// its shapes (Shift+click), flash them (right-click), and show, hide or
// invert all of them at once from the Show header's menu.
class LayersPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit LayersPanel(QWidget* parent = nullptr);
    ~LayersPanel() override;

    // Rebuilds the rows from the layers, in the given order.
    void Refresh(const QList<Layer*>& layers);
    Layer* SelectedLayer() const;
    // The row's boxes in line with the layer's flags.
    void SyncLayer(Layer* layer);
    // Selects the layer's row alone (the main window's answer to a
    // selection whose shapes share one layer).
    void SelectLayerRow(Layer* layer);
    void UpdateIconSize();
    // Drops the shapes that are hidden now from the selection, undoably.
    static void DeselectHiddenShapes();
    // The label of a layer: its name, else "C05" or, for the two tool layers, "T1".
    static QString LayerLabel(const Layer& layer);

    LayerCheckBox* Box(int row, int column) const;

    // The design view's flash of a layer's shapes (null: none); unset, the
    // right-click does nothing.
    std::function<void(const Layer* layer, int ticks)> flashLayer;
    // Runs the Show header's menu at the global point; unset, it runs modally.
    std::function<void(QMenu* menu, const QPoint& globalPoint)> execMenu;

private slots:
    void on_treeLayers_itemSelectionChanged();
    void layersHeader_customContextMenuRequested(const QPoint& point);
    void on_treeLayers_itemClicked(QTreeWidgetItem* item, int column);
    void on_treeLayers_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_treeLayers_itemChanged(QTreeWidgetItem* item, int column);
    void on_treeLayers_customContextMenuRequested(const QPoint& point);
    void on_actionShow_all_layers_triggered();
    void on_actionHide_all_layers_triggered();
    void on_actionInvert_visible_layers_triggered();

private:
    void AddLayerCheckBox(QTreeWidgetItem* item, int column, const QString& toolTip, bool checked);

    std::unique_ptr<Ui::LayersPanel> ui;
};
