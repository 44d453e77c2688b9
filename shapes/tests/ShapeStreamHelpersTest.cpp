// Small members of the shape classes that editing commands, undo steps and
// importers rely on.
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <memory>

namespace {

TEST(ModelBounds3D, RecomputedOncePerChangeAndZeroWithoutVertices)
{
    ModelShape empty;
    const Box3 none = empty.GetBounds3D();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.width + none.height + none.depth, 0.0f);

    ModelShape m;
    m.AddTriangle(Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 4, 2), Point3(0, 0, 1), 0);
    const Box3 first = m.GetBounds3D();
    EXPECT_FLOAT_EQ(first.width, 10.0f);
    EXPECT_FLOAT_EQ(first.height, 4.0f);
    EXPECT_FLOAT_EQ(first.depth, 2.0f);
    EXPECT_FLOAT_EQ(m.DepthSpan(), 2.0f);

    // A vertex moved behind the model's back shows only after a change:
    // without one the cached box is handed out again.
    m.Vertices[1] = Point3(30, 0, 0);
    EXPECT_FLOAT_EQ(m.GetBounds3D().width, 10.0f);
    m.SetTransform3D(m.Transform3D); // the same transform is no change
    EXPECT_FLOAT_EQ(m.GetBounds3D().width, 10.0f);

    Matrix3 doubled = m.Transform3D;
    doubled.m11 = 2.0f;
    m.SetTransform3D(doubled);
    EXPECT_FLOAT_EQ(m.GetBounds3D().width, 60.0f);
    // The reference stays valid and shows the last recomputation.
    const Box3& kept = m.GetBounds3D();
    m.Vertices[1] = Point3(10, 0, 0);
    m.NotifyDependents();
    EXPECT_FLOAT_EQ(m.GetBounds3D().width, 20.0f);
    EXPECT_FLOAT_EQ(kept.width, 20.0f);
}

TEST(BitmapCrop, RemoveCropMarksEveryDerivedRasterStale)
{
    BitmapShape b;
    b.NeedsAdjust = b.NeedsCrop = b.PixmapsDirty = b.BlurDirty = false;
    b.SetFlag(Shape::UsesShape, true);
    b.RemoveCrop(); // no crop boundary to detach
    EXPECT_EQ(b.CropShape, nullptr);
    EXPECT_FALSE(b.HasFlag(Shape::UsesShape));
    EXPECT_TRUE(b.NeedsAdjust);
    EXPECT_TRUE(b.NeedsCrop);
    EXPECT_TRUE(b.PixmapsDirty);
    EXPECT_TRUE(b.BlurDirty);
}

} // namespace
