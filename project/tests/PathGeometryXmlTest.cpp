/*
 * Checks that path geometry survives being written and read in two forms: one XML element per
 * vertex and primitive, and compact text lists that a project can store once and refer to by ID.
 * The tests compare exact text as well as the geometry read back, so a change that still reads
 * correctly but alters the output is noticed too. Shared lists depend on order: the project
 * prepares its tables first, and the first path written then carries a list that later paths
 * merely name. Damaged numbers and bad indices must end in defaults or warnings, with the reader
 * still in step.
 */
#include "project/PathGeometryXml.h"
#include "project/Project.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "shapes/ShapeValueReaders.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Control points left out are zero here, which is not the default that the element form assumes.
Vert V(float x, float y, float c0x = 0, float c0y = 0, float c1x = 0, float c1y = 0, bool smooth = false)
{
    Vert v;
    v.pos = { x, y };
    v.c0 = { c0x, c0y };
    v.c1 = { c1x, c1y };
    v.flags = smooth ? 1 : 0;
    return v;
}

TEST(PathGeometryXmlTest, VertexTextLeavesOutZeroComponentsAndReadsBack)
{
    // The values cover what the text has to carry: negative, fractional, very small and very large
    // numbers, and control points with one, two or no zero components.
    const QList<Vert> verts { V(0, 0), V(10, 0, 5, 0, 0, 0, true), V(-1.5f, 2e-7f, 0, -3, 0.125f, 7),
        V(1e9f, 3) };
    const QString text = VertexListText(verts);
    // The second vertex shows the rule: c0 is (5, 0), so just its x is written, c1 is zero and
    // vanishes, and S marks the smooth flag. The other vertices are checked by reading back.
    EXPECT_TRUE(text.startsWith("V0 0V10 0c0x5S")) << text.toStdString();
    PathShape path;
    ASSERT_TRUE(ReadVertexList(text.toStdString(), path));
    EXPECT_EQ(path.verts(), verts);
}

TEST(PathGeometryXmlTest, PrimitiveWordsOnlyForPlainChains)
{
    using P = QList<Prim>;
    const Prim l01 { Prim::Line, 0, 1 }, l12 { Prim::Line, 1, 2 }, l23 { Prim::Line, 2, 3 },
        l30 { Prim::Line, 3, 0 };
    struct Case
    {
        P prims;
        int verts;
        const char* text;
    };
    // A word stands for the whole list when the lines run 0-1, 1-2 and so on in that order through
    // every vertex, with or without the closing line. One vertex needs no lines, so an empty list
    // counts as an open chain. The last row closes a triangle but leaves vertex 3 out, so it is
    // spelled in full.
    const Case cases[] = {
        { { l01, l12, l23, l30 }, 4, "LineClosed" },
        { { l01, l12, l23 }, 4, "LineOpen" },
        { {}, 1, "LineOpen" },
        { { l12, l01, l23 }, 4, "L1 2L0 1L2 3" },
        { { l01, { Prim::Bezier, 1, 2 }, l23 }, 4, "L0 1B1 2L2 3" },
        { { l01, l12 }, 4, "L0 1L1 2" }, // open chain that stops short of the last vertex
        { { l01, l12, { Prim::Line, 2, 0 } }, 4, "L0 1L1 2L2 0" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrimitiveListText(c.prims, c.verts), QString(c.text));
        PathShape path;
        // The vertices must exist before the list is read: "LineOpen" and "LineClosed" hold no
        // indices, so their lines can be worked out only from the vertex count.
        for (int i = 0; i < c.verts; ++i)
            path.AddVert(Point2 { float(i), 0 });
        ASSERT_TRUE(ReadPrimitiveList(c.text, path));
        EXPECT_EQ(path.prims(), c.prims) << c.text;
    }
}

// Attributes go first because QXmlStreamWriter accepts them only directly after the start element.
// Version 0 gives the element form, version 1 the lists.
QByteArray writePath(const PathShape& path, int formatVersion, const PathGeometryTables& tables = {})
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartElement("Shape");
    WritePathAttributes(w, path, formatVersion, tables);
    WritePathChildren(w, path, formatVersion, tables);
    w.writeEndElement();
    return out;
}

TEST(PathGeometryXmlTest, VerboseFormWritesDefaultsSparselyAndReadsBack)
{
    PathShape path;
    // In the element form (1, 0) is the default for both control points, so this vertex writes its
    // position alone. The next one has c0 (2, 0) and c1 (1, 3) and writes just c0x and c1y.
    path.AddVert(V(0, 0, 1, 0, 1, 0));
    path.AddVert(V(4, 5, 2, 0, 1, 3, true));
    path.AddPrim(Prim::Bezier, 0, 1);
    path.StartV = 1;
    const QByteArray xml = writePath(path, 0);
    EXPECT_EQ(xml,
        "<Shape StartV=\"1\"><V vx=\"0\" vy=\"0\"/><V vx=\"4\" vy=\"5\" c0x=\"2\" c1y=\"3\" sm=\"1\"/>"
        "<P T=\"B\" p0=\"0\" p1=\"1\"/></Shape>");

    // The warnings are global, so leftovers of earlier tests would spoil the check for none.
    ProjectLoadWarnings.clear();
    XmlPullReader r(xml);
    PathShape back;
    r.readNextStartElement();
    while (r.readNextStartElement()) {
        if (r.name() == u"V")
            ReadVertexElement(r, back);
        else if (r.name() == u"P")
            ReadPrimElement(r, back);
    }
    EXPECT_EQ(back.verts(), path.verts());
    EXPECT_EQ(back.prims(), path.prims());
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty());

    XmlPullReader r2(QByteArray("<S>\n<P T=\"L\" p0=\"0\" p1=\"2\"/><P T=\"L\" p0=\"-1\" p1=\"0\"/></S>"));
    r2.readNextStartElement();
    while (r2.readNextStartElement())
        ReadPrimElement(r2, back);
    EXPECT_EQ(back.prims().size(), 1);
    ASSERT_EQ(ProjectLoadWarnings.size(), 2);
    EXPECT_EQ(ProjectLoadWarnings.first(), "Error: prim uses bad vert index (line 2)");
}

TEST(PathGeometryXmlTest, IdenticalPathsShareOneStoredListWrittenOnce)
{
    theApp.cutRegistry = nullptr;
    Project project;
    project.shareGeometry = true;
    PathShape* a = MakeSquare(0, 0, 5);
    PathShape* b = MakeSquare(0, 0, 5);
    // Shifted by one, so its vertices differ while its closed chain of lines is the same as that
    // of the others.
    PathShape* c = MakeSquare(1, 0, 5);
    project.AddShape(a, true);
    project.AddShape(b, true);
    project.AddShape(c, true);
    project.PrepareGeometryForWrite();

    EXPECT_EQ(project.vertexTable.ByKey.size(), 2);
    // Asks whether both lists use the same storage, which is more than holding equal values.
    EXPECT_TRUE(a->verts().isSharedWith(b->verts()));
    EXPECT_FALSE(a->verts().isSharedWith(c->verts()));

    const PathGeometryTables tables { &project.primitiveTable, &project.vertexTable };
    const QByteArray first = writePath(*a, 1, tables);
    const QByteArray second = writePath(*b, 1, tables);
    const QByteArray third = writePath(*c, 1, tables);
    // The ID is looked up by content, so the test doesn't depend on how numbers are given out.
    const int vertId = project.vertexTable.IdOfKey(HashPathPoints(a->verts()));
    const QByteArray idAttr = "VertID=\"" + QByteArray::number(vertId) + "\"";
    EXPECT_TRUE(first.contains(idAttr)) << first.constData();
    EXPECT_TRUE(first.contains("<VertList>"));
    EXPECT_TRUE(first.contains("<PrimList>LineClosed</PrimList>"));
    EXPECT_TRUE(second.contains(idAttr));
    EXPECT_FALSE(second.contains("<VertList>")) << second.constData();
    EXPECT_FALSE(second.contains("<PrimList>"));
    // All three share one primitive list; c has its own vertices.
    EXPECT_TRUE(third.contains("<VertList>"));
    EXPECT_FALSE(third.contains("<PrimList>"));

    // Writing again after the same preparation gives the same bytes.
    project.PrepareGeometryForWrite();
    // The first path carries its lists again, so the preparation must also reset what counts as
    // already written.
    EXPECT_EQ(writePath(*a, 1, tables), first);
    EXPECT_EQ(writePath(*b, 1, tables), second);
}

TEST(PathGeometryXmlTest, UnsharedPathAlwaysCarriesBothLists)
{
    PathShape p;
    // The last vertex has c0 (1, 0). The lists leave out zeros, not the element form's defaults,
    // so c0x1 has to appear.
    for (const Vert& v : { V(0, 0), V(1, 0), V(1, 1, 1) })
        p.AddVert(v);
    p.AddPrim(Prim::Line, 0, 1);
    p.AddPrim(Prim::Line, 1, 2);
    const QByteArray xml = writePath(p, 1);
    EXPECT_EQ(xml, "<Shape><VertList>V0 0V1 0V1 1c0x1</VertList><PrimList>LineOpen</PrimList></Shape>");
}

Vert MakeVertex(Point2 pos, Point2 c0, Point2 c1, uint8_t flags)
{
    Vert v;
    v.pos = pos;
    v.c0 = c0;
    v.c1 = c1;
    v.flags = flags;
    return v;
}

struct ElementCase
{
    const char* xml;
    Vert expected;
};

class VertexElement : public testing::TestWithParam<ElementCase>
{
};

TEST_P(VertexElement, Reads)
{
    // The first step enters the root and the second reaches the vertex, which is where the reading
    // function expects the reader to be.
    XmlPullReader reader(QByteArray(GetParam().xml));
    ASSERT_TRUE(reader.readNextStartElement());
    ASSERT_TRUE(reader.readNextStartElement());
    PathShape path;
    ReadVertexElement(reader, path);
    ASSERT_EQ(path.verts().size(), 1);
    EXPECT_EQ(path.verts()[0], GetParam().expected) << GetParam().xml;
    // The reader is left at the element's end, so the next sibling follows.
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name(), u"Next");
}

// Missing control points read as (1, 0). "nan", "inf" and unreadable coordinates become 0, any
// readable nonzero sm sets the flag, and an unreadable or overflowing one leaves it off. Unknown
// attributes and child elements are passed over.
INSTANTIATE_TEST_SUITE_P(Elements, VertexElement,
    testing::Values(ElementCase { "<r><V/><Next/></r>", MakeVertex({}, { 1, 0 }, { 1, 0 }, 0) },
        ElementCase { "<r><V vx=\"nan\" vy=\"2.5\" sm=\"2\"/><Next/></r>",
            MakeVertex({ 0, 2.5f }, { 1, 0 }, { 1, 0 }, 1) },
        ElementCase { "<r><V vx=\"inf\" c0x=\"3\" c0y=\"x\" c1x=\"-1\" c1y=\"4\" sm=\"0\" "
                      "q=\"9\"><Child/></V><Next/></r>",
            MakeVertex({ 0, 0 }, { 3, 0 }, { -1, 4 }, 0) },
        ElementCase { "<r><V sm=\"x\"/><Next/></r>", MakeVertex({}, { 1, 0 }, { 1, 0 }, 0) },
        ElementCase { "<r><V sm=\"99999999999\"/><Next/></r>", MakeVertex({}, { 1, 0 }, { 1, 0 }, 0) }));

} // namespace
