#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/tests/ShapeTestSupport.h"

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
