#include "shapes/ShapeValueReaders.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

namespace {

Vert MakeVert(Point2 pos, Point2 c0, Point2 c1, uint8_t flags)
{
    Vert v;
    v.pos = pos;
    v.c0 = c0;
    v.c1 = c1;
    v.flags = flags;
    return v;
}

struct VertexTextCase
{
    const char* text;
    QList<Vert> expected;
};

class VertexListText : public testing::TestWithParam<VertexTextCase>
{
};

TEST_P(VertexListText, Reads)
{
    PathShape path;
    ASSERT_TRUE(ReadVertexList(GetParam().text, path));
    EXPECT_EQ(path.verts(), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, VertexListText,
    testing::Values(VertexTextCase { "", {} },
        VertexTextCase { "V10 20c0x1.5 S V30 40",
            { MakeVert({ 10, 20 }, { 1.5f, 0 }, {}, 1), MakeVert({ 30, 40 }, {}, {}, 0) } },
        VertexTextCase { "V1 2", { MakeVert({ 1, 2 }, {}, {}, 0) } },
        // Control values before the first vertex belong to it.
        VertexTextCase {
            "c1y 7 S V1 2 V3 4", { MakeVert({ 1, 2 }, {}, { 0, 7 }, 1), MakeVert({ 3, 4 }, {}, {}, 0) } },
        VertexTextCase { "V-1.5e1 .25c0y-2c1x3c1y4T", { MakeVert({ -15, 0.25f }, { 0, -2 }, { 3, 4 }, 0) } },
        // A lone sign or point and unknown control letters read as 0 and are skipped.
        VertexTextCase {
            "V- .c2x V5 5c0z", { MakeVert({ 0, 0 }, {}, {}, 0), MakeVert({ 5, 5 }, {}, {}, 0) } }));

TEST(ShapeValueReaders, OverlongNumberTokenRejectsTheWholeText)
{
    PathShape path;
    path.AddVert(Vert {});
    const QByteArray token(32, '1');
    EXPECT_FALSE(ReadVertexList(("V1 2 V" + token + " 3").toStdString(), path));
    EXPECT_EQ(path.verts().size(), 1);
    EXPECT_TRUE(ReadVertexList(("V1 2 V" + token.left(31) + " 3").toStdString(), path));
    EXPECT_EQ(path.verts().size(), 3);
}

TEST(ShapeValueReaders, ParseLeadingNumber)
{
    EXPECT_EQ(ParseLeadingNumber("  -12.5e1xyz"), -125.0);
    EXPECT_EQ(ParseLeadingNumber("abc"), 0.0);
    EXPECT_EQ(ParseLeadingNumber(""), 0.0);
    EXPECT_EQ(ParseLeadingNumber("+.5"), 0.5);
}

TEST(ShapeValueReaders, PrimitiveListKeepsOnlyIndicesOfExistingVertices)
{
    PathShape path;
    ASSERT_TRUE(ReadVertexList("V0 0 V1 0 V1 1", path));
    ASSERT_TRUE(ReadPrimitiveList("L0 1 B1 2 L-1 2 L2 -3 L2 3 L2 0", path));
    const QList<Prim> expected { { Prim::Line, 0, 1 }, { Prim::Bezier, 1, 2 }, { Prim::Line, 2, 0 } };
    EXPECT_EQ(path.prims(), expected);

    PathShape open;
    ASSERT_TRUE(ReadVertexList("V0 0 V1 0 V1 1", open));
    ASSERT_TRUE(ReadPrimitiveList("LineOpen", open));
    EXPECT_EQ(open.prims().size(), 2);
    PathShape closed;
    ASSERT_TRUE(ReadVertexList("V0 0 V1 0 V1 1", closed));
    ASSERT_TRUE(ReadPrimitiveList("LineClosed", closed));
    ASSERT_EQ(closed.prims().size(), 3);
    EXPECT_EQ(closed.prims()[2], (Prim { Prim::Line, 2, 0 }));

    EXPECT_FALSE(ReadPrimitiveList(("L0 1 L" + QByteArray(40, '0') + " 1").toStdString(), path));
    EXPECT_EQ(path.prims().size(), 3);
}

TEST(ShapeValueReaders, PointListText)
{
    QList<Point2> points;
    ReadPointListText(u"1,2  3,4 5 6,7,8 a,9", points);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].x, 1);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_EQ(points[1].x, 3);
    EXPECT_EQ(points[1].y, 4);
    EXPECT_EQ(points[2].x, 0);
    EXPECT_EQ(points[2].y, 9);

    QXmlStreamReader reader(QByteArray("<Tabs>10,20 30,40</Tabs>"));
    ASSERT_TRUE(reader.readNextStartElement());
    QList<Point2> tabs;
    ReadPointListElement(reader, tabs);
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[1].x, 30);
}

} // namespace
