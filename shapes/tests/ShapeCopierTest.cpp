#include "shapes/ShapeCopier.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeProjectServices.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"

#include <QPair>

namespace {

void Link(Shape* user, Shape* used)
{
    user->SetLinkedShape(used);
    user->SetFlag(Shape::UsesShape, true);
    used->UsedBy = user;
    used->SetFlag(Shape::IsUsedBy, true);
}

// Records what the copier asks of the project.
class ShapeCopierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = ShapeProjectServices::Get();
        shared.clear();
        links.clear();
        ShapeProjectServices::Get().shareGeometry = [](Project*, PathShape* path) { shared.append(path); };
        ShapeProjectServices::Get().linkShapes
            = [](Project*, Shape* user, Shape* used) { links.append(qMakePair(user, used)); };
    }
    void TearDown() override { ShapeProjectServices::Get() = saved; }

    ShapeProjectServices saved;
    static inline QList<PathShape*> shared;
    static inline QList<QPair<Shape*, Shape*>> links;
};

TEST_F(ShapeCopierTest, ATextCopiedWithoutItsPathBringsThePathAlong)
{
    std::unique_ptr<PathShape> path(MakePolyline({ { 0, 0 }, { 50, 0 } }, false));
    TextShape text;
    Link(&text, path.get());

    ShapeCopier copier;
    copier.Copy({ &text }, 0);
    ASSERT_EQ(copier.Copies.size(), 2);
    auto* textCopy = static_cast<TextShape*>(copier.Copies[0]);
    Shape* pathCopy = copier.Copies[1];
    ASSERT_EQ(pathCopy->GetType(), ShapeType::Path);
    EXPECT_NE(pathCopy, path.get());
    copier.RelinkPaths();
    EXPECT_EQ(textCopy->PathLink, pathCopy);
    EXPECT_TRUE(textCopy->HasFlag(Shape::UsesShape));
    EXPECT_EQ(pathCopy->UsedBy, textCopy);
    EXPECT_TRUE(pathCopy->HasFlag(Shape::IsUsedBy));
    EXPECT_EQ(text.PathLink, path.get()); // the source keeps its own path

    // Both the source path and its copy were offered to the project's tables.
    EXPECT_EQ(shared, (QList<PathShape*> { path.get(), static_cast<PathShape*>(pathCopy) }));
    copier.CopyResources();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].first, textCopy);
    EXPECT_EQ(links[0].second, pathCopy);
    qDeleteAll(copier.Copies);
}

TEST_F(ShapeCopierTest, AGroupWithACroppedBitmapAndItsBoundaryGivesOnePair)
{
    GroupShape group;
    auto* bitmap = new BitmapShape;
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(90);
    ASSERT_TRUE(bitmap->SetImage(grey, false, true));
    auto* boundary = MakeSquare(-1.0f, -1.0f, 2.0f);
    Link(bitmap, boundary);
    group.AddChild(bitmap, false);
    group.AddChild(boundary, false);

    ShapeCopier copier;
    copier.Copy({ &group }, 0);
    ASSERT_EQ(copier.Copies.size(), 1); // the boundary is inside the listed group
    ASSERT_EQ(copier.LinkUsers.size(), 1);
    auto* groupCopy = static_cast<GroupShape*>(copier.Copies[0]);
    auto* bitmapCopy = static_cast<BitmapShape*>(groupCopy->Children.head);
    Shape* boundaryCopy = static_cast<Shape*>(groupCopy->Children.tail);
    EXPECT_EQ(copier.LinkUsers[0], bitmapCopy);
    EXPECT_EQ(copier.LinkUsed[0], boundaryCopy);

    copier.RelinkPaths();
    EXPECT_EQ(bitmapCopy->CropShape, boundaryCopy);
    EXPECT_EQ(boundaryCopy->UsedBy, bitmapCopy);
    EXPECT_TRUE(bitmapCopy->NeedsCrop);
    EXPECT_EQ(bitmap->CropShape, boundary);
    EXPECT_EQ(bitmapCopy->GetProcessedImage().format(), QImage::Format_ARGB32); // cropped
    copier.CopyResources();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].first, bitmapCopy);
    qDeleteAll(copier.Copies);
}

TEST_F(ShapeCopierTest, AnIncrementAdvancesTheCopiesSerials)
{
    GroupShape group;
    auto* inner = new TextShape;
    inner->VariableOffset = 1;
    group.AddChild(inner, false);
    TextShape loose;
    loose.VariableOffset = 5;
    std::unique_ptr<PathShape> plain(MakeSquare(0, 0, 1));

    struct Case
    {
        int increment;
        int inner, loose;
    };
    for (const Case& c : { Case { 2, 3, 7 }, Case { 0, 1, 5 }, Case { -1, 0, 4 } }) {
        ShapeCopier copier;
        copier.Copy({ &group, &loose, plain.get() }, c.increment);
        ASSERT_EQ(copier.Copies.size(), 3);
        auto* groupCopy = static_cast<GroupShape*>(copier.Copies[0]);
        EXPECT_EQ(static_cast<TextShape*>(groupCopy->Children.head)->VariableOffset, c.inner);
        EXPECT_EQ(static_cast<TextShape*>(copier.Copies[1])->VariableOffset, c.loose);
        qDeleteAll(copier.Copies);
    }
    EXPECT_EQ(inner->VariableOffset, 1); // sources unchanged
    EXPECT_EQ(loose.VariableOffset, 5);
}

} // namespace
