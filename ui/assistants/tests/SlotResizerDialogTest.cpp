// Slot resizing over notched outlines: what the dialog refuses and reports,
// Apply and OK each committing their own step, and the values kept for the
// next opening.
#include "ui/assistants/SlotResizerDialog.h"

#include "AssistantTestSupport.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

class SlotResizer : public AssistantFixture
{
protected:
    void TearDown() override
    {
        // The dialog holds pointers to the fixture's shapes, so it is destroyed before them.
        dialog.reset();
        AssistantFixture::TearDown();
    }
    // A 20 x 20 outline with a notch down from its top edge, 5 wide and
    // `depth` deep: a slot-depth feature for that thickness.
    PathShape* AddNotched(float depth)
    {
        return AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 12.5f, 20 }, { 12.5f, 20 - depth },
                               { 7.5f, 20 - depth }, { 7.5f, 20 }, { 0, 20 } },
            true);
    }
    // Vertex 4 is the right end of the notch's floor: at depth 2 it lies at y = 18, and 20 - 18 =
    // 2. This counts on the outline keeping its vertex order when it is resized.
    static float NotchDepth(Shape* s)
    {
        const QList<Vert>& v = s->GetPath()->verts();
        return 20.0f - v[4].pos.y;
    }
    void Open(const QList<Shape*>& selection)
    {
        dialog = std::make_unique<SlotResizerDialog>();
        // The shapes are handed over before show(), because the first show is what searches them.
        dialog->setShapes(selection);
        dialog->show();
    }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }
    QString Status() const { return Child<QLabel>("lblStatus")->text(); }

    std::unique_ptr<SlotResizerDialog> dialog;
};

} // namespace

TEST_F(SlotResizer, ReportsWhatItCannotResize)
{
    auto* group = new GroupShape;
    Add(group);
    RectShape* locked = AddRect(50, 50, 2, 10);
    // The lock alone keeps this rectangle out; it is then reported under the line for shapes that
    // are neither paths nor rectangles.
    locked->SetFlag(Shape::Locked, true);
    PathShape* open = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    const QString head = QStringLiteral("Your selection contains the following unsupported items:\n");
    const struct
    {
        QList<Shape*> selection;
        QString status;
        // What the dialog goes on to work with. An open path is reported and still taken, while
        // groups and locked shapes are left out.
        QList<Shape*> taken;
    } cases[] = {
        { { group }, head + QStringLiteral("- Grouped shapes\n"), {} },
        { { locked }, head + QStringLiteral("- Shapes that are not paths or rectangles\n"), {} },
        { { open }, head + QStringLiteral("- Shapes that are not closed\n"), { open } },
        { { open, group, locked },
            head
                + QStringLiteral("- Grouped shapes\n- Shapes that are not paths or rectangles\n"
                                 "- Shapes that are not closed\n"),
            { open } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        Open(c.selection);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(dialog->workingShapes(), c.taken);
        // The engine has to hold the same shapes, in the same order, as the dialog's working set.
        EXPECT_EQ(dialog->engine().shapes, c.taken);
    }
    PathShape* closed = AddNotched(2);
    Open({ closed });
    EXPECT_TRUE(Status().isEmpty());
}

TEST_F(SlotResizer, ApplyThenOkCommitTwiceAndAnUnchangedOkNothing)
{
    PathShape* notched = AddNotched(2.0f);
    Open({ notched });
    // The old size has to match the notch's depth for it to be found; the new size does not decide
    // that.
    Child<QDoubleSpinBox>("sbOldSize")->setValue(2.0);
    Child<QDoubleSpinBox>("sbNewSize")->setValue(3.0);
    ASSERT_EQ(dialog->Preview()->ends.size(), 1);
    EXPECT_FLOAT_EQ(dialog->Preview()->newThickness, 3.0f);

    Child<QPushButton>("pbApply")->click();
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Resize Slots"));
    ASSERT_EQ(dialog->workingShapes().size(), 1);
    Shape* resized = dialog->workingShapes().first();
    // The resize makes a new shape and the working set now points to it, so later steps use this
    // pointer and not the one first selected.
    EXPECT_NE(resized, notched);
    EXPECT_NEAR(NotchDepth(resized), 3.0f, 1e-4);
    // The notch is 3 deep now and no longer matches the old size of 2, so there is nothing left to
    // find.
    EXPECT_TRUE(dialog->Preview()->ends.isEmpty());

    // An Apply with nothing to change keeps the working set.
    Child<QPushButton>("pbApply")->click();
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(dialog->workingShapes(), QList<Shape*> { resized });

    // The old size is moved up to the notch's present depth, otherwise the next step would find
    // nothing to resize.
    Child<QDoubleSpinBox>("sbOldSize")->setValue(3.0);
    Child<QDoubleSpinBox>("sbNewSize")->setValue(4.0);
    dialog->accept();
    dialog->Apply();
    // accept() and the Apply() after it add one undo step between them, not two.
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_NEAR(NotchDepth(dialog->engine().shapes.first()), 4.0f, 1e-4);

    // The notch is 4 deep and the old size still 3, so no slot matches and no empty step is added.
    dialog->Apply();
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(SlotResizer, ModesAndTheLastValuesReturn)
{
    PathShape* notched = AddNotched(2.0f);
    Open({ notched });
    Child<QDoubleSpinBox>("sbOldSize")->setValue(2.0);
    Child<QDoubleSpinBox>("sbNewSize")->setValue(3.5);
    Child<QDoubleSpinBox>("sbTolerance")->setValue(0.2);
    EXPECT_EQ(dialog->Preview()->ends.size(), 1);
    EXPECT_EQ(dialog->Preview()->mode, int(SlotFinder::SlotDepth));
    Child<QRadioButton>("rbTabHeight")->click();
    // The preview follows the mode at once. The notch is a slot and not a tab, so the same sizes
    // find nothing here.
    EXPECT_EQ(dialog->Preview()->mode, int(SlotFinder::TabHeight));
    EXPECT_TRUE(dialog->Preview()->ends.isEmpty());
    // Closed without Apply or OK: the values typed are kept for the next dialog all the same, and
    // the undo count below stays 0.
    dialog.reset();

    Open({ notched });
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("sbOldSize")->value(), 2.0);
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("sbNewSize")->value(), 3.5);
    // 0.2 has no exact binary form, so this check leaves room for rounding, which 2.0 and 3.5 do
    // not need.
    EXPECT_NEAR(Child<QDoubleSpinBox>("sbTolerance")->value(), 0.2, 1e-6);
    // The stored size reaches the engine as well as the box, with no edit needed.
    EXPECT_FLOAT_EQ(dialog->engine().newSize, 3.5f);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SlotResizer, OnlyTheFirstShowSearchesForSlots)
{
    PathShape* notched = AddNotched(2.0f);
    Open({ notched });
    // Chosen outright, so the test does not depend on the mode the dialog happens to open in.
    Child<QRadioButton>("rbSlotDepth")->click();
    Child<QDoubleSpinBox>("sbOldSize")->setValue(2.0);
    Child<QDoubleSpinBox>("sbNewSize")->setValue(3.0);
    ASSERT_EQ(dialog->Preview()->ends.size(), 1);

    // A new dialog opens on the last values and searches once it shows.
    dialog = std::make_unique<SlotResizerDialog>();
    dialog->setShapes({ notched });
    // Handing over the shapes does not search yet, although the old size already matches the
    // notch.
    EXPECT_TRUE(dialog->Preview()->ends.isEmpty());
    dialog->show();
    ASSERT_EQ(dialog->Preview()->ends.size(), 1);

    // Shown again over more slots, it keeps its result until an edit.
    dialog->hide();
    PathShape* another = AddNotched(2.0f);
    // Two notches of depth 2 are in the working set from here on, but the preview still holds the
    // one end found before.
    dialog->setShapes({ notched, another });
    dialog->show();
    EXPECT_EQ(dialog->Preview()->ends.size(), 1);
    Child<QDoubleSpinBox>("sbNewSize")->setValue(3.5);
    // Changing the new size leaves the match as it was, so the second end comes from searching
    // again over both shapes.
    EXPECT_EQ(dialog->Preview()->ends.size(), 2);
}
