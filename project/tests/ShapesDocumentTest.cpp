/*
 * Checks whole shape lists, as used for copy and paste, and the reading of full project documents
 * for their shapes alone. Small helpers run a project's list writer and its two readers over
 * memory buffers. One reader puts everything on a single page, the other keeps the pages apart.
 * The tests then compare links between shapes, shared images, page counts, header values and
 * mirroring. Mirroring depends on the application's preferences, which the fixture supplies
 * through a global pointer and takes away again afterwards.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "project/tests/ShapeContentTestSupport.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/TextShape.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace {

QByteArray ShapeListBytes(Project& p, const QList<Shape*>& shapes)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    p.WriteShapeList(&b, shapes);
    return b.data();
}

bool ReadList(Project& p, const QByteArray& bytes)
{
    // QBuffer works on a QByteArray it can modify and doesn't own it, so the copy is declared
    // first and outlives the buffer.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return p.ReadShapeList(&b, false);
}

bool ReadGroups(Project& p, const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return p.ReadShapeGroups(&b);
}

// PNG is lossless, so the decoded picture can be compared with the original pixel by pixel.
QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ShapesDocumentTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
        // family name. TearDown still runs.
        ASSERT_FALSE(RegisteredSansFamily().isEmpty());
        theApp.preferences = &prefs;
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        // The pointer refers to a member of this fixture and would dangle once the test object is
        // destroyed.
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }

    // A project of three pages: a square and a text on the first, one square
    // on each of the others; the second page has its own stock setup.
    void MakeThreePages(Project& p)
    {
        PathShape* a = MakeSquare(0, 0, 10);
        a->SetLayer(&layers[1]);
        p.AddShape(a, true);
        p.AddShape(MakeText("One", RegisteredSansFamily()), true);
        for (int i = 1; i < 3; ++i) {
            // AddShape works on the current page, so the new page is made current before its
            // square is added.
            p.currentPage = p.AppendPage();
            PathShape* s = MakeSquare(float(i) * 20, 0, 5);
            s->SetLayer(&layers[0]);
            p.AddShape(s, true);
        }
        p.pages[1]->hasOwnSetup = true;
        p.pages[1]->width = 300;
        p.pages[1]->height = 200;
        // Back to the first page, so that the document isn't saved with the last one current.
        p.currentPage = 0;
    }

    ScopedLayerTable layers;
    Preferences prefs;
};

TEST_F(ShapesDocumentTest, CopyAndPasteCarriesShapesBetweenTwoProjects)
{
    Project source;
    source.MakeCurrent();
    source.formatVersion = 1;
    PathShape* path = MakeSquare(0, 0, 40);
    path->SetLayer(&layers[2]);
    TextShape* text = MakeText("Along", RegisteredSansFamily());
    text->SetLayer(&layers[2]);
    // The link is set by hand from both ends, each with its flag: the text names its path and the
    // path names its user.
    text->PathLink = path;
    text->SetFlag(Shape::UsesShape, true);
    path->UsedBy = text;
    path->SetFlag(Shape::IsUsedBy, true);
    QImage image(6, 4, QImage::Format_Grayscale8);
    image.fill(90);
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    auto* bitmap = new BitmapShape;
    ASSERT_TRUE(bitmap->LoadImageData(PngOf(image), false, true));
    bitmap->SetLayer(&layers[3]);
    auto* twin = new BitmapShape;
    // Takes the picture by its hash from the one loaded just before, so bitmap has to be filled
    // first.
    ASSERT_TRUE(twin->SetImageKey(bitmap->ImageHash));
    twin->SetLayer(&layers[3]);
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(50, 50, 3), false);
    group->SetLayer(&layers[0]);
    PathShape* source0 = MakeSquare(100, 0, 2);
    source0->SetLayer(&layers[0]);
    auto* array = new ArrayShape;
    array->Params.Columns = 4;
    // The array refers to source0, which is also added to the project as a shape of its own.
    array->AddSourceShape(source0, true, false);
    auto* empty = new PathShape;
    empty->SetLayer(&layers[0]);
    // The order fixes the indexes used after pasting: path 0, text 1, bitmaps 2 and 3, group 4,
    // source 5, array 6. The empty path comes last, so its loss shifts none of them.
    const QList<Shape*> selection { path, text, bitmap, twin, group, source0, array, empty };
    for (Shape* s : selection)
        source.AddShape(s, true);

    const QByteArray bytes = ShapeListBytes(source, selection);
    EXPECT_TRUE(
        bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkShapes FormatVersion=\"1\""
                         " MirrorX=\"False\" MirrorY=\"False\">"))
        << bytes.left(200).constData();
    // Written in full: the empty path too, although a project leaves it out.
    EXPECT_EQ(bytes.count("Type=\"Path\""), 5);
    // Two bitmaps with one picture write the image data once.
    EXPECT_EQ(bytes.count("Data="), 1);

    auto* mime = new QMimeData;
    // The clipboard takes ownership of the mime object, so it isn't deleted here.
    mime->setData(Project::ShapeListMimeType, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);

    Project target;
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(pasted, nullptr);
    // The format name is spelled out so that a changed constant fails here; other programs on the
    // clipboard see this very string.
    ASSERT_TRUE(pasted->hasFormat("Kestrix/shapeList"));
    ASSERT_TRUE(ReadList(target, pasted->data(Project::ShapeListMimeType)));
    const QList<Shape*> read = PageShapes(target);
    ASSERT_EQ(read.size(), 7); // the empty path has no geometry to read
    auto* text2 = static_cast<TextShape*>(read[1]);
    // Links must lead to the shapes just read, not to those of the source project.
    EXPECT_EQ(text2->PathLink, read[0]);
    auto* bitmap2 = static_cast<BitmapShape*>(read[2]);
    auto* twin2 = static_cast<BitmapShape*>(read[3]);
    EXPECT_EQ(bitmap2->SourceImage, image);
    // Equal cache keys mean that both shapes share one pixel buffer, which is more than having
    // equal pixels.
    EXPECT_EQ(twin2->SourceImage.cacheKey(), bitmap2->SourceImage.cacheKey());
    EXPECT_EQ(target.bitmapTable.Count(), 1);
    EXPECT_EQ(static_cast<GroupShape*>(read[4])->Children.count, 1);
    auto* array2 = static_cast<ArrayShape*>(read[6]);
    EXPECT_EQ(array2->Sources, QList<Shape*> { read[5] });
    EXPECT_EQ(array2->Params.Columns, 4);
    // The copy's numbering is gone again from the source project.
    EXPECT_TRUE(source.idOfShape.isEmpty());
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
    // The clipboard outlives this test, so its content is removed.
    QGuiApplication::clipboard()->clear();
}

TEST_F(ShapesDocumentTest, ReadingAProjectDocumentForItsShapes)
{
    Project pages;
    MakeThreePages(pages);
    const QByteArray file = SaveProjectBytes(pages);

    Project flat;
    // The first page's square and text arrive as they are, and the two other pages as one group
    // each: 2 + 1 + 1 gives four shapes on a single page.
    ASSERT_TRUE(ReadList(flat, file));
    ASSERT_EQ(flat.PageCount(), 1);
    const QList<Shape*> read = PageShapes(flat);
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0]->GetType(), ShapeType::Path);
    EXPECT_EQ(read[1]->GetType(), ShapeType::Text);
    EXPECT_EQ(read[2]->GetType(), ShapeType::Group);
    EXPECT_EQ(read[3]->GetType(), ShapeType::Group);
    EXPECT_EQ(static_cast<GroupShape*>(read[2])->Children.count, 1);

    Project paged;
    // Here the three pages stay separate and their shapes ungrouped. Page names come along, but
    // the second page's own stock setup doesn't.
    ASSERT_TRUE(ReadGroups(paged, file));
    ASSERT_EQ(paged.PageCount(), 3);
    EXPECT_EQ(PageShapes(paged, 0).size(), 2);
    EXPECT_EQ(PageShapes(paged, 1).size(), 1);
    EXPECT_EQ(PageShapes(paged, 2).size(), 1);
    EXPECT_EQ(paged.PageName(1), pages.PageName(1));
    EXPECT_FALSE(paged.PageHasOwnSetup(1));
    EXPECT_EQ(paged.currentPage, 0);

    // The product family's documents are read the same way; their layers
    // and operations stay behind.
    QByteArray family = file;
    // Replaces the name in the opening and the closing tag alike, so the document stays well
    // formed.
    family.replace("QuenmarkProject", "KestrixProject");
    // Set after the file was saved, so the file holds a different name. Had the reader applied the
    // file's layers, "kept" would be overwritten.
    layers[1].name = QStringLiteral("kept");
    Project other;
    ASSERT_TRUE(ReadList(other, family));
    EXPECT_EQ(PageShapes(other).size(), 4);
    EXPECT_EQ(layers[1].name, "kept");
}

TEST_F(ShapesDocumentTest, RootsAndHeaders)
{
    Project p;
    // An unusual value, to tell "left alone" from "reset to a default".
    p.formatVersion = 7;
    ASSERT_TRUE(ReadList(p, "<QuenmarkShapes MirrorX=\"True\"/>"));
    EXPECT_EQ(p.formatVersion, 7); // no "FormatVersion": unchanged
    EXPECT_TRUE(p.mirrorGiven);
    EXPECT_TRUE(p.mirrorX);
    EXPECT_TRUE(PageShapes(p).isEmpty());
    // A version that is present but no number becomes 0, unlike a missing one. The stray Layer
    // element doesn't make the read fail.
    ASSERT_TRUE(ReadList(p, "<KestrixShapes FormatVersion=\"x\"><Layer/></KestrixShapes>"));
    EXPECT_EQ(p.formatVersion, 0);
    // Both readers refuse an unknown root, empty input, plain text and a root in the wrong case.
    // The project keeps its single empty page.
    for (const QByteArray& bad : { QByteArray("<Shapes><Shape Type=\"Path\"/></Shapes>"), QByteArray(""),
             QByteArray("just text"), QByteArray("<quenmarkshapes/>") }) {
        Project q;
        EXPECT_FALSE(ReadList(q, bad)) << bad.constData();
        EXPECT_FALSE(ReadGroups(q, bad)) << bad.constData();
        EXPECT_TRUE(PageShapes(q).isEmpty());
        EXPECT_EQ(q.PageCount(), 1);
    }

    // Malformed XML after the root keeps what was read before it.
    Project cut;
    const QByteArray broken
        = "<QuenmarkShapes FormatVersion=\"1\"><Shape Type=\"Path\"><VertList>V0 0V1 1</VertList>"
          "<PrimList>LineOpen</PrimList></Shape><Shape Type=\"Path\"><VertList>V0";
    // The result is true despite the broken end, so a caller learns of the damage from the
    // warnings and not from the return value.
    ASSERT_TRUE(ReadList(cut, broken));
    EXPECT_EQ(PageShapes(cut).size(), 1);
    EXPECT_FALSE(ProjectLoadWarnings.isEmpty());
}

TEST_F(ShapesDocumentTest, ATextCopiedUnderMirrorXIsFlippedWherePastedWithout)
{
    // The header's MirrorX follows this preference, so it must be set before the list is written.
    prefs.mirrorX = true;
    Project source;
    TextShape* t = MakeText("Bent", RegisteredSansFamily());
    t->BendSet = true;
    t->BendChord = 12;
    t->BendSagitta = 4;
    t->SetTransform(Matrix2(1, 0, 0, 1, 5, 6));
    t->SetLayer(&layers[0]);
    source.AddShape(t, true);
    const QByteArray bytes = ShapeListBytes(source, { t });
    EXPECT_TRUE(bytes.contains("MirrorX=\"True\""));
    ASSERT_TRUE(bytes.contains("Bend=\"1\"")) << bytes.constData();

    // Switching it off between writing and reading creates the mismatch that triggers the flip.
    prefs.mirrorX = false;
    Project target;
    ASSERT_TRUE(ReadList(target, bytes));
    const QList<Shape*> read = PageShapes(target);
    ASSERT_EQ(read.size(), 1);
    auto* pasted = static_cast<TextShape*>(read[0]);
    // The flip happens about the text's own origin: m11 goes from 1 to -1 while the offset stays
    // at 5. The bend's chord changes sign with it, 12 to -12, and the sagitta, which is measured
    // across the chord, stays 4.
    EXPECT_FLOAT_EQ(pasted->Transform.m11, -1);
    EXPECT_FLOAT_EQ(pasted->Transform.m22, 1);
    EXPECT_FLOAT_EQ(pasted->Transform.dx, 5);
    EXPECT_FLOAT_EQ(pasted->BendChord, -12);
    EXPECT_FLOAT_EQ(pasted->BendSagitta, 4);
}

} // namespace
