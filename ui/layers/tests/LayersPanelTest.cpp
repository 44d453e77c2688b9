// The layers dock: rows, names, the Show and Fade boxes and the whole-list
// commands with their undo steps.
#include "ui/layers/LayersPanel.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LaserEvent_Arg.h"
#include "core/ShapeSelection.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "ui/widgets/LayerCheckBox.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>

namespace {

// Registers itself as the undo system's current selection host while it lives, so undo steps that
// change the selection act on a plain ShapeSelection the tests can read and set.
class SelectionHost : public UndoSelectionHost
{
public:
    SelectionHost() { UndoSelectionHost::SetCurrent(this); }
    ~SelectionHost() override { UndoSelectionHost::SetCurrent(nullptr); }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

// Answers the layer-changed events as the main window does: the row of the
// layer follows its flags.
class Receiver : public QObject
{
public:
    // The global receiver must point at this object before a test changes a layer, and is reset on
    // destruction so that it does not dangle between tests.
    Receiver() { MainWindowReceiver = this; }
    ~Receiver() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        // The event's argument is the changed Layer. The row is synced before the type is
        // recorded, so a test sees both effects once the event is delivered.
        if (e->type() == QEvent::Type(LE_LAYER_CHANGED) && panel)
            panel->SyncLayer(static_cast<Layer*>(static_cast<LaserEvent_Arg*>(e)->arg));
        // 1000 is QEvent::User, where application event types begin: those are recorded and
        // consumed here, while Qt's own events go on to QObject.
        if (e->type() >= QEvent::Type(1000)) {
            types.append(int(e->type()));
            return true;
        }
        return QObject::event(e);
    }
    LayersPanel* panel = nullptr;
    QList<int> types;
};

// Swaps 32 layers of its own into theApp for each test. The members are destroyed in reverse
// order, so the panel goes first, while the receiver, the host and the layers its rows point to
// still exist.
class LayersPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedLayers = theApp.layers;
        theApp.layers.clear();
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            // Indices 30 and 31 become the tool layers, whose labels are T1 and T2 instead of C30
            // and C31.
            layers[i].type = i >= 30 ? 2 : 0;
            theApp.layers.append(&layers[i]);
        }
        UndoManager::Instance().Clear();
        receiver.panel = &panel;
    }
    void TearDown() override
    {
        // The selection and the undo history are emptied before the application gets its own layer
        // list back, so neither carries over into the next test.
        host.selection.Clear();
        UndoManager::Instance().Clear();
        theApp.layers = savedLayers;
    }

    // Layers in use are those shapes refer to.
    void Use(std::initializer_list<int> indices)
    {
        // Use counts are only raised here, so layers from an earlier call stay in use until a test
        // sets their count back to 0.
        for (int i : indices)
            layers[i].useCount = 1;
        panel.Refresh(CollectUsed());
    }
    QList<Layer*> CollectUsed() const
    {
        // Rows follow the order of theApp.layers, not the order of the arguments: Use({ 3, 7, 30,
        // 31 }) puts layer 3 in row 0 and layer 31 in row 3.
        QList<Layer*> used;
        for (Layer* layer : theApp.layers)
            if (layer->useCount > 0) used.append(layer);
        return used;
    }
    // Looked up by object name, so renaming the tree in the form makes this return null.
    QTreeWidget* Tree() { return panel.findChild<QTreeWidget*>(QStringLiteral("treeLayers")); }
    QAction* Action(const char* name) { return panel.findChild<QAction*>(QString::fromLatin1(name)); }
    int UndoCount() const { return UndoManager::Instance().undoList.count; }

    QList<Layer*> savedLayers;
    std::array<Layer, 32> layers;
    SelectionHost host;
    Receiver receiver;
    LayersPanel panel;
};

} // namespace

TEST_F(LayersPanelTest, TheForm)
{
    EXPECT_EQ(panel.objectName(), QStringLiteral("LayersPanel"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Layers"));
    EXPECT_EQ(Tree()->columnCount(), 4);
    // The other tests rely on this column order when they pass bare numbers: 1 is Show, 2 is Fade
    // and 3 is Name.
    const QStringList headers = { "Layer", "Show", "Fade", "Name" };
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(Tree()->headerItem()->text(c), headers[c]);
    EXPECT_EQ(Tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(Tree()->rootIsDecorated());
    EXPECT_EQ(Action("actionInvert_visible_layers")->text(), QStringLiteral("Invert Visible Layers"));
}

TEST_F(LayersPanelTest, UnnamedLayersTakeTheirLabels)
{
    layers[3].name = QStringLiteral("Outline");
    Use({ 3, 7, 30, 31 });
    const QStringList expected = { "Outline", "C07", "T1", "T2" };
    ASSERT_EQ(Tree()->topLevelItemCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Tree()->topLevelItem(row)->text(3), expected[row]);
        EXPECT_EQ(Tree()->topLevelItem(row)->toolTip(3), expected[row]);
    }
    // The label is stored in the layer as its name, not just displayed, and doing so adds no undo
    // step.
    EXPECT_EQ(layers[7].name, QStringLiteral("C07"));
    EXPECT_EQ(layers[31].name, QStringLiteral("T2"));
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(LayersPanelTest, RenamingNeverMakesAStepAndEmptyRestores)
{
    Use({ 5 });
    QTreeWidgetItem* row = Tree()->topLevelItem(0);
    // Setting the text from code raises itemChanged just as an in-place edit does, so the rename
    // handler runs although the tree has no edit triggers.
    row->setText(3, QStringLiteral("Holes"));
    EXPECT_EQ(layers[5].name, QStringLiteral("Holes"));
    row->setText(3, QString());
    EXPECT_EQ(row->text(3), QStringLiteral("Holes"));
    EXPECT_EQ(layers[5].name, QStringLiteral("Holes"));
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(LayersPanelTest, TheBoxesFollowTheFlags)
{
    layers[2].hide = 1;
    layers[4].fade = 1;
    Use({ 2, 4 });
    // Show is the inverse of the hide flag, so hide = 1 gives an unchecked box, whereas Fade
    // matches its flag directly.
    EXPECT_FALSE(panel.Box(0, 1)->isChecked());
    EXPECT_FALSE(panel.Box(0, 2)->isChecked());
    EXPECT_TRUE(panel.Box(1, 1)->isChecked());
    EXPECT_TRUE(panel.Box(1, 2)->isChecked());
    EXPECT_EQ(UndoCount(), 0) << "filling the rows changes nothing";
}

TEST_F(LayersPanelTest, UndoingAFadeChangeFlipsItsBox)
{
    Use({ 1, 2 });
    LayerCheckBox* fade = panel.Box(1, 2);
    fade->setChecked(true);
    EXPECT_EQ(layers[2].fade, 1);
    EXPECT_EQ(UndoCount(), 1);
    // Undo resets the flag, the layer-changed event reaches the Receiver, and SyncLayer flips the
    // box. No event loop runs before the checks, so all of this must be done when Undo returns.
    UndoManager::Instance().Undo();
    EXPECT_EQ(layers[2].fade, 0);
    EXPECT_FALSE(fade->isChecked());
    UndoManager::Instance().Redo();
    EXPECT_TRUE(fade->isChecked());
    EXPECT_EQ(UndoCount(), 1) << "syncing the box is no new step";
}

TEST_F(LayersPanelTest, HidingALayerDeselectsItsShapesInTheSameStep)
{
    Use({ 1, 2 });
    PathShape a, b;
    a.SetLayer(&layers[1]);
    b.SetLayer(&layers[2]);
    host.selection.Set({ &a, &b });
    // Row 0 is layer 1, so only shape a leaves the selection. Hiding and deselecting share one
    // step, which is why a single Undo brings back both the flag and the selection, in its old
    // order.
    panel.Box(0, 1)->setChecked(false);
    EXPECT_EQ(layers[1].hide, 1);
    EXPECT_EQ(host.selection.shapes, QList<Shape*> { &b });
    EXPECT_EQ(UndoCount(), 1);
    UndoManager::Instance().Undo();
    EXPECT_EQ(layers[1].hide, 0);
    EXPECT_EQ(host.selection.shapes, (QList<Shape*> { &a, &b }));
    EXPECT_TRUE(panel.Box(0, 1)->isChecked());
    // The selection holds raw pointers to the shapes on this test's stack, so it is emptied before
    // they go out of scope.
    host.selection.Clear();
}

TEST_F(LayersPanelTest, WholeListCommands)
{
    Use({ 1, 2, 3 });
    PathShape a;
    a.SetLayer(&layers[2]);
    host.selection.Set({ &a });

    // All three layers start visible, so inverting hides them all and drops the shape on layer 2
    // from the selection.
    Action("actionInvert_visible_layers")->trigger();
    EXPECT_EQ(UndoCount(), 1) << "three layers and the selection, one step";
    for (int i : { 1, 2, 3 })
        EXPECT_EQ(layers[i].hide, 1) << i;
    EXPECT_TRUE(host.selection.shapes.isEmpty());

    // A command that changes no flag must not leave an empty step behind.
    Action("actionHide_all_layers")->trigger();
    EXPECT_EQ(UndoCount(), 1) << "everything was hidden already";

    Action("actionShow_all_layers")->trigger();
    EXPECT_EQ(UndoCount(), 2);
    for (int i : { 1, 2, 3 })
        EXPECT_EQ(layers[i].hide, 0) << i;
    EXPECT_TRUE(host.selection.shapes.isEmpty()) << "showing leaves the selection alone";

    // The first Undo takes back Show All, which hides the layers again. The second takes back the
    // inversion, which shows them and reselects the shape.
    UndoManager::Instance().Undo();
    UndoManager::Instance().Undo();
    for (int i : { 1, 2, 3 })
        EXPECT_EQ(layers[i].hide, 0) << i;
    EXPECT_EQ(host.selection.shapes, QList<Shape*> { &a });
    host.selection.Clear();
}

TEST_F(LayersPanelTest, SelectionAcrossRefreshes)
{
    Use({ 1, 2 });
    // Forgets the events raised so far, so that the check below proves the row selection itself
    // sent LE_LAYER_SELECTED.
    receiver.types.clear();
    Tree()->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(panel.SelectedLayer(), &layers[2]);
    EXPECT_TRUE(receiver.types.contains(LE_LAYER_SELECTED));
    panel.Refresh(CollectUsed());
    EXPECT_EQ(panel.SelectedLayer(), &layers[2]) << "kept while still in use";
    // Once layer 2 is out of use its row disappears, and the selection must become empty rather
    // than move to the remaining row.
    layers[2].useCount = 0;
    panel.Refresh(CollectUsed());
    EXPECT_EQ(panel.SelectedLayer(), nullptr);
    EXPECT_TRUE(Tree()->selectedItems().isEmpty());
    panel.SelectLayerRow(&layers[1]);
    EXPECT_EQ(panel.SelectedLayer(), &layers[1]);
}

TEST_F(LayersPanelTest, HeaderMenuOnlyOverShowWithRows)
{
    QList<int> menus;
    // Stands in for the modal menu, which would block the test, and records how many actions each
    // menu holds.
    panel.execMenu = [&](QMenu* menu, const QPoint&) { menus.append(int(menu->actions().size())); };
    QHeaderView* header = Tree()->header();
    panel.resize(400, 300);
    panel.show();
    const auto openAt = [&](int column) {
        // Two pixels inside the section's left edge, so the point falls in the wanted column.
        const QPoint p(header->sectionViewportPosition(column) + 2, 2);
        emit header->customContextMenuRequested(p);
    };
    openAt(1);
    EXPECT_TRUE(menus.isEmpty()) << "no layer in use: nothing opens";
    Use({ 1 });
    openAt(1);
    openAt(3);
    // The call without rows adds nothing. Over Show the menu has three actions, and over Name an
    // empty menu still reaches execMenu, hence { 3, 0 }.
    EXPECT_EQ(menus, (QList<int> { 3, 0 }));
}

TEST_F(LayersPanelTest, RightClickFlashesTheSelectedLayer)
{
    QList<QPair<const Layer*, int>> flashes;
    panel.flashLayer = [&](const Layer* layer, int ticks) { flashes.append({ layer, ticks }); };
    Use({ 6 });
    // Both right-clicks use the same point, so the different results come from the selection:
    // without one the callback gets null, afterwards it gets layer 6.
    emit Tree()->customContextMenuRequested(QPoint(5, 5));
    Tree()->topLevelItem(0)->setSelected(true);
    emit Tree()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(flashes, (QList<QPair<const Layer*, int>> { { nullptr, 10 }, { &layers[6], 10 } }));
}

TEST_F(LayersPanelTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    layers[3].name = QStringLiteral("Outline");
    layers[4].fade = 1;
    layers[30].hide = 1;
    Use({ 0, 3, 4, 7, 30 });
    panel.resize(400, 300);
    panel.show();
    Tree()->topLevelItem(1)->setSelected(true);
    // Lets pending layout and paint events run before the panel is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.grab().save(QDir(dir).filePath(QStringLiteral("layers_panel.png"))));
}
