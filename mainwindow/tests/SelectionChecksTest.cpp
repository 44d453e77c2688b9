// The closed-shapes test and the bitmap-with-crop test of a selection.

#include "mainwindow/SelectionChecks.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

PathShape* Path(bool closed)
{
    auto* path = new PathShape;
    const Point2 points[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    for (const Point2& point : points)
        path->AddVert(point);
    for (int i = 0; i < 3; ++i)
        path->AddPrim(Prim::Line, i, i + 1);
    if (closed) path->AddPrim(Prim::Line, 3, 0);
    return path;
}

TEST(SelectionChecks, AGroupIsClosedOnlyWhenEveryMemberIsAtAnyDepth)
{
    std::unique_ptr<Shape> closed(Path(true));
    std::unique_ptr<Shape> open(Path(false));
    EXPECT_TRUE(AllShapesClosed(closed.get()));
    EXPECT_FALSE(AllShapesClosed(open.get()));
    EXPECT_FALSE(AllShapesClosed(nullptr));

    GroupShape allClosed;
    allClosed.AddChild(Path(true), false);
    allClosed.AddChild(Path(true), false);
    EXPECT_TRUE(AllShapesClosed(&allClosed));

    GroupShape oneOpen;
    oneOpen.AddChild(Path(true), false);
    oneOpen.AddChild(Path(false), false);
    EXPECT_FALSE(AllShapesClosed(&oneOpen));

    GroupShape nested;
    auto* inner = new GroupShape;
    inner->AddChild(Path(false), false);
    nested.AddChild(Path(true), false);
    nested.AddChild(inner, false);
    EXPECT_FALSE(AllShapesClosed(&nested));
}

TEST(SelectionChecks, ABitmapWithItsCropShapeNeedsExactlyOneBitmap)
{
    BitmapShape cropped;
    cropped.SetFlag(Shape::UsesShape, true);
    BitmapShape plain;
    std::unique_ptr<PathShape> crop(Path(true));
    std::unique_ptr<PathShape> unrelated(Path(true));
    // The crop shape knows the bitmap that uses it.
    crop->UsedBy = &plain;
    crop->SetFlag(Shape::IsUsedBy, true);

    struct Case
    {
        const char* what;
        QList<Shape*> shapes;
        bool expected;
    };
    const Case cases[] = {
        { "nothing", {}, false },
        { "a cropped bitmap", { &cropped }, true },
        { "a plain bitmap", { &plain }, false },
        { "the crop shape of a bitmap", { crop.get() }, true },
        { "a shape of no bitmap", { unrelated.get() }, false },
        { "bitmap and its crop", { &plain, crop.get() }, true },
        { "crop and its bitmap", { crop.get(), &plain }, true },
        { "cropped bitmap and any shape", { unrelated.get(), &cropped }, true },
        { "plain bitmap and a foreign shape", { &plain, unrelated.get() }, false },
        { "two bitmaps", { &cropped, &plain }, false },
        { "two shapes", { crop.get(), unrelated.get() }, false },
        { "three", { &plain, crop.get(), unrelated.get() }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BitmapCropSelection(c.shapes), c.expected);
    }
    crop->UsedBy = nullptr;
    crop->SetFlag(Shape::IsUsedBy, false);
    cropped.SetFlag(Shape::UsesShape, false);
}

} // namespace
