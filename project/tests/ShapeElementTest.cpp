/*
 * Writes single shape elements to XML, reads them back and checks both the resulting shapes and
 * the warnings left behind. The fixture's two helpers wrap the elements in a plain root, so the
 * tests exercise the element reader and writer without a full project document. Shapes that come
 * back from reading are in no page, so each test deletes them itself. Layers are compared by
 * address against the fixture's table, and warnings gather in a global list that is emptied before
 * each test.
 */
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace {

class ShapeElementTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        layers[5].type = 2; // a tool layer
        // The list is global, so entries from an earlier test would upset the exact counts and the
        // checks for an empty list.
        ProjectLoadWarnings.clear();
    }
    void TearDown() override { RegistryFixture::TearDown(); }

    // Both preparation calls come before the first WriteShape. The version is handed to the writer
    // as an argument, while the reader takes it from the project's formatVersion.
    QByteArray Write(const QList<Shape*>& shapes, int version = 1)
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.setAutoFormatting(true);
        w.writeStartElement("Doc");
        project.BeginShapeWrite();
        project.PrepareGeometryForWrite();
        for (Shape* s : shapes)
            project.WriteShape(s, w, "Shape", version, true);
        w.writeEndElement();
        return out;
    }
    // Reads every top-level shape element of the document.
    QList<Shape*> Read(Project& into, const QByteArray& xml, int version = 1)
    {
        // ReadShape has no version parameter, so this must be set before the first element is
        // read.
        into.formatVersion = version;
        QList<Shape*> out;
        XmlPullReader r(xml);
        // Steps into the root; the loop below then visits its children.
        r.readNextStartElement();
        while (r.readNextStartElement()) {
            // A null result means the element was unusable. It is skipped and reading goes on with
            // the next sibling.
            if (Shape* s = into.ReadShape(r, nullptr)) out.append(s);
        }
        return out;
    }

    // Declared before the project so that it is destroyed after it: shapes point straight into
    // this table.
    ScopedLayerTable layers;
    Project project;
};

TEST_F(ShapeElementTest, GroupsAndPathsRoundTripToTheSameBytes)
{
    for (const int version : { 0, 1 }) {
        // The group covers what nests: a closed path with its own cut settings, and an open one
        // that mixes lines with a curve. The second top-level shape carries the transform and the
        // tabs.
        auto* group = new GroupShape;
        PathShape* a = MakeSquare(0, 0, 10);
        a->SetLayer(&layers[3]);
        a->CutOrder = 2;
        a->PowerScale = 0.5f;
        PathShape* b = MakePolyline({ { 0, 0 }, { 5, 1 }, { 7, 9 } }, false);
        AddCurve(*b, { 7, 9 }, { 8, 9 }, { 9, 8 }, { 9, 7 });
        b->SetLayer(&layers[1]);
        group->AddChild(a, false);
        group->AddChild(b, false);
        group->SetLayer(&layers[0]);
        group->SetFlag(Shape::Locked, true);
        PathShape* c = MakeSquare(3, 3, 2);
        // A quarter turn has different signs in m12 and m21, so a reader that swapped the two
        // would give 1 instead of -1 below. The offset 4.25 is exact in binary and loses nothing
        // as text.
        c->SetTransform(Matrix2(0, 1, -1, 0, 4.25f, -3));
        c->SetLayer(&layers[31]);
        // Hand-placed tabs and their mode survive the file.
        c->ManualTabs = { { 1, 2 }, { 3, 4.5f } };
        c->SetFlag(Shape::ManualTabMode, true);
        c->SetFlag(Shape::ManualTabsSet, true);
        // Holds the two top-level shapes, since a and b already went into the group. A failing
        // ASSERT leaves the function at once, and the originals are still freed.
        std::unique_ptr<Shape> own[] = { std::unique_ptr<Shape>(group), std::unique_ptr<Shape>(c) };

        const QByteArray first = Write({ group, c }, version);
        Project second;
        const QList<Shape*> read = Read(second, first, version);
        ASSERT_EQ(read.size(), 2) << first.constData();
        EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
        auto* g = static_cast<GroupShape*>(read[0]);
        ASSERT_EQ(g->GetType(), ShapeType::Group);
        ASSERT_EQ(g->Children.count, 2);
        auto* a2 = static_cast<PathShape*>(g->Children.head);
        auto* b2 = static_cast<PathShape*>(g->Children.tail);
        EXPECT_EQ(a2->verts(), a->verts());
        EXPECT_EQ(b2->prims(), b->prims());
        EXPECT_EQ(b2->verts(), b->verts());
        EXPECT_EQ(a2->GetLayer(), &layers[3]);
        EXPECT_EQ(a2->CutOrder, 2);
        EXPECT_FLOAT_EQ(a2->PowerScale, 0.5f);
        EXPECT_TRUE(g->IsLocked());
        auto* c2 = static_cast<PathShape*>(read[1]);
        EXPECT_EQ(c2->ManualTabs, c->ManualTabs);
        EXPECT_TRUE(c2->HasFlag(Shape::ManualTabMode));
        EXPECT_TRUE(c2->HasFlag(Shape::ManualTabsSet));
        EXPECT_FLOAT_EQ(c2->Transform.dx, 4.25f);
        EXPECT_FLOAT_EQ(c2->Transform.m21, -1);
        // Reading also enters the shape in the project's index, under the number the shape itself
        // carries.
        EXPECT_EQ(second.shapeOfCutIndex.value(c2->OpIndex), c2);

        // Write always uses the fixture's project, so the steps are repeated here for the project
        // that did the reading. Formatting, root and version must match the first pass, or the
        // bytes would differ for reasons unrelated to the shapes.
        second.PrepareGeometryForWrite();
        second.BeginShapeWrite();
        QByteArray again;
        {
            QXmlStreamWriter w(&again);
            w.setAutoFormatting(true);
            w.writeStartElement("Doc");
            for (Shape* s : read)
                second.WriteShape(s, w, "Shape", version, true);
            w.writeEndElement();
        }
        // Comparing bytes also catches attributes that the checks above don't name.
        EXPECT_EQ(again, first) << "version " << version;
        qDeleteAll(read);
    }
}

TEST_F(ShapeElementTest, AttributeEdgeCases)
{
    struct Case
    {
        const char* attrs;
        int layer;
        int opIndex;
    };
    // Layer numbers outside the table still end on a valid layer: -5 gives 0, 32 gives 30 and 33
    // gives 31. CutIndex wins over LayerIndex, so 4 and 9 give 4. Text that is no number counts as
    // layer 0 and doesn't stop OpIndex from being read. An OpIndex of -1 means no operation was
    // assigned.
    const Case cases[] = {
        { "LayerIndex=\"-5\"", 0, -1 }, { "LayerIndex=\"30\"", 30, -1 }, { "LayerIndex=\"32\"", 30, -1 },
        { "LayerIndex=\"33\"", 31, -1 }, { "CutIndex=\"4\" LayerIndex=\"9\"", 4, -1 },
        { "LayerIndex=\"x\" OpIndex=\"3\"", 0, 3 },
        { "LayerIndex=\"5\" OpIndex=\"3\"", 5, -1 }, // tool layer: never a target
    };
    for (const Case& c : cases) {
        // Two vertices and an open line are enough geometry for the path to be kept, so the
        // attributes alone decide the outcome.
        const QByteArray xml = QByteArray("<Doc><Shape Type=\"Path\" ") + c.attrs
            + "><VertList>V0 0V1 0</VertList><PrimList>LineOpen</PrimList></Shape></Doc>";
        Project p;
        const QList<Shape*> read = Read(p, xml);
        ASSERT_EQ(read.size(), 1) << c.attrs;
        EXPECT_EQ(read[0]->GetLayer(), &layers[c.layer]) << c.attrs;
        EXPECT_EQ(read[0]->OpIndex, c.opIndex) << c.attrs;
        qDeleteAll(read);
    }
}

TEST_F(ShapeElementTest, UnusableElementsAreDroppedWithWarnings)
{
    const QByteArray xml
        = "<Doc>\n"
          "<Shape Type=\"Sprocket\"><X/></Shape>\n"
          "<Shape Type=\"Path\"><VertList>V0 0</VertList><PrimList>LineOpen</PrimList></Shape>\n"
          "<Shape><XForm>2 0 0 2</XForm><Tabs>1,2 3,4 5 6,7,8 </Tabs></Shape>\n"
          "<Shape Type=\"Group\"><Children><Shape Type=\"Nope\"/>"
          "<Shape Type=\"Path\"><VertList>V0 0V1 1</VertList><PrimList>LineOpen</PrimList></Shape>"
          "</Children></Shape>\n"
          "</Doc>";
    Project p;
    const QList<Shape*> read = Read(p, xml);
    ASSERT_EQ(read.size(), 2);
    ASSERT_EQ(ProjectLoadWarnings.size(), 2);
    EXPECT_EQ(ProjectLoadWarnings[0], "bad shape type Sprocket in file at line 2");
    EXPECT_EQ(ProjectLoadWarnings[1], "bad shape type Nope in file at line 5");
    EXPECT_EQ(read[0]->GetType(), ShapeType::Group); // no type: an empty group
    EXPECT_FLOAT_EQ(read[0]->Transform.m22, 2);
    EXPECT_FLOAT_EQ(read[0]->Transform.dx, 0); // missing numbers keep the identity
    // Entries without exactly two numbers are left out: "5" has one and "6,7,8" has three, so two
    // of the four remain.
    EXPECT_EQ(read[0]->AutoTabs, (QList<Point2> { { 1, 2 }, { 3, 4 } }));
    // The unknown child is dropped by itself; its group and its sibling stay.
    EXPECT_EQ(static_cast<GroupShape*>(read[1])->Children.count, 1);
    qDeleteAll(read);
}

TEST_F(ShapeElementTest, TruncatedElementKeepsWhatWasReadAndReportsTheError)
{
    // The text ends inside the second path's vertex list, with the group still open. The group is
    // returned with its one complete child.
    const QByteArray xml
        = "<Doc><Shape Type=\"Group\"><Children>"
          "<Shape Type=\"Path\"><VertList>V0 0V1 1</VertList><PrimList>LineOpen</PrimList></Shape>"
          "<Shape Type=\"Path\"><VertList>V0 0V";
    Project p;
    const QList<Shape*> read = Read(p, xml);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(static_cast<GroupShape*>(read[0])->Children.count, 1);
    ASSERT_FALSE(ProjectLoadWarnings.isEmpty());
    EXPECT_TRUE(ProjectLoadWarnings.last().contains("(line 1?)")) << ProjectLoadWarnings.last().toStdString();
    qDeleteAll(read);

    // Every cut of a valid document reads without a crash.
    PathShape* s = MakeSquare(0, 0, 1);
    auto* g = new GroupShape;
    g->AddChild(s, false);
    const QByteArray full = Write({ g }, 1);
    delete g;
    // Takes prefixes of 0, 7, 14 and so on bytes, which end inside tags, attributes and text
    // alike. Length 0 is an empty document, for which Read returns an empty list. A fresh project
    // for each prefix keeps one failed read from affecting the next.
    for (int n = 0; n < full.size(); n += 7) {
        Project q;
        qDeleteAll(Read(q, full.left(n)));
    }
}

} // namespace
