/*
 * Tests how bitmap shapes hold their pictures, either privately or through the current project's
 * table, which keeps one image per content and counts its uses. Loading, cloning and looking up by
 * hash each add a use, and destroying a shape gives its use back. The shapes are never handed the
 * project, so the fixture has to make it current and set the preferences before any shape is
 * created. The last test covers copying a text together with the path it is linked to.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeCopier.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"

#include <QTemporaryDir>

namespace {

// Bitmaps of the current project, with image sharing on.
class ProjectBitmapImagesTest : public RegistryFixture
{
protected:
    // The preferences are in place before the project is made, and the project is current before a
    // test creates shapes.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        theApp.preferences = &prefs;
        project = std::make_unique<Project>();
        project->MakeCurrent();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("picture.png"));
        QImage image(40, 20, QImage::Format_Grayscale8);
        // A grey ramp across the width. The largest value is 39 * 6 = 234, so it fits a byte
        // without wrapping.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                image.scanLine(y)[x] = uchar(x * 6);
        ASSERT_TRUE(image.save(file));
    }
    // Runs in the reverse order of SetUp, so the project goes while the preferences it may ask for
    // are still there.
    void TearDown() override
    {
        project.reset();
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    ProjectBitmapTable& table() { return project->bitmapTable; }

    Preferences prefs;
    std::unique_ptr<Project> project;
    QTemporaryDir dir;
    QString file;
};

TEST_F(ProjectBitmapImagesTest, OneFileLoadedTwiceIsHeldOnce)
{
    auto a = std::make_unique<BitmapShape>();
    auto b = std::make_unique<BitmapShape>();
    // Sharing is on by default here. A shape that owned its image would stay out of the table, and
    // the counts below would mean nothing.
    ASSERT_FALSE(a->OwnsImage);
    ASSERT_TRUE(a->LoadImageFile(file));
    ASSERT_TRUE(b->LoadImageFile(file));
    // Equal cache keys mean the same pixel data in memory, not just two pictures that look alike.
    EXPECT_EQ(a->SourceImage.cacheKey(), b->SourceImage.cacheKey());
    ASSERT_EQ(a->ImageHash.size(), 32);
    EXPECT_EQ(a->ImageHash, b->ImageHash);
    const QString hash = a->ImageHash;
    EXPECT_EQ(table().Count(), 1);
    EXPECT_EQ(table().UseCount(hash), 2);

    // Copies and table lookups count uses too.
    std::unique_ptr<Shape> copy(a->Clone(nullptr));
    EXPECT_EQ(static_cast<BitmapShape*>(copy.get())->ImageHash, hash);
    EXPECT_EQ(table().UseCount(hash), 3);
    BitmapShape fromTable;
    EXPECT_TRUE(fromTable.SetImageKey(hash));
    EXPECT_EQ(table().UseCount(hash), 4);
    EXPECT_FLOAT_EQ(fromTable.HalfWidth, a->HalfWidth);
    BitmapShape unknown;
    EXPECT_FALSE(unknown.SetImageKey(QStringLiteral("0123456789abcdef0123456789abcdef")));
    EXPECT_TRUE(unknown.SourceImage.isNull());

    // The count stands at 4: two loads, one clone and one lookup. Dropping the clone and the first
    // shape leaves 2, and dropping b leaves the use of fromTable.
    copy.reset();
    a.reset();
    EXPECT_EQ(table().UseCount(hash), 2);
    EXPECT_FALSE(b->GetProcessedImage().isNull()); // still shown by the other
    b.reset();
    EXPECT_EQ(table().UseCount(hash), 1);
}

TEST_F(ProjectBitmapImagesTest, ClearedTablesLeaveEachShapeItsOwnReference)
{
    auto a = std::make_unique<BitmapShape>();
    auto b = std::make_unique<BitmapShape>();
    ASSERT_TRUE(a->LoadImageFile(file));
    ASSERT_TRUE(b->LoadImageFile(file));
    const QString hash = a->ImageHash;
    table().Clear(); // as after a load
    // The shape still has its picture, but the table no longer knows it, so there is no use to
    // give back.
    EXPECT_FALSE(table().ReleaseImage(a->SourceImage));

    // A later shape holds the content anew; the earlier shapes' releases must
    // not take its uses away.
    auto c = std::make_unique<BitmapShape>();
    ASSERT_TRUE(c->LoadImageFile(file));
    EXPECT_EQ(c->ImageHash, hash);
    EXPECT_EQ(table().UseCount(hash), 1);
    // These two carry the same hash as c. If releases went by hash alone, they would take away the
    // single use that belongs to c.
    a.reset();
    b.reset();
    EXPECT_EQ(table().UseCount(hash), 1);
    EXPECT_FALSE(c->GetProcessedImage().isNull());
}

TEST_F(ProjectBitmapImagesTest, ASharedImageOfAnotherResolutionKeepsItsOwnSize)
{
    QImage image(QSize(40, 20), QImage::Format_Grayscale8);
    image.fill(50);
    // 1000 dots per metre is one per millimetre, so 40 pixels are 40 mm wide. At 500 the same
    // pixels cover 80 mm.
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    BitmapShape fine;
    ASSERT_TRUE(fine.SetImage(image, false, true));
    image.setDotsPerMeterX(500); // the same pixels, half the resolution
    image.setDotsPerMeterY(500);
    BitmapShape coarse;
    ASSERT_TRUE(coarse.SetImage(image, false, true));
    // Both shapes hold one image, which can carry just one resolution, so each shape has to keep
    // its own size apart from it.
    EXPECT_EQ(coarse.SourceImage.cacheKey(), fine.SourceImage.cacheKey());
    EXPECT_NEAR(fine.GetBounds().width, 40.0f, 1e-3f);
    EXPECT_NEAR(coarse.GetBounds().width, 80.0f, 1e-3f);
}

TEST_F(ProjectBitmapImagesTest, PrivateImagesMoveIntoTheTableOnRequest)
{
    BitmapShape b;
    // Must come before the load, which is where the picture would otherwise go into the table.
    b.SetOwnsImage(true, false);
    ASSERT_TRUE(b.LoadImageFile(file));
    EXPECT_TRUE(b.ImageHash.isEmpty());
    EXPECT_EQ(table().Count(), 0);
    b.RegisterImageWithProject();
    EXPECT_EQ(b.ImageHash.size(), 32);
    EXPECT_EQ(table().UseCount(b.ImageHash), 1);
    b.RegisterImageWithProject(); // already held: nothing more
    EXPECT_EQ(table().UseCount(b.ImageHash), 1);

    // Set before the next shape is constructed, because a shape takes its ownership from the
    // preference at that moment. The same file then adds no use to the table.
    prefs.ShareImages = false;
    BitmapShape off;
    EXPECT_TRUE(off.OwnsImage);
    ASSERT_TRUE(off.LoadImageFile(file));
    EXPECT_TRUE(off.ImageHash.isEmpty());
    EXPECT_EQ(table().UseCount(b.ImageHash), 1);
}

TEST_F(ProjectBitmapImagesTest, AMissingFileIsFoundBesideTheProject)
{
    // Just the folder matters: no project file is written there. The path given below has
    // backslashes, so the file name has to be split off it on every platform.
    project->fileName = dir.filePath(QStringLiteral("job.qnpj"));
    BitmapShape b;
    ASSERT_TRUE(b.LoadImageFile(QStringLiteral("C:\\Users\\someone\\Pictures\\picture.png")));
    EXPECT_EQ(b.SourcePath, file);
    EXPECT_EQ(b.SourceImage.width(), 40);
}

TEST_F(ProjectBitmapImagesTest, CopiesRecordTheirLinksAndShareTheirGeometry)
{
    auto* path = MakePolyline({ { 0, 0 }, { 30, 0 } }, false);
    auto* text = new TextShape;
    // The link is recorded from both ends, a pointer and a flag on each shape.
    text->PathLink = path;
    text->SetFlag(Shape::UsesShape, true);
    path->UsedBy = text;
    path->SetFlag(Shape::IsUsedBy, true);
    project->AddShape(path, false);
    project->AddShape(text, false);
    project->shareGeometry = true;

    ShapeCopier copier;
    copier.project = project.get();
    // Only the text is asked for, yet two copies result: the text first, then the path it depends
    // on.
    copier.Copy({ text }, 0);
    copier.RelinkPaths();
    ASSERT_EQ(copier.Copies.size(), 2);
    auto* pathCopy = static_cast<PathShape*>(copier.Copies[1]);
    EXPECT_EQ(pathCopy->Verts.Table, &project->vertexTable);
    EXPECT_EQ(path->Prims.Table, &project->primitiveTable);
    for (Shape* c : std::as_const(copier.Copies))
        project->AddShape(c, false);
    copier.CopyResources();
    // Asked from both ends, the project must lead from one copy to the other and not back to the
    // originals.
    EXPECT_EQ(project->LinkedShape(copier.Copies[0]), pathCopy);
    EXPECT_EQ(project->LinkedShape(pathCopy), copier.Copies[0]);
}

} // namespace
