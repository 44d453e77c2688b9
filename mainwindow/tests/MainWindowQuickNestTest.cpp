// Arrange > Nesting on a shown window: Quick Nest over the selection, one
// undo step, and its refusal shown to the user.
#include "ShapeCommandFixture.h"

namespace {

class QuickNestAction : public ShapeCommandTest
{
public:
    void Trigger()
    {
        QAction* a = Action("actionNesting");
        ASSERT_NE(a, nullptr);
        a->setEnabled(true);
        a->trigger();
        QCoreApplication::processEvents();
    }
    static Rect2 BoundsOf(Shape* s)
    {
        s->InvalidateAll();
        return s->GetBounds();
    }
};

} // namespace

TEST_F(QuickNestAction, NestsTheSelectionIntoItsRectangleAsOneStep)
{
    prefs().DockPadding = 2;
    prefs().DockEdgeBuffer = 1;
    Shape* sheet = Add(Box(0, 0, 60, 40));
    Shape* a = Add(Box(100, 0, 20, 20));
    Shape* b = Add(Polygon({{140, 0}, {170, 0}, {155, 25}}));
    Select({sheet, a, b});
    const int before = Steps();
    Trigger();
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStep(), QStringLiteral("Quick Nest"));
    const Rect2 inside = Rect2::FromCoords(1, 1, 59, 39);
    EXPECT_TRUE(inside.ContainsRectNear(BoundsOf(a), 1e-3f));
    EXPECT_TRUE(inside.ContainsRectNear(BoundsOf(b), 1e-3f));
    EXPECT_EQ(BoundsOf(sheet).x, 0.0f) << "the target stays";
    window->on_actionUndo_triggered();
    EXPECT_EQ(BoundsOf(a).x, 100.0f);
    EXPECT_EQ(BoundsOf(b).x, 140.0f);
    EXPECT_EQ(Steps(), before);
    prefs().DockPadding = 0;
    prefs().DockEdgeBuffer = 0;
}

TEST_F(QuickNestAction, WithoutATargetRectangleTheUserIsTold)
{
    Shape* b = Add(Polygon({{140, 0}, {170, 0}, {155, 25}}));
    Select({b});
    const int before = Steps();
    Trigger();
    EXPECT_EQ(AskedTitles(), QStringList{QStringLiteral("Quick Nest Unsuccessful")});
    EXPECT_EQ(Steps(), before);
}
