// Mesh import: the box fixtures in every format (data/mesh/make-fixtures.py),
// each format's quirks, the model mesh building they share, and fuzzing.
#include "FormatsTestSupport.h"
#include "FuzzHarness.h"

#include "formats/mesh/AMFTranslator.h"
#include "formats/mesh/OBJTranslator.h"
#include "formats/mesh/PLYTranslator.h"
#include "formats/mesh/STLTranslator.h"
#include "formats/mesh/ThreeMFTranslator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/model/ModelShape.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A file that cannot be opened fails the running test but does not stop it: the caller goes on
// with empty bytes. Companion files that are optional by content must therefore still exist on
// disk, even if they are empty.
QByteArray Fixture(const QString& name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/mesh/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Takes ownership of the raw pointer the translator returns. A refused or cancelled import is a
// null pointer, which is why the tests below can write EXPECT_FALSE(Import(...)).
std::unique_ptr<Shape> Import(Translator& t, const QByteArray& bytes)
{
    return std::unique_ptr<Shape>(t.Import(bytes.constData(), size_t(bytes.size())));
}

// Makes a new translator for each call, so no callback or cancelled flag carries over from one
// import to the next. Tests that need to set a callback or look at the translator afterwards use
// the overload above with their own object.
template<class T> std::unique_ptr<Shape> Import(const QByteArray& bytes)
{
    T t;
    return Import(t, bytes);
}

// The result is borrowed from s and dies with it. Calling this on a temporary works only when the
// pointer is used up within the same full expression, as the one-line checks below do. A null
// shape and a shape of another type both give null.
ModelShape* AsModel(const std::unique_ptr<Shape>& s)
{
    return s && s->GetType() == ShapeType::Model ? static_cast<ModelShape*>(s.get()) : nullptr;
}

// The downcast rests on IsModelGroup(), so a single mesh gives null here although AsModel accepts
// it. Tests use that difference to tell one mesh from several.
GroupModelShape* AsGroup(const std::unique_ptr<Shape>& s)
{
    ModelShape* m = AsModel(s);
    return m && m->IsModelGroup() ? static_cast<GroupModelShape*>(m) : nullptr;
}

// The enclosed volume by the divergence theorem (positive for outward winding).
double Volume(const ModelShape& m, const Matrix3& t = Matrix3())
{
    // Each face adds the signed volume of the tetrahedron it spans with the origin, a . (b x c) /
    // 6. Over a closed mesh the parts outside cancel. A 10 x 20 x 30 box gives 6000, and the same
    // box with all faces turned inward gives -6000, so the sign checks the winding too. The
    // products are formed in double to keep rounding error below the tolerance in ExpectBox.
    double v = 0;
    for (const ModelFace& f : m.Faces) {
        const Point3 a = t.Map(m.Vertices[f.i0]), b = t.Map(m.Vertices[f.i1]), c = t.Map(m.Vertices[f.i2]);
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y)
                 - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x)
                 + double(a.z) * (double(b.x) * c.y - double(b.y) * c.x))
            / 6.0;
    }
    return v;
}

void Bounds(const ModelShape& m, Point3& lo, Point3& hi, const Matrix3& t = Matrix3())
{
    // Starting from reversed infinities lets the first vertex set both corners. A mesh without
    // vertices keeps lo at +inf and hi at -inf, which fails any comparison with a finite box.
    const float inf = std::numeric_limits<float>::infinity();
    lo = Point3(inf, inf, inf);
    hi = Point3(-inf, -inf, -inf);
    // Walks the vertex list and not the faces, so a vertex that no face uses still widens the box.
    for (const Point3& p0 : m.Vertices) {
        const Point3 p = t.Map(p0);
        lo = Point3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Point3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
}

void ExpectBox(const ModelShape& m, const Matrix3& t = Matrix3(), Point3 origin = Point3())
{
    // Eight vertices for twelve triangles holds only if the 36 triangle corners were welded: a box
    // has 8 corners and 6 sides of two triangles each. Formats that repeat the corners for each
    // facet, such as STL, depend on this.
    EXPECT_EQ(m.Vertices.size(), 8);
    EXPECT_EQ(m.Faces.size(), 12);
    // The product 10 * 20 * 30. The volume does not depend on where the box stands, so origin
    // matters only to the bounds below. A mirroring t would turn the sign and fail here.
    EXPECT_NEAR(Volume(m, t), 6000.0, 1e-3);
    Point3 lo, hi;
    Bounds(m, lo, hi, t);
    EXPECT_NEAR(lo.x, origin.x, 1e-4);
    EXPECT_NEAR(lo.y, origin.y, 1e-4);
    EXPECT_NEAR(lo.z, origin.z, 1e-4);
    EXPECT_NEAR(hi.x, origin.x + 10, 1e-4);
    EXPECT_NEAR(hi.y, origin.y + 20, 1e-4);
    EXPECT_NEAR(hi.z, origin.z + 30, 1e-4);
}

void ExpectPoint(const Point3& p, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

// Corner positions of each face, for comparing triangulations.
QList<QList<Point3>> Triangles(const ModelShape& m)
{
    // Comparing two of these lists is strict about order: the same triangles in another sequence,
    // or one starting at another corner, count as different. Vertex indices do not matter, so
    // meshes that number their vertices differently can still be equal.
    QList<QList<Point3>> out;
    for (const ModelFace& f : m.Faces)
        out.append({ m.Vertices[f.i0], m.Vertices[f.i1], m.Vertices[f.i2] });
    return out;
}

QByteArray BinaryStl(const QList<std::array<float, 12>>& triangles, const QByteArray& header = "binary")
{
    // The header is padded or cut to exactly 80 bytes, which puts the count at offset 80, where
    // StlDetection overwrites it. One triangle makes 80 + 4 + 50 = 134 bytes.
    QByteArray b = header.leftJustified(80, ' ', true);
    const uint32_t n = uint32_t(triangles.size());
    b.append(reinterpret_cast<const char*>(&n), 4);
    for (const auto& t : triangles) {
        // Twelve floats in the order normal, then three corners, take 48 bytes. The two zero bytes
        // after them are the attribute field, which completes the 50 byte record. Numbers are
        // copied in the byte order of the machine, and the format wants little-endian.
        b.append(reinterpret_cast<const char*>(t.data()), 48);
        b.append(2, '\0');
    }
    return b;
}

std::array<float, 12> Tri(float x0, float y0, float x1, float y1, float x2, float y2)
{
    // The first three zeros are the normal, the zero after each pair is the corner's z.
    return { 0, 0, 0, x0, y0, 0, x1, y1, 0, x2, y2, 0 };
}

QByteArray ThreeMfModel(const QString& resources, const QString& build, const QString& unit = "millimeter")
{
    // The multi-argument arg() fills all places in one pass, so a percent sign inside the
    // resources is not taken for another place. The build text goes in as it stands: callers bring
    // their own build element, or an empty string for a document without one.
    return QStringLiteral("<model unit=\"%1\"><resources>%2</resources>%3</model>")
        .arg(unit, resources, build)
        .toUtf8();
}

// A mesh object of one right triangle with its corner at (x, 0, 0).
QString TriangleObject(int id, float x = 0)
{
    // The corners are (x, 0, 0), (x + 1, 0, 0) and (x, 1, 0), wound so that the normal points to
    // +z. The x offset lets a test tell from the first vertex which object a mesh came from.
    return QStringLiteral("<object id=\"%1\"><mesh><vertices><vertex x=\"%2\" y=\"0\" z=\"0\"/>"
                          "<vertex x=\"%3\" y=\"0\" z=\"0\"/><vertex x=\"%2\" y=\"1\" z=\"0\"/></vertices>"
                          "<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object>")
        .arg(id)
        .arg(x)
        .arg(x + 1);
}

// Reads one model document as the 3MF import reads a package's part.
class ModelPartTranslator : public ThreeMFTranslator
{
public:
    // Hands the bytes to ReadModel with no zip package around them, so a test can write the XML
    // inline. Being an override, it also works through the Import helpers and the fuzz factory,
    // which know only Translator.
    Shape* Import(const char* data, size_t size) override
    {
        return ReadModel(QByteArray(data, qsizetype(size)));
    }
};

QString AmfObject(const QString& id, float x = 0, const QString& volumeExtra = QString())
{
    // Same triangle as TriangleObject. volumeExtra lands directly behind the tag name "volume", so
    // it must begin with a space, as in " materialid=\"m\"".
    return QStringLiteral("<object id=\"%1\"><mesh><vertices>"
                          "<vertex><coordinates><x>%2</x><y>0</y><z>0</z></coordinates></vertex>"
                          "<vertex><coordinates><x>%3</x><y>0</y><z>0</z></coordinates></vertex>"
                          "<vertex><coordinates><x>%2</x><y>1</y><z>0</z></coordinates></vertex>"
                          "</vertices><volume%4><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle>"
                          "</volume></mesh></object>")
        .arg(id)
        .arg(x)
        .arg(x + 1)
        .arg(volumeExtra);
}

QByteArray Amf(const QString& body, const QString& unit = QString())
{
    return QStringLiteral("<?xml version=\"1.0\"?><amf unit=\"%1\">%2</amf>").arg(unit, body).toUtf8();
}

// GoogleTest builds a new fixture object for each test, so both guards are set up before the body
// and destroyed after it, also when an ASSERT leaves the body early. The ModelMeshBuilding tests
// use no translator and do without them.
class MeshImport : public ::testing::Test
{
protected:
    ScopedLayerTable layers;
    ScopedPreferences prefs;
};

// --- The box in every format ------------------------------------------------

TEST_F(MeshImport, EveryFormatGivesTheBox)
{
    for (const char* name :
        { "cube-ascii.stl", "cube-binary.stl", "cube.obj", "cube.off", "cube-colour.off", "cube-ascii.ply",
            "cube-le.ply", "cube-be.ply", "cube.3mf", "cube-other-part.3mf", "cube.amf" }) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        // The text after the last dot picks the translator, so "cube-ascii.stl" and
        // "cube-binary.stl" go through the same one, and it has to tell the two variants apart by
        // content.
        std::unique_ptr<Translator> t(CreateTranslator(file.section('.', -1), 1));
        ASSERT_TRUE(t);
        const std::unique_ptr<Shape> s = Import(*t, Fixture(file));
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->IsModelGroup());
        ExpectBox(*m);
        EXPECT_EQ(m->DisplayFlag, 1);
    }
}

// Files of other programs' writers (data/mesh/tools/make-fixtures.sh), with
// the triangle count and bounds an independent reader found in them.
TEST_F(MeshImport, OtherProgramsFiles)
{
    const QDir dir(QStringLiteral(QM_TEST_DATA_DIR "/mesh/tools"));
    // The name pattern also matches the companion files with the reader's output, such as a name
    // ending in ".stl.assimp". The expression allows exactly one dot and so leaves only the
    // meshes.
    const QStringList files
        = dir.entryList({ "cube-*" }, QDir::Files).filter(QRegularExpression("^[^.]+\\.[a-z0-9]+$"));
    // Without this count an empty or incomplete directory would pass, since the loop would simply
    // have less to check. It has to change together with the files in the directory.
    EXPECT_EQ(files.size(), 10);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        std::unique_ptr<Translator> t(CreateTranslator(file.section('.', -1), 1));
        ASSERT_TRUE(t);
        const std::unique_ptr<Shape> s = Import(*t, Fixture("tools/" + file));
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        ExpectBox(*m);
        // The companion must exist for each mesh, because Fixture reports a file it cannot open.
        // An empty one marks a format without an independent result, and then only ExpectBox
        // counts.
        const QByteArray oracle = Fixture("tools/" + file + ".assimp");
        if (oracle.isEmpty()) continue; // a format the oracle does not read
        // Matched as literal text, including the padding between label and number, so a different
        // output layout of the tool fails here even if the values agree.
        EXPECT_TRUE(oracle.contains("Faces:              12"));
        EXPECT_TRUE(oracle.contains("Minimum point      (0.000000 0.000000 0.000000)"));
        EXPECT_TRUE(oracle.contains("Maximum point      (10.000000 20.000000 30.000000)"));
    }
}

TEST_F(MeshImport, ResultGoesOnTheCurrentLayer)
{
    theApp.currentLayerIndex = 3;
    const std::unique_ptr<Shape> s = Import<STLTranslator>(Fixture("cube-binary.stl"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetLayer(), theApp.GetCurrentCutSetting());
    // Reset only after the comparison, which asks for the current cut setting again while index 3
    // is still in force.
    theApp.currentLayerIndex = -1;
}

TEST_F(MeshImport, MultiObjectFixtures)
{
    // OBJ: two objects, the members left where the file put them.
    {
        const std::unique_ptr<Shape> s = Import<OBJTranslator>(Fixture("cube-groups.obj"));
        GroupModelShape* g = AsGroup(s);
        ASSERT_TRUE(g);
        EXPECT_FALSE(g->ShowAll);
        ASSERT_EQ(g->Meshes.size(), 2);
        EXPECT_EQ(g->Meshes[0]->Faces.size() + g->Meshes[1]->Faces.size(), 12);
        // Both meshes keep the coordinates of the file, so their signed sums refer to the same
        // origin and can be added. The total is the box even if neither part is closed by itself.
        EXPECT_NEAR(Volume(*g->Meshes[0]) + Volume(*g->Meshes[1]), 6000.0, 1e-3);
    }
    // 3MF: the box twice by build items, and once more through a component.
    {
        const std::unique_ptr<Shape> s = Import<ThreeMFTranslator>(Fixture("cube-multi.3mf"));
        GroupModelShape* g = AsGroup(s);
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->ShowAll);
        ASSERT_EQ(g->Meshes.size(), 3);
        // Entry i of MeshTransforms belongs to entry i of Meshes. The vertices are checked through
        // that transform, since a group keeps the placement beside the mesh.
        ExpectBox(*g->Meshes[0], g->MeshTransforms[0]);
        ExpectBox(*g->Meshes[1], g->MeshTransforms[1], Point3(50, 0, 0));
        ExpectBox(*g->Meshes[2], g->MeshTransforms[2], Point3(0, 50, 0));
    }
    // AMF: a constellation places object 1 twice; object 2 is not reached.
    {
        const std::unique_ptr<Shape> s = Import<AMFTranslator>(Fixture("cube-multi.amf"));
        GroupModelShape* g = AsGroup(s);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Meshes.size(), 2);
        ExpectBox(*g->Meshes[0], g->MeshTransforms[0]);
        ExpectBox(*g->Meshes[1], g->MeshTransforms[1], Point3(50, 0, 0));
        EXPECT_EQ(g->Meshes[0]->Faces[0].attributes, 0x821F);
    }
}

// --- Model mesh building --------------------------------------------------------

TEST(ModelMeshBuilding, TrianglesNormalsAndWelding)
{
    {
        ModelShape m;
        // Cleared first so that a rejected triangle can be seen to leave it alone.
        m.NormalsDirty = false;
        // Three points on one line have no area, and the next call repeats a corner. Both must be
        // turned down before any corner is entered in the vertex list, or stray vertices would
        // remain and widen the bounds.
        m.AddTriangle(Point3(0, 0, 0), Point3(1, 1, 1), Point3(2, 2, 2), Point3(0, 0, 1), 0);
        m.AddTriangle(Point3(0, 0, 0), Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 0, 1), 0);
        EXPECT_TRUE(m.Vertices.isEmpty());
        EXPECT_TRUE(m.Faces.isEmpty());
        EXPECT_FALSE(m.NormalsDirty);
    }
    {
        ModelShape m;
        // A zero normal is replaced by the one from the corners: (1, 0, 0) x (0, 1, 0) is (0, 0,
        // 1), and swapping the last two corners turns it to (0, 0, -1). A given normal is kept but
        // scaled to length one, so (0, 0, 5) becomes (0, 0, 1).
        m.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(), 0);
        m.AddTriangle(Point3(0, 0, 0), Point3(0, 1, 0), Point3(1, 0, 0), Point3(), 0);
        m.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 5), 7);
        ASSERT_EQ(m.Faces.size(), 3);
        ExpectPoint(m.Faces[0].normal, 0, 0, 1);
        ExpectPoint(m.Faces[1].normal, 0, 0, -1);
        ExpectPoint(m.Faces[2].normal, 0, 0, 1);
        EXPECT_EQ(m.Faces[2].attributes, 7);
        EXPECT_EQ(m.Vertices.size(), 3); // copies add triangles, not vertices
    }
    {
        ModelShape m;
        // The two triangles share the edge from (1, 0, 0) to (0, 1, 0), so six corners leave four
        // vertices.
        m.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), 0);
        m.AddTriangle(Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(0, 0, 1), 0);
        EXPECT_EQ(m.Vertices.size(), 4);
    }
    // Rounding to the 1e-6 grid decides, not closeness.
    struct Case
    {
        float a, b;
        bool merge;
    };
    // In units of the grid, 0.4 and 0.1 both round to 0 and merge, although they lie 0.3 apart.
    // 0.4 and 0.6 are closer, yet round to 0 and 1 and stay separate. Negative zero must match
    // zero. NaN equals nothing, itself included, so each one gets a vertex of its own.
    for (const Case& c : { Case { 0.0000004f, 0.0000001f, true }, Case { 0.0000004f, 0.0000006f, false },
             Case { -0.0f, 0.0f, true }, Case { std::nanf(""), std::nanf(""), false } }) {
        SCOPED_TRACE(c.a);
        ModelShape m;
        EXPECT_EQ(m.FindOrAddVertex(Point3(c.a, 0, 0)), 0);
        // Index 0 means the first vertex was found again, index 1 that a second one was appended.
        EXPECT_EQ(m.FindOrAddVertex(Point3(c.b, 0, 0)), c.merge ? 0 : 1);
    }
}

TEST(ModelMeshBuilding, AppendTransformed)
{
    ModelShape source;
    source.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), 3);
    // This triangle stands upright in the xz plane, which is what lets the flattening transform
    // below collapse it while the first one, lying in z = 0, survives.
    source.AddTriangle(Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), 0);
    ModelShape same;
    ModelShape::AppendTransformed(&same, &source, Matrix3());
    EXPECT_EQ(Triangles(same), Triangles(source));
    EXPECT_EQ(same.Faces[0].attributes, 3);
    Matrix3 flatten;
    // Dropping z and moving x by 5 sends (0, 0, 0) and (0, 0, 1) both to (5, 0, 0). The corner (1,
    // 0, 0) goes to (6, 0, 0), the value expected below.
    flatten.m33 = 0;
    flatten.dx = 5;
    ModelShape flat;
    ModelShape::AppendTransformed(&flat, &source, flatten);
    ASSERT_EQ(flat.Faces.size(), 1); // the upright triangle maps to no area
    ExpectPoint(flat.Vertices[flat.Faces[0].i1], 6, 0, 0);
    // A null target or a null source is a call without effect: flat still has its one face
    // afterwards.
    ModelShape::AppendTransformed(nullptr, &source, Matrix3());
    ModelShape::AppendTransformed(&flat, nullptr, Matrix3());
    EXPECT_EQ(flat.Faces.size(), 1);
    GroupModelShape group;
    // A null mesh must add to neither list. Adding only a transform would shift every later pair
    // of mesh and transform against each other.
    group.AppendMesh(nullptr, Matrix3());
    EXPECT_TRUE(group.Meshes.isEmpty());
    EXPECT_TRUE(group.MeshTransforms.isEmpty());
}

// --- STL ------------------------------------------------------------------------

TEST_F(MeshImport, StlDetection)
{
    const auto triangle = Tri(0, 0, 1, 0, 0, 1);
    // A binary header beginning "solid " is still binary when the length fits.
    EXPECT_EQ(AsModel(Import<STLTranslator>(BinaryStl({ triangle }, "solid trap")))->Faces.size(), 1);
    // Trailing bytes after the last triangle are ignored.
    EXPECT_EQ(AsModel(Import<STLTranslator>(BinaryStl({ triangle }) + "extra bytes"))->Faces.size(), 1);
    // An ASCII file of exactly 84 + 50 n bytes with n at offset 80 is binary.
    {
        QByteArray text = "solid x\n";
        // 134 is 84 + 50 * 1, so the length fits the count written at offset 80. Behind the count
        // there are only spaces, which make all coordinates the same float. The three corners
        // coincide and the triangle is dropped, leaving a model with no faces.
        text = text.leftJustified(134, ' ');
        const uint32_t one = 1;
        std::memcpy(text.data() + 80, &one, 4);
        ModelShape* m = nullptr;
        const std::unique_ptr<Shape> s = Import<STLTranslator>(text);
        m = AsModel(s);
        ASSERT_TRUE(m); // read as one (degenerate) binary triangle, not as text
        EXPECT_EQ(m->Faces.size(), 0);
    }
    // A count whose 84 + 50 n wraps to the length in 32 bits is not binary.
    {
        QByteArray b = BinaryStl({ triangle });
        // In 32 bits, 0x80000001 * 50 wraps to 50, and 50 + 84 is exactly the 134 bytes of this
        // file. Only a length computed in a wider type sees that the count cannot be true.
        const uint32_t wrapping = 0x80000001u;
        std::memcpy(b.data() + 80, &wrapping, 4);
        EXPECT_FALSE(Import<STLTranslator>(b));
    }
    // Inputs too short or empty: a bare keyword, one byte less than header and count need, a
    // fitting file with a count of zero, and two triangles (184 bytes) cut off inside the second.
    EXPECT_FALSE(Import<STLTranslator>("solid"));
    EXPECT_FALSE(Import<STLTranslator>(QByteArray(83, 'x')));
    EXPECT_FALSE(Import<STLTranslator>(BinaryStl({})));
    EXPECT_FALSE(Import<STLTranslator>(BinaryStl({ triangle, triangle }).left(150)));
}

TEST_F(MeshImport, StlAscii)
{
    const QByteArray facet = "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                             "endloop\nendfacet\n";
    {
        // No "endsolid": read to the end; a zero normal comes from the corners.
        const std::unique_ptr<Shape> s = Import<STLTranslator>("solid t\n" + facet + facet);
        // Two identical facets stay two faces on three shared vertices, as repeated triangles are
        // not removed.
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->Faces.size(), 2);
        ExpectPoint(m->Faces[0].normal, 0, 0, 1);
        EXPECT_EQ(m->Vertices.size(), 3);
    }
    {
        // Nothing after "endsolid" is read.
        const std::unique_ptr<Shape> s = Import<STLTranslator>("solid t\n" + facet + "endsolid t\n" + facet);
        EXPECT_EQ(AsModel(s)->Faces.size(), 1);
    }
    // One missing or unreadable number fails the whole import and not just its facet, so a damaged
    // file never comes in with silent holes.
    QByteArray bad = facet;
    bad.replace("vertex 1 0 0", "vertex 1 0");
    EXPECT_FALSE(Import<STLTranslator>("solid t\n" + bad + "endsolid\n"));
    QByteArray badNormal = facet;
    badNormal.replace("normal 0 0 0", "normal 0 x 0");
    EXPECT_FALSE(Import<STLTranslator>("solid t\n" + badNormal + "endsolid\n"));
    // An empty solid is a model without triangles.
    const std::unique_ptr<Shape> empty = Import<STLTranslator>("solid t\nendsolid t\n");
    // Not null, unlike the binary file with a count of zero in StlDetection: a text solid that is
    // properly closed is accepted without facets.
    ASSERT_TRUE(AsModel(empty));
    EXPECT_TRUE(AsModel(empty)->Faces.isEmpty());
}

// The vertex numbers in the forms exporters write, and the rarer ones the C
// library also reads.
TEST_F(MeshImport, StlAsciiNumberForms)
{
    struct Case
    {
        const char* text;
        float x, y, z;
    };
    // Covers signs, exponents in either case, tabs and a carriage return, a hexadecimal float
    // (0x1p1 is 1 * 2 = 2) and a leading decimal point. A fourth number on the line is ignored.
    const Case cases[] = {
        { "1.5 -2 3e2", 1.5f, -2, 300 },
        { "+1 +2.25 +3E-1", 1, 2.25f, 0.3f },
        { "  \t1\t 2   3\r", 1, 2, 3 },
        { "1.000000e+01 -5.000000e-01 0.000000e+00", 10, -0.5f, 0 },
        { "0x1p1 0 .5", 2, 0, 0.5f },
        { "1 2 3 4", 1, 2, 3 },
    };
    for (const Case& c : cases) {
        // The text under test is the first corner. The other two stand at 50 on the x and y axes,
        // so the triangle has an area in each case and cannot be dropped as degenerate.
        const QByteArray text = QByteArray("solid t\nfacet normal 0 0 1\nouter loop\nvertex ") + c.text
            + "\nvertex 50 0 0\nvertex 0 50 0\nendloop\nendfacet\nendsolid\n";
        const std::unique_ptr<Shape> s = Import<STLTranslator>(text);
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m) << c.text;
        ASSERT_EQ(m->Faces.size(), 1) << c.text;
        // Goes through the face index and does not assume where in the vertex list the corner
        // ended up.
        ExpectPoint(m->Vertices[m->Faces[0].i0], c.x, c.y, c.z);
    }
    // Too few numbers, a word in place of one, a doubled sign and an empty line. None may be
    // filled up from the next line or read as zero.
    for (const char* bad : { "1 2", "1 x 3", "+-1 2 3", "" }) {
        const QByteArray text = QByteArray("solid t\nfacet normal 0 0 1\nouter loop\nvertex ") + bad
            + "\nvertex 50 0 0\nvertex 0 50 0\nendloop\nendfacet\nendsolid\n";
        EXPECT_FALSE(Import<STLTranslator>(text)) << bad;
    }
}

TEST_F(MeshImport, StlProgressAndCancel)
{
    QList<std::array<float, 12>> many;
    for (int i = 0; i < 2500; ++i)
        many.append(Tri(float(i), 0, float(i) + 1, 0, float(i), 1));
    const QByteArray bytes = BinaryStl(many);
    QList<int> done;
    STLTranslator t;
    // Progress is reported before triangles 0, 1000 and 2000 of 2500, with no closing call at the
    // end. The total stays the same throughout.
    t.setProgressCallback([&](int32_t d, int32_t total) {
        EXPECT_EQ(total, 2500);
        done.append(d);
        return true;
    });
    const std::unique_ptr<Shape> s = Import(t, bytes);
    ASSERT_TRUE(s);
    EXPECT_EQ(done, (QList<int> { 0, 1000, 2000 }));
    STLTranslator cancelled;
    int calls = 0;
    // The first call, at triangle 0, returns true and the second, at 1000, returns false. The
    // import must then end with null and ask no third time, although triangles were already read.
    cancelled.setProgressCallback([&](int32_t, int32_t) { return ++calls < 2; });
    EXPECT_FALSE(Import(cancelled, bytes));
    EXPECT_EQ(calls, 2);
}

// --- PLY ------------------------------------------------------------------------

QByteArray PlyHeader(const char* format, int vertices, int faces, const QByteArray& extra = QByteArray())
{
    // The counts are written as given and never compared with the body, so a test can announce
    // more than it delivers. Extra lines go between the format line and the first element.
    return QByteArray("ply\nformat ") + format + " 1.0\n" + extra + "element vertex "
        + QByteArray::number(vertices)
        + "\nproperty float x\nproperty float y\nproperty float z\nelement face " + QByteArray::number(faces)
        + "\nproperty list uchar int vertex_indices\nend_header\n";
}

TEST_F(MeshImport, PlyFacesAndHeader)
{
    const QByteArray square = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
    {
        const std::unique_ptr<Shape> s
            = Import<PLYTranslator>(PlyHeader("ascii", 4, 1) + square + "4 0 1 2 3\n");
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        // A polygon is split into a fan around its first corner: 0 1 2 3 becomes 0 1 2 and 0 2 3.
        // The comparison also fixes this order.
        const QList<QList<Point3>> expected { { Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0) },
            { Point3(0, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0) } };
        EXPECT_EQ(Triangles(*m), expected);
    }
    {
        // A face naming vertex 7 of five is dropped, the rest stays.
        const std::unique_ptr<Shape> s
            = Import<PLYTranslator>(PlyHeader("ascii", 5, 2) + square + "0 0 1\n3 0 1 7\n3 0 1 2\n");
        EXPECT_EQ(AsModel(s)->Faces.size(), 1);
    }
    EXPECT_FALSE(Import<PLYTranslator>(PlyHeader("ascii", 4, 0) + square)); // a point cloud
    const QByteArray longComment = "comment " + QByteArray(8200, 'c') + "\n";
    // The body is the same square that imports above, so only the comment line of more than 8200
    // bytes can be the reason for null.
    EXPECT_FALSE(Import<PLYTranslator>(PlyHeader("ascii", 4, 1, longComment) + square + "4 0 1 2 3\n"));
    // A comment holding "end_header" moves the body to it: the rest of the
    // header is read as vertices, so the face names vertices that are not there.
    EXPECT_FALSE(
        Import<PLYTranslator>(PlyHeader("ascii", 4, 1, "comment end_header\n") + square + "4 0 1 2 3\n"));
    EXPECT_FALSE(Import<PLYTranslator>("plyx\nformat ascii 1.0\nend_header\n"));
}

TEST_F(MeshImport, PlyBinary)
{
    const std::unique_ptr<Shape> le = Import<PLYTranslator>(Fixture("cube-le.ply"));
    const std::unique_ptr<Shape> be = Import<PLYTranslator>(Fixture("cube-be.ply"));
    // Checked together before either pointer is used, as the comparison needs both. Equal lists
    // mean that the byte order changed neither the values nor the sequence of faces.
    ASSERT_TRUE(AsModel(le) && AsModel(be));
    EXPECT_EQ(Triangles(*AsModel(le)), Triangles(*AsModel(be)));
    // A vertex count far past the data stops where the data does.
    QByteArray lying = PlyHeader("binary_little_endian", 2000000000, 1);
    // Three vertices are 36 bytes, while the header announces 2,000,000,000 of 12 bytes each,
    // about 24 GB. The count must drive neither the loop nor an allocation unchecked. With no face
    // data left either, the result is null.
    const float corners[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
    lying.append(reinterpret_cast<const char*>(corners), sizeof corners);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Import<PLYTranslator>(lying));
    // Reading two billion vertices would take minutes.
    EXPECT_LT(timer.elapsed(), 15000);
}

// --- OBJ and OFF ----------------------------------------------------------------

TEST_F(MeshImport, ObjFaces)
{
    const QByteArray square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    {
        const std::unique_ptr<Shape> s = Import<OBJTranslator>(square + "f 1 2 3 4\n");
        const QList<QList<Point3>> expected { { Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0) },
            { Point3(0, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0) } };
        EXPECT_EQ(Triangles(*AsModel(s)), expected);
    }
    {
        const std::unique_ptr<Shape> s = Import<OBJTranslator>(square + "v 5 5 5\nf -4 -3 -2\n");
        // Negative references count back from the vertices read so far. With five of them, -4 is
        // the second, (1, 0, 0), then come the third and fourth. The added vertex (5, 5, 5) is -1
        // and stays unused.
        const QList<QList<Point3>> expected { { Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0) } };
        EXPECT_EQ(Triangles(*AsModel(s)), expected);
    }
    {
        // The first corner's normal reference wins for the face; without
        // one the normal is computed even when later corners have one.
        const std::unique_ptr<Shape> s = Import<OBJTranslator>(
            square + "vn 0 0 -1\nvn 1 0 0\nf 1//2 2//2 3//2\nf 1 2//1 3//1\nf 1/1/9 2/1/9 3/1/9\n");
        ModelShape* m = AsModel(s);
        ASSERT_EQ(m->Faces.size(), 3);
        // Normal 2 is taken as the file gives it, although the corners themselves would give (0,
        // 0, 1). In the second face the first corner names no normal, so the (0, 0, -1) of the
        // other corners is passed over.
        ExpectPoint(m->Faces[0].normal, 1, 0, 0);
        ExpectPoint(m->Faces[1].normal, 0, 0, 1);
        ExpectPoint(m->Faces[2].normal, 0, 0, 1); // references beyond the list
    }
    {
        // References naming no position drop their triangles only.
        const std::unique_ptr<Shape> s
            = Import<OBJTranslator>(square + "f 1 2 9\nf 1 2 3\nf -9 1 2\nf 1 2 3 0 4\n");
        // The first and third faces name vertices that do not exist and are dropped. The last one
        // is a fan of 1 2 3, 1 3 0 and 1 0 4, of which only the first is valid. With the plain
        // second face that makes two.
        EXPECT_EQ(AsModel(s)->Faces.size(), 2);
    }
    {
        // "g" after "g" makes no empty mesh; a first block without faces none either.
        const std::unique_ptr<Shape> s = Import<OBJTranslator>("o a\n" + square + "g b\ng c\nf 1 2 3\n");
        ASSERT_TRUE(AsModel(s));
        // A single remaining mesh comes back as a plain model and not as a group of one.
        EXPECT_FALSE(AsGroup(s));
    }
    // Positions without faces and faces without positions both leave no triangle, and then there
    // is no shape.
    EXPECT_FALSE(Import<OBJTranslator>(square));
    EXPECT_FALSE(Import<OBJTranslator>("f 1 2 3"));
}

TEST_F(MeshImport, Off)
{
    {
        // Counts on the "OFF" line itself, as some writers put them: they
        // are the counts, and the next line is the first vertex.
        const std::unique_ptr<Shape> s = Import<OFFTranslator>("OFF 3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        const QList<QList<Point3>> expected { { Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0) } };
        EXPECT_EQ(Triangles(*m), expected);
    }
    // Refused in turn: a wrong first word, a file with no vertices, a count line with one number
    // behind a skipped comment, and a face naming vertex 3 of three, whose loss leaves no
    // triangle.
    EXPECT_FALSE(Import<OFFTranslator>("PLY\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"));
    EXPECT_FALSE(Import<OFFTranslator>("OFF\n0 1 0\n3 0 1 2\n\n\n"));
    EXPECT_FALSE(Import<OFFTranslator>("OFF\n# only\n3\n"));
    EXPECT_FALSE(Import<OFFTranslator>("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"));
}

// --- 3MF ------------------------------------------------------------------------

TEST_F(MeshImport, ThreeMfUnitsAndTransforms)
{
    {
        const std::unique_ptr<Shape> s = Import<ModelPartTranslator>(ThreeMfModel(TriangleObject(1),
            "<build><item objectid=\"1\" transform=\"2 0 0 0 1 0 0 0 1 1 0 0\"/></build>", "Inch"));
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        // With a single build item the placement is already worked into the vertices, so they can
        // be read directly. The corner (1, 0, 0) in inches becomes 25.4, doubled 50.8, and the
        // translation of one inch adds 25.4 for 76.2. The unit name matches although it is written
        // with a capital.
        ASSERT_FALSE(m->IsModelGroup());
        // Vertices scale to mm, the translation too, the linear part does not.
        ExpectPoint(m->Vertices[m->Faces[0].i1], 2 * 25.4f + 25.4f, 0, 0, 1e-3f);
    }
    {
        const std::unique_ptr<Shape> s = Import<ModelPartTranslator>(ThreeMfModel(
            TriangleObject(1), "<build><item objectid=\"1\" transform=\"2 0 0 0 1 0 0 0 1 1 0\"/></build>"));
        // The transform has eleven numbers where twelve are needed, so it is ignored as a whole:
        // the corner stays at 1 and is not moved to 2 * 1 + 1 = 3.
        ExpectPoint(AsModel(s)->Vertices[AsModel(s)->Faces[0].i1], 1, 0, 0);
    }
    {
        const std::unique_ptr<Shape> s = Import<ModelPartTranslator>(
            ThreeMfModel(TriangleObject(1), "<build><item objectid=\"1\"/><item objectid=\"1\"/></build>"));
        GroupModelShape* g = AsGroup(s);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Meshes.size(), 2);
        // Two items naming the same object get separate meshes, so changing one copy leaves the
        // other as it was.
        EXPECT_NE(g->Meshes[0], g->Meshes[1]);
    }
}

TEST_F(MeshImport, ThreeMfResolution)
{
    {
        // Without a build: every mesh object in ascending id order.
        const std::unique_ptr<Shape> s
            = Import<ModelPartTranslator>(ThreeMfModel(TriangleObject(9, 9) + TriangleObject(2, 2)
                    + "<object id=\"5\"><components><component objectid=\"2\"/></components></object>",
                QString()));
        GroupModelShape* g = AsGroup(s);
        ASSERT_TRUE(g);
        // Object 5 consists of components only and adds no third mesh here. The x offsets equal
        // the ids, so the first vertices show that 2 now stands before 9 although the file has
        // them the other way round.
        ASSERT_EQ(g->Meshes.size(), 2);
        EXPECT_EQ(g->Meshes[0]->Vertices[0].x, 2);
        EXPECT_EQ(g->Meshes[1]->Vertices[0].x, 9);
    }
    // Objects naming each other add nothing.
    EXPECT_FALSE(Import<ModelPartTranslator>(
        ThreeMfModel("<object id=\"1\"><components><component objectid=\"2\"/></components></object>"
                     "<object id=\"2\"><components><component objectid=\"1\"/></components></object>",
            "<build><item objectid=\"1\"/></build>")));
    // v3 equal to the vertex count skips the triangle; no triangle, no mesh.
    EXPECT_FALSE(Import<ModelPartTranslator>(ThreeMfModel(
        "<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
        "<vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"3\"/>"
        "</triangles></mesh></object>",
        QString())));
    EXPECT_FALSE(Import<ModelPartTranslator>("<notmodel/>"));
    // A build before the resources resolves as usual.
    EXPECT_TRUE(AsModel(Import<ModelPartTranslator>(
        QStringLiteral("<model><build><item objectid=\"1\"/></build><resources>%1</resources></model>")
            .arg(TriangleObject(1))
            .toUtf8())));
}

TEST_F(MeshImport, ThreeMfPackageParts)
{
    EXPECT_TRUE(Import<ThreeMFTranslator>(Fixture("cube-other-part.3mf")));
    EXPECT_FALSE(Import<ThreeMFTranslator>(Fixture("cube-nested-name.3mf")));
    // Starts with the zip signature but holds no archive, so the import has to fail when opening
    // the package and not by looking at the first bytes.
    EXPECT_FALSE(Import<ThreeMFTranslator>(QByteArray("PK\3\4 not really a zip archive")));
    // A callback that says stop at once: null and no second part tried.
    ThreeMFTranslator t;
    int calls = 0;
    t.setProgressCallback([&](int32_t, int32_t) {
        ++calls;
        return false;
    });
    EXPECT_FALSE(Import(t, Fixture("cube-two-parts.3mf")));
    // One call for a package with two parts shows that the stop ended the whole import. Treating
    // it as a failed part would have led on to the next one and a second call.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t.cancelled);
}

// --- AMF ------------------------------------------------------------------------

TEST_F(MeshImport, AmfColours)
{
    const QString red = "<color><r>1</r><g>0.5</g><b>0</b></color>";
    // The material stands after the object that names it.
    const std::unique_ptr<Shape> s = Import<AMFTranslator>(
        Amf(AmfObject("1", 0, " materialid=\"m\"") + "<material id=\"m\">" + red + "</material>"));
    ModelShape* m = AsModel(s);
    ASSERT_TRUE(m);
    // Each channel takes five bits, red lowest, below a set top bit. Red 1 gives 31, green 0.5
    // gives 15.5, rounded to 16 and shifted by 5, blue gives 0: 0x8000 + 0x200 + 0x1F = 0x821F.
    EXPECT_EQ(m->Faces[0].attributes, 0x821F);
    // The replacement puts a colour inside the volume, before its triangle, while the volume still
    // names the red material. The nearer colour has to win.
    const std::unique_ptr<Shape> clamped = Import<AMFTranslator>(
        Amf(AmfObject("1", 0, " materialid=\"m\"")
                .replace("<triangle>", "<color><r>2</r><g>-1</g><b>0.5</b></color><triangle>")
            + "<material id=\"m\">" + red + "</material>"));
    // The volume's own colour: red past 1 is 31, a negative green 0.
    ASSERT_TRUE(AsModel(clamped));
    // Blue 0.5 is 16 again, now shifted by 10. Without clamping, red 2 would spill into the green
    // bits.
    EXPECT_EQ(AsModel(clamped)->Faces[0].attributes, 0x8000 | 31 | 16 << 10);
}

TEST_F(MeshImport, AmfConstellations)
{
    {
        // Ids sort as strings: "10" before "9".
        const std::unique_ptr<Shape> s = Import<AMFTranslator>(Amf(AmfObject("9", 9) + AmfObject("10", 10)));
        GroupModelShape* g = AsGroup(s);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->Meshes[0]->Vertices[0].x, 10);
        EXPECT_EQ(g->Meshes[1]->Vertices[0].x, 9);
    }
    {
        // rx = 90 maps (0, 1, 0) to (0, 0, -1); deltax in inches.
        const std::unique_ptr<Shape> s = Import<AMFTranslator>(Amf(AmfObject("1")
                + "<constellation id=\"c\"><instance objectid=\"1\"><rx>90</rx><deltax>1</deltax></instance>"
                  "</constellation>",
            "Inch"));
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        // The third corner (0, 1, 0) is turned to (0, 0, -1) and then moved by (1, 0, 0). Both are
        // in inches, so the result scales to (25.4, 0, -25.4).
        ExpectPoint(m->Vertices[m->Faces[0].i2], 25.4f, 0, -25.4f, 1e-3f);
    }
    {
        // A constellation of a constellation: inner transform first, then the outer.
        const std::unique_ptr<Shape> s = Import<AMFTranslator>(Amf(AmfObject("1") + AmfObject("2")
            + "<constellation id=\"a\"><instance objectid=\"b\"><deltax>5</deltax></instance></constellation>"
              "<constellation id=\"b\"><instance objectid=\"1\"><rz>90</rz></instance></constellation>"));
        ModelShape* m = AsModel(s);
        ASSERT_TRUE(m);
        // The corner (1, 0, 0) is first turned to (0, -1, 0) by b and then moved to (5, -1, 0) by
        // a. In the other order it would be moved to (6, 0, 0) and end at (0, -6, 0).
        ExpectPoint(m->Vertices[m->Faces[0].i1], 5, -1, 0);
    }
    // Constellations naming each other: both nested, nothing imported.
    EXPECT_FALSE(Import<AMFTranslator>(Amf(AmfObject("1")
        + "<constellation id=\"a\"><instance objectid=\"b\"/></constellation>"
          "<constellation id=\"b\"><instance objectid=\"a\"/></constellation>")));
    // A constellation that contains itself ends; alone it is nested and
    // gives nothing, reached from another it places its object once.
    EXPECT_FALSE(Import<AMFTranslator>(Amf(AmfObject("1")
        + "<constellation id=\"a\"><instance objectid=\"1\"/><instance objectid=\"a\"/></constellation>")));
    const std::unique_ptr<Shape> once = Import<AMFTranslator>(Amf(AmfObject("1")
        + "<constellation id=\"a\"><instance objectid=\"1\"/><instance objectid=\"a\"/></constellation>"
          "<constellation id=\"top\"><instance objectid=\"a\"/></constellation>"));
    // A plain model and not a group means exactly one placement: the instance of a inside a is cut
    // off, while its sibling naming object 1 still counts.
    EXPECT_TRUE(AsModel(once) && !AsGroup(once));
    EXPECT_FALSE(Import<AMFTranslator>("<?xml version=\"1.0\"?><notamf>xxxxxxxx</notamf>"));
}

TEST_F(MeshImport, AmfFanOutStopsAtTheBudget)
{
    // Ten levels of ten instances each would place 10^10 copies.
    QString body = "<object id=\"o\"><mesh><vertices>";
    // The points run up two columns, x = 0 for even and x = 1 for odd numbers, with y rising by
    // one for each pair.
    for (int i = 0; i < 1002; ++i)
        body += QStringLiteral("<vertex><coordinates><x>%1</x><y>%2</y><z>0</z></coordinates></vertex>")
                    .arg(i % 2)
                    .arg(i / 2);
    body += "</vertices><volume>";
    // Steps of two give 500 triangles such as (0, 0), (1, 0), (0, 1). None is degenerate, so each
    // placed copy really adds 500 faces to what the import has to hold.
    for (int i = 0; i + 2 < 1002; i += 2)
        body += QStringLiteral("<triangle><v1>%1</v1><v2>%2</v2><v3>%3</v3></triangle>")
                    .arg(i)
                    .arg(i + 1)
                    .arg(i + 2);
    body += "</volume></mesh></object>";
    for (int level = 0; level < 10; ++level) {
        body += QStringLiteral("<constellation id=\"c%1\">").arg(level);
        // Each level names the next one and the last, c9, names the object. No constellation
        // contains itself, so the check against cycles does not help here and only a limit on the
        // total work ends the import.
        const QString inner = level == 9 ? QStringLiteral("o") : QStringLiteral("c%1").arg(level + 1);
        for (int k = 0; k < 10; ++k)
            body += QStringLiteral("<instance objectid=\"%1\"/>").arg(inner);
        body += "</constellation>";
    }
    AMFTranslator t;
    // ImportWith also collects the messages. The import must give up with exactly one of them and
    // no partial model.
    const ImportResult r = ImportWith(t, Amf(body));
    EXPECT_FALSE(r.shape);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, "AMF Import");
    EXPECT_TRUE(r.messages[0].text.contains("nothing was imported")) << r.messages[0].text.toStdString();
}

TEST_F(MeshImport, AmfCancelFreesEverything)
{
    AMFTranslator t;
    int calls = 0;
    // Would stop at the second call, but three objects of one triangle bring only one, so this
    // import succeeds and calls stays at 1.
    t.setProgressCallback([&](int32_t, int32_t) { return ++calls < 2; });
    QString body;
    for (int i = 0; i < 3; ++i)
        body += AmfObject(QString::number(i));
    // Progress is asked before triangle 0 only here; a stop at the first call cancels.
    AMFTranslator stop;
    stop.setProgressCallback([](int32_t, int32_t) { return false; });
    EXPECT_FALSE(Import(stop, Amf(body)));
    EXPECT_TRUE(stop.cancelled);
    EXPECT_TRUE(Import(t, Amf(body)));
    EXPECT_EQ(calls, 1);
}

// --- Fuzzing ----------------------------------------------------------------------

TEST_F(MeshImport, FuzzEveryFixture)
{
    struct Entry
    {
        const char* file;
        FuzzHarness::Factory factory;
    };
    // The argument only carries its type. The factory it returns makes a new translator each time
    // it is called, so no state of one import reaches another made from the same entry.
    auto make = [](auto tag) -> FuzzHarness::Factory {
        using T = decltype(tag);
        return [] { return std::unique_ptr<Translator>(new T); };
    };
    const QList<Entry> entries {
        { "cube-ascii.stl", make(STLTranslator {}) },
        { "cube-binary.stl", make(STLTranslator {}) },
        { "cube.obj", make(OBJTranslator {}) },
        { "cube-groups.obj", make(OBJTranslator {}) },
        { "cube.off", make(OFFTranslator {}) },
        { "cube-colour.off", make(OFFTranslator {}) },
        { "cube-ascii.ply", make(PLYTranslator {}) },
        { "cube-le.ply", make(PLYTranslator {}) },
        { "cube-be.ply", make(PLYTranslator {}) },
        { "cube.3mf", make(ThreeMFTranslator {}) },
        { "cube-multi.3mf", make(ThreeMFTranslator {}) },
        { "cube.amf", make(AMFTranslator {}) },
        { "cube-multi.amf", make(AMFTranslator {}) },
    };
    // Fixed seeds, one higher for each entry, pass the same numbers to the harness in every run.
    // They follow the order of the list: an entry put in the middle shifts the seeds of all later
    // ones, one at the end only that of the parts run below.
    uint32_t seed = 80;
    for (const Entry& e : entries) {
        FuzzHarness harness(e.factory, {});
        harness.resultType = ShapeType::Model;
        harness.silentNull = true;
        harness.flipCopies = 32;
        harness.Run(QString::fromLatin1(e.file), Fixture(QString::fromLatin1(e.file)), seed++);
    }
    // The model parts inside the packages, as the 3MF import reads them.
    FuzzHarness parts([] { return std::unique_ptr<Translator>(new ModelPartTranslator); }, {});
    parts.resultType = ShapeType::Model;
    parts.silentNull = true;
    // A changed byte in a zip package can fail before any XML is read, so the model document gets
    // its own run without the package. It is made to lead through a component with a transform and
    // through a directly placed object.
    parts.Run("cube.3mf model part",
        ThreeMfModel(TriangleObject(1) + TriangleObject(2, 3)
                + "<object id=\"3\"><components><component objectid=\"1\" "
                  "transform=\"1 0 0 0 1 0 0 0 1 0 5 0\"/></components></object>",
            "<build><item objectid=\"3\"/><item objectid=\"2\"/></build>"),
        seed);
}

} // namespace
