#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"

namespace {

using ProjectStateTest = RegistryFixture;

TEST_F(ProjectStateTest, EmptyOnlyWithoutShapesNotesChangesOrFile)
{
    EXPECT_TRUE(Project().IsEmpty());
    {
        Project p;
        p.AppendPage();
        p.modified = false;
        EXPECT_TRUE(p.IsEmpty());
        p.InsertShapeOnPage(MakeSquare(0, 0, 1), true, 1, false, nullptr);
        p.modified = false;
        EXPECT_FALSE(p.IsEmpty());
    }
    {
        Project p;
        p.SetNotes("n");
        EXPECT_FALSE(p.IsEmpty());
    }
    {
        Project p;
        p.modified = true;
        EXPECT_FALSE(p.IsEmpty());
    }
    {
        Project p;
        p.fileName = "a.qnpj";
        EXPECT_FALSE(p.IsEmpty());
    }
}

TEST_F(ProjectStateTest, PageModifiedFlagOutsideThePagesIsFalse)
{
    Project p;
    p.AppendPage();
    p.InsertShapeOnPage(MakeSquare(0, 0, 1), true, 1, false, nullptr);
    EXPECT_FALSE(p.IsPageModified(0));
    EXPECT_TRUE(p.IsPageModified(1));
    EXPECT_FALSE(p.IsPageModified(-1));
    EXPECT_FALSE(p.IsPageModified(p.PageCount()));
}

} // namespace

namespace {

TEST_F(ProjectStateTest, OriginOffsetFollowsTheCurrentPagesOriginCorner)
{
    Project p;
    struct Case
    {
        int origin;
        Point2 offset;
    } cases[] = { { 0, { 0, 0 } }, { 1, { 200, 0 } }, { 2, { 100, 50 } }, { 3, { 0, 100 } },
        { 4, { 200, 100 } }, { 7, { 0, 0 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        PageSetup s = p.GetBaseSetup();
        s.width = 200;
        s.height = 100;
        s.origin = c.origin;
        p.SetBaseSetup(s);
        EXPECT_EQ(p.GetOriginOffset(), c.offset);
        EXPECT_EQ(p.OriginType(), c.origin);
    }
}

TEST_F(ProjectStateTest, RefreshVariableShapesLaysOutOnlyVariableTexts)
{
    Project p;
    auto* group = new GroupShape;
    auto* variable = new TextShape;
    variable->VariableType = 1;
    auto* plain = new TextShape;
    auto* code = new BarCodeShape;
    code->VariableMode = BarCodeShape::SerialNumber;
    group->AddChild(variable, false);
    p.AddShape(group, false);
    p.AddShape(plain, false);
    p.AddShape(code, false);
    for (Shape* s : { static_cast<Shape*>(group), static_cast<Shape*>(variable), static_cast<Shape*>(plain),
             static_cast<Shape*>(code) })
        s->Flags &= uint16_t(~(Shape::OutlineDirty | Shape::BoundsDirty | Shape::HullBoundsDirty));
    p.modified = false;
    p.RefreshVariableShapes();
    EXPECT_TRUE(variable->HasFlag(Shape::OutlineDirty));
    EXPECT_TRUE(group->HasFlag(Shape::BoundsDirty)) << "the group's bounds follow the text";
    EXPECT_FALSE(plain->HasFlag(Shape::OutlineDirty));
    EXPECT_TRUE(code->HasFlag(Shape::OutlineDirty));
    EXPECT_FALSE(p.modified) << "showing other values is no edit";
}

} // namespace
