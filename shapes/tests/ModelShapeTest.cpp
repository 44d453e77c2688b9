/*
 * Checks the mesh shapes from single triangles up to groups: how a mesh becomes an outline, a view
 * buffer, a depth map or separate models, and how vertex and face texts are read into one. Most
 * tests build small meshes with AddCube or FootprintModel, change a field or call a setter, then
 * look at dirty flags and caches to see what was recomputed. The depth-map tests replace a
 * process-wide render hook and, in one case, the global theme, so their fixture clears both after
 * each test. Several tests write public fields directly to put a shape in a known state first.
 */
#include "shapes/model/ModelShape.h"
#include "app/Core_Theme.h"
#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/model/MeshElementReaders.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

// The twelve faces of an axis-aligned cube of the given side around centre.
void AddCube(ModelShape& m, const Point3& centre, float side, uint16_t attributes = 0)
{
    const float h = side * 0.5f;
    auto p = [&](int x, int y, int z) {
        return Point3(centre.x + (x ? h : -h), centre.y + (y ? h : -h), centre.z + (z ? h : -h));
    };
    // Bits 0, 1 and 2 of a corner number pick the high side in x, y and z, so corner 3 is (+h, +h,
    // -h). Each quad is wound to face outwards: 0, 2, 3 on the low z side gives (0, 0, -1). The
    // order matters because the zero normal passed below leaves AddTriangle to take the normal
    // from the winding.
    const int quads[6][4]
        = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    for (const auto& q : quads) {
        auto corner = [&](int i) { return p(i & 1, (i >> 1) & 1, (i >> 2) & 1); };
        // Both triangles share the diagonal from q[0] to q[2], which makes 12 faces over 8 merged
        // vertices.
        m.AddTriangle(corner(q[0]), corner(q[1]), corner(q[2]), Point3(), attributes);
        m.AddTriangle(corner(q[0]), corner(q[2]), corner(q[3]), Point3(), attributes);
    }
}

// A flat box footprint: two vertices spanning width x height.
ModelShape* FootprintModel(float width, float height)
{
    // One triangle is enough, since its corners (0, 0) and (width, height) already span the whole
    // box. The caller owns the result.
    auto* m = new ModelShape;
    m->AddTriangle(Point3(0, 0, 0), Point3(width, 0, 0), Point3(width, height, 0), Point3(0, 0, 1), 0);
    return m;
}

TEST(ModelShapeOutline, FootprintPlusOnePixelGivesOutlineAndBounds)
{
    std::unique_ptr<ModelShape> m(FootprintModel(20.0f, 10.0f));
    // The numbers below rest on this default: 10 dots per millimetre make a pixel 0.1 wide, so a
    // width of 20 gives a half size of 20 / 2 + 0.1 = 10.1 and a full width of 20.2.
    ASSERT_FLOAT_EQ(m->DepthSettings.dotsPerMillimetre, 10.0f);
    const Rect2 b = m->GetBounds();
    EXPECT_FLOAT_EQ(m->OutlineHalfSize.x, 10.1f);
    EXPECT_FLOAT_EQ(m->OutlineHalfSize.y, 5.1f);
    EXPECT_FLOAT_EQ(b.width, 20.2f);
    EXPECT_FLOAT_EQ(b.height, 10.2f);
    EXPECT_FLOAT_EQ(b.x, -10.1f); // the footprint is centred on the origin
    PathShape* outline = m->GetPath();
    ASSERT_EQ(outline->verts().size(), 4);
    EXPECT_EQ(outline->verts()[0].pos, Point2(10.1f, -5.1f));
    EXPECT_EQ(outline->prims().size(), 4);

    // Without vertices: one depth-map pixel on each side of the origin.
    ModelShape empty;
    // The returned rectangle is not needed; the call is made because it brings OutlineHalfSize up
    // to date.
    empty.GetBounds();
    EXPECT_FLOAT_EQ(empty.OutlineHalfSize.x, 0.1f);

    PropertyInfo info;
    EXPECT_FALSE(m->GetPropertyInfo(1, info)); // not even "Locked"
    int value = 0;
    EXPECT_FALSE(m->GetIntProperty(0, value));
    EXPECT_FALSE(m->CanHaveTabs());
}

TEST(ModelShapeOutline, HitsInsideAndNearTheBorderButNeverWhenHidden)
{
    std::unique_ptr<ModelShape> m(FootprintModel(20.0f, 10.0f));
    m->Transform = Matrix2(Point2(100.0f, 50.0f));
    // Transform was assigned as a plain field, so whatever was derived from the old one has to be
    // invalidated by hand.
    m->InvalidateAll();
    Shape* hit = nullptr;
    EXPECT_TRUE(m->HitTest(Point2(101.0f, 51.0f), 0.01f, &hit, false));
    EXPECT_EQ(hit, m.get());
    hit = nullptr;
    // The border lies at 100 + 10.1 = 110.1. A point at 110.15 is within the 0.1 tolerance, while
    // 110.5 below is 0.4 away and misses.
    EXPECT_TRUE(m->HitTest(Point2(110.15f, 50.0f), 0.1f, &hit, false)); // 0.05 outside
    EXPECT_EQ(hit, m.get());
    EXPECT_FALSE(m->HitTest(Point2(110.5f, 50.0f), 0.1f, &hit, false));

    Layer hidden;
    hidden.hide = 1;
    m->SetLayer(&hidden);
    EXPECT_FALSE(m->HitTest(Point2(100.0f, 50.0f), 0.1f, &hit, false));
    // The last argument lets a shape on a hidden layer be hit; the same point failed with false.
    EXPECT_TRUE(m->HitTest(Point2(100.0f, 50.0f), 0.1f, &hit, true));
}

TEST(ModelShapeTransform, TinyChangesAreIgnoredAndRealOnesMarkEverything)
{
    std::unique_ptr<ModelShape> m(FootprintModel(20.0f, 10.0f));
    // Building the bounds and the path first takes OutlineDirty down, so the flag seen later can
    // only come from SetTransform3D.
    m->GetBounds();
    m->GetPath();
    m->DepthMapDirty = false;
    // The pixels don't matter: a non-null image is enough to show whether the cache gets dropped.
    m->DepthCache.image = QImage(2, 2, QImage::Format_Grayscale8);
    Matrix3 nearly;
    nearly.m11 = 1.0f + 1e-4f; // within (|1| + 1) * 1e-4
    nearly.dx = 5e-5f;
    m->SetTransform3D(nearly);
    EXPECT_FALSE(m->DepthMapDirty);
    EXPECT_FALSE(m->HasFlag(Shape::OutlineDirty));

    Matrix3 turned;
    // A step of 1e-3 is well over the 2e-4 allowed around 1, so this one counts as a change.
    turned.m11 = 1.001f;
    m->SetTransform3D(turned);
    EXPECT_TRUE(m->DepthMapDirty);
    EXPECT_TRUE(m->HasFlag(Shape::OutlineDirty));
    EXPECT_TRUE(m->HasFlag(Shape::BoundsDirty));
    EXPECT_TRUE(m->DepthCache.image.isNull());
    EXPECT_FLOAT_EQ(m->Transform3D.m11, 1.001f);

    // Scaling by two doubles the footprint.
    Matrix3 twice(2.0f);
    m->SetTransform3D(twice);
    // The width of 20 becomes 40, half of that is 20, and the pixel of 0.1 is added unscaled.
    m->GetBounds();
    EXPECT_FLOAT_EQ(m->OutlineHalfSize.x, 20.1f);
}

TEST(ModelShapeMesh, TrianglesMergeVerticesOnTheGridAndSettleTheirNormals)
{
    ModelShape m;
    // Lowered by hand, so that the check below tells whether a rejected triangle raises it.
    m.NormalsDirty = false;
    m.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0), Point3(), 0); // collinear
    m.AddTriangle(Point3(0, 0, 0), Point3(0, 0, 0), Point3(1, 1, 0), Point3(), 0); // two equal corners
    // A rejected triangle must leave no vertices behind either, not just no face.
    EXPECT_TRUE(m.Vertices.isEmpty());
    EXPECT_TRUE(m.Faces.isEmpty());
    EXPECT_FALSE(m.NormalsDirty);

    struct Case
    {
        Point3 b, c, given, stored;
    };
    // The first corner is always the origin. With a zero normal the winding decides; a usable one
    // is scaled to unit length, so (0, 0, 5) is stored as (0, 0, 1). In the last case 9e-7 squared
    // is 8.1e-13, too short to count, so the winding wins and the sign turns to -1.
    const Case cases[] = {
        { Point3(1, 0, 0), Point3(0, 1, 0), Point3(), Point3(0, 0, 1) },
        { Point3(0, 1, 0), Point3(1, 0, 0), Point3(), Point3(0, 0, -1) },
        { Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 5), Point3(0, 0, 1) },
        { Point3(0, 1, 0), Point3(1, 0, 0), Point3(0, 0, 9e-7f), Point3(0, 0, -1) }, // n.n under 1e-12
    };
    for (const Case& c : cases) {
        ModelShape one;
        one.AddTriangle(Point3(0, 0, 0), c.b, c.c, c.given, 7);
        ASSERT_EQ(one.Faces.size(), 1);
        EXPECT_EQ(one.Faces[0].normal, c.stored);
        EXPECT_EQ(one.Faces[0].attributes, 7);
        EXPECT_TRUE(one.NormalsDirty);
    }

    ModelShape shared;
    shared.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(), 0);
    shared.AddTriangle(Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(), 0);
    // The two triangles have an edge in common, so six corners make four vertices. Repeating the
    // first triangle then adds no vertex but still adds a face, as equal faces are not merged.
    EXPECT_EQ(shared.Vertices.size(), 4);
    shared.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(), 0);
    EXPECT_EQ(shared.Vertices.size(), 4);
    EXPECT_EQ(shared.Faces.size(), 3);

    ModelShape grid;
    // What counts is the grid cell, not the distance: 4e-7 and 1e-7 share a vertex although they
    // lie further apart than 4e-7 and 6e-7, which do not.
    EXPECT_EQ(grid.FindOrAddVertex(Point3(4e-7f, 0, 0)), grid.FindOrAddVertex(Point3(1e-7f, 0, 0)));
    EXPECT_NE(grid.FindOrAddVertex(Point3(4e-7f, 0, 0)), grid.FindOrAddVertex(Point3(6e-7f, 0, 0)));
    // The two zeros differ in their bits but must lead to the same vertex.
    EXPECT_EQ(grid.FindOrAddVertex(Point3(-0.0f, 0, 0)), grid.FindOrAddVertex(Point3(0.0f, 0, 0)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN never compares equal, so each such point gets a vertex of its own.
    EXPECT_NE(grid.FindOrAddVertex(Point3(nan, 0, 0)), grid.FindOrAddVertex(Point3(nan, 0, 0)));
}

// The vertex index follows the list it indexes: vertices given directly (as a file
// read gives them) are found, the last of equal ones first; a list changed behind
// its back is indexed afresh; growing far past what was reserved loses nothing.
TEST(ModelShapeMesh, TheVertexIndexFollowsItsListAndGrows)
{
    ModelShape m;
    m.Vertices = { Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 0, 0) };
    EXPECT_EQ(m.FindOrAddVertex(Point3(1, 0, 0)), 2);
    EXPECT_EQ(m.FindOrAddVertex(Point3(0, 0, 0)), 0);
    EXPECT_EQ(m.FindOrAddVertex(Point3(0, 1, 0)), 3);
    m.Vertices = { Point3(5, 5, 5) };
    EXPECT_EQ(m.FindOrAddVertex(Point3(5, 5, 5)), 0);
    // This point had index 3 in the old list. Getting 1 shows that no entry of the old index
    // survives the replacement.
    EXPECT_EQ(m.FindOrAddVertex(Point3(0, 1, 0)), 1);

    ModelShape many;
    // Ten triangles have at most 30 corners, so the 20000 points below force the index to grow
    // many times.
    many.ReserveTriangles(10);
    // The points form 100 rows of 200, all different, so each call must add a vertex whose index
    // equals i.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(many.FindOrAddVertex(Point3(float(i % 200), float(i / 200), 0.5f)), i);
    // Looks up a sample again after all the growth; the size check that follows shows that no
    // lookup added a duplicate.
    for (int i = 0; i < 20000; i += 7)
        ASSERT_EQ(many.FindOrAddVertex(Point3(float(i % 200), float(i / 200), 0.5f)), i);
    EXPECT_EQ(many.Vertices.size(), 20000);
}

TEST(ModelShapeMesh, AppendingUnderATransformKeepsOrMergesTriangles)
{
    ModelShape cube;
    AddCube(cube, Point3(0, 0, 0), 10.0f);
    ASSERT_EQ(cube.Faces.size(), 12);
    ASSERT_EQ(cube.Vertices.size(), 8);

    ModelShape copy;
    ModelShape::AppendTransformed(&copy, &cube, Matrix3());
    EXPECT_EQ(copy.Faces.size(), 12);
    EXPECT_EQ(copy.Vertices.size(), 8);
    EXPECT_EQ(copy.Faces[5].normal, cube.Faces[5].normal);

    Matrix3 flatten;
    flatten.m33 = 0.0f; // every z becomes 0
    ModelShape flat;
    ModelShape::AppendTransformed(&flat, &cube, flatten);
    // The four side walls collapse to lines, and their eight triangles are rejected for having no
    // area, which leaves 12 - 8 = 4.
    EXPECT_EQ(flat.Faces.size(), 4); // the top and the bottom remain
    // A missing target or source makes the call do nothing.
    ModelShape::AppendTransformed(nullptr, &cube, Matrix3());
    ModelShape::AppendTransformed(&flat, nullptr, Matrix3());
    EXPECT_EQ(flat.Faces.size(), 4);

    GroupModelShape group;
    group.AppendMesh(nullptr, Matrix3());
    // Neither list may grow for a null mesh, or a transform would be left without its member.
    EXPECT_TRUE(group.Meshes.isEmpty());
    EXPECT_TRUE(group.MeshTransforms.isEmpty());
}

TEST(ModelShapeView, FaceAttributesColourTheViewBuffer)
{
    ModelShape grey;
    // The value differs from 0x801F below only in its top bit. Without that bit the face carries
    // no colour of its own, and a buffer with no coloured face leaves colours out.
    grey.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(), 0x001F);
    ModelViewBuffer plain = grey.BuildViewBuffer();
    EXPECT_FALSE(plain.coloured);
    // Six floats per corner, position and normal, are 24 bytes, and three corners make 72. With
    // three colour floats added, a corner takes 36 bytes and a face 108.
    EXPECT_EQ(plain.stride, 24);
    EXPECT_EQ(plain.vertices.size(), 72);

    ModelShape mixed;
    mixed.AddTriangle(Point3(0, 0, 0), Point3(2, 0, 0), Point3(0, 2, 0), Point3(), 0x801F);
    mixed.AddTriangle(Point3(0, 0, 1), Point3(2, 0, 1), Point3(0, 2, 1), Point3(), 0x001F);
    const ModelViewBuffer coloured = mixed.BuildViewBuffer();
    ASSERT_TRUE(coloured.coloured);
    EXPECT_EQ(coloured.stride, 36);
    ASSERT_EQ(coloured.vertices.size(), 2 * 108);
    // The mesh box runs from (0, 0, 0) to (2, 2, 1), so its centre (1, 1, 0.5) is subtracted and
    // the first corner lands at (-1, -1, -0.5).
    const auto* f = reinterpret_cast<const float*>(coloured.vertices.constData());
    // Position centred on the mesh box, the normal, then the colour.
    EXPECT_FLOAT_EQ(f[0], -1.0f);
    EXPECT_FLOAT_EQ(f[2], -0.5f);
    EXPECT_FLOAT_EQ(f[5], 1.0f);
    EXPECT_FLOAT_EQ(f[6], 1.0f);
    EXPECT_FLOAT_EQ(f[7], 0.0f);
    EXPECT_FLOAT_EQ(f[8], 0.0f);
    const float* second = f + 27; // the second face's first corner
    // One coloured face makes the whole buffer coloured, so a face without a colour is filled with
    // the default grey.
    EXPECT_FLOAT_EQ(second[6], 180.0f / 255.0f);
    EXPECT_FLOAT_EQ(second[8], 185.0f / 255.0f);
    EXPECT_EQ(coloured.minimum, Point3(-1, -1, -0.5f));
    EXPECT_EQ(coloured.maximum, Point3(1, 1, 0.5f));

    mixed.UpdateVertexNormals();
    EXPECT_EQ(mixed.VertexNormals[0], Point3(0, 0, -1)); // the negated sum, unit length
}

// Resets the globals that these tests replace and offers a render hook with a known result, so
// depth maps can be tested without a real renderer.
class DepthMapTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The hook and the theme pointer are shared by the whole process, and the theme is a local
        // of the test that sets it, so both must be cleared before another test runs.
        ModelShapeServices::Get().renderDepthMap = nullptr;
        theApp.theme = nullptr;
    }
    static QImage Gradient(
        ModelShape*, const DepthMapSettings&, float& resolution, const std::function<void(int)>*)
    {
        ++renders;
        // Reports 5 whatever the settings asked for, so that tests can tell the reported
        // resolution from the requested 10.
        resolution = 5.0f;
        QImage image(4, 2, QImage::Format_Grayscale8);
        image.fill(0);
        image.scanLine(0)[0] = 200; // top row first
        image.scanLine(1)[0] = 20;
        return image;
    }
    // Static because the hook is a plain function without access to a fixture object. The count
    // therefore carries over between tests, and a test that reads it has to zero it first.
    static inline int renders = 0;
};

TEST_F(DepthMapTest, ARendererFailureGivesANullMapAndAnEmptyPreview)
{
    std::unique_ptr<ModelShape> m(FootprintModel(4.0f, 2.0f));
    EXPECT_TRUE(m->GetDepthMap().isNull()); // no renderer at all
    // A failed render still counts as done, so it is not tried again until something marks the map
    // dirty. DepthMapDpmm then holds the requested resolution.
    EXPECT_FALSE(m->DepthMapDirty);
    EXPECT_FLOAT_EQ(m->DepthMapDpmm, 10.0f);
    EXPECT_TRUE(m->GetPreviewPixmap().isNull());

    ModelShapeServices::Get().renderDepthMap = [](ModelShape*, const DepthMapSettings&, float&,
                                                   const std::function<void(int)>*) { return QImage(); };
    // The failure above lowered the flag; without raising it here the new hook would not be asked.
    m->DepthMapDirty = true;
    EXPECT_TRUE(m->GetDepthMap().isNull());

    DepthMapSettings none = m->DepthSettings;
    none.dotsPerMillimetre = 0.0f;
    float resolution = 0.0f;
    EXPECT_TRUE(RenderDepthMap(m.get(), none, resolution, nullptr).isNull());
    EXPECT_TRUE(RenderDepthMap(nullptr, m->DepthSettings, resolution, nullptr).isNull());
}

TEST_F(DepthMapTest, RenderedMapsAreFlippedCachedAndTintedOnce)
{
    ModelShapeServices::Get().renderDepthMap = Gradient;
    renders = 0;
    std::unique_ptr<ModelShape> m(FootprintModel(4.0f, 2.0f));
    const QImage map = m->GetDepthMap();
    ASSERT_FALSE(map.isNull());
    // The renderer's second row, which starts with 20, becomes row 0, and the 200 from its top row
    // moves to row 1.
    EXPECT_EQ(map.constScanLine(0)[0], 20); // row 0 at the bottom
    // The image carries the requested 10 dots per millimetre, times 1000, while DepthMapDpmm keeps
    // the 5 that the renderer reported.
    EXPECT_EQ(map.dotsPerMeterX(), 10000);
    EXPECT_FLOAT_EQ(m->DepthMapDpmm, 5.0f);
    m->GetDepthMap();
    EXPECT_EQ(renders, 1);

    Core_Theme theme;
    QColor colours[ThemeColorRoleCount];
    QColor layers[Core_Theme::LayerCount];
    colours[BrandColorBase] = QColor(255, 0, 0);
    theme.setWorkspaceColors(colours, layers, layers);
    theApp.theme = &theme;
    const qint64 first = m->GetPreviewPixmap().cacheKey();
    // Equal cache keys mean that the pixmap was handed out again rather than tinted anew.
    EXPECT_EQ(m->GetPreviewPixmap().cacheKey(), first);
    const QImage tinted = m->GetPreviewPixmap().toImage();
    // After the flip the 200 is in row 1, so this pixel is the light one. A grey pixel would
    // report a hue of -1, so 0 proves the red tint.
    const QColor bright = tinted.pixelColor(0, 1);
    EXPECT_EQ(bright.hslHue(), 0);
    EXPECT_GT(bright.red(), bright.green());
    colours[BrandColorBase] = QColor(0, 0, 255);
    theme.setWorkspaceColors(colours, layers, layers);
    // A new theme colour alone must retint the preview, although the depth map itself has not
    // changed.
    EXPECT_NE(m->GetPreviewPixmap().cacheKey(), first);
    EXPECT_EQ(m->GetPreviewPixmap().toImage().pixelColor(0, 1).hslHue(), 240);
}

TEST_F(DepthMapTest, SettingsKeepTheCacheUnlessTheResolutionChanges)
{
    ModelShape m;
    m.DepthMapDirty = false;
    m.DepthCache.image = QImage(2, 2, QImage::Format_Grayscale8);
    m.DepthCache.resolution = 10.0f;

    DepthMapSettings s = m.DepthSettings;
    m.SetDepthMapSettings(s);
    EXPECT_FALSE(m.DepthMapDirty); // equal settings change nothing

    s.cutoff = 0.25f;
    m.SetDepthMapSettings(s);
    EXPECT_TRUE(m.DepthMapDirty);
    // A new cutoff marks the map dirty but keeps the cached render, which still has the right
    // resolution. Only the resolution change further down drops the image and resets its
    // resolution to 0.
    EXPECT_FALSE(m.DepthCache.image.isNull());
    m.DepthMapDirty = false;
    m.SetDepthMapSettings(s);
    EXPECT_FALSE(m.DepthMapDirty);

    s.dotsPerMillimetre = 20.0f;
    m.SetDepthMapSettings(s);
    EXPECT_TRUE(m.DepthCache.image.isNull());
    EXPECT_FLOAT_EQ(m.DepthCache.resolution, 0.0f);

    DepthMapSettings odd = s;
    odd.cutoff = std::numeric_limits<float>::quiet_NaN();
    m.SetDepthMapSettings(odd);
    // Lowered again so that the mark can only come from the second call with the same settings.
    m.DepthMapDirty = false;
    m.SetDepthMapSettings(odd); // a NaN never equals: marked again
    EXPECT_TRUE(m.DepthMapDirty);

    QImage rendered(3, 3, QImage::Format_Grayscale16);
    // The flag is still up from the check above, so this shows that a map set from outside lowers
    // it. The resolution goes into the image as 7.5 * 1000 dots per metre.
    m.SetDepthMap(rendered, 7.5f);
    EXPECT_FALSE(m.DepthMapDirty);
    EXPECT_EQ(m.DepthMap.dotsPerMeterX(), 7500);
}

TEST(GroupModelShapeTest, MembersMergeUnderTheirTransformsOrAlone)
{
    GroupModelShape group;
    QList<ModelShape*> meshes;
    for (int i = 0; i < 3; ++i) {
        auto* m = new ModelShape;
        AddCube(*m, Point3(0, 0, 0), 10.0f, uint16_t(i));
        meshes.append(m);
    }
    Matrix3 right(Point3(20, 0, 0));
    // Set before SetMeshes, so that the merge uses the given transforms instead of the
    // arrangement.
    group.ShowAll = false;
    group.SetMeshes(meshes, { right });
    // One transform for three meshes: the missing ones are filled with identities, which keeps
    // both lists the same length.
    ASSERT_EQ(group.MeshTransforms.size(), 3);
    EXPECT_TRUE(group.MeshTransforms[1].IsIdentity());
    EXPECT_TRUE(group.MeshTransforms[2].IsIdentity());
    EXPECT_EQ(group.Faces.size(), 36);
    // The second and third cubes coincide, yet there are 3 * 8 vertices, because vertices are not
    // merged across members.
    EXPECT_EQ(group.Vertices.size(), 24);
    EXPECT_EQ(group.FaceMember.size(), 36);
    // Each cube has 12 faces, so face 12 is the first of the second member.
    EXPECT_EQ(group.FaceMember[12], 1);
    EXPECT_FLOAT_EQ(group.GetMeshBox().x, -5.0f);
    EXPECT_FLOAT_EQ(group.GetMeshBox().width, 30.0f);

    group.SetCurrentModel(0); // alone, at the identity
    EXPECT_EQ(group.Faces.size(), 12);
    // Its own transform would put the box at 15. A member selected alone ignores it and starts at
    // -5.
    EXPECT_FLOAT_EQ(group.GetMeshBox().x, -5.0f);
    EXPECT_FLOAT_EQ(group.GetMeshBox().width, 10.0f);
    EXPECT_TRUE(group.DepthMapDirty);
    group.SetCurrentModel(7); // out of range: all members
    EXPECT_EQ(group.CurrentMesh, -1);
    EXPECT_EQ(group.Faces.size(), 36);

    // Shown all at once, the members are laid out apart.
    EXPECT_TRUE(group.LayoutChanged());
    group.SetShowAll(true);
    const Box3 arranged = group.GetMeshBox();
    EXPECT_GT(arranged.width, 20.0f);
    // Three cubes of side 10 that reach beyond 10 in height do not all stand in a single row.
    EXPECT_GT(arranged.height, 10.0f);
    // Once the arranged transforms are stored as the members' own, arranging again moves nothing,
    // and LayoutChanged turns false.
    group.MeshTransforms = group.ArrangeMembers(group.MeshTransforms);
    EXPECT_FALSE(group.LayoutChanged());

    std::unique_ptr<Shape> clone(group.Clone(nullptr));
    auto* copy = static_cast<GroupModelShape*>(clone.get());
    ASSERT_EQ(copy->Meshes.size(), 3);
    // The clone has member meshes of its own and does not point at those of the group.
    EXPECT_NE(copy->Meshes[0], group.Meshes[0]);
    EXPECT_EQ(copy->Faces.size(), group.Faces.size());
    EXPECT_TRUE(copy->IsModelGroup());

    GroupModelShape single;
    single.SetMeshes({ new ModelShape }, {});
    EXPECT_FALSE(single.LayoutChanged());
}

TEST(GroupModelShapeTest, SplittingTwoCubesPlacesEachWhereItLay)
{
    GroupModelShape group;
    auto* a = new ModelShape;
    AddCube(*a, Point3(0, 0, 0), 10.0f);
    auto* b = new ModelShape;
    AddCube(*b, Point3(20, 0, 0), 10.0f);
    auto* flat = new ModelShape;
    // Filled in directly, because AddTriangle would reject a triangle whose corners lie on one
    // line. The split must skip this member, so three members give two models.
    flat->Vertices = { Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0) };
    flat->Faces = { ModelFace { 0, 1, 2, Point3(0, 0, 1), 0 } }; // no area
    group.ShowAll = false;
    group.SetMeshes({ a, flat, b }, {});
    group.Transform = Matrix2(Point2(100.0f, 50.0f));
    Layer layer;
    group.SetLayer(&layer);
    group.DepthSettings.dotsPerMillimetre = 12.0f;

    QList<Shape*> out;
    group.SplitIntoModels(out);
    ASSERT_EQ(out.size(), 2);
    auto* first = static_cast<ModelShape*>(out[0]);
    auto* second = static_cast<ModelShape*>(out[1]);
    // The merged box runs from -5 to 25 with its centre at 10, and the group stands at x = 100.
    // The cube centred on 0 goes to 100 + (0 - 10) = 90, the one centred on 20 to 110.
    EXPECT_FLOAT_EQ(first->Transform.dx, 90.0f);
    EXPECT_FLOAT_EQ(first->Transform.dy, 50.0f);
    EXPECT_FLOAT_EQ(second->Transform.dx, 110.0f);
    EXPECT_FLOAT_EQ(second->Transform.dy, 50.0f);
    EXPECT_EQ(second->Faces.size(), 12);
    EXPECT_EQ(second->Vertices.size(), 8);
    // The vertices are not moved to the origin; the place of the new model is carried by Transform
    // alone.
    EXPECT_FLOAT_EQ(second->GetMeshBox().x, 15.0f); // its own cube's vertices
    EXPECT_EQ(second->GetLayer(), &layer);
    EXPECT_FLOAT_EQ(second->DepthSettings.dotsPerMillimetre, 12.0f);
    EXPECT_FALSE(second->IsModelGroup());
    EXPECT_EQ(group.Meshes.size(), 3); // the group is left as it was
    // The caller owns the split models. Deleting them leaves stale pointers in the list, so it is
    // cleared before it is used again.
    qDeleteAll(out);

    // A member scaled by two keeps its scaled vertices; Transform3D is the group's.
    Matrix3 doubled(2.0f);
    group.MeshTransforms[0] = doubled;
    Matrix3 tilt;
    tilt.m22 = 0.5f;
    group.Transform3D = tilt;
    out.clear();
    group.SplitIntoModels(out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_FLOAT_EQ(static_cast<ModelShape*>(out[0])->GetMeshBox().width, 20.0f);
    EXPECT_FLOAT_EQ(static_cast<ModelShape*>(out[0])->Transform3D.m22, 0.5f);
    qDeleteAll(out);

    // Shown all, the members split at their arranged places.
    GroupModelShape stacked;
    auto* c = new ModelShape;
    AddCube(*c, Point3(0, 0, 0), 10.0f);
    auto* d = new ModelShape;
    AddCube(*d, Point3(0, 0, 0), 10.0f);
    stacked.SetMeshes({ c, d }, {});
    out.clear();
    stacked.SplitIntoModels(out);
    ASSERT_EQ(out.size(), 2);
    // Both cubes were given at the same spot, so different places can only come from the
    // arrangement.
    EXPECT_NE(out[0]->Transform.dx, out[1]->Transform.dx);
    qDeleteAll(out);

    GroupModelShape none;
    out.clear();
    none.SplitIntoModels(out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(MeshElementReaders, VertexAndFaceTextsAsWritten)
{
    struct VertexCase
    {
        const char* text;
        QList<Point3> vertices;
    };
    // A V starts each vertex, with or without a space after it, and a missing coordinate is read
    // as 0.
    const VertexCase vertexCases[] = {
        { "V0 0 0V10 0 0V0 10 2.5", { Point3(0, 0, 0), Point3(10, 0, 0), Point3(0, 10, 2.5f) } },
        { "V1 2 3V4 5 6", { Point3(1, 2, 3), Point3(4, 5, 6) } },
        { "V 1 2 3", { Point3(1, 2, 3) } },
        { "V1 2V3 4 5", { Point3(1, 2, 0), Point3(3, 4, 5) } },
        { "", {} },
    };
    for (const VertexCase& c : vertexCases) {
        ModelShape m;
        EXPECT_TRUE(ReadVert3ListText(c.text, m)) << c.text;
        EXPECT_EQ(m.Vertices, c.vertices) << c.text;
    }
    ModelShape tooLong;
    // One number that is too long fails the whole text: even the complete first vertex is not
    // kept.
    EXPECT_FALSE(ReadVert3ListText("V1 2 3V" + QByteArray(40, '1') + " 0 0", tooLong));
    EXPECT_TRUE(tooLong.Vertices.isEmpty());

    struct FaceCase
    {
        const char* text;
        QList<std::array<int, 3>> indices;
        QList<uint16_t> attributes;
        // Expected both as the reader's return value and as an empty problem text.
        bool clean;
    };
    // A face is T with three indices, N with a normal and an optional c with attributes, 0 if left
    // out. A fourth index is ignored, and a missing T gives 0, 0, 0. That face is kept although it
    // has no area, unlike in AddTriangle.
    const FaceCase faceCases[] = {
        { "T0 1 2N0 0 1T2 1 3N0 0 -1c32799", { { 0, 1, 2 }, { 2, 1, 3 } }, { 0, 32799 }, true },
        { "T0 1 2 3N0 0 1", { { 0, 1, 2 } }, { 0 }, true },
        { "N0 0 1", { { 0, 0, 0 } }, { 0 }, true },
        { "T0 1 2N0 0 1c5", { { 0, 1, 2 } }, { 5 }, true },
        // Indices outside the four vertices are dropped, with a message.
        { "T0 1 2N0 0 1T0 1 4N0 0 1T-1 1 2N0 0 1", { { 0, 1, 2 } }, { 0 }, false },
        // A last group without its normal ends the list with what was read.
        { "T0 1 2N0 0 1T1 2 3", { { 0, 1, 2 } }, { 0 }, false },
        { "T0 1 2N0 0 1T1 2", { { 0, 1, 2 } }, { 0 }, false },
    };
    for (const FaceCase& c : faceCases) {
        ModelShape m;
        // The vertices must come first, since the face reader checks its indices against them;
        // with four vertices 0 to 3 are valid.
        ASSERT_TRUE(ReadVert3ListText("V0 0 0V1 0 0V0 1 0V1 1 0", m));
        QString problem;
        EXPECT_EQ(ReadFaceListText(c.text, m, &problem), c.clean) << c.text;
        EXPECT_EQ(problem.isEmpty(), c.clean) << c.text;
        ASSERT_EQ(m.Faces.size(), c.indices.size()) << c.text;
        for (qsizetype i = 0; i < m.Faces.size(); ++i) {
            const ModelFace& f = m.Faces[i];
            EXPECT_EQ((std::array<int, 3> { f.i0, f.i1, f.i2 }), c.indices[i]) << c.text;
            EXPECT_EQ(f.attributes, c.attributes[i]) << c.text;
        }
    }
    ModelShape m;
    ASSERT_TRUE(ReadVert3ListText("V0 0 0V1 0 0V0 1 0V1 1 0", m));
    ASSERT_TRUE(ReadFaceListText("T0 1 2N0 0 1T2 1 3N0 0 -1c32799", m));
    // The winding of 2, 1, 3 would give +z, so -1 shows that the normal written in the text is
    // kept.
    EXPECT_EQ(m.Faces[1].normal, Point3(0, 0, -1));

    QXmlStreamReader xml(QStringLiteral("<Model><Vert3List>V0 0 0V1 0 0V0 1 0</Vert3List>"
                                        "<FaceList>T0 1 2N0 0 1</FaceList><Next/></Model>"));
    ModelShape read;
    // The first call enters Model, the second stops at Vert3List.
    ASSERT_TRUE(xml.readNextStartElement());
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_TRUE(ReadVert3ListElement(xml, &read));
    // This succeeds only if the reader has consumed its own end tag; otherwise the call would stop
    // there and return false.
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_TRUE(ReadFaceListElement(xml, &read));
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), u"Next");
    EXPECT_EQ(read.Faces.size(), 1);
}

TEST(GroupModelShapeTest, CurrentModelOutOfRangeSelectsNoneAndTheSameIndexRebuildsOnce)
{
    GroupModelShape group;
    QList<ModelShape*> meshes;
    for (int i = 0; i < 2; ++i) {
        auto* m = new ModelShape;
        AddCube(*m, Point3(0, 0, 0), 10.0f);
        meshes.append(m);
    }
    group.ShowAll = false;
    group.SetMeshes(meshes, {});
    for (int index : { -5, 2, 7 }) {
        // Selecting a valid member first makes sure that the bad index has a selection to undo.
        // Index 2 is the tightest case, one past the last member.
        group.SetCurrentModel(0);
        group.SetCurrentModel(index);
        EXPECT_EQ(group.CurrentMesh, -1) << index;
        EXPECT_EQ(group.Faces.size(), 24) << index;
    }

    group.SetCurrentModel(1);
    ASSERT_EQ(group.Faces.size(), 12);
    // A rebuild would merge the member again.
    group.Faces.clear();
    // The emptied list serves as a marker: it stays empty as long as nothing is rebuilt. Repeating
    // the current index or the current ShowAll value must not refill it.
    group.SetCurrentModel(1);
    EXPECT_TRUE(group.Faces.isEmpty());
    group.SetShowAll(false);
    EXPECT_TRUE(group.Faces.isEmpty());
    group.SetShowAll(true);
    // The rebuild still holds only the selected member, 12 faces and not 24, even with ShowAll on.
    EXPECT_EQ(group.Faces.size(), 12);
}

TEST(GroupModelShapeTest, FootprintsOnePerMemberUnderBothTransforms)
{
    GroupModelShape group;
    auto* a = new ModelShape;
    AddCube(*a, Point3(0, 0, 0), 10.0f);
    auto* b = new ModelShape;
    AddCube(*b, Point3(0, 0, 0), 4.0f);
    group.ShowAll = false;
    group.SetMeshes({ a, b }, { Matrix3(Point3(20, 0, 0)) });
    // Appended to the list directly, so there are now three members but only two transforms.
    group.Meshes.append(nullptr); // a member whose mesh is missing
    group.Transform3D = Matrix3(2.0f);

    // Starts with two old entries, so a size of 3 afterwards shows that the list is replaced, not
    // appended to.
    QList<Rect2> out { Rect2(), Rect2() };
    group.MeshFootprints(out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_FLOAT_EQ(out[0].x, 30.0f); // (20 - 5) doubled
    EXPECT_FLOAT_EQ(out[0].width, 20.0f);
    EXPECT_FLOAT_EQ(out[0].y, -10.0f);
    // The second member has the identity, so only the doubling applies: -2 becomes -4 and the side
    // of 4 becomes 8. No pixel border is added, unlike in the outline.
    EXPECT_FLOAT_EQ(out[1].x, -4.0f);
    EXPECT_FLOAT_EQ(out[1].height, 8.0f);
    // The missing mesh keeps its place with an empty rectangle, so the list still matches the
    // members by index.
    EXPECT_FLOAT_EQ(out[2].width, 0.0f);
    EXPECT_FLOAT_EQ(out[2].height, 0.0f);

    // Shown all at once, the members stand where the arrangement puts them.
    group.ShowAll = true;
    group.Meshes.removeLast();
    group.Transform3D = Matrix3();
    // ShowAll was set as a plain field and nothing was rebuilt, so the call works out the
    // arrangement by itself.
    group.MeshFootprints(out);
    ASSERT_EQ(out.size(), 2);
    const QList<Matrix3> arranged = group.ArrangeMembers(group.MeshTransforms);
    // Each cube is centred on its own origin, so its left edge is the arranged offset less half
    // its side, 5 for the first and 2 for the second.
    EXPECT_FLOAT_EQ(out[0].x, arranged[0].dx - 5.0f);
    EXPECT_FLOAT_EQ(out[1].x, arranged[1].dx - 2.0f);
    EXPECT_FALSE(out[0].Intersects(out[1]));
}

} // namespace
