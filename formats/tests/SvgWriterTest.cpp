/*
 * Exports shapes through the SVG writer and checks the result in three ways: as XML read back into
 * a DOM, as a picture drawn by rsvg-convert, and as bytes compared with a committed page and its
 * measured boxes. The fixture puts its own operation reader and cut registry into process-wide
 * hooks before a test and restores the old ones after it. Test bodies build shapes, give them a
 * layer, assign some to the pocket operation and then export. The registry is a fixture member and
 * outlives the shapes of a test body, so the assignments are taken back before the shapes are
 * deleted.
 */
#include "FormatsTestSupport.h"
#include "WriterTestSupport.h"

#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "formats/svg/SvgExport.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The operation kinds are all the writer asks of an operation here.
class CutSetting
{
public:
    // Reached only through the function that SetUp installs; the fixture's pocket carries 1.
    int type = 0;
};

namespace {

class SvgWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both hooks are global, so their old values are kept here. TearDown runs even when an
        // ASSERT ends a test early, so no later test sees this fixture's registry after it is
        // gone.
        savedType = CutSettingServices::Get().type;
        CutSettingServices::Get().type = [](const CutSetting* c) { return c->type; };
        savedRegistry = theApp.cutRegistry;
        theApp.cutRegistry = &registry;
    }
    void TearDown() override
    {
        CutSettingServices::Get().type = savedType;
        theApp.cutRegistry = savedRegistry;
    }

    // Returns whatever reached the buffer even if the export failed. A caller that needs to know
    // about failure has to pass ok.
    QByteArray Export(const QList<Shape*>& shapes, bool* ok = nullptr)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool written = translator.Export(shapes, &buffer);
        if (ok) *ok = written;
        return buffer.data();
    }
    // The elements below the root, in order.
    QList<QDomElement> Elements(const QList<Shape*>& shapes)
    {
        QDomDocument doc;
        doc.setContent(Export(shapes));
        // Kept in the fixture so that a test can look at the page attributes after the call; the
        // next call replaces it. An empty export gives a null root and an empty list.
        root = doc.documentElement();
        QList<QDomElement> out;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            out << e;
        return out;
    }

    // Fixture members outlive the locals of a test body, so the layers are still there while the
    // shapes that refer to them are deleted.
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    CutRegistry registry;
    CutSetting pocket { 1 };
    CutSetting profile { 0 };
    SVGTranslator translator;
    QDomElement root;
    int (*savedType)(const CutSetting*) = nullptr;
    CutRegistry* savedRegistry = nullptr;
};

// Takes full sizes and a centre. The outline stays around the origin and the transform moves it:
// 20 by 10 at (50, 30) is -10..10 by -5..5 locally and 40..60 by 25..35 in the world. The caller
// owns the result.
RectShape* MakeRect(float w, float h, float cx, float cy)
{
    auto* r = new RectShape;
    r->Rx = w / 2;
    r->Ry = h / 2;
    r->SetTransform(ScaleRotateMove(1, 1, 0, cx, cy));
    return r;
}

TEST_F(SvgWriterTest, DocumentFrameAndRect)
{
    // Covers 0..100 by 0..50, so the page is exactly as large as the shape. With the Y axis turned
    // over its upper edge lies at -50, which is the second number of the viewBox.
    std::unique_ptr<RectShape> page(MakeRect(100, 50, 50, 25));
    page->SetLayer(layers[1]);
    Elements({ page.get() });
    EXPECT_EQ(root.attribute(u"width"_qs), u"100.000mm"_qs);
    EXPECT_EQ(root.attribute(u"height"_qs), u"50.000mm"_qs);
    EXPECT_EQ(root.attribute(u"viewBox"_qs).split(u' ').value(1).toDouble(), -50.0);

    std::unique_ptr<RectShape> r(MakeRect(20, 10, 50, 30));
    r->SetLayer(layers[1]);
    struct Case
    {
        bool mirrorY;
        QString transform;
    };
    // Without mirrorY the -1 in the matrix turns the axis over and the centre's y of 30 becomes
    // -30; with it a plain move is enough. The position and size stay local in both cases, so x is
    // -20 / 2 and y is -10 / 2.
    for (const Case& c :
        { Case { false, u"matrix(1,0,0,-1,50,-30)"_qs }, Case { true, u"translate(50,30)"_qs } }) {
        prefs->mirrorY = c.mirrorY;
        const QList<QDomElement> e = Elements({ r.get() });
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0].tagName(), u"rect"_qs);
        EXPECT_EQ(e[0].attribute(u"transform"_qs), c.transform);
        EXPECT_EQ(e[0].attribute(u"x"_qs), u"-10"_qs);
        EXPECT_EQ(e[0].attribute(u"y"_qs), u"-5"_qs);
        EXPECT_EQ(e[0].attribute(u"width"_qs), u"20"_qs);
        EXPECT_EQ(e[0].attribute(u"height"_qs), u"10"_qs);
    }
}

TEST_F(SvgWriterTest, EmptyListAndFailingDevice)
{
    // Starts as true, so that the check below proves the export reported the failure.
    bool ok = true;
    EXPECT_TRUE(Export({}, &ok).isEmpty());
    EXPECT_FALSE(ok);
    std::unique_ptr<RectShape> r(MakeRect(20, 10, 50, 30));
    r->SetLayer(layers[1]);
    const qint64 size = Export({ r.get() }).size();
    // No room, half the document and one byte too few: a failure at the first write, midway and at
    // the very end must each be reported, including one that shows up only when the last bytes are
    // written.
    for (qint64 room : { qint64(0), size / 2, size - 1 }) {
        FailingDevice device(room);
        EXPECT_FALSE(translator.Export({ r.get() }, &device)) << room;
    }
}

TEST_F(SvgWriterTest, NumbersAndPathData)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Six decimals at most, without trailing zeros. A tiny negative value rounds to zero but keeps
    // its sign, which the path check further down has to allow for.
    for (const Case& c : { Case { 1.0f / 3.0f, "0.333333" }, Case { 2.5f, "2.5" }, Case { 100.0f, "100" },
             Case { 0.0000001f, "0" }, Case { -0.0000001f, "-0" }, Case { 0.0f, "0" } })
        EXPECT_EQ(FormatSvgNumber(c.value), QByteArray(c.text)) << c.value;

    std::unique_ptr<PathShape> triangle(MakeWriterPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } }));
    triangle->SetLayer(layers[1]);
    // The closing edge is written as a line back to the start before the z, so three corners give
    // three L commands.
    QList<QDomElement> e = Elements({ triangle.get() });
    EXPECT_EQ(e[0].attribute(u"d"_qs), u"M0,0L10,0L10,10L0,0z"_qs);
    EXPECT_EQ(e[0].attribute(u"transform"_qs), u"matrix(1,0,0,-1,0,0)"_qs);

    // Rotated: world coordinates, only the axis flip as transform.
    triangle->SetTransform(ScaleRotateMove(1, 1, 90, 0, 0));
    // A quarter turn takes (10, 0) to (0, 10) and (10, 10) to (-10, 10).
    e = Elements({ triangle.get() });
    // cos 90 degrees in float leaves a tiny negative x, written "-0".
    EXPECT_EQ(e[0].attribute(u"d"_qs).replace(u"L-0,"_qs, u"L0,"_qs), u"M0,0L0,10L-10,10L0,0z"_qs);
    EXPECT_EQ(e[0].attribute(u"transform"_qs), u"matrix(1,0,0,-1,0,0)"_qs);
}

TEST_F(SvgWriterTest, CirclesEllipsesAndStrokeWidth)
{
    auto e = std::make_unique<EllipseShape>();
    e->SetLayer(layers[1]);
    struct Case
    {
        float ry;
        QString tag;
    };
    // 10.000001f is the next float above 10, so the radii must be compared with some tolerance,
    // not for equality.
    for (const Case& c :
        { Case { 10.0f, u"circle"_qs }, Case { 10.000001f, u"circle"_qs }, Case { 12.0f, u"ellipse"_qs } }) {
        e->Rx = 10;
        e->Ry = c.ry;
        const QList<QDomElement> el = Elements({ e.get() });
        EXPECT_EQ(el[0].tagName(), c.tag);
        EXPECT_EQ(el[0].attribute(u"cx"_qs), u"0"_qs);
    }
    e->Ry = 10;
    // Equal radii still give a circle with its local radius of 10 although the scales differ. The
    // stroke is divided by 2, the smaller scale and the one along X: 0.05 / 2 = 0.025.
    e->SetTransform(ScaleRotateMove(2, 3, 0, 0, 0));
    const QList<QDomElement> el = Elements({ e.get() });
    EXPECT_EQ(el[0].attribute(u"r"_qs), u"10"_qs);
    EXPECT_TRUE(el[0].attribute(u"style"_qs).contains(u"stroke-width:0.025000mm;"_qs))
        << el[0].attribute(u"style"_qs).toStdString();
}

TEST_F(SvgWriterTest, StylesFollowOperationsAndLayers)
{
    layers[1]->colour = Qt::red;
    std::unique_ptr<PathShape> plain(MakeWriterSquare(0, 0, 10));
    plain->SetLayer(layers[1]);
    // The whole string is compared, so the order of the properties counts as well as their values.
    EXPECT_EQ(Elements({ plain.get() })[0].attribute(u"style"_qs),
        u"stroke:#ff0000;stroke-width:0.050000mm;stroke-linecap:round;stroke-linejoin:round;fill:none"_qs);
    layers[1]->hide = 1;
    EXPECT_TRUE(Elements({ plain.get() })[0].attribute(u"style"_qs).endsWith(u";display:none"_qs));
    layers[1]->hide = 0;
    // A shape without a layer is still written as an element, but as a hidden one.
    plain->SetLayer(nullptr);
    EXPECT_TRUE(Elements({ plain.get() })[0].attribute(u"style"_qs).endsWith(u";display:none"_qs));
}

TEST_F(SvgWriterTest, PocketShapesBecomeEvenOddRegionsAfterPlainShapes)
{
    std::unique_ptr<PathShape> outer(MakeWriterSquare(0, 0, 30));
    std::unique_ptr<PathShape> inner(MakeWriterSquare(10, 10, 10));
    std::unique_ptr<PathShape> plain(MakeWriterSquare(50, 0, 5));
    for (PathShape* s : { outer.get(), inner.get(), plain.get() })
        s->SetLayer(layers[2]);
    registry.AssignShape(outer.get(), &pocket);
    registry.AssignShape(inner.get(), &pocket);
    // The plain square is last in the list but first in the document. The two pocket squares share
    // one path, so three shapes give two elements.
    QList<QDomElement> e = Elements({ outer.get(), inner.get(), plain.get() });
    ASSERT_EQ(e.size(), 2);
    EXPECT_FALSE(e[0].attribute(u"style"_qs).contains(u"fill-rule"_qs));
    // Under the even-odd rule a point in the inner square is enclosed by two outlines and stays
    // empty, so the 10 mm square is a hole in the 30 mm one.
    EXPECT_TRUE(e[1].attribute(u"style"_qs).contains(u";fill-rule:evenodd"_qs));
    EXPECT_TRUE(e[1].attribute(u"style"_qs).startsWith(u"stroke:none;"_qs));
    // One M for each outline joined into the region.
    EXPECT_EQ(e[1].attribute(u"d"_qs).count(u'M'), 2);

    // Now the pocket squares are elements of their own and no region is added. The ids count from
    // 1 in list order, and exportNumbers gives the same number for a shape.
    translator.keepPocketShapes = true;
    translator.writeIds = true;
    e = Elements({ outer.get(), inner.get(), plain.get() });
    ASSERT_EQ(e.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e[i].attribute(u"id"_qs), QString::number(i + 1));
    EXPECT_EQ(translator.exportNumbers.value(plain.get()), 3);
    // The unique_ptrs delete the shapes at the end of this body, while the registry lives on until
    // the fixture is destroyed.
    registry.RemoveShape(outer.get());
    registry.RemoveShape(inner.get());
}

TEST_F(SvgWriterTest, GroupsAreWrittenFlat)
{
    auto group = std::make_unique<GroupShape>();
    PathShape* a = MakeWriterSquare(0, 0, 10);
    auto* b = new EllipseShape;
    b->Rx = b->Ry = 3;
    a->SetLayer(layers[1]);
    b->SetLayer(layers[1]);
    group->AddChild(a, false);
    group->AddChild(b, false);
    const QList<QDomElement> e = Elements({ group.get() });
    // Elements looks only at direct children of the root, so a wrapping element around the group
    // would give a count of 1 here.
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].tagName(), u"path"_qs);
    EXPECT_EQ(e[1].tagName(), u"circle"_qs);
}

// The document read by an independent renderer.
TEST_F(SvgWriterTest, RendererAcceptsDocument)
{
    if (!QFile::exists(u"/usr/bin/rsvg-convert"_qs)) GTEST_SKIP() << "no rsvg-convert";
    std::unique_ptr<PathShape> outer(MakeWriterSquare(0, 0, 30));
    std::unique_ptr<PathShape> curve(MakeQuarterArcs(10, 4, true));
    std::unique_ptr<RectShape> r(MakeRect(20, 10, 50, 30));
    for (Shape* s : QList<Shape*> { outer.get(), curve.get(), r.get() })
        s->SetLayer(layers[1]);
    registry.AssignShape(outer.get(), &pocket);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"page.svg"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(translator.Export({ outer.get(), curve.get(), r.get() }, &file));
    // Closes before the program starts, so that no bytes are still waiting in the file's buffer
    // when it reads the page.
    file.close();
    QProcess rsvg;
    rsvg.start(u"/usr/bin/rsvg-convert"_qs, { u"-o"_qs, dir.filePath(u"page.png"_qs), file.fileName() });
    ASSERT_TRUE(rsvg.waitForFinished(60000));
    EXPECT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();

    // Each element drawn on its own, whole, in its place and in its layer's
    // colour; the pocket as its filled region.
    QFile written(file.fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QList<ReadEntity> elements;
    // An empty string means success, otherwise it holds the reason. At 10 pixels a millimetre a
    // pixel is 0.1 mm, so the tolerance of 0.2 below is two pixels.
    ASSERT_EQ(RenderSvgElements(written.readAll(), 10.0, elements), QString());
    // The document's Y axis runs against that of the shapes: the rectangle centred at y = 30 is
    // drawn around -30. Turning the points over makes the two comparable.
    for (ReadEntity& e : elements)
        for (OutlineRun& run : e.outline)
            for (DPoint2& p : run)
                p.y = -p.y;
    const QString colour = layers[1]->colour.name();
    // The pocket is listed last because entities go to the first shape whose box holds them. It is
    // marked as filled, since its inner pixels lie far from its outline. The final false leaves
    // the drawing where it was read, so its place on the page is tested too.
    ExpectReadAsDrawn({ { "curve", curve.get(), colour }, { "rectangle", r.get(), colour },
                          { "pocket", outer.get(), colour, true, true } },
        elements, 0.2, false);
    registry.RemoveShape(outer.get());
}

} // namespace

namespace {

// The macro has to be a string literal, as it is joined to the path at compile time.
QString FixturePath(const char* name)
{
    return QStringLiteral(QM_TEST_DATA_DIR "/svg/export/") + QLatin1String(name);
}

// The export of a page with one of every element kind is the committed file,
// whose element boxes as a full SVG renderer measured them (inkscape
// --query-all, committed beside it) are those of the shapes; our reader takes
// it back at the same size.
TEST_F(SvgWriterTest, ExportFixtureMatchesRendererBoxes)
{
    std::vector<std::unique_ptr<Shape>> keep;
    // Sets the layer and takes ownership. The order of the calls is the order of the page, so it
    // decides the export numbers and the bytes compared with the committed file.
    auto add = [&](Shape* s, int layer) {
        s->SetLayer(layers[layer]);
        keep.emplace_back(s);
        return s;
    };
    RectShape* rect = MakeRect(20, 10, 15, 10);
    auto* rounded = MakeRect(16, 8, 45, 10);
    rounded->CornerRadius = 2;
    PathShape* turned = MakeWriterSquare(-5, -5, 10);
    // Turned by 30 degrees, the 10 mm square has a box of 10 * (cos 30 + sin 30) = 13.66 mm, from
    // 63.17 to 76.83 in x.
    turned->SetTransform(ScaleRotateMove(1, 1, 30, 70, 10));
    auto* circle = new EllipseShape;
    circle->Rx = circle->Ry = 5;
    circle->SetTransform(ScaleRotateMove(1, 1, 0, 10, 35));
    auto* ellipse = new EllipseShape;
    ellipse->Rx = ellipse->Ry = 5;
    // An ellipse by its transform alone: equal radii, drawn 20 by 10.
    ellipse->SetTransform(ScaleRotateMove(2, 1, 0, 35, 35));
    PathShape* arcs = MakeQuarterArcs(6, 4, true);
    arcs->SetTransform(ScaleRotateMove(1, 1, 0, 65, 35));
    PathShape* hidden = MakeWriterSquare(80, 0, 5);
    PathShape* ring = MakeWriterSquare(0, 50, 30);
    // One shape with two outlines, a 30 mm square and a 10 mm hole. The temporary owner deletes
    // the inner square at the end of this statement.
    ring->AppendPath(*std::unique_ptr<PathShape>(MakeWriterSquare(10, 60, 10)));
    auto* group = new GroupShape;
    PathShape* a = MakeWriterSquare(40, 50, 5);
    PathShape* b = MakeWriterSquare(50, 50, 5);
    a->SetLayer(layers[3]);
    b->SetLayer(layers[3]);
    group->AddChild(a, false);
    group->AddChild(b, false);
    for (Shape* s : QList<Shape*> { rect, rounded, turned, circle, ellipse, arcs, ring })
        add(s, 1);
    add(hidden, 9);
    // Only the group goes into keep and onto the page; its children are reached through it.
    add(group, 3);
    layers[9]->hide = 1;
    registry.AssignShape(ring, &pocket);
    translator.writeIds = true;
    QList<Shape*> page;
    for (const auto& s : keep)
        page << s.get();

    const QByteArray written = Export(page);
    // With the variable set, the page is written anew before it is compared, so the comparison
    // then meets its own output. The boxes file is not written here: after a change of the page it
    // has to be measured again. The block's end closes the file before it is opened for reading.
    if (qEnvironmentVariableIsSet("QM_WRITE_FIXTURES")) {
        QFile out(FixturePath("page.svg"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
    }
    QFile committed(FixturePath("page.svg"));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(written, committed.readAll());

    // The renderer gives boxes in pixels of 1/96 inch from the page's top
    // left corner, strokes included: the style's width of 0.05 mm is in CSS
    // millimetres, 0.189 user units, scaled with the shape.
    QFile boxesFile(FixturePath("page.boxes"));
    ASSERT_TRUE(boxesFile.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(written));
    const QStringList viewBox = doc.documentElement().attribute(u"viewBox"_qs).split(u' ');
    ASSERT_EQ(viewBox.size(), 4);
    const double left = viewBox[0].toDouble(), top = viewBox[1].toDouble();
    // About 0.2646 mm a pixel, so a box 75.6 pixels wide is 20 mm.
    constexpr double mmPerPx = 25.4 / 96.0;
    QMap<QString, QList<double>> boxes;
    // A line holds an id, x, y, width and height. Lines with another number of fields, such as the
    // empty one after the last line break, are passed over.
    for (const QByteArray& line : boxesFile.readAll().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() != 5) continue;
        boxes.insert(QString::fromLatin1(f[0]),
            { f[1].toDouble() * mmPerPx + left, f[2].toDouble() * mmPerPx + top, f[3].toDouble() * mmPerPx,
                f[4].toDouble() * mmPerPx });
    }
    QList<QPair<QString, Shape*>> expected;
    for (Shape* s : QList<Shape*> { rect, rounded, turned, circle, ellipse, arcs, a, b })
        expected.append({ QString::number(translator.exportNumbers.value(s)), s });
    // The filled region carries no number of its own.
    expected.append({ u"0"_qs, ring });
    for (const auto& [id, s] : expected) {
        const Rect2 r = s->GetBounds();
        // An id that was not measured gives an empty list, which the size check catches before any
        // indexing.
        const QList<double> box = boxes.value(id);
        ASSERT_EQ(box.size(), 4) << id.toStdString();
        EXPECT_NEAR(box[0], r.x, 0.2) << id.toStdString();
        // The upper edge of a shape is y + height and the page runs downwards: the first rectangle
        // spans 5..15, so its box starts at -15.
        EXPECT_NEAR(box[1], -r.y - r.height, 0.2) << id.toStdString();
        // Sizes get twice the tolerance of positions, as the stroke widens a box at both edges:
        // 0.094 on each side, 0.189 in all.
        EXPECT_NEAR(box[2], r.width, 0.4) << id.toStdString();
        EXPECT_NEAR(box[3], r.height, 0.4) << id.toStdString();
    }
    // Hidden elements are not drawn: the page box leaves the hidden square out.
    const QList<double> drawn = boxes.value(u"svg12"_qs);
    ASSERT_EQ(drawn.size(), 4);
    // The hidden square starts at x = 80, while the turned one ends at 76.83, so a drawing that
    // reached 80 would contain it.
    EXPECT_LT(drawn[0] + drawn[2], hidden->GetBounds().x);

    SVGTranslator reader;
    std::unique_ptr<Shape> back(reader.Import(written.constData(), size_t(written.size())));
    ASSERT_TRUE(back);
    Rect2 all = rect->GetBounds();
    // The hidden square counts here. It reaches x = 85, so the widths agree only if the reader
    // brings hidden elements back as well.
    for (Shape* s : page)
        all.Unite(s->GetBounds());
    const Rect2 r = back->GetBounds();
    EXPECT_NEAR(r.width, all.width, 1e-3);
    EXPECT_NEAR(r.height, all.height, 1e-3);
    registry.RemoveShape(ring);
}

} // namespace
