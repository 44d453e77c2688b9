/*
 * Checks that bitmaps and 3D models keep their pixels, encoded bytes, meshes and links through
 * saving and loading, and that bitmaps appear in thumbnails. Round-trip tests fill the fixture's
 * project, save it, load the bytes into a second project and require that one to save the same
 * bytes. Other tests pass handwritten XML through ReadElements, to reach attributes and damage
 * that a save would not produce. Equal images are shared through the project's bitmapTable, and
 * elements left out are judged by the global ProjectLoadWarnings, which SetUp empties.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/ThumbnailRenderer.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "project/tests/ShapeContentTestSupport.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "testsupport/PngHeader.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The result of save() is dropped: a format Qt cannot write leaves the array empty, which the JPEG
// test checks before using it.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The seed shifts every pixel, so images of one size with different seeds are different pictures.
// Values wrap at 256: at x = 15, y = 15 with seed 0 the sum is 195 + 105 = 300, stored as 44. 1000
// dots per metre make one pixel one millimetre.
QImage Gradient(int w, int h, int seed = 0)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar((x * 13 + y * 7 + seed) & 0xff);
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    return image;
}

// A bitmap showing the encoded bytes as a project gives them.
BitmapShape* MakeBitmap(const QByteArray& bytes, Layer* layer)
{
    auto* b = new BitmapShape;
    // ASSERT_TRUE returns no value and so cannot be used in a function that returns a pointer; a
    // failed load is recorded and the shape is still handed back.
    EXPECT_TRUE(b->LoadImageData(bytes, false, true));
    b->SetLayer(layer);
    // No turn or scale, only a shift to (10, 20). Later checks use these numbers, both for the
    // loaded dx and for the point sampled in the thumbnail.
    b->SetTransform(Matrix2(1, 0, 0, 1, 10, 20));
    return b;
}

// Counts plain substrings, so "Data=" would also be found inside "DepthBaseData="; tests that
// count bitmap data keep models out of their project.
int Count(const QByteArray& text, const char* what)
{
    return int(text.count(what));
}

// Two triangles share the edge 0-1. Only the second sets an attribute value, so one mesh covers
// both the written form with an attribute and the form without. The layer may be null for a mesh
// that goes into a group.
ModelShape* MakeModel(Layer* layer, float size = 10)
{
    auto* m = new ModelShape;
    m->Vertices = { Point3(0, 0, 0), Point3(size, 0, 0), Point3(0, size, 0), Point3(0, 0, size / 2) };
    ModelFace a;
    a.i0 = 0;
    a.i1 = 1;
    a.i2 = 2;
    a.normal = Point3(0, 0, -1);
    ModelFace b;
    b.i0 = 0;
    b.i1 = 1;
    b.i2 = 3;
    b.normal = Point3(0, -1, 0);
    b.attributes = 32799;
    m->Faces = { a, b };
    m->SetLayer(layer);
    return m;
}

class ProjectImageContentTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        theApp.preferences = &prefs;
        ProjectLoadWarnings.clear();
        first = std::make_unique<Project>();
        first->MakeCurrent();
        first->baseSetup.device = QStringLiteral("Router");
    }
    void TearDown() override
    {
        // The project goes first, while the preferences and the layer table its shapes point to
        // still exist.
        first.reset();
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }

    // Saves first, loads that into second and saves again. The caller supplies second so it can
    // inspect the loaded shapes afterwards; the returned bytes are those of the first save.
    QByteArray ExpectStableFile(Project& second)
    {
        const QByteArray a = SaveProjectBytes(*first);
        EXPECT_TRUE(LoadProjectBytes(second, a));
        const QByteArray b = SaveProjectBytes(second);
        // Comparing inside EXPECT_TRUE keeps a failure short: it prints the first difference and
        // not two whole files.
        EXPECT_TRUE(a == b) << FirstDifference(a, b);
        return a;
    }
    // Reads the children of the root element as shapes, without a complete project document around
    // them. The shapes are added to p, so the returned pointers are good only while p lives.
    QList<Shape*> ReadElements(Project& p, const QByteArray& xml)
    {
        // There is no project header here to give a version, so it is set by hand before the first
        // shape is read.
        p.formatVersion = 1;
        const Project::ReadScope scope(&p);
        XmlPullReader r(xml);
        r.readNextStartElement();
        QList<Shape*> out;
        while (r.readNextStartElement()) {
            // A null result means the element was left out; the loop goes on with the next one, so
            // positions in the returned list can differ from those in the XML.
            if (Shape* s = p.ReadShape(r, nullptr)) {
                p.AddShape(s, false);
                out.append(s);
            }
        }
        // Links are resolved once all shapes have been added, and still inside the read scope.
        p.ResolveReferences();
        return out;
    }

    ScopedLayerTable layers;
    Preferences prefs;
    std::unique_ptr<Project> first;
};

TEST_F(ProjectImageContentTest, OneImageIsStoredOncePerDocumentAndBothBitmapsReadItBack)
{
    const QByteArray png = Encoded(Gradient(8, 6), "PNG");
    first->AddShape(MakeBitmap(png, &layers[0]), true);
    // The same bytes with another layer, gamma, contrast and radius: the picture is shared, the
    // settings stay with each bitmap.
    BitmapShape* other = MakeBitmap(png, &layers[1]);
    other->Gamma = 1.5f;
    other->Contrast = 0.25f;
    other->EnhanceRadius = 2;
    first->AddShape(other, true);
    first->AddShape(MakeBitmap(Encoded(Gradient(4, 4, 9), "PNG"), &layers[0]), true);
    EXPECT_EQ(first->bitmapTable.Count(), 2);

    Project second;
    const QByteArray file = ExpectStableFile(second);
    // Three bitmaps name an image but only two carry data: the first two share the name 0, and the
    // 4 x 4 picture has its own.
    EXPECT_EQ(Count(file, "SourceHash="), 3);
    EXPECT_EQ(Count(file, "Data="), 2) << file.constData();
    EXPECT_EQ(Count(file, "SourceHash=\"0\""), 2);

    // Read into a project that is not the application's: its own table holds the images.
    EXPECT_EQ(second.bitmapTable.Count(), 2);
    const QList<Shape*> read = PageShapes(second);
    ASSERT_EQ(read.size(), 3);
    auto* a = static_cast<BitmapShape*>(read[0]);
    auto* b = static_cast<BitmapShape*>(read[1]);
    // Equal cache keys mean that both QImage objects refer to the same pixel data and not to two
    // equal copies.
    EXPECT_EQ(a->SourceImage.cacheKey(), b->SourceImage.cacheKey());
    EXPECT_EQ(a->SourceImage, Gradient(8, 6));
    EXPECT_FLOAT_EQ(b->Gamma, 1.5f);
    EXPECT_FLOAT_EQ(b->Contrast, 0.25f);
    EXPECT_EQ(b->EnhanceRadius, 2);
    EXPECT_FLOAT_EQ(b->Transform.dx, 10);
    EXPECT_FLOAT_EQ(a->HalfWidth, 4); // 8 pixels at 1 per millimetre
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
}

TEST_F(ProjectImageContentTest, WithoutSharingOrInTheVerboseFormEveryBitmapCarriesItsData)
{
    const QByteArray png = Encoded(Gradient(8, 6), "PNG");
    first->AddShape(MakeBitmap(png, &layers[0]), true);
    first->AddShape(MakeBitmap(png, &layers[0]), true);
    {
        // Form 0 is the verbose one: it writes the data with each bitmap even though sharing has
        // not been switched off yet.
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(first->Save(&b, 0, "Router"));
        EXPECT_EQ(Count(b.data(), "SourceHash="), 0);
        EXPECT_EQ(Count(b.data(), "Data="), 2);
    }
    // Reaches the save through theApp.preferences, which points at this member.
    prefs.ShareImages = false;
    Project second;
    const QByteArray file = ExpectStableFile(second);
    EXPECT_EQ(Count(file, "SourceHash="), 0);
    EXPECT_EQ(Count(file, "Data="), 2);
    // The table is not kept after the load; each bitmap holds its own image.
    EXPECT_EQ(second.bitmapTable.Count(), 0);
    for (Shape* s : PageShapes(second)) {
        auto* b = static_cast<BitmapShape*>(s);
        EXPECT_EQ(b->SourceImage, Gradient(8, 6));
    }
}

TEST_F(ProjectImageContentTest, ImportedBytesAreWrittenAgainAsTheyCame)
{
    // JPEG is lossy, so encoding the pixels again would not be expected to give the same bytes;
    // equality shows that the imported bytes themselves were written.
    const QByteArray jpeg = Encoded(Gradient(16, 16), "JPG");
    ASSERT_FALSE(jpeg.isEmpty());
    first->AddShape(MakeBitmap(jpeg, &layers[0]), true);
    Project second;
    const QByteArray file = ExpectStableFile(second);
    const QRegularExpression data(QStringLiteral("Data=\"([^\"]*)\""));
    EXPECT_EQ(QByteArray::fromBase64(data.match(QString::fromUtf8(file)).captured(1).toLatin1()), jpeg);

    // An image given without its file's bytes is stored as PNG, and the PNG
    // is kept for the next save.
    auto* plain = new BitmapShape;
    plain->SetImage(Gradient(5, 5), false, true);
    plain->SetLayer(&layers[0]);
    second.AddShape(plain, true);
    // Called for its effect on the shape: saving encodes the image and leaves the result in
    // EncodedImage.
    SaveProjectBytes(second);
    ASSERT_TRUE(plain->HasEncodedImage);
    EXPECT_TRUE(plain->EncodedImage.startsWith("\x89PNG"));
}

// The name of a stored image is any text the writer chose: a content digest
// serves as well as a save number, and the bitmaps that only name it get the
// image of the one that carried it.
TEST_F(ProjectImageContentTest, ImagesNamedByDigestsAreFoundByTheirName)
{
    const QString png = QString::fromLatin1(Encoded(Gradient(8, 6), "PNG").toBase64());
    const QByteArray digest = "5d41402abc4b2a76b9719d911017c592";
    const QByteArray xml = QByteArray("<Doc>")
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" File=\"/art/logo.png\" SourceHash=\"" + digest
        + "\" Data=\"" + png.toLatin1() + "\"/>"
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" File=\"/art/logo.png\" SourceHash=\"" + digest + "\"/>"
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" File=\"/art/logo.png\" SourceHash=\"" + digest
        + "\" Data=\"\"/>" + "</Doc>";
    Project p;
    const QList<Shape*> read = ReadElements(p, xml);
    ASSERT_EQ(read.size(), 3);
    for (Shape* s : read) {
        auto* b = static_cast<BitmapShape*>(s);
        EXPECT_EQ(b->SourceImage, Gradient(8, 6));
        EXPECT_EQ(b->SourcePath, "/art/logo.png");
    }
    // All three elements use one name, so the table holds one image for them.
    EXPECT_EQ(p.bitmapTable.Count(), 1);
    EXPECT_EQ(static_cast<BitmapShape*>(read[1])->ImageHash, static_cast<BitmapShape*>(read[0])->ImageHash);
}

TEST_F(ProjectImageContentTest, ElementsThatGiveNoImage)
{
    const QString png = QString::fromLatin1(Encoded(Gradient(8, 6), "PNG").toBase64());
    const QByteArray xml = QByteArray("<Doc>")
        // 1: a repaired transform
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" Data=\"" + png.toLatin1()
        + "\"><XForm>0 0 0 0 5 7</XForm></Shape>"
        // 2: no data and no number
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\"/>"
        // 3: data cut short
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" Data=\"" + png.left(png.size() / 2).toLatin1()
        + "\"/>"
        // 4: a number nothing named
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" SourceHash=\"12\"/>"
        // 5: a non-finite transform keeps its finite translation
        + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" Data=\"" + png.toLatin1()
        + "\"><XForm>1 nan 0 1 inf 3</XForm></Shape>" + "</Doc>";
    Project p;
    const QList<Shape*> read = ReadElements(p, xml);
    // Elements 2, 3 and 4 give no shape, so read[0] is element 1 and read[1] is element 5.
    ASSERT_EQ(read.size(), 2);
    // 0 0 0 0 5 7 has a matrix part that flattens everything to a point; it is replaced by the
    // identity while the shift 5 7 is kept.
    const Matrix2& m = read[0]->Transform;
    EXPECT_EQ(
        QStringLiteral("%1 %2 %3 %4 %5 %6").arg(m.m11).arg(m.m12).arg(m.m21).arg(m.m22).arg(m.dx).arg(m.dy),
        "1 0 0 1 5 7");
    // In 1 nan 0 1 inf 3 the nan costs the whole matrix part, which becomes the identity. The
    // shift is judged number by number: inf becomes 0 and 3 stays.
    const Matrix2& n = read[1]->Transform;
    EXPECT_EQ(
        QStringLiteral("%1 %2 %3 %4 %5 %6").arg(n.m11).arg(n.m12).arg(n.m21).arg(n.m22).arg(n.dx).arg(n.dy),
        "1 0 0 1 0 3");
    // The three left out are reported.
    EXPECT_EQ(ProjectLoadWarnings.size(), 3) << ProjectLoadWarnings.join('\n').toStdString();
    for (const QString& w : std::as_const(ProjectLoadWarnings))
        EXPECT_TRUE(w.contains("bitmap")) << w.toStdString();
}

TEST_F(ProjectImageContentTest, ACropShapeIsFoundAgain)
{
    BitmapShape* b = MakeBitmap(Encoded(Gradient(8, 6), "PNG"), &layers[0]);
    PathShape* crop = MakeSquare(8, 18, 3);
    crop->SetLayer(&layers[0]);
    // The crop link is set at both ends with both flags, and the checks at the end expect the load
    // to restore both pointers.
    b->CropShape = crop;
    b->SetFlag(Shape::UsesShape, true);
    crop->UsedBy = b;
    crop->SetFlag(Shape::IsUsedBy, true);
    // The crop shape is added first, so it is read[0] and the bitmap read[1] after loading.
    first->AddShape(crop, true);
    first->AddShape(b, true);
    Project second;
    const QByteArray file = ExpectStableFile(second);
    EXPECT_TRUE(file.contains("MaskID=\"0\"")) << file.constData();
    const QList<Shape*> read = PageShapes(second);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(static_cast<BitmapShape*>(read[1])->CropShape, read[0]);
    EXPECT_EQ(read[0]->UsedBy, read[1]);
}

TEST_F(ProjectImageContentTest, ThumbnailsShowBitmapsAsTheirPixmaps)
{
    QImage black(20, 20, QImage::Format_Grayscale8);
    black.fill(0);
    black.setDotsPerMeterX(1000);
    black.setDotsPerMeterY(1000);
    BitmapShape* b = MakeBitmap(Encoded(black, "PNG"), &layers[0]);
    // These shapes are not added to a project, so the test itself has to free them.
    std::unique_ptr<Shape> own(b);
    // Stretches the drawing well past the bitmap, so that (75, 40) lies inside the thumbnail but
    // on neither shape and shows the background.
    std::unique_ptr<PathShape> far(MakeSquare(80, 80, 1));
    far->SetLayer(&layers[1]);
    layers[0].hide = true; // bitmaps show whatever their layer's visibility
    for (const bool bitmaps : { true, false }) {
        ThumbnailRenderer r;
        r.SetSize(64, 64);
        r.SetShapes({ b, far.get() });
        r.Render(false, bitmaps);
        // Sample points are given in drawing coordinates and mapped to pixels with the renderer's
        // own transform, read after Render. The bitmap's centre must be black (0) with bitmaps on
        // and white (255) with them off.
        const QPointF centre = r.Transform().map(QPointF(10, 20));
        const QPointF corner = r.Transform().map(QPointF(75, 40));
        EXPECT_EQ(qGray(r.Image().pixel(centre.toPoint())), bitmaps ? 0 : 255) << bitmaps;
        EXPECT_EQ(qGray(r.Image().pixel(corner.toPoint())), 255) << bitmaps;
    }
    layers[0].hide = false;
}

TEST_F(ProjectImageContentTest, ModelsAndGroupModelsSaveLoadAndSaveTheSameBytes)
{
    ModelShape* single = MakeModel(&layers[2]);
    // The shift comes after the turn and so is not turned itself; that is why dz is expected to be
    // exactly 3 after loading.
    Matrix3 turn;
    turn.RotateX(30);
    turn.Translate(Point3(1, 2, 3));
    single->SetTransform3D(turn);
    DepthMapSettings settings;
    settings.bitDepth = 8;
    settings.dotsPerMillimetre = 5;
    settings.invert = settings.outline = true;
    settings.cutoff = 0.5f;
    single->SetDepthMapSettings(settings);
    QImage depth(6, 4, QImage::Format_Grayscale16);
    depth.fill(1234);
    // The depth image, its bounds and its resolution are filled in by hand, which gives the save
    // known values to write.
    single->DepthCache.image = depth;
    single->DepthCache.bounds.x = -1;
    single->DepthCache.bounds.y = 4;
    single->DepthCache.bounds.width = 0.5f;
    single->DepthCache.bounds.height = 3.5f;
    single->DepthCache.resolution = 5;
    first->AddShape(single, true);
    ModelShape* twin = MakeModel(&layers[2], 4);
    // Gives the second model the same depth image, so the file should name it twice and store its
    // data once.
    twin->DepthCache = single->DepthCache;
    first->AddShape(twin, true);

    auto* group = new GroupModelShape;
    Matrix3 shifted(Point3(20, 0, 0));
    group->AppendMesh(MakeModel(nullptr), Matrix3());
    group->AppendMesh(MakeModel(nullptr, 3), shifted);
    // Both choices are made before Rebuild, which merges the meshes they select. With ShowAll off
    // only mesh 1 goes in, hence the 4 vertices expected at the end.
    group->CurrentMesh = 1;
    group->ShowAll = false;
    group->Rebuild();
    group->SetLayer(&layers[0]);
    first->AddShape(group, true);

    Project second;
    const QByteArray file = ExpectStableFile(second);
    EXPECT_EQ(Count(file, "DepthBaseHash="), 2);
    EXPECT_EQ(Count(file, "DepthBaseData="), 1);
    EXPECT_EQ(Count(file, "<Mesh>"), 2);
    // One face in each of four meshes has the attribute: the single model, its twin and the two
    // meshes of the group.
    EXPECT_EQ(Count(file, "c32799"), 4);
    // Each face is T with three vertex numbers, then N with the normal, then c with the attribute
    // value. The first face has no c part because its attribute was left at the default.
    EXPECT_TRUE(file.contains("T0 1 2N0 0 -1T0 1 3N0 -1 0c32799")) << file.constData();

    const QList<Shape*> read = PageShapes(second);
    ASSERT_EQ(read.size(), 3);
    auto* m = static_cast<ModelShape*>(read[0]);
    EXPECT_EQ(m->Vertices, single->Vertices);
    ASSERT_EQ(m->Faces.size(), 2);
    EXPECT_EQ(m->Faces[1].attributes, 32799);
    EXPECT_EQ(m->DepthSettings, settings);
    EXPECT_EQ(m->DepthCache.image, depth);
    EXPECT_FLOAT_EQ(m->DepthCache.bounds.height, 3.5f);
    EXPECT_FLOAT_EQ(m->Transform3D.dz, 3);
    EXPECT_EQ(static_cast<ModelShape*>(read[1])->DepthCache.image, depth);
    // A group reports the same shape type as a single model, so IsModelGroup has to be asked
    // before the cast.
    ASSERT_TRUE(read[2]->GetType() == ShapeType::Model && static_cast<ModelShape*>(read[2])->IsModelGroup());
    auto* g = static_cast<GroupModelShape*>(read[2]);
    ASSERT_EQ(g->Meshes.size(), 2);
    EXPECT_EQ(g->CurrentMesh, 1);
    EXPECT_FALSE(g->ShowAll);
    EXPECT_FLOAT_EQ(g->MeshTransforms[1].dx, 20);
    EXPECT_EQ(g->Vertices.size(), 4); // only the current mesh is merged
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
}

TEST_F(ProjectImageContentTest, ModelElementDefaultsAndDamagedMeshes)
{
    // The first model has three vertices, 0 to 2, so its second face names a missing vertex 7. It
    // also holds a Mesh although it is not marked as a group.
    const QByteArray xml
        = "<Doc>"
          "<Shape Type=\"Model\" AsWireframe=\"1\" Ppmm=\"9\"><XForm3d>2 0 0 0 2 0 0 0 2</XForm3d>"
          "<Vert3List>V0 0 0V10 0 0V0 10 0</Vert3List><FaceList>T0 1 2N0 0 1T0 1 7N0 0 1</FaceList>"
          "<Mesh><Vert3List>V0 0 0</Vert3List></Mesh></Shape>"
          "<Shape Type=\"Model\" ModelGroup=\"1\"><Mesh><MeshXForm>1 0 0 0 1 0 0 0 1 5 0 0</MeshXForm>"
          "<Vert3List>V0 0 0V1 0 0V0 1 0</Vert3List><FaceList>T0 1 2N0 0 1</FaceList></Mesh>"
          "<Mesh><Vert3List>V0 0 0V1 0 0V0 1 0V1 1 1</Vert3List><FaceList>T0 1 2N0 0 1T1 2 3N0 0 "
          "1</FaceList></Mesh>"
          "</Shape>"
          "<Shape Type=\"Model\" DepthBaseHash=\"0123456789abcdef0123456789abcdef\" DepthBaseZMin=\"1\"/>"
          "</Doc>";
    Project p;
    const QList<Shape*> read = ReadElements(p, xml);
    ASSERT_EQ(read.size(), 3);
    auto* m = static_cast<ModelShape*>(read[0]);
    EXPECT_FALSE(m->IsModelGroup());
    EXPECT_EQ(m->DepthSettings, DepthMapSettings());
    EXPECT_EQ(m->DepthSettings.bitDepth, 16);
    EXPECT_FLOAT_EQ(m->DepthSettings.dotsPerMillimetre, 10);
    EXPECT_FLOAT_EQ(m->DepthMapDpmm, 4); // "Ppmm" is not read
    EXPECT_EQ(m->DisplayFlag, 0);
    // Nine numbers: the translation stays 0.
    EXPECT_FLOAT_EQ(m->Transform3D.m11, 2);
    EXPECT_FLOAT_EQ(m->Transform3D.m33, 2);
    EXPECT_EQ(m->Transform3D.dx, 0.0f);
    EXPECT_EQ(m->Vertices.size(), 3);
    // The face naming vertex 7 is dropped and reported; the stray mesh is discarded.
    EXPECT_EQ(m->Faces.size(), 1);
    // Must be fatal, since the next line indexes the list. It also shows that the third model,
    // whose digest has no data, adds no warning of its own.
    ASSERT_EQ(ProjectLoadWarnings.size(), 1);
    EXPECT_TRUE(ProjectLoadWarnings[0].contains("1 faces")) << ProjectLoadWarnings[0].toStdString();

    auto* g = static_cast<GroupModelShape*>(read[1]);
    ASSERT_TRUE(g->IsModelGroup());
    // The element gives neither a current mesh nor a choice to show all, so these are the
    // defaults: no single mesh selected, all shown.
    EXPECT_EQ(g->CurrentMesh, -1);
    EXPECT_TRUE(g->ShowAll);
    ASSERT_EQ(g->Meshes.size(), 2);
    EXPECT_FLOAT_EQ(g->MeshTransforms[0].dx, 5);
    // With all meshes shown the merged faces are 1 from the first mesh and 2 from the second.
    EXPECT_EQ(g->Faces.size(), 3);

    // A digest without data that this read has not met gives no depth base.
    EXPECT_TRUE(static_cast<ModelShape*>(read[2])->DepthCache.image.isNull());
}

} // namespace

TEST_F(ProjectImageContentTest, AnImageTooLargeToHoldLeavesItsBitmapOutWithTheBudgetNamed)
{
    // The size a 304 KB file may truly state: it is refused from its header.
    const QByteArray huge = PngHeaderOnly(50000, 50000).toBase64();
    const QByteArray good = Encoded(Gradient(8, 6), "PNG").toBase64();
    // The sound bitmap comes after the oversized one, so it also shows that reading goes on past
    // an element that was left out.
    const QByteArray xml = QByteArray("<Doc>") + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" Data=\"" + huge
        + "\"/>" + "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" Data=\"" + good + "\"/></Doc>";
    Project p;
    const QList<Shape*> read = ReadElements(p, xml);
    ASSERT_EQ(read.size(), 1) << "no empty bitmap stands for the one left out";
    EXPECT_EQ(static_cast<BitmapShape*>(read[0])->SourceImage.size(), QSize(8, 6));
    ASSERT_EQ(ProjectLoadWarnings.size(), 1) << ProjectLoadWarnings.join('\n').toStdString();
    const QString& warning = ProjectLoadWarnings.first();
    EXPECT_TRUE(warning.contains(QLatin1String("A bitmap was left out: The image is 50000 x 50000 pixels")))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(QLatin1String("the 2048 MB an image may take"))) << warning.toStdString();
}

// Bitmaps of one picture's bytes (copies saved one by one) show one
// picture, decoded once, with one display copy; the pictures of a document
// share one bound, each counted by the most its load holds, and one past it
// is left out with a warning while the others come in.
TEST_F(ProjectImageContentTest, PicturesOfOneDocumentAreDecodedOnceAndShareOneBound)
{
    QImage mono(1000, 800, QImage::Format_Mono);
    mono.fill(1);
    const QByteArray picture = Encoded(mono, "PNG");
    ImageLoadMemory need;
    ASSERT_TRUE(ImageLoadNeeds(picture, need));
    const auto element = [](const QByteArray& data) {
        return "<Shape Type=\"Bitmap\" W=\"10\" H=\"8\" Data=\"" + data.toBase64() + "\"/>";
    };
    QByteArray xml = "<Doc>";
    for (int i = 0; i < 40; ++i)
        xml += element(picture);
    // Two more pictures of their own: the first fits beside the forty's one
    // picture, the second does not.
    for (int seed : { 1, 2 })
        xml += element(Encoded(Gradient(1000, 800, seed), "PNG"));
    xml += "</Doc>";
    Project p;
    // Room for what the mono picture keeps plus one and a half times its loading peak. It has to
    // be set before reading, because pictures are counted as their elements are read.
    p.pictureBound = need.held + need.peak + need.peak / 2;
    const QList<Shape*> read = ReadElements(p, xml);
    // The 40 copies and the first gradient come in; the second gradient is the one left out.
    ASSERT_EQ(read.size(), 41);
    // Hides the fixture's project of the same name for the rest of this test.
    const auto* first = static_cast<BitmapShape*>(read[0]);
    for (int i = 0; i < 40; ++i) {
        const auto* b = static_cast<BitmapShape*>(read[i]);
        // Compares addresses and not contents: equal pointers show one block of pixels. The const
        // access matters, since non-const access to shared Qt data can detach a private copy.
        EXPECT_EQ(b->SourceImage.constBits(), first->SourceImage.constBits()) << i;
        EXPECT_EQ(b->FullPixmap.cacheKey(), first->FullPixmap.cacheKey()) << i;
        EXPECT_EQ(b->EncodedImage.constData(), first->EncodedImage.constData()) << "the bytes are kept once";
    }
    // The gradient at position 40 has other bytes and must not be given the shared picture.
    EXPECT_NE(static_cast<BitmapShape*>(read[40])->SourceImage.constBits(), first->SourceImage.constBits());
    ASSERT_EQ(ProjectLoadWarnings.size(), 1) << ProjectLoadWarnings.join('\n').toStdString();
    EXPECT_TRUE(ProjectLoadWarnings[0].contains(
        QLatin1String("A bitmap was left out: with it, the project's pictures")))
        << ProjectLoadWarnings[0].toStdString();
}
