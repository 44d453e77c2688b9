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
    int type = 0;
};

namespace {

class SvgWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        root = doc.documentElement();
        QList<QDomElement> out;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            out << e;
        return out;
    }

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
    bool ok = true;
    EXPECT_TRUE(Export({}, &ok).isEmpty());
    EXPECT_FALSE(ok);
    std::unique_ptr<RectShape> r(MakeRect(20, 10, 50, 30));
    r->SetLayer(layers[1]);
    const qint64 size = Export({ r.get() }).size();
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
    for (const Case& c : { Case { 1.0f / 3.0f, "0.333333" }, Case { 2.5f, "2.5" }, Case { 100.0f, "100" },
             Case { 0.0000001f, "0" }, Case { -0.0000001f, "-0" }, Case { 0.0f, "0" } })
        EXPECT_EQ(FormatSvgNumber(c.value), QByteArray(c.text)) << c.value;

    std::unique_ptr<PathShape> triangle(MakeWriterPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 } }));
    triangle->SetLayer(layers[1]);
    QList<QDomElement> e = Elements({ triangle.get() });
    EXPECT_EQ(e[0].attribute(u"d"_qs), u"M0,0L10,0L10,10L0,0z"_qs);
    EXPECT_EQ(e[0].attribute(u"transform"_qs), u"matrix(1,0,0,-1,0,0)"_qs);

    // Rotated: world coordinates, only the axis flip as transform.
    triangle->SetTransform(ScaleRotateMove(1, 1, 90, 0, 0));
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
    for (const Case& c : { Case { 10.0f, u"circle"_qs }, Case { 10.000001f, u"circle"_qs },
             Case { 12.0f, u"ellipse"_qs } }) {
        e->Rx = 10;
        e->Ry = c.ry;
        const QList<QDomElement> el = Elements({ e.get() });
        EXPECT_EQ(el[0].tagName(), c.tag);
        EXPECT_EQ(el[0].attribute(u"cx"_qs), u"0"_qs);
    }
    e->Ry = 10;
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
    EXPECT_EQ(Elements({ plain.get() })[0].attribute(u"style"_qs),
        u"stroke:#ff0000;stroke-width:0.050000mm;stroke-linecap:round;stroke-linejoin:round;fill:none"_qs);
    layers[1]->hide = 1;
    EXPECT_TRUE(Elements({ plain.get() })[0].attribute(u"style"_qs).endsWith(u";display:none"_qs));
    layers[1]->hide = 0;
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
    QList<QDomElement> e = Elements({ outer.get(), inner.get(), plain.get() });
    ASSERT_EQ(e.size(), 2);
    EXPECT_FALSE(e[0].attribute(u"style"_qs).contains(u"fill-rule"_qs));
    EXPECT_TRUE(e[1].attribute(u"style"_qs).contains(u";fill-rule:evenodd"_qs));
    EXPECT_TRUE(e[1].attribute(u"style"_qs).startsWith(u"stroke:none;"_qs));
    EXPECT_EQ(e[1].attribute(u"d"_qs).count(u'M'), 2);

    translator.keepPocketShapes = true;
    translator.writeIds = true;
    e = Elements({ outer.get(), inner.get(), plain.get() });
    ASSERT_EQ(e.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e[i].attribute(u"id"_qs), QString::number(i + 1));
    EXPECT_EQ(translator.exportNumbers.value(plain.get()), 3);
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
    file.close();
    QProcess rsvg;
    rsvg.start(u"/usr/bin/rsvg-convert"_qs, { u"-o"_qs, dir.filePath(u"page.png"_qs), file.fileName() });
    ASSERT_TRUE(rsvg.waitForFinished(60000));
    EXPECT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    registry.RemoveShape(outer.get());
}

} // namespace
