#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QBuffer>

namespace {

TEST(ProjectDocumentTest, VersionAtLeastComparesThreeNumbers)
{
    struct Case
    {
        const char *version, *minimum;
        bool atLeast;
    };
    const Case cases[] = {
        { "1.2.3", "1.2.3", true },
        { "1.10.0", "1.9.9", true },
        { "1.2", "1.2.0", false },
        { "0.9.16", "0.9.17", false },
        { "2.0.0", "1.99.99", true },
        { "1.2.3.4", "1.2.3", false },
        { "", "0.9.17", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Project::VersionAtLeast(c.version, c.minimum), c.atLeast)
            << c.version << " >= " << c.minimum;
}

TEST(ProjectDocumentTest, ReadHeaderTakesTheRootAttributesOnly)
{
    struct Case
    {
        const char* xml;
        const char* version;
        const char* device;
    };
    const Case cases[] = {
        { "<QuenmarkProject AppVersion=\"1.2.3\" DeviceName=\"Mill\"><X/></QuenmarkProject>", "1.2.3",
            "Mill" },
        { "<QuenmarkProject AppVersion=\"\"/>", "0.8.06", "" },
        { "<?xml version=\"1.0\"?><QuenmarkProject>", "0.8.06", "" },
        { "<OtherRoot AppVersion=\"1.0.0\"/>", "", "" },
        { "", "old", "old" }, // no element at all: outputs untouched
        { "<<<", "old", "old" },
    };
    for (const Case& c : cases) {
        QByteArray bytes(c.xml);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QString version = "old", device = "old";
        Project::ReadHeader(&buffer, version, device);
        EXPECT_EQ(version, QString(c.version)) << c.xml;
        EXPECT_EQ(device, QString(c.device)) << c.xml;
    }
}

class DocumentShapesTest : public RegistryFixture
{
protected:
    Project project;
};

TEST_F(DocumentShapesTest, NewProjectHasOneNamedUnmodifiedPage)
{
    EXPECT_EQ(project.PageCount(), 1);
    EXPECT_EQ(project.PageStoredName(0), "Page 1");
    EXPECT_FALSE(project.modified);
    EXPECT_TRUE(project.Page(0)->thumbnailStale);
    EXPECT_FALSE(project.appVersion.isEmpty());
}

TEST_F(DocumentShapesTest, CountsAndListsEnterGroups)
{
    auto* group = new GroupShape;
    Shape* members[3] = { MakeSquare(0, 0, 1), MakeSquare(2, 0, 1), MakeSquare(4, 0, 1) };
    for (Shape* m : members)
        group->Children.InsertAfter(group->Children.tail, m);
    project.AddShape(group, true);
    Shape* path = MakeSquare(10, 10, 1);
    project.AddShape(path, true);
    project.AppendPage();
    project.InsertShapeOnPage(MakeSquare(0, 0, 1), true, 1, false, nullptr);

    EXPECT_EQ(project.CountPageShapes(), 5);
    QList<Shape*> list;
    project.ListCurrentPageShapes(list, false);
    EXPECT_EQ(list, (QList<Shape*> { members[0], members[1], members[2], path }));
    project.ListCurrentPageShapes(list, true);
    EXPECT_EQ(list.size(), 5);
    EXPECT_EQ(list.first(), group);
    project.ListAllPageShapes(list, false);
    EXPECT_EQ(list.size(), 5);
    QSet<Shape*> set { path };
    project.CollectCurrentPageShapes(set);
    EXPECT_EQ(set.size(), 4);
    EXPECT_FALSE(set.contains(group));

    project.currentPage = 7;
    EXPECT_EQ(project.CountPageShapes(), 0);
    project.ListCurrentPageShapes(list, true);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DocumentShapesTest, RectAndPointQueries)
{
    Shape* a = MakeSquare(0, 0, 10);
    Shape* b = MakeSquare(5, 5, 10);
    project.AddShape(a, true);
    project.AddShape(b, true);
    QList<Shape*> out;

    // (10, 5) lies on a's right edge and on b's bottom edge.
    project.ShapesAtPoint({ 10, 5 }, 0.5f, out, true, false);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out.first(), b); // the one drawn last is topmost
    project.ShapesAtPoint({ 10, 5 }, 0.5f, out, true, true);
    EXPECT_EQ(out, QList<Shape*> { b });

    Rect2 r;
    r.x = -1;
    r.y = -1;
    r.width = 12;
    r.height = 12;
    EXPECT_TRUE(project.ShapesInRect(r, out, true));
    EXPECT_EQ(out, QList<Shape*> { a }); // b crosses the edge
    EXPECT_TRUE(project.ShapesCrossingRect(r, out, true));
    EXPECT_EQ(out, (QList<Shape*> { a, b }));
    r.x = 40;
    EXPECT_FALSE(project.ShapesCrossingRect(r, out, true));
}

TEST_F(DocumentShapesTest, FilledPickSearchesTheLayersUpwards)
{
    // The layers outlive the project and its shapes.
    static Layer layers[6];
    for (int i = 0; i < 6; ++i) {
        layers[i].index = i;
        layers[i].hide = 0;
    }
    auto* pocket = new TestCut(1);
    auto* vcarve = new TestCut(15);
    auto* profile = new TestCut(0);
    auto add = [&](Shape* s, int layer, TestCut* cut) {
        s->SetLayer(&layers[layer]);
        project.AddShape(s, false);
        if (cut) registry.AssignShape(s, cut);
        return s;
    };
    Shape* low = add(MakeSquare(0, 0, 10), 2, pocket);
    Shape* high = add(MakeSquare(2, 2, 4), 5, vcarve);
    add(MakeSquare(0, 0, 10), 0, nullptr);
    add(MakeSquare(40, 0, 10), 0, profile);
    auto* group = new GroupShape;
    Shape* member = MakeSquare(20, 0, 10);
    member->SetLayer(&layers[1]);
    group->AddChild(member, true);
    group->Transform = Matrix2(Point2(0, 20));
    group->InvalidateAll();
    project.AddShape(group, false);
    registry.AssignShape(member, pocket);

    int layer = 0;
    EXPECT_EQ(project.PickFilledAt({ 5, 5 }, layer, false), low);
    EXPECT_EQ(layer, 2);
    layer = 3;
    EXPECT_EQ(project.PickFilledAt({ 5, 5 }, layer, false), high);
    EXPECT_EQ(layer, 5);
    layer = 6;
    EXPECT_EQ(project.PickFilledAt({ 5, 5 }, layer, false), nullptr);
    EXPECT_EQ(layer, 6) << "unchanged when nothing is found";

    // Group members in their place on the page.
    layer = -1;
    EXPECT_EQ(project.PickFilledAt({ 25, 25 }, layer, false), member);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(project.PickFilledAt({ 25, 5 }, layer, false), nullptr);

    // Outlines of profiles are not filled; hidden shapes only when asked.
    layer = 0;
    EXPECT_EQ(project.PickFilledAt({ 45, 5 }, layer, false), nullptr);
    layers[2].hide = 1;
    EXPECT_EQ(project.PickFilledAt({ 8, 8 }, layer, false), nullptr);
    EXPECT_EQ(project.PickFilledAt({ 8, 8 }, layer, true), low);
    EXPECT_EQ(project.PickFilledAt({ 11, 5 }, layer, true), nullptr) << "outside";
}

TEST_F(DocumentShapesTest, InsertAfterAShapeOnNoPageChangesNothing)
{
    Shape* stray = MakeSquare(0, 0, 1);
    Shape* s = MakeSquare(0, 0, 1);
    project.InsertShapeAfter(s, true, stray);
    EXPECT_EQ(project.Page(0)->shapes.count, 0);
    EXPECT_FALSE(project.modified);
    delete s;
    delete stray;
}

} // namespace
