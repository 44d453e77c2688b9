/*
 * Checks what the importers for project, SignCut and Ruida data make of good, odd and damaged
 * input, and which file extensions get an importer. Project input is built in memory by drawing
 * squares and saving them, while the SignCut and Ruida tests mostly read sample files from disk.
 * The bytes then go through a translator, and the test inspects the resulting shapes, messages or
 * log lines. Preferences, the layer table and the debug log switch are shared state, so scoped
 * objects hold them for the length of a test. Input that gives no drawing is expected to end in a
 * null shape.
 */
#include "FormatsTestSupport.h"
#include "FuzzHarness.h"

#include "app/DebugLog.h"
#include "cnc/ProjectOperationsBinding.h"
#include "formats/project/KXPJTranslator.h"
#include "formats/project/RLDTranslator.h"
#include "formats/project/SCProTranslator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "project/Project.h"
#include "project/XmlValues.h"
#include "shapes/text/TextShape.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened records a failure with its name but doesn't stop the test, which
// goes on with empty bytes.
QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(QM_TEST_DATA_DIR "/project/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Builds a closed square with its lower corner at (x, 0) on the third entry of the layer table, so
// that table must be set up first. The caller gets a raw pointer and has to hand it to a project
// or delete it.
PathShape* Square(float x, float side)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, 0 });
    p->AddVert(Point2 { x + side, 0 });
    p->AddVert(Point2 { x + side, side });
    p->AddVert(Point2 { x, side });
    // The modulo closes the ring: for i = 3 the line runs from vertex 3 to (3 + 1) % 4 = 0.
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// Lists the direct children in list order without going into nested groups, so a page that arrives
// as a group counts as one entry. The cast relies on each node in the list being a shape.
QList<Shape*> Children(const GroupShape* group)
{
    QList<Shape*> out;
    for (MinNode* n = group->Children.head; n; n = n->next)
        out.append(static_cast<Shape*>(n));
    return out;
}

// googletest makes a new fixture object for each test, so the scoped preferences and layers are in
// place before the body runs and end after it.
class ProjectImport : public ::testing::Test
{
protected:
    // Squares of side 10 at x 0 and of side 5 at x 20, on one page or one
    // page each, saved under the given mirror flag.
    QByteArray SaveProject(int pages, bool mirrorX)
    {
        // The flag is set before the project is built and saved, and put back afterwards, so
        // callers can choose the flag in force during the import separately.
        const bool saved = prefs->mirrorX;
        prefs->mirrorX = mirrorX;
        Project source;
        ProjectOperationsBinding binding(source);
        source.AddShape(Square(0, 10), false);
        // The appended page becomes the current one, which is where the next square goes. With one
        // page both squares share it.
        if (pages > 1) source.SetCurrentPage(source.AppendPage());
        source.AddShape(Square(20, 5), false);
        source.SetCurrentPage(0);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // A failed save must not leave early, as the preference still has to be restored below.
        EXPECT_TRUE(source.Save(&buffer, 1, QString()));
        prefs->mirrorX = saved;
        return buffer.data();
    }

    ScopedPreferences prefs;
    ScopedLayerTable layers;
};

TEST_F(ProjectImport, TheFirstPageAndLaterPagesAsGroups)
{
    KXPJTranslator translator;
    const ImportResult result = ImportWith(translator, SaveProject(2, false));
    ASSERT_TRUE(result.group());
    const QList<Shape*> top = Children(result.group());
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->GetType(), ShapeType::Path);
    // The width tells the squares apart: 10 is the one from the first page, while x 20 further
    // down marks the one from the second.
    EXPECT_FLOAT_EQ(ExactBounds(top[0]).width, 10.0f);
    ASSERT_EQ(top[1]->GetType(), ShapeType::Group) << "the second page comes as a group of its own";
    // Paths() also finds the path inside the page group, so it gives two although only one path
    // lies at the top.
    EXPECT_EQ(result.Paths().size(), 2);
    EXPECT_FLOAT_EQ(ExactBounds(top[1]).x, 20.0f);
    EXPECT_EQ(result.Paths()[0]->GetLayer(), layers[2]);
}

TEST_F(ProjectImport, ShapesDocumentsAndMirroredProjects)
{
    {
        // The clipboard form of shapes.
        Project source;
        QList<Shape*> shapes { Square(0, 10), Square(20, 5) };
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        source.WriteShapeList(&buffer, shapes);
        // The squares were never added to the project, so they still belong to the test and are
        // deleted once written.
        qDeleteAll(shapes);
        KXPJTranslator translator;
        const ImportResult result = ImportWith(translator, buffer.data());
        ASSERT_TRUE(result.group());
        EXPECT_EQ(result.Paths().size(), 2);
    }
    // One pairing of the flag stored at save time with the flag in force at import. The drawing is
    // flipped only when the two differ; two true flags leave the first square at x 0.
    struct Case
    {
        bool savedMirrorX;
        bool currentMirrorX;
        float firstX;
    };
    // Both squares span x 0 ... 25: mirrored about x 12.5 the first lies at 15.
    const Case cases[]
        = { { false, false, 0.0f }, { true, true, 0.0f }, { true, false, 15.0f }, { false, true, 15.0f } };
    for (const Case& c : cases) {
        const QByteArray file = SaveProject(1, c.savedMirrorX);
        // Set after SaveProject, which puts back the value it found on entry.
        prefs->mirrorX = c.currentMirrorX;
        KXPJTranslator translator;
        const ImportResult result = ImportWith(translator, file);
        ASSERT_TRUE(result.group());
        ASSERT_EQ(result.Paths().size(), 2);
        EXPECT_NEAR(ExactBounds(result.Paths()[0]).x, c.firstX, 1e-4f) << c.savedMirrorX << c.currentMirrorX;
        EXPECT_NEAR(ExactBounds(result.Paths()[0]).width, 10.0f, 1e-4f);
        prefs->mirrorX = false;
    }
    // In turn: no data, another root element, a root tag cut off before it closes, and plain text.
    for (const char* nothing :
        { "", "<svg/>", "<?xml version=\"1.0\"?><QuenmarkProject", "not xml at all" }) {
        KXPJTranslator translator;
        EXPECT_FALSE(ImportWith(translator, nothing).shape) << nothing;
    }
}

TEST_F(ProjectImport, TextsTallerThanAWorkAreaAreReported)
{
    Project source;
    auto* text = new TextShape;
    text->SetText(QStringLiteral("Tall"));
    text->Height = 25.0f;
    source.AddShape(text, false);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.Save(&buffer, 1, QString()));
    QByteArray file = buffer.data();
    // Guards the replacement below: if the height were written in another form, nothing would be
    // replaced and the test would import an ordinary text.
    ASSERT_TRUE(file.contains(" H=\"25\"")) << file.constData();
    file.replace(" H=\"25\"", " H=\"1e8\"");
    // A marker in the global list. The import has to report through its own result and leave this
    // list exactly as it was, which the comparison at the end checks.
    ProjectLoadWarnings = { QStringLiteral("the open project's own") };
    const ImportResult r = ImportAs(QStringLiteral("qnpj"), file);
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Leaves().size(), 1);
    EXPECT_FLOAT_EQ(static_cast<TextShape*>(r.Leaves()[0])->Height, TextShape::MaxHeight);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_TRUE(r.messages[0].text.contains(
        QStringLiteral("the text height '1e8' does not fit a work area; the text was made 15000 mm high")))
        << r.messages[0].text.toStdString();
    EXPECT_EQ(ProjectLoadWarnings, QStringList({ QStringLiteral("the open project's own") }));
    // The list is global and outlives the test, so the marker is removed.
    ProjectLoadWarnings.clear();
}

TEST(SignCutImport, PathsOfTheDrawingScaled)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    SCProTranslator translator;
    const ImportResult result = ImportWith(translator, Fixture("drawing.scpro2"));
    ASSERT_TRUE(result.group());
    // The path directly under the root and the one-node path are dropped.
    const QList<PathShape*> paths = result.Paths();
    ASSERT_EQ(paths.size(), 2);

    PathShape* square = paths[0];
    EXPECT_EQ(square->verts().size(), 4) << "as many vertices as distinct points";
    ASSERT_EQ(square->prims().size(), 4);
    for (const Prim& p : square->prims())
        EXPECT_EQ(p.type, Prim::Line);
    // The last line returns to vertex 0 instead of ending on a repeated copy of the first point,
    // which is why four lines need only four vertices.
    EXPECT_EQ(square->prims().last().p1, 0);
    EXPECT_TRUE(square->IsClosed());
    EXPECT_EQ(square->GetLayer(), theApp.GetCutSetting(0));
    const Rect2 box = ExactBounds(square);
    // The scale differs by axis: a side of 10 becomes 10 * 2 = 20 wide and 10 * 0.5 = 5 high.
    EXPECT_FLOAT_EQ(box.width, 20.0f) << "x 2";
    EXPECT_FLOAT_EQ(box.height, 5.0f) << "y 0.5";

    PathShape* curve = paths[1];
    ASSERT_EQ(curve->prims().size(), 1);
    EXPECT_EQ(curve->prims()[0].type, Prim::Bezier);
    EXPECT_EQ(curve->verts()[0].c0, Point2(23, 5));
    EXPECT_EQ(curve->verts()[1].c1, Point2(27, 5));

    prefs->mirrorX = true;
    SCProTranslator mirrored;
    const ImportResult flipped = ImportWith(mirrored, Fixture("drawing.scpro2"));
    ASSERT_TRUE(flipped.group());
    // Mirroring shows up as a negative x scale in the group's transform, -2 instead of 2, with the
    // y scale unchanged.
    EXPECT_FLOAT_EQ(flipped.group()->Transform.m11, -2.0f);
    EXPECT_FLOAT_EQ(flipped.group()->Transform.m22, 0.5f);
}

TEST(SignCutImport, NodesAndDocumentsThatGiveNothing)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    // Wraps nodes in the nesting a path needs to be found. The last entry of the list below leaves
    // out Image and Paths and gives nothing.
    auto drawing = [](const QByteArray& nodes) {
        return "<SignCut Version=\"2\"><Image><Paths><Path><Nodes>" + nodes
            + "</Nodes></Path></Paths></Image></SignCut>";
    };
    {
        // Bit 14 puts both controls at the origin; bad pairs read as (0, 0).
        SCProTranslator translator;
        // 16384 is 1 << 14, and 16385 is the same bit with bit 0 added, so the given bez values of
        // the first two nodes are ignored. The third node has three numbers in its point and
        // letters in bez1, so both read as (0, 0).
        const ImportResult result = ImportWith(translator,
            drawing("<Node status=\"16384\" point=\"5;5\" bez1=\"1;1\" bez2=\"2;2\"/>"
                    "<Node status=\"16385\" point=\"9;5\" bez1=\"1;1\" bez2=\"2;2\"/>"
                    "<Node point=\"1;2;3\" bez1=\"x;y\" bez2=\"0;0\"/>"));
        ASSERT_EQ(result.Paths().size(), 1);
        PathShape* path = result.Paths()[0];
        ASSERT_EQ(path->verts().size(), 3);
        EXPECT_EQ(path->verts()[0].c1, Point2(0, 0));
        EXPECT_EQ(path->verts()[1].c1, Point2(0, 0));
        // A node's bez1 ends up as the outgoing control of the vertex before it, so the third node
        // sets c0 of the second vertex.
        EXPECT_EQ(path->verts()[1].c0, Point2(0, 0)) << "bez1 of the third node";
        EXPECT_EQ(path->verts()[2].pos, Point2(0, 0));
        EXPECT_EQ(path->prims()[0].type, Prim::Bezier);
        EXPECT_EQ(path->prims()[1].type, Prim::Bezier) << "an outgoing control of (0, 0) away from its node";
    }
    // After the empty text come a wrong root element, a path of a single node, a document that
    // breaks off, and a path outside the expected nesting.
    const QByteArray nothing[] = {
        "",
        "<Drawing><Image><Paths><Path><Nodes><Node point=\"0;0\"/><Node "
        "point=\"1;0\"/></Nodes></Path></Paths></Image></Drawing>",
        drawing("<Node point=\"1;1\"/>"),
        "<SignCut><Image><Paths><Path><Nodes><Node point=\"0;0\"/>",
        "<SignCut><Path><Nodes><Node point=\"0;0\"/><Node point=\"1;0\"/></Nodes></Path></SignCut>",
    };
    for (const QByteArray& text : nothing) {
        SCProTranslator translator;
        EXPECT_FALSE(ImportWith(translator, text).shape) << text.toStdString();
    }
}

// Turns debug logging on for a scope. The old value is read in the initialiser, before the body
// overwrites it, and the destructor restores it.
class ScopedDebugLog
{
public:
    ScopedDebugLog()
        : saved(DebugLogEnabled)
    {
        DebugLogEnabled = true;
    }
    ~ScopedDebugLog() { DebugLogEnabled = saved; }
    ScopedDebugLog(const ScopedDebugLog&) = delete;
    ScopedDebugLog& operator=(const ScopedDebugLog&) = delete;

private:
    bool saved;
};

// Counts lines that hold both " (" and "): ", the form of a logged field such as "fc (c): L1".
int FieldLines(const QStringList& lines)
{
    int n = 0;
    for (const QString& line : lines)
        if (line.contains(QStringLiteral(" (")) && line.contains(QStringLiteral("): "))) ++n;
    return n;
}

// Each file is read twice: once by calling ReadHeader directly to see the cursor, once as a full
// import to see the log. Even an accepted file yields no shape, so the log is the only sign of how
// far the walk got.
TEST(RuidaImport, HeadersAreRecognisedAndFieldsLogged)
{
    struct Case
    {
        const char* file;
        bool accepted;
        int fieldLines;
    };
    // The walk has 75 fields; job.rld holds them and two doubles after them.
    const Case cases[] = {
        { "job.rld", true, 77 },
        { "header_only.rld", true, 0 },
        { "other_version.rld", false, 0 },
        { "cut_header.rld", false, 0 },
    };
    ScopedDebugLog debugLog;
    for (const Case& c : cases) {
        const QByteArray bytes = Fixture(c.file);
        RLDTranslator reader;
        reader.SetSource(bytes.constData(), int32_t(bytes.size()));
        EXPECT_EQ(reader.ReadHeader(), c.accepted) << c.file;
        if (c.accepted) {
            EXPECT_EQ(reader.Cursor(), 248 + 4) << c.file << ": after the four-byte job name";
        }

        // Created after the direct header check, so only the import's lines are counted.
        LogCapture log;
        RLDTranslator translator;
        EXPECT_FALSE(ImportWith(translator, bytes).shape) << c.file;
        EXPECT_EQ(FieldLines(log.lines), c.fieldLines) << c.file;
        if (c.fieldLines > 0) {
            EXPECT_TRUE(log.Contains(QStringLiteral("fc (c): L1"))) << log.lines.join('\n').toStdString();
            EXPECT_TRUE(log.Contains(QStringLiteral("(d): 2.25")));
        }
    }
}

TEST(RuidaImport, ReadersStopAtTheEndOfTheData)
{
    const char bytes[] = { 3, 'a', 'b', 1, 2, 3, 4, 5, 6 };
    RLDTranslator reader;
    // The length byte asks for 3 characters but only 2 follow within the 3 bytes given. The short
    // string still counts as a success; the next read starts at the end and fails.
    reader.SetSource(bytes, 3);
    QByteArray text;
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, "ab") << "fewer bytes when the data ends first";
    EXPECT_FALSE(reader.ReadString(text));
    // Setting the source again starts from the first byte. The bytes 3, 'a' (0x61), 'b' (0x62), 1
    // then make 0x01626103.
    reader.SetSource(bytes, 9);
    double d = 7;
    int32_t i = 0;
    int16_t s = 0;
    uint8_t b = 0;
    EXPECT_TRUE(reader.ReadInt32(i));
    EXPECT_EQ(i, 0x01626103) << "little-endian";
    // Five bytes remain and a double needs eight. A failed read leaves both the output value and
    // the cursor alone, so the next integer still starts at byte 4.
    EXPECT_FALSE(reader.ReadDouble(d));
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(reader.Cursor(), 4);
    EXPECT_TRUE(reader.ReadInt32(i));
    // One byte is left after the second integer, too few for 16 bits, yet still there for
    // ReadByte.
    EXPECT_FALSE(reader.ReadInt16(s));
    EXPECT_TRUE(reader.ReadByte(b));
    EXPECT_EQ(b, 6);
    EXPECT_FALSE(reader.ReadByte(b));
    EXPECT_EQ(reader.Cursor(), 9);
}

// Several extensions may share one description. The second argument of CreateTranslator picks the
// direction: 1 gives an importer owned by the caller, 0 gives null for these formats.
TEST(TranslatorFactories, ImportOnlyFormatsMakeFreshTranslators)
{
    struct Case
    {
        const char* extension;
        const char* description;
    };
    const Case cases[] = {
        { "hpgl", "HPGL Plot" },
        { "plt", "HPGL Plot" },
        { "gc", "GCode File" },
        { "gcode", "GCode File" },
        { "nc", "GCode File" },
        { "rld", "Ruida Project" },
        { "scpro2", "SignCut Pro" },
        { "qnpj", "CNC" },
        { "kxpj2", "CNC" },
        { "qnt", "CNC" },
        { "stl", "STL File" },
        { "3mf", "3MF File" },
    };
    for (const Case& c : cases) {
        std::unique_ptr<Translator> t(CreateTranslator(QString::fromLatin1(c.extension), 1));
        ASSERT_TRUE(t) << c.extension;
        EXPECT_EQ(t->GetDescription(), QString::fromLatin1(c.description)) << c.extension;
        EXPECT_TRUE(t->filePath.isEmpty());
        EXPECT_FALSE(t->progressCallback);
        EXPECT_FALSE(CreateTranslator(QString::fromLatin1(c.extension), 0)) << c.extension << " imports only";
        // The check takes a bare extension and must ignore case, so "RLD" counts like "rld".
        EXPECT_TRUE(IsImportableFile(QString::fromLatin1(c.extension).toUpper()));
    }
}

TEST_F(ProjectImport, DamagedFilesComeThroughWhole)
{
    // The harness gets a function instead of a translator, so it can make a new one whenever it
    // needs it.
    FuzzHarness project([] { return std::make_unique<KXPJTranslator>(); }, {});
    project.silentNull = true;
    project.flipCopies = 24;
    // Two pages saved with the mirror flag set, so the sample to be damaged holds a later page as
    // well as that flag.
    project.Run(QStringLiteral("two pages"), SaveProject(2, true), 81);
    FuzzHarness signcut([] { return std::make_unique<SCProTranslator>(); }, {});
    signcut.silentNull = true;
    signcut.Run(QStringLiteral("drawing.scpro2"), Fixture("drawing.scpro2"), 82);
    FuzzHarness ruida([] { return std::make_unique<RLDTranslator>(); }, {});
    ruida.silentNull = true;
    // Both files pass the header check when intact, one with fields behind the header and one
    // without.
    for (const char* name : { "job.rld", "header_only.rld" })
        ruida.Run(QString::fromLatin1(name), Fixture(name), 83);
}

} // namespace
