/*
 * Exports small hand-built shapes through DXFTranslator and checks the text that comes out, in the
 * legacy and the modern form of DXF. Export gives the bytes, ParseGroups cuts them into pairs of
 * code and value, EntityGroups keeps the entities section and Values picks one code out of it, so
 * most checks compare short lists of strings. The form, units and mirroring come from shared
 * preferences and the page size from theApp, so a test sets these before it exports. The last test
 * hands the files to Python's ezdxf and to the program's own importer, and compares extents and
 * sizes with the shapes' own bounds.
 */
#include "FormatsTestSupport.h"
#include "WriterTestSupport.h"

#include "formats/dxf/DXFTranslator.h"
#include "shapes/ArrayShape.h"
#include "shapes/WriterShapes.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// DXF text is a run of line pairs: a numeric code, then the value it describes. The value stays
// text, so numbers are compared exactly as the writer formatted them.
struct Group
{
    int code;
    QString value;
    bool operator==(const Group& o) const { return code == o.code && value == o.value; }
};

// Takes two lines at a time. The i + 1 bound drops a last line without a partner, such as the
// empty piece that split leaves after a final newline. Only the code is trimmed: spaces or a
// carriage return in a value stay there and would make a comparison fail.
QList<Group> ParseGroups(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    QList<Group> out;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        out.append({ lines[i].trimmed().toInt(), QString::fromUtf8(lines[i + 1]) });
    return out;
}

// The groups of the entities section, without its start and end.
QList<Group> EntityGroups(const QList<Group>& all)
{
    // The section's name is the group right after its SECTION group, so the entities begin one
    // past the match and run up to the first ENDSEC.
    const qsizetype start = all.indexOf(Group { 2, u"ENTITIES"_qs });
    QList<Group> out;
    for (qsizetype i = start + 1; i < all.size() && !(all[i] == Group { 0, u"ENDSEC"_qs }); ++i)
        out.append(all[i]);
    return out;
}

// Gathers the values of one code in file order, across entity borders: for code 10 two polylines
// give one list of x values, the first one's before the second's.
QStringList Values(const QList<Group>& groups, int code)
{
    QStringList out;
    for (const Group& g : groups)
        if (g.code == code) out << g.value;
    return out;
}

// The page size is a plain global, so the fixture saves it before a test and puts it back after; a
// test may set viewSize freely.
class DxfWriterTest : public ::testing::Test
{
protected:
    // Tests start in the modern form with unit 0, in which coordinates are written as they stand
    // (a square at x = 20 gives "20").
    void SetUp() override
    {
        prefs->LastExportType = u"AutoCAD Modern DXF (*.dxf)"_qs;
        prefs->DXFUnits = 0;
        savedArea = theApp.workArea.viewSize;
    }
    void TearDown() override { theApp.workArea.viewSize = savedArea; }

    // Returns whatever reached the buffer even when the export reports failure, so a test that
    // cares about success must pass ok.
    QByteArray Export(const QList<Shape*>& shapes, bool* ok = nullptr)
    {
        DXFTranslator translator;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool written = translator.Export(shapes, &buffer);
        if (ok) *ok = written;
        return buffer.data();
    }
    QList<Group> Entities(const QList<Shape*>& shapes) { return EntityGroups(ParseGroups(Export(shapes))); }
    // Stays in force until LastExportType is set again. That is why the loops over both forms run
    // the modern one first and switch on the second round.
    void Legacy(bool arcs)
    {
        prefs->LastExportType = u"AutoCAD Legacy DXF (*.dxf)"_qs;
        prefs->DXFExportArcs = arcs;
    }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    WorkArea::Size savedArea;
};

TEST_F(DxfWriterTest, LegacyAndModernDocumentFrames)
{
    std::unique_ptr<PathShape> square(MakeWriterSquare(0, 0, 10));
    square->SetLayer(layers[3]);
    struct Case
    {
        QString type;
        QString version;
        bool blocks;
    };
    // The last two cases fix the fallback: an empty type and a lower-case name without the file
    // pattern both give the modern form. Only the modern form has blocks, objects and a handle
    // seed.
    for (const Case& c :
        { Case { u"AutoCAD Legacy DXF (*.dxf)"_qs, u"AC1009"_qs, false },
            Case { u"AutoCAD Modern DXF (*.dxf)"_qs, u"AC1021"_qs, true },
            Case { QString(), u"AC1021"_qs, true }, Case { u"autocad legacy dxf"_qs, u"AC1021"_qs, true } }) {
        prefs->LastExportType = c.type;
        const QList<Group> g = ParseGroups(Export({ square.get() }));
        ASSERT_GE(g.size(), 4) << c.type.toStdString();
        EXPECT_EQ(g.mid(0, 4),
            (QList<Group> {
                { 0, u"SECTION"_qs }, { 2, u"HEADER"_qs }, { 9, u"$ACADVER"_qs }, { 1, c.version } }))
            << c.type.toStdString();
        EXPECT_EQ(g.last(), (Group { 0, u"EOF"_qs }));
        EXPECT_EQ(g.contains(Group { 2, u"BLOCKS"_qs }), c.blocks);
        EXPECT_EQ(g.contains(Group { 2, u"OBJECTS"_qs }), c.blocks);
        EXPECT_EQ(g.contains(Group { 9, u"$HANDSEED"_qs }), c.blocks);
    }
}

TEST_F(DxfWriterTest, EmptyListWritesCompleteDocumentWithEmptyEntities)
{
    for (bool legacy : { false, true }) {
        if (legacy) Legacy(true);
        bool ok = false;
        const QList<Group> g = ParseGroups(Export({}, &ok));
        EXPECT_TRUE(ok);
        EXPECT_TRUE(EntityGroups(g).isEmpty());
        EXPECT_EQ(g.last(), (Group { 0, u"EOF"_qs }));
    }
    // The modern layer table then holds layer "0" alone.
    prefs->LastExportType.clear();
    // The loop above ended in the legacy form; the cleared type selects the modern one again. The
    // filter on "Layer_" passes over the other names that share code 2.
    const QList<Group> g = ParseGroups(Export({}));
    EXPECT_EQ(Values(g, 2).filter(u"Layer_"_qs), QStringList());
}

TEST_F(DxfWriterTest, MirrorUnitsAndInsUnits)
{
    std::unique_ptr<PathShape> line(MakeWriterPolyline({ { 100, 20 }, { 125, 20 } }, false));
    line->SetLayer(layers[1]);
    theApp.workArea.viewSize = { 600, 400 };

    prefs->mirrorX = true;
    // Mirroring in x subtracts from the page width: 600 - 100 = 500 and 600 - 125 = 475. The order
    // of the points stays as drawn.
    EXPECT_EQ(Values(Entities({ line.get() }), 10), (QStringList { u"500"_qs, u"475"_qs }));
    prefs->mirrorX = false;

    prefs->DXFUnits = 4;
    std::unique_ptr<PathShape> inch(MakeWriterPolyline({ { 0, 0 }, { 25.4f, 0 } }, false));
    inch->SetLayer(layers[1]);
    const QList<Group> g = ParseGroups(Export({ inch.get() }));
    // Unit 4 is the inch: shapes are in millimetres, so 25.4 is written as 1, and $INSUNITS must
    // say 1 (inches) for a reader to scale it back.
    EXPECT_EQ(Values(EntityGroups(g), 10), (QStringList { u"0"_qs, u"1"_qs }));
    const qsizetype ins = g.indexOf(Group { 9, u"$INSUNITS"_qs });
    ASSERT_GE(ins, 0);
    EXPECT_EQ(g[ins + 1], (Group { 70, u"1"_qs }));

    // The mil stays paired with the code the importer reads back as it.
    prefs->DXFUnits = 3;
    const QList<Group> mil = ParseGroups(Export({ line.get() }));
    EXPECT_EQ(mil[mil.indexOf(Group { 9, u"$INSUNITS"_qs }) + 1], (Group { 70, u"8"_qs }));
    EXPECT_EQ(DXFTranslator::UnitForInsUnits(8), 3);
}

TEST_F(DxfWriterTest, OneLayerRecordPerLayerAndCountedHandlesRepeat)
{
    std::unique_ptr<PathShape> a(MakeWriterSquare(0, 0, 10));
    std::unique_ptr<PathShape> b(MakeWriterSquare(20, 0, 10));
    a->SetLayer(layers[3]);
    b->SetLayer(layers[3]);
    const QByteArray first = Export({ a.get(), b.get() });
    const QList<Group> g = ParseGroups(first);
    const qsizetype layerTable = g.indexOf(Group { 2, u"LAYER"_qs });
    ASSERT_GE(layerTable, 0);
    // Layer "0" and one record for layer 3; the count matches them.
    EXPECT_EQ(g[layerTable + 4], (Group { 70, u"2"_qs }));
    EXPECT_EQ(Values(g, 2).count(u"Layer_3"_qs), 1);
    const qsizetype record = g.indexOf(Group { 2, u"Layer_3"_qs });
    // The record's handle stands four groups before its name. Handles count on from there: 91 for
    // the layer record, then 92 and 93 for the two squares, so another record written earlier
    // would shift all three.
    EXPECT_EQ(g[record - 4], (Group { 5, u"91"_qs }));
    EXPECT_EQ(Values(EntityGroups(g), 5), (QStringList { u"92"_qs, u"93"_qs }));
    EXPECT_EQ(Values(EntityGroups(g), 8), (QStringList { u"Layer_3"_qs, u"Layer_3"_qs }));
    // Same bytes on a second export, and entities in list order.
    EXPECT_EQ(Export({ a.get(), b.get() }), first);
    const QList<Group> swapped = EntityGroups(ParseGroups(Export({ b.get(), a.get() })));
    // The square b starts at x = 20, so its corner comes first once the list is turned round.
    EXPECT_EQ(Values(swapped, 10).first(), u"20"_qs);

    // The legacy table: one record per layer used, in order of first use.
    Legacy(true);
    std::unique_ptr<PathShape> c(MakeWriterSquare(40, 0, 10));
    c->SetLayer(layers[12]);
    const QList<Group> lg = ParseGroups(Export({ a.get(), b.get(), c.get() }));
    const qsizetype lt = lg.indexOf(Group { 2, u"LAYER"_qs });
    // The legacy table has its count right after the name. Three shapes on two layers give 2,
    // since a and b share layer 3.
    EXPECT_EQ(lg[lt + 1], (Group { 70, u"2"_qs }));
    EXPECT_EQ(Values(lg, 2).filter(u"Layer_"_qs), (QStringList { u"Layer_3"_qs, u"Layer_12"_qs }));
}

TEST_F(DxfWriterTest, NearestColourIndex)
{
    struct Case
    {
        QColor colour;
        int index;
    };
    // The colour (254, 1, 0) is a near miss: it has to land on red's index 1 although it does not
    // equal the red of the first case.
    for (const Case& c : { Case { Qt::red, 1 }, Case { Qt::black, 7 }, Case { Qt::white, 255 },
             Case { QColor(254, 1, 0), 1 } })
        EXPECT_EQ(NearestAciIndex(c.colour), c.index) << c.colour.name().toStdString();
    // Ties go to the lower index: the palette's 0 and 7 are both black, and
    // 250 .. 255 run from dark grey to white.
    EXPECT_EQ(NearestAciIndex(QColor(0, 0, 0)), 7);
}

// A chain of n cubic segments shares its joints, so it has 3n + 1 control points: 4 for one
// segment, 7 for two. A cubic needs points + 4 knots, 8 and 11 here. The end knots come four
// times, so the curve starts and ends on its end points, and the inner knot three times, so it
// passes through the joint at (3, 0).
TEST_F(DxfWriterTest, SplineFromBezierChains)
{
    const CubicSegment s1 { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 0 } };
    const CubicSegment s2 { { 3, 0 }, { 4, -1 }, { 5, -1 }, { 6, 0 } };
    struct Case
    {
        QList<CubicSegment> chain;
        int points;
        QList<double> knots;
    };
    for (const Case& c : { Case { { s1 }, 4, { 0, 0, 0, 0, 1, 1, 1, 1 } },
             Case { { s1, s2 }, 7, { 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2 } } }) {
        const DxfSpline s = MakeSplineFromBeziers(c.chain);
        EXPECT_EQ(s.controlPoints.size(), c.points);
        EXPECT_EQ(s.knots, c.knots);
        EXPECT_EQ(s.weights, QList<double>(c.points, 1.0));
        EXPECT_EQ(s.degree, 3);
        EXPECT_EQ(s.controlPoints.last().x, c.chain.last().end.x);
    }
}

TEST_F(DxfWriterTest, CirclesAndEllipses)
{
    auto circle = std::make_unique<EllipseShape>();
    circle->Rx = circle->Ry = 10;
    circle->SetLayer(layers[2]);
    // Equal scales keep it a circle whatever the rotation: radius 10 times 2 is 20, and the centre
    // is where the move puts it, x = 50.
    circle->SetTransform(ScaleRotateMove(2, 2, 30, 50, 40));
    QList<Group> e = Entities({ circle.get() });
    EXPECT_EQ(e.first(), (Group { 0, u"CIRCLE"_qs }));
    EXPECT_EQ(Values(e, 40), QStringList { u"20"_qs });
    EXPECT_EQ(Values(e, 10), QStringList { u"50"_qs });

    // Unequal scales give half-axes of 20 in x and 30 in y. DXF stores the longer one as a vector
    // from the centre, so its y part (code 21) is 30, and code 40 becomes the ratio 20 / 30,
    // written with single precision's digits.
    circle->SetTransform(ScaleRotateMove(2, 3, 0, 50, 40));
    e = Entities({ circle.get() });
    EXPECT_EQ(e.first(), (Group { 0, u"ELLIPSE"_qs }));
    EXPECT_EQ(Values(e, 40), QStringList { u"0.66666669"_qs });
    EXPECT_EQ(Values(e, 21), QStringList { u"30"_qs });
    // Our reader takes it back whole, as the ellipse it was.
    DXFTranslator reader;
    const ImportResult back = ImportWith(reader, Export({ circle.get() }));
    ASSERT_EQ(back.Leaves().size(), 1);
    EXPECT_EQ(back.Leaves()[0]->GetType(), ShapeType::Ellipse);

    // The legacy form has no ellipse entity, so the same shape has to come out as a polyline.
    Legacy(false);
    e = Entities({ circle.get() });
    EXPECT_EQ(e.first(), (Group { 0, u"POLYLINE"_qs }));
    EXPECT_FALSE(Values(e, 0).contains(u"ELLIPSE"_qs));
}

TEST_F(DxfWriterTest, ClosedSquareInEachForm)
{
    std::unique_ptr<PathShape> square(MakeWriterSquare(0, 0, 10));
    square->SetLayer(layers[1]);
    QList<Group> e = Entities({ square.get() });
    EXPECT_EQ(e.first(), (Group { 0, u"LWPOLYLINE"_qs }));
    // Five vertices for four corners: the modern polyline repeats its first point and sets the
    // closed flag (code 70) as well.
    EXPECT_EQ(Values(e, 90), QStringList { u"5"_qs });
    EXPECT_EQ(Values(e, 70), QStringList { u"1"_qs });

    struct Case
    {
        bool arcs;
        int vertices;
    };
    // With arcs on, the legacy form writes the four corners alone; without them the first corner
    // comes again as a fifth vertex. Values matches whole strings, so POLYLINE is counted apart
    // from VERTEX and SEQEND.
    for (const Case& c : { Case { true, 4 }, Case { false, 5 } }) {
        Legacy(c.arcs);
        e = Entities({ square.get() });
        EXPECT_EQ(Values(e, 0).count(u"POLYLINE"_qs), 1);
        EXPECT_EQ(Values(e, 0).count(u"VERTEX"_qs), c.vertices) << c.arcs;
        EXPECT_EQ(Values(e, 0).last(), u"SEQEND"_qs);
    }
}

TEST_F(DxfWriterTest, CurvesBecomeSplinesAndArcBulges)
{
    std::unique_ptr<PathShape> half(MakeQuarterArcs(10, 2, false));
    half->SetLayer(layers[1]);
    QList<Group> e = Entities({ half.get() });
    EXPECT_EQ(e.first(), (Group { 0, u"SPLINE"_qs }));
    // Two quarter arcs are two cubic segments, which make 3 * 2 + 1 = 7 control points.
    EXPECT_EQ(Values(e, 73), QStringList { u"7"_qs });

    Legacy(true);
    struct Case
    {
        bool mirrorX;
        bool mirrorY;
        QString bulge;
    };
    theApp.workArea.viewSize = { 600, 400 };
    // A bulge is the tangent of a quarter of the arc's angle: tan(90 / 4 degrees) = 0.41421356,
    // positive when the arc runs anticlockwise. Mirroring one axis turns the direction and so the
    // sign; mirroring both is a half turn and keeps it.
    for (const Case& c : { Case { false, false, u"0.41421356"_qs }, Case { true, false, u"-0.41421356"_qs },
             Case { false, true, u"-0.41421356"_qs }, Case { true, true, u"0.41421356"_qs } }) {
        prefs->mirrorX = c.mirrorX;
        prefs->mirrorY = c.mirrorY;
        e = Entities({ half.get() });
        // Two arcs need three vertices. The bulge belongs to the vertex an arc starts from, so the
        // last vertex has none and code 42 comes twice.
        EXPECT_EQ(Values(e, 0).count(u"VERTEX"_qs), 3);
        EXPECT_EQ(Values(e, 42), (QStringList { c.bulge, c.bulge })) << c.mirrorX << c.mirrorY;
    }
}

TEST_F(DxfWriterTest, GroupsArraysAndUnwritableMembers)
{
    auto group = std::make_unique<GroupShape>();
    auto* empty = new PathShape; // nothing to write
    empty->SetLayer(layers[1]);
    auto* picture = new BitmapShape;
    picture->SetLayer(layers[1]);
    PathShape* square = MakeWriterSquare(0, 0, 10);
    square->SetLayer(layers[4]);
    group->AddChild(empty, false);
    group->AddChild(picture, false);
    group->AddChild(square, false);
    for (bool legacy : { false, true }) {
        if (legacy) Legacy(false);
        const QList<Group> e = Entities({ group.get() });
        // Only the square leaves a trace; the empty path and the bitmap write no entity and do not
        // make the export fail. The six legacy values fit one POLYLINE and its five vertices, as
        // arcs are off.
        EXPECT_EQ(Values(e, 8),
            legacy ? (QStringList {
                u"Layer_4"_qs, u"Layer_4"_qs, u"Layer_4"_qs, u"Layer_4"_qs, u"Layer_4"_qs, u"Layer_4"_qs })
                   : QStringList { u"Layer_4"_qs });
    }
    // A group with a layer of its own is written once, through its members.
    prefs->LastExportType.clear();
    group->SetLayer(layers[5]);
    EXPECT_EQ(Values(Entities({ group.get() }), 0), QStringList { u"LWPOLYLINE"_qs });
}

TEST_F(DxfWriterTest, VirtualArrayCopiesTakeTheirSourcesLayersWhateverTheArraysOwn)
{
    std::unique_ptr<PathShape> square(MakeWriterSquare(0, 0, 10));
    square->SetLayer(layers[3]);
    auto array = std::make_unique<ArrayShape>();
    array->Params.Columns = 3;
    array->Params.Rows = 2;
    array->AddSourceShapes({ square.get() });
    // The arrays the window makes have no layer; one given a layer keeps its
    // copies on their source's all the same. The source is on the page: the
    // array writes the five other cells.
    for (Layer* own : { static_cast<Layer*>(nullptr), layers[6] }) {
        // Three columns by two rows are six cells. The exported square fills one and the array
        // writes five, hence the count of 6 in both forms.
        array->SetLayer(own);
        for (bool legacy : { false, true }) {
            if (legacy) Legacy(true);
            SCOPED_TRACE(legacy ? "legacy" : "modern");
            const QList<Group> all = ParseGroups(Export({ square.get(), array.get() }));
            const QList<Group> e = EntityGroups(all);
            EXPECT_EQ(Values(e, 0).count(legacy ? u"POLYLINE"_qs : u"LWPOLYLINE"_qs), 6);
            for (const QString& name : Values(e, 8))
                EXPECT_EQ(name, u"Layer_3"_qs);
            // The layer table names the copies' layer, and no other.
            EXPECT_EQ(Values(all, 2).count(u"Layer_3"_qs), 1);
            // Layer 6 belongs to the array alone, so a record for it would mean the writer had
            // taken the array's layer rather than the source's.
            EXPECT_EQ(Values(all, 2).count(u"Layer_6"_qs), 0);
            prefs->LastExportType = u"AutoCAD Modern DXF (*.dxf)"_qs;
        }
    }
    // A source without a layer is drawn on the drawing's own layer "0".
    square->SetLayer(nullptr);
    // The array is exported without its source here, so five entities come out, not six.
    const QList<Group> all = ParseGroups(Export({ array.get() }));
    EXPECT_EQ(Values(EntityGroups(all), 8), QStringList(5, u"0"_qs));
    EXPECT_EQ(Values(all, 2).count(u"0"_qs), 1) << "one record for layer 0";
    // Cleared while both shapes are alive. The locals are destroyed in reverse order, the array
    // before the square, so the square would otherwise outlast the array it points to.
    square->OwnerArray = nullptr;
}

TEST_F(DxfWriterTest, FailingDeviceGivesFalse)
{
    std::unique_ptr<PathShape> square(MakeWriterSquare(0, 0, 10));
    square->SetLayer(layers[1]);
    for (bool legacy : { false, true }) {
        if (legacy) Legacy(true);
        const qint64 size = Export({ square.get() }).size();
        // The sizes make the device fail at the start, early on, halfway and at the last byte. The
        // last case needs the writer to notice a failure in its final write too. The full size is
        // measured anew for each form, as the two differ in length.
        for (qint64 room : { qint64(0), qint64(100), size / 2, size - 1 }) {
            DXFTranslator translator;
            FailingDevice device(room);
            EXPECT_FALSE(translator.Export({ square.get() }, &device)) << legacy << " " << room;
        }
    }
}

// The drawing read by an independent reader: it loads without errors it
// cannot fix and its extents are those of the written shapes.
TEST_F(DxfWriterTest, RealReaderLoadsBothForms)
{
    // Only a missing interpreter skips the test. With Python there but no ezdxf, the script ends
    // with an error and the exit code check below fails.
    if (!QFile::exists(u"/usr/bin/python3"_qs)) GTEST_SKIP() << "no python3";
    auto page = std::make_unique<GroupShape>();
    auto* circle = new EllipseShape;
    circle->Rx = circle->Ry = 5;
    circle->SetTransform(ScaleRotateMove(1, 1, 0, 10, 10));
    auto* ellipse = new EllipseShape;
    ellipse->Rx = ellipse->Ry = 4;
    ellipse->SetTransform(ScaleRotateMove(2, 1, 30, 40, 15));
    auto* rounded = new RectShape;
    rounded->Rx = 8;
    rounded->Ry = 5;
    rounded->CornerRadius = 2;
    rounded->SetTransform(ScaleRotateMove(1, 1, 0, 70, 10));
    auto* plain = new RectShape;
    plain->Rx = 6;
    plain->Ry = 3;
    plain->SetTransform(ScaleRotateMove(1, 1, 15, 90, 30));
    PathShape* arcs = MakeQuarterArcs(6, 4, true);
    arcs->SetTransform(ScaleRotateMove(1, 1, 0, 20, 40));
    auto* curve = new PathShape;
    {
        // One cubic from (50, 40) to (70, 45) with control points (55, 55) and (62, 30). Each end
        // repeats its own position for the handle on the side where no curve joins it.
        const int a = curve->AddVert(Vert({ 50, 40 }, { 55, 55 }, { 50, 40 }));
        const int b = curve->AddVert(Vert({ 70, 45 }, { 70, 45 }, { 62, 30 }));
        curve->AddPrim(Prim::Bezier, a, b);
    }
    auto* inner = new GroupShape;
    PathShape* ring = MakeWriterSquare(100, 50, 20);
    // A second outline in the same shape, 5 in from each side of the first, makes the hole. The
    // shape it is taken from is destroyed at the end of this statement.
    ring->AppendPath(*std::unique_ptr<PathShape>(MakeWriterSquare(105, 55, 10)));
    PathShape* hidden = MakeWriterSquare(130, 0, 5);
    inner->AddChild(ring, false);
    inner->AddChild(hidden, false);
    auto* picture = new BitmapShape;
    for (Shape* s : QList<Shape*> { circle, ellipse, rounded, plain, arcs, curve, ring, picture })
        s->SetLayer(layers[2]);
    // Hiding a layer does not keep its shapes out of the file: the hidden square counts in the
    // expected extents below and is looked for on Layer_9.
    layers[9]->hide = 1;
    hidden->SetLayer(layers[9]);
    for (Shape* s : QList<Shape*> { circle, ellipse, rounded, plain, arcs, curve, picture })
        page->AddChild(s, false);
    page->AddChild(inner, false);

    // The bitmap is left out of the expected box because nothing is written for it.
    Rect2 expected = circle->GetBounds();
    for (Shape* s : QList<Shape*> { ellipse, rounded, plain, arcs, curve, ring, hidden })
        expected.Unite(s->GetBounds());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Prints six fields on one line: the count of errors left after the audit, the version, then
    // the least x and y and the greatest x and y. Curves are flattened to within 1e-5, finer than
    // the 1e-4 allowed when the extents are compared.
    const QString script = uR"(
import sys, ezdxf
from ezdxf import path
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
xs, ys = [], []
for e in doc.modelspace():
    for p in path.make_path(e).flattening(1e-5):
        xs.append(p.x); ys.append(p.y)
print(len(auditor.errors), doc.dxfversion, min(xs), min(ys), max(xs), max(ys))
)"_qs;
    for (bool legacy : { false, true }) {
        if (legacy) Legacy(true);
        const QString file = dir.filePath(legacy ? u"legacy.dxf"_qs : u"modern.dxf"_qs);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        DXFTranslator translator;
        ASSERT_TRUE(translator.Export({ page.get() }, &out));
        // Closed before Python starts, so that buffered bytes are on disk when the other process
        // reads the file.
        out.close();
        QProcess python;
        python.start(u"/usr/bin/python3"_qs, { u"-c"_qs, script, file });
        ASSERT_TRUE(python.waitForFinished(60000));
        const QString result = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QStringList f = result.split(u' ');
        ASSERT_EQ(f.size(), 6) << result.toStdString();
        EXPECT_EQ(f[0], u"0"_qs);
        EXPECT_EQ(f[1], legacy ? u"AC1009"_qs : u"AC1021"_qs);
        EXPECT_NEAR(f[2].toDouble(), expected.x, 1e-4) << legacy;
        EXPECT_NEAR(f[3].toDouble(), expected.y, 1e-4) << legacy;
        EXPECT_NEAR(f[4].toDouble(), expected.x + expected.width, 1e-4) << legacy;
        EXPECT_NEAR(f[5].toDouble(), expected.y + expected.height, 1e-4) << legacy;

        // Each entity on its own: a shape inside the others' extents drawn
        // as a dot would leave the extents as they are.
        QList<ReadEntity> entities;
        int errors = -1;
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        ASSERT_EQ(ReadDxfWithEzdxf(written.readAll(), entities, errors), QString());
        const QString onTwo = u"Layer_2"_qs;
        ExpectReadAsDrawn({ { "circle", circle, onTwo }, { "ellipse", ellipse, onTwo },
                              { "rounded rectangle", rounded, onTwo }, { "rectangle", plain, onTwo },
                              { "arcs", arcs, onTwo }, { "curve", curve, onTwo },
                              { "square with a hole", ring, onTwo, false },
                              { "square on a hidden layer", hidden, u"Layer_9"_qs } },
            entities, 0.06, false);

        // Our own reader takes it back at the same size.
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        DXFTranslator reader;
        // The caller owns the imported shape. Only width and height are compared after this, so a
        // drawing that came back moved would still pass.
        std::unique_ptr<Shape> back(reader.Import(bytes.constData(), size_t(bytes.size())));
        ASSERT_TRUE(back);
        const Rect2 b = back->GetBounds();
        EXPECT_NEAR(b.width, expected.width, 1e-3) << legacy;
        EXPECT_NEAR(b.height, expected.height, 1e-3) << legacy;
    }
}

} // namespace
