#include "project/Project.h"
#include "shapes/ArrayShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "undo/UndoScaleShapes.h"

namespace {

class ScaleTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        project.MakeCurrent();
        for (PathShape** s : { &a, &b, &c }) {
            *s = MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 5 } }, false);
            project.AddShape(*s, true);
        }
    }
    Project project;
    PathShape* a = nullptr;
    PathShape* b = nullptr;
    PathShape* c = nullptr;
};

} // namespace

TEST_F(ScaleTest, ScalesAboutTheCentreAndUndoRestores)
{
    a->SetTransform(Matrix2(1, 0, 0, 1, 4, 0));
    b->SetFlag(Shape::Locked, true);
    UndoScaleShapes step({ a, b }, Point2(2, 3), Point2(0, 0));
    EXPECT_FLOAT_EQ(a->Transform.m11, 2);
    EXPECT_FLOAT_EQ(a->Transform.m22, 3);
    EXPECT_FLOAT_EQ(a->Transform.dx, 8);
    EXPECT_TRUE(b->Transform.IsIdentity()) << "locked";
    step.Undo();
    EXPECT_FLOAT_EQ(a->Transform.m11, 1);
    EXPECT_FLOAT_EQ(a->Transform.dx, 4);
    step.Redo();
    EXPECT_FLOAT_EQ(a->Transform.dx, 8);
}

TEST_F(ScaleTest, FlippingAllSourcesMirrorsTheArrayLayout)
{
    struct Case
    {
        const char* label;
        Point2 factors;
        bool allSources;
        bool columnReversed;
        bool rowReversed;
        float rowShift;
        float columnShift;
    };
    const Case cases[] = {
        { "horizontal, all", { -1, 1 }, true, true, false, -2, 3 },
        { "vertical, all", { 1, -1 }, true, false, true, 2, -3 },
        { "horizontal, some", { -1, 1 }, false, false, false, 2, 3 },
        { "not a mirror", { -2, 1 }, true, false, false, 2, 3 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        ArrayShape array;
        array.AddSourceShapes({ a, b });
        array.Params.RowShift = 2;
        array.Params.ColumnShift = 3;
        UndoScaleShapes step(k.allSources ? QList<Shape*> { a, b } : QList<Shape*> { a }, k.factors, Point2(5, 0));
        EXPECT_EQ(array.Params.ColumnReverseDir, k.columnReversed);
        EXPECT_EQ(array.Params.RowReverseDir, k.rowReversed);
        EXPECT_FLOAT_EQ(array.Params.RowShift, k.rowShift);
        EXPECT_FLOAT_EQ(array.Params.ColumnShift, k.columnShift);
        step.Undo();
        EXPECT_FALSE(array.Params.ColumnReverseDir);
        EXPECT_FALSE(array.Params.RowReverseDir);
        EXPECT_FLOAT_EQ(array.Params.RowShift, 2);
        EXPECT_FLOAT_EQ(array.Params.ColumnShift, 3);
        array.ReleaseSources();
    }
}

TEST_F(ScaleTest, FlipMirrorsThePositionAboutTheCentre)
{
    UndoScaleShapes flip(c, Point2(-1, 1));
    EXPECT_FLOAT_EQ(c->Transform.m11, -1);
    EXPECT_FLOAT_EQ(c->Transform.dx, 10) << "about the centre of its own bounds (x 0..10)";
}
