// Malformed and hostile project files, and what a project leaves behind.
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "project/tests/ShapeContentTestSupport.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace {

class ProjectFileFaultsTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        ProjectLoadWarnings.clear();
        RegistryFixture::TearDown();
    }
    ScopedLayerTable layers;
};

QByteArray Document(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject AppVersion=\"1.0.0\" "
           "FormatVersion=\"1\">"
        + body + "<Notes ShowOnLoad=\"0\" Notes=\"kept\"/></QuenmarkProject>";
}

QByteArray NestedGroups(int depth, const QByteArray& leaf)
{
    QByteArray out;
    for (int i = 0; i < depth; ++i)
        out += "<Shape Type=\"Group\"><Children>";
    out += leaf;
    for (int i = 0; i < depth; ++i)
        out += "</Children></Shape>";
    return out;
}

const QByteArray Square = "<Shape Type=\"Path\" LayerIndex=\"1\"><VertList>V0 0V10 0V10 10V0 10</VertList>"
                          "<PrimList>LineClosed</PrimList></Shape>";

// Levels of groups from the shape down along first children, and the leaf
// reached at the bottom.
int ChainDepth(Shape* s, Shape** leaf = nullptr)
{
    int depth = 0;
    while (s && s->GetType() == ShapeType::Group) {
        ++depth;
        s = static_cast<Shape*>(static_cast<GroupShape*>(s)->Children.head);
    }
    if (leaf) *leaf = s;
    return depth;
}

// A chain of groups, each holding the next; the innermost holds a square.
GroupShape* MakeChain(int depth)
{
    auto* top = new GroupShape;
    GroupShape* g = top;
    for (int i = 1; i < depth; ++i) {
        auto* inner = new GroupShape;
        g->AddChild(inner, false);
        g = inner;
    }
    g->AddChild(MakeSquare(0, 0, 1), false);
    return top;
}

} // namespace

TEST_F(ProjectFileFaultsTest, GroupsNestedPastTheLimitAreLeftOutWithOneWarning)
{
    struct Case
    {
        int depth;
        int readDepth;
        int warnings;
    };
    const Case cases[] = {
        { Project::MaxGroupDepth, Project::MaxGroupDepth, 0 },
        { Project::MaxGroupDepth + 1, Project::MaxGroupDepth, 1 },
        { 100000, Project::MaxGroupDepth, 1 },
    };
    for (const Case& c : cases) {
        ProjectLoadWarnings.clear();
        Project p;
        ASSERT_TRUE(LoadProjectBytes(p, Document(NestedGroups(c.depth, Square) + Square))) << c.depth;
        ASSERT_EQ(p.Page(0)->shapes.count, 2) << c.depth;
        Shape* leaf = nullptr;
        EXPECT_EQ(ChainDepth(static_cast<Shape*>(p.Page(0)->shapes.head), &leaf), c.readDepth) << c.depth;
        EXPECT_EQ(leaf != nullptr, c.warnings == 0) << c.depth;
        EXPECT_EQ(ProjectLoadWarnings.size(), c.warnings) << ProjectLoadWarnings.join('\n').toStdString();
        if (c.warnings) {
            EXPECT_TRUE(ProjectLoadWarnings.first().startsWith(
                QStringLiteral("Groups nested deeper than %1 levels were left out")
                    .arg(Project::MaxGroupDepth)));
        }
        // What follows the deep group is still read.
        EXPECT_EQ(static_cast<Shape*>(p.Page(0)->shapes.tail)->GetType(), ShapeType::Path) << c.depth;
        EXPECT_EQ(p.notes, "kept") << c.depth;
    }
}

TEST_F(ProjectFileFaultsTest, MembersOfGroupsReadFromAFileAreInvalidated)
{
    Project p;
    ASSERT_TRUE(LoadProjectBytes(p, Document(NestedGroups(3, Square))));
    Shape* leaf = nullptr;
    ASSERT_EQ(ChainDepth(static_cast<Shape*>(p.Page(0)->shapes.head), &leaf), 3);
    ASSERT_NE(leaf, nullptr);
    for (Shape* s = leaf; s; s = static_cast<Shape*>(s->Parent)) {
        EXPECT_EQ(s->Flags & Shape::FullInvalidation, Shape::FullInvalidation);
        EXPECT_TRUE(s->Flags2 & Shape::Changed);
    }
}

TEST_F(ProjectFileFaultsTest, DeepChainsAreWrittenWithoutRecursionInLinearSize)
{
    // Below the indentation limit every level is indented; a chain far past
    // it costs about the same per level as a shallow one.
    const auto written = [](GroupShape* top) {
        Project p;
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        QXmlStreamWriter w(&b);
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(4);
        w.writeStartElement("Root");
        p.BeginShapeWrite();
        p.WriteShape(top, w, "Shape", 1, true);
        w.writeEndElement();
        return b.data();
    };
    GroupShape* shallow = MakeChain(Project::MaxIndentedGroupDepth);
    const QByteArray formatted = written(shallow);
    EXPECT_TRUE(formatted.contains(
        "\n" + QByteArray(4 * (2 * Project::MaxIndentedGroupDepth + 1), ' ') + "<Shape Type=\"Path\""))
        << formatted.constData();
    delete shallow;

    const int depth = 100000;
    GroupShape* deep = MakeChain(depth);
    const QByteArray bytes = written(deep);
    EXPECT_LT(bytes.size(), qsizetype(depth) * 120);
    EXPECT_EQ(bytes.count("<Children>"), depth);
    EXPECT_EQ(bytes.count("</Children>"), depth);
    EXPECT_TRUE(bytes.endsWith("</Children>\n    </Shape>\n</Root>")) << bytes.right(200).constData();
    delete deep;

    // What is read back is the chain up to the reader's limit.
    Project back;
    ASSERT_TRUE(LoadProjectBytes(back,
        Document(
            bytes.mid(bytes.indexOf("<Shape"), bytes.lastIndexOf("</Root>") - bytes.indexOf("<Shape")))));
    EXPECT_EQ(ChainDepth(static_cast<Shape*>(back.Page(0)->shapes.head)), Project::MaxGroupDepth);
    EXPECT_EQ(ProjectLoadWarnings.size(), 1);
}

TEST_F(ProjectFileFaultsTest, AChainFarPastTheLimitGoesThroughAProjectWithoutRecursion)
{
    // Built in memory, not read: nothing cuts it to the reader's limit.
    const int depth = 100000;
    const auto chainOnLayer = [this](int levels) {
        GroupShape* top = MakeChain(levels);
        Shape* leaf = nullptr;
        ChainDepth(top, &leaf);
        leaf->SetLayer(&layers[1]);
        return top;
    };
    const int live = Shape::LiveShapeCount();
    {
        Project p;
        GroupShape* chain = chainOnLayer(depth);
        p.AddShape(chain, true);
        EXPECT_EQ(layers[1].useCount, 1);
        const QByteArray bytes = SaveProjectBytes(p);
        EXPECT_EQ(bytes.count("<Children>"), depth);
        p.RemoveShape(chain, true);
        EXPECT_EQ(layers[1].useCount, 0);
        delete chain;

        // The project releases and deletes what it holds when it goes.
        p.AddShape(chainOnLayer(depth), true);
        EXPECT_EQ(layers[1].useCount, 1);
    }
    EXPECT_EQ(layers[1].useCount, 0);
    EXPECT_EQ(Shape::LiveShapeCount(), live);
}

TEST_F(ProjectFileFaultsTest, PrimitivesTakenByIdMustFitTheirPath)
{
    // The first path stores its primitive list (ID 0) for later paths; the
    // second has three vertices only, so two of the four lines name vertex 3.
    const QByteArray body = "<Shape Type=\"Path\" PrimID=\"0\"><VertList>V0 0V10 0V10 10V0 10</VertList>"
                            "<PrimList>LineClosed</PrimList></Shape>"
                            "<Shape Type=\"Path\" PrimID=\"0\"><VertList>V0 0V5 0V5 5</VertList></Shape>"
                            "<Shape Type=\"Path\" PrimID=\"0\"><VertList>V0 0</VertList></Shape>"
        + Square;
    for (const bool share : { false, true }) {
        ProjectLoadWarnings.clear();
        Project p;
        p.shareGeometry = share;
        ASSERT_TRUE(LoadProjectBytes(p, Document(body))) << share;
        // The one-vertex path keeps no primitive and is dropped.
        ASSERT_EQ(p.Page(0)->shapes.count, 3) << share;
        auto* first = static_cast<PathShape*>(p.Page(0)->shapes.head);
        auto* second = static_cast<PathShape*>(first->next);
        EXPECT_EQ(first->prims().size(), 4) << share;
        ASSERT_EQ(second->prims().size(), 2) << share;
        EXPECT_EQ(second->prims().at(1).p1, 2) << share;
        for (const Prim& prim : second->prims())
            EXPECT_LT(std::max(prim.p0, prim.p1), second->verts().size());
        const Rect2 bounds = second->GetBounds();
        EXPECT_FLOAT_EQ(bounds.Right(), 5.0f) << share;
        EXPECT_EQ(ProjectLoadWarnings.size(), 2) << ProjectLoadWarnings.join('\n').toStdString();
        for (const QString& w : std::as_const(ProjectLoadWarnings))
            EXPECT_TRUE(w.startsWith("Error: prim uses bad vert index")) << w.toStdString();
        // Everything else of the file is read.
        EXPECT_EQ(p.notes, "kept");
        EXPECT_EQ(static_cast<PathShape*>(p.Page(0)->shapes.tail)->prims().size(), 4);
    }
}

TEST_F(ProjectFileFaultsTest, LayerCountsGoWithTheProject)
{
    // A project with shapes on layers 1 and 3, and one on layer 1 alone.
    QByteArray both, one;
    {
        Project a;
        PathShape* s1 = MakeSquare(0, 0, 1);
        s1->SetLayer(&layers[1]);
        PathShape* s3 = MakeSquare(2, 0, 1);
        s3->SetLayer(&layers[3]);
        a.AddShape(s1, true);
        a.AddShape(s3, true);
        both = SaveProjectBytes(a);
    }
    for (Layer& layer : layers)
        EXPECT_EQ(layer.useCount, 0) << layer.index;
    {
        Project b;
        b.baseSetup.device = "Router";
        PathShape* s = MakeSquare(0, 0, 1);
        s->SetLayer(&layers[1]);
        b.AddShape(s, true);
        one = SaveProjectBytes(b);
    }
    ASSERT_TRUE(both.contains("<index Value=\"3\"/>"));
    ASSERT_FALSE(one.contains("<index Value=\"3\"/>"));

    {
        Project first;
        ASSERT_TRUE(LoadProjectBytes(first, both));
        EXPECT_EQ(layers[3].useCount, 1);
    }
    EXPECT_EQ(layers[3].useCount, 0);
    Project second;
    ASSERT_TRUE(LoadProjectBytes(second, one));
    EXPECT_EQ(SaveProjectBytes(second).toStdString(), one.toStdString());

    // Shapes a temporary project holds without counting them release
    // nothing either.
    EXPECT_EQ(layers[1].useCount, 1);
    {
        Project copies;
        PathShape* s = MakeSquare(0, 0, 1);
        s->SetLayer(&layers[1]);
        copies.AddShape(s, false);
    }
    EXPECT_EQ(layers[1].useCount, 1);
}

TEST_F(ProjectFileFaultsTest, ALayerElementAfterItsShapesKeepsTheirCount)
{
    const QByteArray body = Square + "<Layer><index Value=\"1\"/><name Value=\"Cut\"/></Layer>";
    Project p;
    ASSERT_TRUE(LoadProjectBytes(p, Document(body)));
    EXPECT_EQ(layers[1].name, "Cut");
    EXPECT_EQ(layers[1].useCount, 1);
}

TEST_F(ProjectFileFaultsTest, ADocumentThatIsNotWellFormedIsRefusedAndTheProjectKept)
{
    Project p;
    p.MakeCurrent();
    ASSERT_TRUE(LoadProjectBytes(p, Document(Square + Square)));
    const QByteArray before = SaveProjectBytes(p);
    const QByteArray good = Document(Square + Square + Square);

    struct Case
    {
        const char* name;
        QByteArray document;
        const char* place;
        const char* fault;
    };
    const qsizetype lastTag = good.lastIndexOf("</QuenmarkProject>");
    QByteArray mismatched = good;
    mismatched.replace(mismatched.indexOf("</PrimList>"), 11, "</VertList>");
    // Columns count from 1 for the user; the fault is the end tag's '<'.
    const QByteArray mismatchedPlace = QByteArray("line 2, column ")
        + QByteArray::number(
            mismatched.indexOf("</VertList>", mismatched.indexOf("<PrimList>")) - mismatched.indexOf('\n'));
    QByteArray badEntity = good;
    badEntity.replace("Notes=\"kept\"", "Notes=\"k&ept;\"");
    QByteArray badNumber = good;
    badNumber.replace("V10 0V10 10", "V10 0V&#xFFFFFFF;10");
    const Case cases[] = {
        { "cut short in the shapes", good.left(good.indexOf("<PrimList>", 200) + 5), "line 2, column ",
            "Premature end of document." },
        { "root left open", good.left(lastTag), "line 2, column ", "Premature end of document." },
        { "tags that do not match", mismatched, mismatchedPlace.constData(),
            "Opening and ending tag mismatch: 'PrimList' ended by 'VertList'." },
        { "entity nobody declared", badEntity, "line 2, column ", "Entity 'ept' not declared." },
        { "character reference past Unicode", badNumber, "line 2, column ",
            "Invalid character reference '&#xFFFFFFF;'." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectLoadWarnings.clear();
        QByteArray bytes = c.document;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        EXPECT_FALSE(p.Load(&in));
        EXPECT_TRUE(p.LoadError().contains(QLatin1String(c.place))) << p.LoadError().toStdString();
        EXPECT_TRUE(p.LoadError().endsWith(QLatin1String(c.fault))) << p.LoadError().toStdString();
        EXPECT_EQ(ProjectLoadWarnings, QStringList { p.LoadError() });
        EXPECT_EQ(SaveProjectBytes(p), before);
    }
    // The well-formed document still loads, and a good load clears the error.
    EXPECT_TRUE(LoadProjectBytes(p, good));
    EXPECT_TRUE(p.LoadError().isEmpty());
}

// A coordinate past what a design can hold (as text, or made so by a
// transform) leaves its shape out, members of groups included, with one
// warning for the whole read; everything else loads as it was.
TEST_F(ProjectFileFaultsTest, ShapesPastWhatADesignHoldsAreLeftOutWithOneWarning)
{
    const QByteArray far = "<Shape Type=\"Path\"><VertList>V0 0V1e39 1e39</VertList>"
                           "<PrimList>LineOpen</PrimList></Shape>";
    const QByteArray scaled
        = "<Shape Type=\"Path\"><VertList>V0 0V10 0</VertList><PrimList>LineOpen</PrimList>"
          "<XForm>1e30 0 0 1e30 0 0</XForm></Shape>";
    const QByteArray group = "<Shape Type=\"Group\"><Children>" + Square + far + "</Children></Shape>";
    const QByteArray body = Square + far + group + scaled;

    Project p;
    ASSERT_TRUE(LoadProjectBytes(p, Document(body)));
    ASSERT_EQ(p.Page(0)->shapes.count, 2);
    auto* kept = static_cast<Shape*>(p.Page(0)->shapes.tail);
    ASSERT_EQ(kept->GetType(), ShapeType::Group);
    EXPECT_EQ(static_cast<GroupShape*>(kept)->Children.count, 1);
    for (MinNode* n = p.Page(0)->shapes.head; n; n = n->next) {
        const Rect2 b = static_cast<Shape*>(n)->GetBounds();
        EXPECT_FLOAT_EQ(b.width, 10.0f);
        EXPECT_FLOAT_EQ(b.height, 10.0f);
    }
    ASSERT_EQ(ProjectLoadWarnings.size(), 1) << ProjectLoadWarnings.join('\n').toStdString();
    EXPECT_TRUE(ProjectLoadWarnings.first().startsWith(QLatin1String("Left out 3 path(s)")))
        << ProjectLoadWarnings.first().toStdString();
    EXPECT_EQ(p.DroppedOnRead().Total(), 3);
    EXPECT_EQ(p.notes, "kept");

    // A shapes document (pasted, or from the art library) tells the same.
    ProjectLoadWarnings.clear();
    Project pasted;
    QByteArray shapes = "<QuenmarkShapes FormatVersion=\"1\">" + body + "</QuenmarkShapes>";
    QBuffer buffer(&shapes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(pasted.ReadShapeList(&buffer, false));
    EXPECT_EQ(pasted.CurrentPage()->shapes.count, 2);
    EXPECT_EQ(pasted.DroppedOnRead().Describe(), QStringLiteral("3 path(s)"));
}

// A text longer than a text may be is left out as it is read, and texts that
// laid out would hold more than the document's texts may (here a small
// bound in place of what the document's size gives) go with one warning;
// the shapes beside them, and the layers' counts, stay right.
TEST_F(ProjectFileFaultsTest, TextsPastWhatTheDocumentMayHoldAreLeftOutWithAWarning)
{
    const KXFont font = StrokeFont(QStringLiteral("longstrokes"), 10'000);
    ASSERT_TRUE(font.isShx());
    FontRegistry::Instance().addFont(font);
    const auto text = [](const QByteArray& str, int layer) {
        return "<Shape Type=\"Text\" LayerIndex=\"" + QByteArray::number(layer)
            + "\" Font=\"longstrokes\" FontFlags=\"2\" H=\"10\" Str=\"" + str + "\"/>";
    };
    const QByteArray body = Square + text("X", 2) + text(QByteArray(TextShape::MaxLength + 1, 'X'), 3)
        + "<Shape Type=\"Group\"><Children>" + text("XX", 4) + "</Children></Shape>" + text("X", 5);
    {
        Project p;
        ImportBudget limit;
        limit.SetLimits(15'000 * ImportBudget::PointBytes, 1'000'000);
        const ImportBudget::Counting counting(limit);
        ASSERT_TRUE(LoadProjectBytes(p, Document(body)));
        const QList<Shape*> shapes = PageShapes(p);
        ASSERT_EQ(shapes.size(), 2) << "the emptied group and the texts after the bound went";
        EXPECT_EQ(shapes[1]->GetType(), ShapeType::Text);
        EXPECT_FALSE(shapes[1]->HasFlag(Shape::OutlineDirty)) << "the text kept is laid out";
        EXPECT_EQ(layers[2].useCount, 1);
        for (int layer : { 3, 4, 5 })
            EXPECT_EQ(layers[layer].useCount, 0) << layer;
        ASSERT_EQ(ProjectLoadWarnings.size(), 2) << ProjectLoadWarnings.join(u'\n').toStdString();
        EXPECT_EQ(ProjectLoadWarnings[0].toStdString(),
            TextTooLongWarning(2, TextShape::MaxLength + 1, TextShape::MaxLength).toStdString());
        EXPECT_EQ(ProjectLoadWarnings[1], p.TextsLeftOutOnRead());
        EXPECT_TRUE(ProjectLoadWarnings[1].startsWith(QStringLiteral("2 text(s) were left out")))
            << ProjectLoadWarnings[1].toStdString();
    }
    for (const Layer& layer : layers)
        EXPECT_EQ(layer.useCount, 0) << layer.index;
    FontRegistry::Instance().removeShxFonts();
}
