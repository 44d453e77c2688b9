/*
 * Shows the layers as rows of a tree in a dock, with check boxes for showing and fading, and lets
 * the user rename them or switch their visibility together. Refresh rebuilds the rows from a list,
 * while SyncLayer updates the boxes of one existing row. The rows hold plain layer pointers that
 * the other methods read back by casting the tree items, so a Refresh has to follow when layers go
 * away. Visibility actions from the header menu go through the undo manager as one group; renames
 * are written straight to the layer.
 */
#include "ui/layers/LayersPanel.h"

#include "ui_LayersPanel.h"

#include "app/widgets/LayerIcons.h"
#include "cnc/LayerUseCounts.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "shapes/Layer.h"
#include "shapes/Shape.h"
#include "ui/widgets/LayerCheckBox.h"
#include "undo/UndoChangeLayer.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>

namespace {

// The values are the tree's column positions. They must match the order of the header labels, and
// the resize loops rely on them being consecutive.
enum Column
{
    IconColumn = 0,
    ShowColumn = 1,
    FadeColumn = 2,
    NameColumn = 3,
};

} // namespace

// Passing the tree to the base class appends the row and makes the tree its owner, so clear()
// deletes it. The casts elsewhere are unchecked and need every row to be of this type.
LayerTreeItem::LayerTreeItem(QTreeWidget* tree, Layer* layer)
    : QTreeWidgetItem(tree)
    , layer(layer)
{
}

LayersPanel::LayersPanel(QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::LayersPanel>())
{
    // Has to come first: it creates the tree and the actions, and connects the slots named
    // on_<object>_<signal>. Renaming such a slot silently breaks its connection.
    ui->setupUi(this);
    QTreeWidget* tree = ui->treeLayers;
    tree->setHeaderLabels({ QCoreApplication::translate("QObject", "Layer", "cut layer"),
        QCoreApplication::translate("QObject", "Show", "show layer?"),
        QCoreApplication::translate("QObject", "Fade", "fade layer?"),
        QCoreApplication::translate("QObject", "Name", "layer name") });
    tree->setColumnWidth(IconColumn, 30);
    tree->setColumnWidth(ShowColumn, 50);
    tree->setColumnWidth(FadeColumn, 50);
    tree->setColumnWidth(NameColumn, 120);
    // Without this policy the header never emits the signal connected below. The header is not an
    // object from the form, so its slot is connected by hand.
    tree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree->header(), &QHeaderView::customContextMenuRequested, this,
        &LayersPanel::layersHeader_customContextMenuRequested);
}

// Defined here because deleting the form through unique_ptr needs its complete type, which this
// file includes.
LayersPanel::~LayersPanel() = default;

// The name wins if there is one. Otherwise type 2 counts from index 30, so 30 gives T1, and other
// layers get two digits: index 5 gives C05.
QString LayersPanel::LayerLabel(const Layer& layer)
{
    if (!layer.name.isEmpty()) return layer.name;
    if (layer.type == 2) return QStringLiteral("T%1").arg(layer.index - 29);
    return QStringLiteral("C%1").arg(layer.index, 2, 10, QLatin1Char('0'));
}

// Icons follow the font and are half as wide again as high: a height of 16 gives 24 x 16.
void LayersPanel::UpdateIconSize()
{
    const int h = QFontMetrics(ui->treeLayers->font()).height();
    ui->treeLayers->setIconSize(QSize(int(1.5 * h), h));
}

void LayersPanel::Refresh(const QList<Layer*>& layers)
{
    // Must be read before clear(), which deletes the items. The pointer is only compared later, so
    // it does no harm if that layer is no longer in the list.
    Layer* remembered = SelectedLayer();
    QTreeWidget* tree = ui->treeLayers;
    tree->clear();
    UpdateIconSize();
    for (Layer* layer : layers) {
        // Null entries get no row, so a row number need not equal the position in the list.
        if (!layer) continue;
        auto* item = new LayerTreeItem(tree, layer);
        // Needed for editItem, which can't open an editor on an item without this flag.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setIcon(IconColumn, LayerIcon(layer->index));
        // Connected while this runs: a layer without a name takes its label.
        const QString label = LayerLabel(*layer);
        // The text change runs on_treeLayers_itemChanged, so an unnamed layer of index 5 has the
        // stored name C05 from here on.
        item->setText(NameColumn, label);
        item->setToolTip(NameColumn, label);
        AddLayerCheckBox(
            item, ShowColumn, tr("Enable/Disable showing this layer in the edit window"), !layer->hide);
        AddLayerCheckBox(item, FadeColumn, tr("Enable/Disable fading/dimming this layer in the edit window"),
            layer->fade != 0);
        // Selecting the row again also triggers the selection slot, so a refresh can send
        // LE_LAYER_SELECTED.
        if (layer == remembered) item->setSelected(true);
    }
    for (int column = IconColumn; column <= NameColumn; ++column)
        tree->resizeColumnToContents(column);
}

// The item must already be in the tree, because a widget can only be placed on an existing row.
// Any column other than ShowColumn gets a fade box.
void LayersPanel::AddLayerCheckBox(QTreeWidgetItem* item, int column, const QString& toolTip, bool checked)
{
    auto* layerItem = static_cast<LayerTreeItem*>(item);
    auto* box = new LayerCheckBox(
        layerItem->layer, column == ShowColumn ? LayerCheckBox::HideBox : LayerCheckBox::FadeBox);
    // The box sits in a holder so that the layout can centre it in the cell. Box() relies on this
    // nesting when it searches the holder's children.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(box);
    // Marks the change as coming from the panel rather than the user while the initial state is
    // set.
    box->updating = true;
    box->setChecked(checked);
    box->setText(QString());
    box->setToolTip(toolTip);
    // The tree takes ownership of the holder and, through it, of the box.
    ui->treeLayers->setItemWidget(item, column, holder);
    box->updating = false;
}

// Returns null for a row out of range or a cell without a widget, so callers have to check.
LayerCheckBox* LayersPanel::Box(int row, int column) const
{
    QTreeWidgetItem* item = ui->treeLayers->topLevelItem(row);
    QWidget* holder = item ? ui->treeLayers->itemWidget(item, column) : nullptr;
    return holder ? holder->findChild<LayerCheckBox*>() : nullptr;
}

Layer* LayersPanel::SelectedLayer() const
{
    const QList<QTreeWidgetItem*> selected = ui->treeLayers->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<LayerTreeItem*>(selected.first())->layer;
}

// Finds the row by comparing pointers and copies the layer's state into its boxes. The show box is
// the inverse of hide, and any fade value other than 0 counts as checked. The name text is not
// updated.
void LayersPanel::SyncLayer(Layer* layer)
{
    if (!layer) return;
    if (layer->index < 0) {
        qDebug() << "Found negative indexed cut item!";
        return;
    }
    QTreeWidget* tree = ui->treeLayers;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        if (static_cast<LayerTreeItem*>(tree->topLevelItem(row))->layer != layer) continue;
        if (LayerCheckBox* show = Box(row, ShowColumn)) {
            // Set around the change for the same reason as in AddLayerCheckBox, and cleared again
            // before the next box.
            show->updating = true;
            show->setChecked(!layer->hide);
            show->updating = false;
        }
        if (LayerCheckBox* fade = Box(row, FadeColumn)) {
            fade->updating = true;
            fade->setChecked(layer->fade != 0);
            fade->updating = false;
        }
        // Stops before the name column, whose width stays as it is.
        for (int column = IconColumn; column <= FadeColumn; ++column)
            tree->resizeColumnToContents(column);
        return;
    }
    qDebug() << "Unable to find item with given layer";
}

// Walks all rows, so the others are deselected as well. A null layer, or one without a row, leaves
// nothing selected.
void LayersPanel::SelectLayerRow(Layer* layer)
{
    QTreeWidget* tree = ui->treeLayers;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        item->setSelected(static_cast<LayerTreeItem*>(item)->layer == layer);
    }
}

// Reads the current hidden state, so it must run after the layer changes have been pushed. With
// three shapes selected and one hidden, it pushes a selection of the other two.
void LayersPanel::DeselectHiddenShapes()
{
    UndoSelectionHost* host = UndoSelectionHost::Current();
    if (!host) return;
    const QList<Shape*>& selected = host->Selection().shapes;
    if (selected.isEmpty()) return;
    QList<Shape*> shown;
    for (Shape* shape : selected)
        if (shape && !shape->IsHidden()) shown.append(shape);
    // Pushed only if something dropped out, which avoids an undo step without effect.
    if (shown.size() < selected.size()) UndoManager::Instance().Push(new UndoChangeSelection(shown));
}

void LayersPanel::on_treeLayers_itemSelectionChanged()
{
    sendLaserEvent(LE_LAYER_SELECTED);
}

void LayersPanel::layersHeader_customContextMenuRequested(const QPoint& point)
{
    QTreeWidget* tree = ui->treeLayers;
    if (tree->topLevelItemCount() == 0) return;
    auto* menu = new QMenu(this);
    // The three visibility actions are offered on the Show column alone. They belong to the form,
    // so deleting the menu leaves them intact.
    if (tree->header()->logicalIndexAt(point) == ShowColumn)
        menu->addActions(
            { ui->actionShow_all_layers, ui->actionHide_all_layers, ui->actionInvert_visible_layers });
    // A set execMenu replaces the blocking exec. It has to be finished with the menu when it
    // returns, because the menu is deleted right after.
    if (execMenu)
        execMenu(menu, QCursor::pos());
    else
        menu->exec(QCursor::pos());
    delete menu;
}

void LayersPanel::on_treeLayers_itemClicked(QTreeWidgetItem*, int)
{
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) sendLaserEvent(LE_SELECT_LAYER_SHAPES);
}

void LayersPanel::on_treeLayers_itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    // All columns carry the editable flag, so this check is what limits the double click to the
    // name.
    if (item && column == NameColumn) ui->treeLayers->editItem(item, column);
}

void LayersPanel::on_treeLayers_itemChanged(QTreeWidgetItem* item, int column)
{
    // Icon changes made by Refresh arrive here too and are dropped by the column check.
    if (!item || column != NameColumn) return;
    Layer* layer = static_cast<LayerTreeItem*>(item)->layer;
    if (!layer) return;
    // Putting the old name back changes the text and runs this slot once more; that second run
    // stores the same name and ends.
    const QString text = item->text(NameColumn);
    // Names are no undo step; an empty one would leave the row unlabelled.
    if (!text.isEmpty())
        layer->name = text;
    else
        item->setText(NameColumn, layer->name);
}

void LayersPanel::on_treeLayers_customContextMenuRequested(const QPoint&)
{
    // The clicked position is not used: the selected layer is passed, which is null when no row is
    // selected.
    if (flashLayer) flashLayer(SelectedLayer(), 10);
}

void LayersPanel::on_actionShow_all_layers_triggered()
{
    // The group turns all pushes up to EndGroup into a single undo step. Layers already shown are
    // skipped, and since showing can't hide a selected shape, the selection needs no check.
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(tr("Show all cut layers"));
    for (Layer* layer : CollectUsedLayers())
        if (layer->hide) history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Hide, false));
    history.EndGroup();
}

void LayersPanel::on_actionHide_all_layers_triggered()
{
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(tr("Hide all cut layers"));
    for (Layer* layer : CollectUsedLayers())
        if (!layer->hide) history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Hide, true));
    // Inside the group and after the layer changes, so that one undo brings back both the layers
    // and the selection.
    DeselectHiddenShapes();
    history.EndGroup();
}

void LayersPanel::on_actionInvert_visible_layers_triggered()
{
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(tr("Invert visible cut layers"));
    // Each collected layer changes, so no condition is needed. Running the action twice restores
    // the visibility, but shapes dropped from the selection stay unselected.
    for (Layer* layer : CollectUsedLayers())
        history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Hide, !layer->hide));
    DeselectHiddenShapes();
    history.EndGroup();
}
