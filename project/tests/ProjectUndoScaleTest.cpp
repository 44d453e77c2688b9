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
        UndoScaleShapes step(
            k.allSources ? QList<Shape*> { a, b } : QList<Shape*> { a }, k.factors, Point2(5, 0));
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

#include "app/Preferences.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"

#include <cfloat>
#include <cmath>

namespace {

class ParametricScaleTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        theApp.preferences = &prefs;
        theApp.undoManager = &history;
        project.MakeCurrent();
    }
    void TearDown() override
    {
        history.Clear();
        theApp.undoManager = &UndoManager::Instance();
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    RectShape* addRect(float rx, float ry, float angle = 0)
    {
        auto* r = new RectShape;
        r->Rx = rx;
        r->Ry = ry;
        Matrix2 m;
        m.SetRotation(angle);
        m.SetTranslation(Point2(50, 50));
        r->SetTransform(m);
        project.AddShape(r, true);
        return r;
    }
    Preferences prefs;
    Project project;
    UndoManager history;
};

bool near(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}

bool same(const Matrix2& a, const Matrix2& b)
{
    return near(a.m11, b.m11) && near(a.m12, b.m12) && near(a.m21, b.m21) && near(a.m22, b.m22)
        && near(a.dx, b.dx) && near(a.dy, b.dy);
}

} // namespace

TEST_F(ParametricScaleTest, AxisAlignedAndUniformScalesChangeTheShapesOwnSize)
{
    struct Case
    {
        const char* label;
        float angle;
        Point2 factors;
        Point2 half;
        bool transformScaled;
    };
    const float quarter = 1.5707964f;
    const Case cases[] = {
        { "level, (2, 3)", 0, { 2, 3 }, { 20, 15 }, false },
        { "quarter turn, (2, 3)", quarter, { 2, 3 }, { 30, 10 }, false },
        { "30 degrees, (2, 3)", 0.5235988f, { 2, 3 }, { 10, 5 }, true },
        { "30 degrees, (2, 2)", 0.5235988f, { 2, 2 }, { 20, 10 }, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        RectShape* r = addRect(10, 5, k.angle);
        const Matrix2 before = r->Transform;
        UndoScaleShapes step({ r }, k.factors, Point2(50, 50));
        EXPECT_TRUE(near(r->Rx, k.half.x) && near(r->Ry, k.half.y)) << r->Rx << " " << r->Ry;
        const float det = r->Transform.m11 * r->Transform.m22 - r->Transform.m12 * r->Transform.m21;
        EXPECT_EQ(!near(det, 1.0f), k.transformScaled) << det;
        EXPECT_TRUE(near(r->Transform.dx, 50));
        step.Undo();
        EXPECT_FLOAT_EQ(r->Rx, 10);
        EXPECT_FLOAT_EQ(r->Ry, 5);
        EXPECT_TRUE(same(r->Transform, before));
    }
}

TEST_F(ParametricScaleTest, AFlipKeepsTheSizeAndMirrorsAboutTheCentre)
{
    RectShape* r = addRect(10, 5);
    UndoScaleShapes flip({ r }, Point2(-1, 1), Point2(40, 0));
    EXPECT_FLOAT_EQ(r->Rx, 10);
    EXPECT_FLOAT_EQ(r->Transform.m11, -1);
    EXPECT_FLOAT_EQ(r->Transform.m22, 1);
    EXPECT_FLOAT_EQ(r->Transform.dx, 30);
}

TEST_F(ParametricScaleTest, TextsChangeTheirHeightOnlyForUniformScales)
{
    ASSERT_FALSE(TestSansFamily().isEmpty());
    auto* t = new TextShape;
    t->font.name = TestSansFamily();
    t->font.font = QFont(TestSansFamily());
    t->Height = 10;
    t->SetText(QStringLiteral("Hi"));
    t->BendSet = true;
    t->BendChord = 30;
    t->BendSagitta = 4;
    project.AddShape(t, true);
    {
        UndoScaleShapes step({ t }, Point2(2, 2), Point2(0, 0));
        EXPECT_FLOAT_EQ(t->Height, 20);
        EXPECT_FLOAT_EQ(t->BendChord, 60);
        EXPECT_FLOAT_EQ(t->BendSagitta, 8);
        EXPECT_FLOAT_EQ(t->Transform.m11, 1);
        step.Undo();
        EXPECT_FLOAT_EQ(t->Height, 10);
        EXPECT_FLOAT_EQ(t->BendChord, 30);
    }
    UndoScaleShapes stretch({ t }, Point2(2, 3), Point2(0, 0));
    EXPECT_FLOAT_EQ(t->Height, 10);
    EXPECT_FLOAT_EQ(t->Transform.m22, 3);
    stretch.Undo();
    PathShape* path = MakePolyline({ { 0, 0 }, { 100, 0 } }, false);
    project.AddShape(path, true);
    t->SetLinkedShape(path);
    t->SetFlag(Shape::UsesShape, true);
    UndoScaleShapes skipped({ t }, Point2(2, 3), Point2(0, 0));
    EXPECT_TRUE(skipped.processed.isEmpty()) << "a text on a path is left out of a non-uniform scale";
    t->SetLinkedShape(nullptr);
    t->SetFlag(Shape::UsesShape, false);
}

TEST_F(ParametricScaleTest, ATextGrowsNoTallerThanAWorkAreaHolds)
{
    ASSERT_FALSE(TestSansFamily().isEmpty());
    auto* t = new TextShape;
    t->font.name = TestSansFamily();
    t->font.font = QFont(TestSansFamily());
    t->Weld = false;
    t->Height = 10;
    t->SetText(QStringLiteral("Hi"));
    t->BendSet = true;
    t->BendChord = 30;
    t->BendSagitta = 4;
    project.AddShape(t, true);
    {
        UndoScaleShapes step({ t }, Point2(9000, 9000), Point2(0, 0));
        EXPECT_FLOAT_EQ(t->Height, TextShape::MaxHeight);
        // The bend follows the height the text was given.
        const float given = TextShape::MaxHeight / 10;
        EXPECT_FLOAT_EQ(t->BendChord, 30 * given);
        EXPECT_FLOAT_EQ(t->BendSagitta, 4 * given);
        step.Undo();
        EXPECT_FLOAT_EQ(t->Height, 10);
        EXPECT_FLOAT_EQ(t->BendChord, 30);
    }
    // The text's own size setters, as the other steps use them.
    t->SetSize(Point2(0, 1e8f));
    EXPECT_FLOAT_EQ(t->Height, TextShape::MaxHeight);
    t->SetParameters({ -1e9f, 30, 4 });
    EXPECT_FLOAT_EQ(t->Height, -TextShape::MaxHeight);
    t->SetParameters({ std::nanf(""), 30, 4 });
    EXPECT_FLOAT_EQ(t->Height, 0);
}

TEST_F(ParametricScaleTest, ShapesOfZeroSizeAreGivenOne)
{
    // A horizontal line of length 10 given height 5, without keeping proportions.
    PathShape* line = MakePolyline({ { 0, 0 }, { 10, 0 } }, false);
    project.AddShape(line, true);
    UndoScaleShapes lineStep({ line }, Point2(FLT_MIN, 5), Point2(5, 0));
    Rect2 b = line->GetBounds();
    EXPECT_TRUE(near(b.width, 10) && near(b.height, 5)) << b.width << " x " << b.height;
    lineStep.Undo();
    EXPECT_TRUE(line->Transform.IsIdentity());

    auto* ellipse = new EllipseShape;
    ellipse->Ry = 3;
    project.AddShape(ellipse, true);
    UndoScaleShapes ellipseStep({ ellipse }, Point2(8, FLT_MAX), Point2(0, 0));
    EXPECT_FLOAT_EQ(ellipse->Rx, 4);
    EXPECT_FLOAT_EQ(ellipse->Ry, 3);
    ellipseStep.Undo();
    EXPECT_FLOAT_EQ(ellipse->Rx, 0);

    auto* group = new GroupShape;
    group->AddChild(MakePolyline({ { 0, 0 }, { 0, 10 } }, false), false);
    project.AddShape(group, true);
    UndoScaleShapes groupStep({ group }, Point2(8, FLT_MAX), Point2(0, 0));
    EXPECT_TRUE(groupStep.shapes.isEmpty()) << "the caller does not push such a step";
}

TEST_F(ParametricScaleTest, AShapeScaledToZeroGetsItsOldSizeBackFromTheHistory)
{
    RectShape* r = addRect(10, 5);
    history.Push(new UndoScaleShapes({ r }, Point2(0, 1), Point2(50, 50)));
    EXPECT_FLOAT_EQ(r->Rx, 0);
    history.Push(new UndoScaleShapes({ r }, Point2(20, FLT_MAX), Point2(50, 50)));
    EXPECT_TRUE(near(r->Rx, 10)) << r->Rx;
    EXPECT_TRUE(near(r->Ry, 5)) << r->Ry;
    history.Undo();
    EXPECT_FLOAT_EQ(r->Rx, 0);
    history.Undo();
    EXPECT_FLOAT_EQ(r->Rx, 10);
}
