// The Show and Fade boxes of the layers panel and their undo steps.
#include "ui/widgets/LayerCheckBox.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/ShapeSelection.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The design view's selection, without the view.
class SelectionHost : public UndoSelectionHost
{
public:
    // Registers itself as the one current host, through which undo steps reach the selection, and
    // clears that again on destruction. Two hosts must not be alive together.
    SelectionHost() { UndoSelectionHost::SetCurrent(this); }
    ~SelectionHost() override { UndoSelectionHost::SetCurrent(nullptr); }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

// Swallows the application events the steps send.
class Receiver : public QObject
{
public:
    Receiver() { MainWindowReceiver = this; }
    ~Receiver() override { MainWindowReceiver = nullptr; }
    // Types from 1000 up are QEvent's user range; they count as handled, and the rest take the
    // normal path.
    bool event(QEvent* e) override { return e->type() >= QEvent::Type(1000) || QObject::event(e); }
};

// Two shapes lie on red and one on blue. Host and receiver are declared first, so they outlive the
// layers and shapes.
class LayerCheckBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UndoManager::Instance().Clear();
        for (Layer* layer : { &red, &blue })
            layer->hide = 0;
        a.SetLayer(&red);
        b.SetLayer(&red);
        c.SetLayer(&blue);
        host.selection.Set({ &a, &b, &c });
    }
    void TearDown() override
    {
        // The selection keeps plain pointers to the shapes, which are destroyed before the host,
        // so it is emptied here.
        host.selection.Clear();
        UndoManager::Instance().Clear();
    }

    Receiver receiver;
    SelectionHost host;
    Layer red, blue;
    PathShape a, b, c;
};

} // namespace

TEST_F(LayerCheckBoxTest, HidingALayerDropsItsShapesFromTheSelectionInOneStep)
{
    LayerCheckBox show(&red, LayerCheckBox::HideBox);
    // While this flag is set, a change of the box is taken as loading the row, not as a user's
    // action.
    show.updating = true;
    show.setChecked(true);
    show.updating = false;
    EXPECT_FALSE(UndoManager::Instance().CanUndo()) << "filling the row is no step";

    // The box shows visibility and the flag stores its opposite: unchecked gives hide = 1.
    show.setChecked(false);
    EXPECT_EQ(red.hide, 1);
    EXPECT_EQ(host.selection.shapes, QList<Shape*> { &c });
    UndoManager::Instance().Undo();
    EXPECT_EQ(red.hide, 0);
    EXPECT_EQ(host.selection.shapes, (QList<Shape*> { &a, &b, &c }));
    // A second step left here would mean that the user has to undo twice.
    EXPECT_FALSE(UndoManager::Instance().CanUndo()) << "flag and selection were one step";
    UndoManager::Instance().Redo();
    EXPECT_EQ(red.hide, 1);
    EXPECT_EQ(host.selection.shapes, QList<Shape*> { &c });
}

TEST_F(LayerCheckBoxTest, TheFadeBoxSetsTheFadeFlag)
{
    LayerCheckBox fade(&blue, LayerCheckBox::FadeBox);
    fade.setChecked(true);
    // Here the flag follows the box directly, and the faded layer's shape stays selected.
    EXPECT_EQ(blue.fade, 1);
    EXPECT_EQ(host.selection.shapes.size(), 3);
    UndoManager::Instance().Undo();
    EXPECT_EQ(blue.fade, 0);

    // A box without a layer does nothing.
    LayerCheckBox loose(nullptr, LayerCheckBox::HideBox);
    loose.setChecked(true);
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
}
