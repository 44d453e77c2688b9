#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/ThumbnailRenderer.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QXmlStreamReader>

namespace {

// The extent of the pixels of one colour, or of every non-white pixel.
QRect PixelsOf(const QImage& image, std::optional<QRgb> colour = std::nullopt)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xff000000u;
            const bool hit = colour ? p == (*colour | 0xff000000u) : p != 0xffffffffu;
            if (hit) box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

class ThumbnailTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        theApp.preferences = &prefs;
        red.colour = QColor(255, 0, 0);
        blue.colour = QColor(0, 0, 255);
    }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    static QImage Render(const QList<Shape*>& shapes, int size, bool antialias = false)
    {
        ThumbnailRenderer r;
        r.SetSize(size, size);
        r.SetShapes(shapes);
        r.Render(antialias, true);
        return r.Image();
    }
    static QImage Decode(const QByteArray& png)
    {
        QImage image;
        EXPECT_TRUE(image.loadFromData(png, "PNG"));
        return image;
    }

    Preferences prefs;
    Layer red;
    Layer blue;
};

TEST_F(ThumbnailTest, ShapeFillsTheImageAndIsCentred)
{
    std::unique_ptr<PathShape> rect(MakePolyline({ { 5, 5 }, { 15, 5 }, { 15, 25 }, { 5, 25 } }, true));
    ThumbnailRenderer r;
    r.SetSize(64, 64);
    r.SetShapes({ rect.get() });
    r.Render(false, true);
    // 99 % of 64 pixels for the 20 mm height, the same scale across.
    const QPointF top = r.Transform().map(QPointF(5, 25));
    const QPointF bottom = r.Transform().map(QPointF(15, 5));
    EXPECT_NEAR(bottom.y() - top.y(), 63.36, 1e-3);
    EXPECT_NEAR(bottom.x() - top.x(), 31.68, 1e-3);
    EXPECT_NEAR((top.x() + bottom.x()) / 2, 32.0, 1e-3);

    const QRect box = PixelsOf(r.Image());
    EXPECT_LE(box.top(), 1);
    EXPECT_GE(box.bottom(), 62);
    EXPECT_NEAR(box.left(), 63 - box.right(), 1);
    EXPECT_NEAR(box.width(), 32, 1);
    EXPECT_EQ(r.Image().format(), QImage::Format_ARGB32_Premultiplied);
}

TEST_F(ThumbnailTest, DesignYPointsUpUnlessMirrored)
{
    std::unique_ptr<PathShape> high(MakeSquare(0, 100, 10));
    std::unique_ptr<PathShape> low(MakeSquare(0, 0, 10));
    high->SetLayer(&red);
    low->SetLayer(&blue);
    for (const bool mirrorY : { false, true }) {
        prefs.mirrorY = mirrorY;
        const QImage image = Render({ high.get(), low.get() }, 64);
        const QRect r = PixelsOf(image, qRgb(255, 0, 0));
        const QRect b = PixelsOf(image, qRgb(0, 0, 255));
        ASSERT_FALSE(r.isEmpty());
        ASSERT_FALSE(b.isEmpty());
        EXPECT_EQ(r.bottom() < b.top(), !mirrorY) << mirrorY;
    }
    prefs.mirrorY = false;
    prefs.mirrorX = true;
    high->SetTransform(Matrix2(Point2 { 200, 0 })); // now to the right
    const QImage image = Render({ high.get(), low.get() }, 64);
    EXPECT_LT(PixelsOf(image, qRgb(255, 0, 0)).right(), PixelsOf(image, qRgb(0, 0, 255)).left());
}

TEST_F(ThumbnailTest, HiddenShapesCountForBoundsOnly)
{
    std::unique_ptr<PathShape> shown(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> hidden(MakeSquare(90, 0, 10));
    shown->SetLayer(&red);
    blue.hide = 1;
    hidden->SetLayer(&blue);
    const QImage image = Render({ shown.get(), hidden.get() }, 100);
    const QRect box = PixelsOf(image);
    EXPECT_EQ(box, PixelsOf(image, qRgb(255, 0, 0)));
    // The hidden square keeps the right-hand part of the image for itself.
    EXPECT_LT(box.right(), 20);

    // A single segment on a mark layer has no extent of its own.
    Layer marks;
    marks.type = 2;
    std::unique_ptr<PathShape> mark(MakePolyline({ { 500, 500 }, { 501, 500 } }, false));
    mark->SetLayer(&marks);
    EXPECT_NEAR(PixelsOf(Render({ shown.get(), mark.get() }, 100)).width(), 100, 2);
}

TEST_F(ThumbnailTest, GroupsArraysAndCurvesAreDrawn)
{
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(0, 0, 10), true);
    group->SetTransform(Matrix2(Point2 { 0, 50 }));
    std::unique_ptr<GroupShape> owner(group);

    // A half disc: a line across and a curve back over the top.
    std::unique_ptr<PathShape> dome(new PathShape);
    AddCurve(*dome, { 10, 0 }, { 10, 13.3f }, { -10, 13.3f }, { -10, 0 });
    dome->AddPrim(Prim::Line, 1, 0);
    // Only the curve rises above the straight segment at the bottom.
    EXPECT_GT(PixelsOf(Render({ dome.get() }, 64, true)).height(), 20);

    const QRect grouped = PixelsOf(Render({ owner.get(), dome.get() }, 64));
    const QRect alone = PixelsOf(Render({ dome.get() }, 64));
    EXPECT_GT(grouped.height(), alone.height());

    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    ArrayShape array;
    array.Params.Columns = 3;
    array.Params.Rows = 1;
    array.AddSourceShapes({ square.get() });
    // The array draws the copies; the source stands for the first cell.
    const QImage copies = Render({ &array }, 90);
    const QRect box = PixelsOf(copies);
    EXPECT_GT(box.left(), 25);
    EXPECT_GT(box.width(), 50);
    const int live = Shape::LiveShapeCount();
    Render({ &array }, 90);
    EXPECT_EQ(Shape::LiveShapeCount(), live);
    square->OwnerArray = nullptr;
}

TEST_F(ThumbnailTest, NothingToScaleLeavesTheImageWhite)
{
    std::unique_ptr<PathShape> dot(MakePolyline({ { 3, 3 } }, false));
    std::unique_ptr<PathShape> vertical(MakePolyline({ { 3, 0 }, { 3, 10 } }, false));
    EXPECT_TRUE(PixelsOf(Render({}, 16)).isEmpty());
    EXPECT_TRUE(PixelsOf(Render({ dot.get() }, 16)).isEmpty());
    // One zero extent still gives a scale from the other.
    EXPECT_GE(PixelsOf(Render({ vertical.get() }, 16)).height(), 15);
    EXPECT_EQ(Render({}, 16).pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(ThumbnailTest, PageThumbnailsMarkOwnSetupsAndClearTheStaleFlag)
{
    Project project;
    project.AddShape(MakeSquare(40, 40, 10), true);
    EXPECT_FALSE(project.RenderPageThumbnail(1, 64));
    EXPECT_FALSE(project.RenderPageThumbnail(-1, 64));

    PageSetup own;
    own.width = 300;
    own.height = 200;
    project.SetPageSetupAt(0, own);
    ASSERT_TRUE(project.PageHasOwnSetup(0));
    ASSERT_TRUE(project.RenderPageThumbnail(0, 64));
    EXPECT_FALSE(project.Page(0)->thumbnailStale);
    QImage image = Decode(project.PageThumbnail(0));
    EXPECT_EQ(image.size(), QSize(64, 64));
    const QRgb badge = qRgb(40, 120, 220);
    // Between the hub hole and the root circle, on the diagonal.
    EXPECT_EQ(image.pixel(8, 8) | 0xff000000u, badge);
    EXPECT_EQ(image.pixel(1, 1) | 0xff000000u, 0xffffffffu); // the hole
    EXPECT_EQ(image.pixel(25, 25) | 0xff000000u, 0xffffffffu); // past the teeth
    // A tooth points along the top edge; beside it lies a gap at the tip radius.
    EXPECT_EQ(image.pixel(19, 1) | 0xff000000u, badge);
    EXPECT_EQ(image.pixel(17, 6) | 0xff000000u, 0xffffffffu);

    project.ResetPageSetup(0);
    EXPECT_TRUE(project.Page(0)->thumbnailStale);
    ASSERT_TRUE(project.RenderPageThumbnail(0, 64));
    image = Decode(project.PageThumbnail(0));
    EXPECT_EQ(image.pixel(8, 8) | 0xff000000u, 0xffffffffu);
}

TEST_F(ThumbnailTest, SavedProjectCarriesTheCurrentPageThumbnail)
{
    Project project;
    project.AddShape(MakeSquare(0, 0, 10), true);
    project.SetCurrentPage(project.AppendPage());
    project.UpdateProjectThumbnail();
    const QImage empty = Decode(project.thumbnailPng);
    EXPECT_EQ(empty.size(), QSize(256, 256));
    EXPECT_TRUE(PixelsOf(empty).isEmpty());

    project.SetCurrentPage(0);
    project.UpdateProjectThumbnail();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(project.Save(&out, 1, QString()));
    QXmlStreamReader r(out.data());
    ASSERT_TRUE(r.readNextStartElement());
    ASSERT_TRUE(r.readNextStartElement());
    ASSERT_EQ(r.name(), u"Thumbnail");
    const QImage saved = Decode(QByteArray::fromBase64(
        r.attributes().value("Source").toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
    EXPECT_EQ(saved.size(), QSize(256, 256));
    EXPECT_NEAR(PixelsOf(saved).height(), 254, 2);
}

} // namespace
