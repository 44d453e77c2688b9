// Mesh imports kept within bounds: placements counted before anything is
// copied, every use of a part placed, coordinates that float cannot hold
// left out with a word, and a model part that inflates to a flood read in
// pieces with progress.
#include "FormatsTestSupport.h"

#include "formats/mesh/AMFTranslator.h"
#include "formats/mesh/OBJTranslator.h"
#include "formats/mesh/PLYTranslator.h"
#include "formats/mesh/STLTranslator.h"
#include "formats/mesh/ThreeMFTranslator.h"
#include "formats/mesh/XmlMarkupFilter.h"
#include "formats/registry/ImportBudget.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/model/ModelShape.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

QByteArray Fixture(const QString& name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/mesh/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

ModelShape* AsModel(const ImportResult& r)
{
    return r.shape && r.shape->GetType() == ShapeType::Model ? static_cast<ModelShape*>(r.shape.get())
                                                             : nullptr;
}

GroupModelShape* AsGroup(const ImportResult& r)
{
    ModelShape* m = AsModel(r);
    return m && m->IsModelGroup() ? static_cast<GroupModelShape*>(m) : nullptr;
}

// Reads one model document as the 3MF import reads a package's part.
class ModelPartTranslator : public ThreeMFTranslator
{
public:
    Shape* Import(const char* data, size_t size) override
    {
        return ReadModel(QByteArray(data, qsizetype(size)));
    }
};

QByteArray Package(const QByteArray& part)
{
    const QByteArray package = ThreeMfPackage(part);
    EXPECT_FALSE(package.isEmpty());
    return package;
}

// A mesh object of one right triangle of 1 mm at the origin.
QByteArray TriangleObject(int id)
{
    return "<object id=\"" + QByteArray::number(id)
        + "\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
          "<vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>"
          "</triangles></mesh></object>";
}

QByteArray Model(const QByteArray& resources, const QByteArray& build)
{
    return "<model unit=\"millimeter\"><resources>" + resources + "</resources>" + build + "</model>";
}

// An AMF object of n triangles in a strip along x.
QByteArray AmfStrip(const QByteArray& id, int triangles)
{
    QByteArray b = "<object id=\"" + id + "\"><mesh><vertices>";
    for (int i = 0; i < triangles + 2; ++i)
        b += "<vertex><coordinates><x>" + QByteArray::number(i / 2) + "</x><y>" + QByteArray::number(i % 2)
            + "</y><z>0</z></coordinates></vertex>";
    b += "</vertices><volume>";
    for (int i = 0; i < triangles; ++i)
        b += "<triangle><v1>" + QByteArray::number(i) + "</v1><v2>" + QByteArray::number(i + 1) + "</v2><v3>"
            + QByteArray::number(i + 2) + "</v3></triangle>";
    return b + "</volume></mesh></object>";
}

// Constellations c1 ... c<levels>, each placing the one below (c1 the
// object) fan times; the top one, "top", places c<levels> fan times and
// then whatever extra names.
QByteArray AmfFan(const QByteArray& object, int levels, int fan, const QList<QByteArray>& extra = {})
{
    QByteArray b;
    for (int level = 1; level <= levels + 1; ++level) {
        const QByteArray id = level > levels ? QByteArray("top") : "c" + QByteArray::number(level);
        const QByteArray inner = level == 1 ? object : "c" + QByteArray::number(level - 1);
        b += "<constellation id=\"" + id + "\">";
        for (int k = 0; k < fan; ++k)
            b += "<instance objectid=\"" + inner + "\"><deltax>" + QByteArray::number(k)
                + "</deltax></instance>";
        if (level > levels)
            for (const QByteArray& e : extra)
                b += "<instance objectid=\"" + e + "\"/>";
        b += "</constellation>";
    }
    return b;
}

QByteArray Amf(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><amf unit=\"millimeter\">" + body + "</amf>";
}

class MeshBounds : public ::testing::Test
{
protected:
    ScopedLayerTable layers;
    ScopedPreferences prefs;
};

} // namespace

// A few kilobytes of constellations of constellations place billions of
// copies: the import counts what the placements would copy first, and
// refuses at the budget with a message instead of running out of memory.
TEST_F(MeshBounds, AmfPlacementsAreCountedBeforeTheyAreCopied)
{
    const struct
    {
        const char* name;
        QByteArray file;
        QString message; // empty: imported without a word
        qsizetype meshes;
    } cases[] = {
        { "nine levels of ten", Fixture("constellations-of-constellations.amf"),
            "more than " + QLocale().toString(100000) + " copies", 0 },
        // 10^5 copies of one triangle are the most an import holds.
        { "at the copy budget", Amf(AmfStrip("o", 1) + AmfFan("o", 4, 10)), QString(), 100000 },
        { "one copy past it", Amf(AmfStrip("o", 1) + AmfFan("o", 4, 10, { "o" })),
            "more than " + QLocale().toString(100000) + " copies", 0 },
        // The 50,001st copy of 1000 triangles passes 50 M triangles.
        { "past the triangle budget", Amf(AmfStrip("o", 1000) + AmfFan("o", 4, 10)),
            "more than " + QLocale().toString(50000000) + " triangles", 0 },
        // Ten million references to an object without a mesh place nothing,
        // yet walking them is work all the same.
        { "references to an empty object",
            Amf("<object id=\"e\"/>" + AmfStrip("o", 1) + AmfFan("e", 6, 10, { "o" })),
            "refer to each other more than " + QLocale().toString(10000000) + " times", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AMFTranslator t;
        const ImportResult r = ImportWith(t, c.file);
        if (c.meshes == 0) {
            EXPECT_FALSE(r.shape);
            ASSERT_EQ(r.messages.size(), 1);
            EXPECT_FALSE(r.messages[0].warning);
            EXPECT_EQ(r.messages[0].title, "AMF Import");
            EXPECT_TRUE(r.messages[0].text.contains(c.message)) << r.messages[0].text.toStdString();
            EXPECT_TRUE(r.messages[0].text.contains("nothing was imported"))
                << r.messages[0].text.toStdString();
        } else {
            ASSERT_TRUE(AsGroup(r));
            EXPECT_EQ(AsGroup(r)->Meshes.size(), c.meshes);
            EXPECT_TRUE(r.messages.isEmpty());
        }
    }
}

// Every use of a part is placed with its own transform; an object on the
// current path is still passed over, so that cycles end.
TEST_F(MeshBounds, ThreeMfComponentsPlaceEveryUseOfAPart)
{
    {
        // Object 2 is part 1 twice, the second moved 5 mm.
        ThreeMFTranslator t;
        const ImportResult r = ImportWith(t, Fixture("one-part-used-twice.3mf"));
        GroupModelShape* g = AsGroup(r);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Meshes.size(), 2);
        EXPECT_EQ(g->Faces.size(), 2);
        EXPECT_EQ(g->MeshTransforms[0].dx, 0);
        EXPECT_EQ(g->MeshTransforms[1].dx, 5);
    }
    const QByteArray shift = " transform=\"1 0 0 0 1 0 0 0 1 %1 0 0\"";
    auto component = [&](int id, int dx) {
        return "<component objectid=\"" + QByteArray::number(id) + "\""
            + QByteArray(shift).replace("%1", QByteArray::number(dx)) + "/>";
    };
    const struct
    {
        const char* name;
        QByteArray components; // of object 9, which the build places
        QList<float> offsets; // of the placed meshes
    } cases[] = {
        { "part 1 three times, part 3 once",
            component(1, 0) + component(1, 10) + component(1, 20) + component(3, 30), { 0, 10, 20, 30 } },
        { "part 1 through two assemblies", component(5, 0) + component(5, 100), { 0, 10, 100, 110 } },
        { "a cycle through itself ends", component(1, 0) + component(9, 50) + component(1, 7), { 0, 7 } },
    };
    const QByteArray resources = TriangleObject(1) + TriangleObject(3) + "<object id=\"5\"><components>"
        + component(1, 0) + component(1, 10) + "</components></object>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelPartTranslator t;
        const ImportResult r = ImportWith(t,
            Model(resources + "<object id=\"9\"><components>" + c.components + "</components></object>",
                "<build><item objectid=\"9\"/></build>"));
        GroupModelShape* g = AsGroup(r);
        ASSERT_TRUE(g);
        QList<float> offsets;
        for (const Matrix3& m : g->MeshTransforms)
            offsets << m.dx;
        EXPECT_EQ(offsets, c.offsets);
    }
}

// A 3MF package whose component objects place object 1 (a strip of n
// triangles) ten times over each of levels levels.
QByteArray ThreeMfFan(int triangles, int levels)
{
    QByteArray resources = "<object id=\"1\"><mesh><vertices>";
    for (int i = 0; i < triangles + 2; ++i)
        resources += "<vertex x=\"" + QByteArray::number(i / 2) + "\" y=\"" + QByteArray::number(i % 2)
            + "\" z=\"0\"/>";
    resources += "</vertices><triangles>";
    for (int i = 0; i < triangles; ++i)
        resources += "<triangle v1=\"" + QByteArray::number(i) + "\" v2=\"" + QByteArray::number(i + 1)
            + "\" v3=\"" + QByteArray::number(i + 2) + "\"/>";
    resources += "</triangles></mesh></object>";
    for (int level = 1; level <= levels; ++level) {
        resources += "<object id=\"" + QByteArray::number(10 + level) + "\"><components>";
        for (int k = 0; k < 10; ++k)
            resources += "<component objectid=\"" + QByteArray::number(level == 1 ? 1 : 9 + level)
                + "\" transform=\"1 0 0 0 1 0 0 0 1 " + QByteArray::number(k * 3) + " 0 0\"/>";
        resources += "</components></object>";
    }
    return Package(
        Model(resources, "<build><item objectid=\"" + QByteArray::number(10 + levels) + "\"/></build>"));
}

// Placements within the triangle bound still copy their meshes into the
// model, triangle by triangle: each copy holds them in the import's budget,
// and placing them is work that asks the progress. A file that places more
// than the budget holds keeps the copies placed until then, and says so; a
// stop asked for while copies are placed is heard.
TEST_F(MeshBounds, PlacementsStopAtTheBudgetKeepingWhatWasPlaced)
{
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<Translator>()> make;
        QByteArray placing; // 100,000 copies of 100 triangles
        QByteArray within; // 1,000 copies
        const char* where;
    } cases[] = {
        { "AMF", [] { return std::make_unique<AMFTranslator>(); },
            Amf(AmfStrip("o", 100) + AmfFan("o", 4, 10)), Amf(AmfStrip("o", 100) + AmfFan("o", 2, 10)),
            "constellations" },
        { "3MF", [] { return std::make_unique<ThreeMFTranslator>(); }, ThreeMfFan(100, 5), ThreeMfFan(100, 3),
            "components and build items" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::unique_ptr<Translator> t = c.make();
            int asks = 0;
            ImportBudget budget([&](int32_t, int32_t) {
                ++asks;
                return true;
            });
            budget.SetLimits(qint64(32) << 20, ImportBudget::BaseWork);
            t->setBudget(&budget);
            const ImportResult r = ImportWith(*t, c.placing);
            GroupModelShape* g = AsGroup(r);
            ASSERT_TRUE(g);
            EXPECT_GT(g->Meshes.size(), 1000);
            EXPECT_LT(g->Meshes.size(), 100000);
            EXPECT_LE(budget.Held(), budget.MemoryLimit());
            EXPECT_GT(asks, 0);
            ASSERT_EQ(r.messages.size(), 1);
            EXPECT_TRUE(r.messages[0].warning);
            const QString text = r.messages[0].text;
            EXPECT_TRUE(text.contains(
                QString::fromLatin1(c.where) + " place more triangles than an import may keep (32 MiB)"))
                << text.toStdString();
            EXPECT_TRUE(text.contains("only the first " + QLocale().toString(g->Meshes.size()) + " copies"))
                << text.toStdString();
        }
        {
            std::unique_ptr<Translator> t = c.make();
            int asks = 0;
            t->setProgressCallback([&](int32_t, int32_t) { return ++asks < 3; });
            const ImportResult r = ImportWith(*t, c.placing);
            EXPECT_FALSE(r.shape);
            EXPECT_TRUE(r.messages.isEmpty());
            EXPECT_EQ(asks, 3) << "stopped where it was asked";
        }
        std::unique_ptr<Translator> t = c.make();
        const ImportResult r = ImportWith(*t, c.within);
        ASSERT_TRUE(AsGroup(r));
        EXPECT_EQ(AsGroup(r)->Meshes.size(), 1000);
        EXPECT_TRUE(r.messages.isEmpty());
    }
}

// --- Headers counting more than their files hold, or than an import keeps ---

// A strip of n triangles along x written in one of the formats whose header
// counts what follows; saidVertices and saidFaces (when not -1) are what
// the header claims instead of the truth. STL counts triangles: saidFaces.
QByteArray CountedStrip(const QByteArray& format, int n, qint64 saidVertices = -1, qint64 saidFaces = -1)
{
    const qint64 vertices = saidVertices < 0 ? n + 2 : saidVertices;
    const qint64 faces = saidFaces < 0 ? n : saidFaces;
    auto corner = [](int i) { return std::array<float, 3> { float(i / 2), float(i % 2), 0 }; };
    auto append = [](QByteArray& b, const auto& value) {
        b.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    QByteArray b;
    if (format == "off") {
        b = "OFF\n" + QByteArray::number(vertices) + " " + QByteArray::number(faces) + " 0\n";
        for (int i = 0; i < n + 2; ++i)
            b += QByteArray::number(i / 2) + " " + QByteArray::number(i % 2) + " 0\n";
        for (int i = 0; i < n; ++i)
            b += "3 " + QByteArray::number(i) + " " + QByteArray::number(i + 1) + " "
                + QByteArray::number(i + 2) + "\n";
    } else if (format == "ply" || format == "binary ply") {
        const bool binary = format == "binary ply";
        b = "ply\nformat " + QByteArray(binary ? "binary_little_endian" : "ascii") + " 1.0\nelement vertex "
            + QByteArray::number(vertices)
            + "\nproperty float x\nproperty float y\nproperty float z\nelement face "
            + QByteArray::number(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
        for (int i = 0; i < n + 2; ++i) {
            if (binary)
                append(b, corner(i));
            else
                b += QByteArray::number(i / 2) + " " + QByteArray::number(i % 2) + " 0\n";
        }
        for (int i = 0; i < n; ++i) {
            if (binary) {
                b += char(3);
                append(b, std::array<int32_t, 3> { i, i + 1, i + 2 });
            } else {
                b += "3 " + QByteArray::number(i) + " " + QByteArray::number(i + 1) + " "
                    + QByteArray::number(i + 2) + "\n";
            }
        }
    } else if (format == "stl") {
        b = QByteArray(80, ' ');
        append(b, uint32_t(faces));
        for (int i = 0; i < n; ++i) {
            append(b, std::array<float, 3> { 0, 0, 1 });
            for (int k = 0; k < 3; ++k)
                append(b, corner(i + k));
            append(b, uint16_t(0));
        }
    } else if (format == "ascii stl") {
        b = "solid strip\n";
        for (int i = 0; i < n; ++i) {
            b += "facet normal 0 0 1\nouter loop\n";
            for (int k = 0; k < 3; ++k)
                b += "vertex " + QByteArray::number((i + k) / 2) + " " + QByteArray::number((i + k) % 2)
                    + " 0\n";
            b += "endloop\nendfacet\n";
        }
        b += "endsolid strip\n";
    } else if (format == "obj") {
        for (int i = 0; i < n + 2; ++i)
            b += "v " + QByteArray::number(i / 2) + " " + QByteArray::number(i % 2) + " 0\n";
        for (int i = 1; i <= n; ++i)
            b += "f " + QByteArray::number(i) + " " + QByteArray::number(i + 1) + " "
                + QByteArray::number(i + 2) + "\n";
    }
    return b;
}

// A binary STL whose 80-byte header begins "solid ", as many writers' do.
QByteArray SolidHeaded(QByteArray stl)
{
    return stl.replace(0, 11, "solid strip");
}

std::unique_ptr<Translator> MeshTranslator(const QByteArray& format)
{
    return std::unique_ptr<Translator>(CreateTranslator(QString::fromLatin1(format.split(' ').last()), 1));
}

// A header that counts more vertices, faces or triangles than its file holds
// (a file cut off, or one that lies) is said: refused when nothing could be
// made of it, else imported as far as it goes, with a warning. A count past
// what 64 bits hold is as far past the file.
TEST_F(MeshBounds, HeadersCountingPastTheFileAreSaid)
{
    const QString billions = QLocale().toString(qint64(2'000'000'000));
    const QString most = QLocale().toString(std::numeric_limits<qint64>::max());
    const struct
    {
        const char* name;
        QByteArray format;
        QByteArray file;
        qsizetype faces; // 0: refused
        QString text;
    } cases[] = {
        // The face line is read as a fourth vertex.
        { "OFF vertices", "off", CountedStrip("off", 1, 2'000'000'000), 0,
            "The file says it holds " + billions + " vertices but ends after 4: it was not imported." },
        { "OFF vertices past 64 bits", "off",
            CountedStrip("off", 1).replace("OFF\n3 ", "OFF\n99999999999999999999999 "), 0,
            "The file says it holds " + most + " vertices but ends after 4: it was not imported." },
        { "OFF faces", "off", CountedStrip("off", 2, -1, 9), 2,
            "The file says it holds 9 faces but ends after 2: only those were imported." },
        { "PLY vertices", "ply", CountedStrip("ply", 1, 2'000'000'000), 0,
            "The file says it holds " + billions + " vertices but ends after 4: it was not imported." },
        { "PLY faces", "ply", CountedStrip("ply", 3, -1, 5), 3,
            "The file says it holds 5 faces but ends after 3: only those were imported." },
        // 3 vertices and a face of 13 bytes: four vertices' worth, the last
        // one cut off.
        { "binary PLY vertices", "binary ply", CountedStrip("binary ply", 1, 2'000'000'000), 0,
            "The file says it holds " + billions + " vertices but ends after 4: it was not imported." },
        { "binary PLY faces", "binary ply", CountedStrip("binary ply", 2, -1, 7), 2,
            "The file says it holds 7 faces but ends after 2: only those were imported." },
        { "binary STL triangles", "stl", CountedStrip("stl", 1, -1, 0x7FFF'FFFF), 0,
            "The file says it holds " + QLocale().toString(0x7FFF'FFFF)
                + " triangles but ends after 1: it was not imported." },
        { "binary STL one triangle short", "stl", CountedStrip("stl", 5, -1, 6), 0,
            "The file says it holds 6 triangles but ends after 5: it was not imported." },
        // As many writers do, the header begins as a text file does.
        { "binary STL headed \"solid\", cut off", "stl",
            SolidHeaded(CountedStrip("stl", 5)).left(84 + 50 * 3 + 20), 0,
            "The file says it holds 5 triangles but ends after 3: it was not imported." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Translator> t = MeshTranslator(c.format);
        ASSERT_TRUE(t);
        const ImportResult r = ImportWith(*t, c.file);
        // Each row on its own: one reader's fault does not hide another's.
        EXPECT_EQ(r.messages.size(), 1);
        if (r.messages.size() != 1) continue;
        EXPECT_EQ(r.messages[0].text, c.text);
        EXPECT_EQ(r.messages[0].warning, c.faces > 0);
        if (c.faces == 0) {
            EXPECT_FALSE(r.shape);
        } else {
            ASSERT_TRUE(AsModel(r));
            EXPECT_EQ(AsModel(r)->Faces.size(), c.faces);
        }
    }
    // Counts the file meets say nothing; bytes after what they count are
    // passed over; a text file padded with NUL bytes is still text.
    const struct
    {
        const char* name;
        QByteArray format;
        QByteArray file;
    } whole[] = {
        { "OFF", "off", CountedStrip("off", 4) },
        { "PLY", "ply", CountedStrip("ply", 4) },
        { "binary PLY", "binary ply", CountedStrip("binary ply", 4) },
        { "binary STL", "stl", CountedStrip("stl", 4) },
        { "binary STL headed \"solid\" with bytes after", "stl",
            SolidHeaded(CountedStrip("stl", 4)) + QByteArray(30, '\0') },
        { "ASCII STL padded", "stl", CountedStrip("ascii stl", 4) + QByteArray(200, '\0') },
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.name);
        const ImportResult r = ImportWith(*MeshTranslator(c.format), c.file);
        ASSERT_TRUE(AsModel(r));
        EXPECT_EQ(AsModel(r)->Faces.size(), 4);
        EXPECT_TRUE(r.messages.isEmpty());
    }
}

namespace {

// A package whose directory says its model part unpacks to bytes (the
// part itself being small), beside a second model part when one is given.
QByteArray PackageClaiming(uint32_t bytes, const QByteArray& second = QByteArray())
{
    QByteArray package = ThreeMfPackage(Model(TriangleObject(1), ""), second);
    EXPECT_FALSE(package.isEmpty());
    // The first entry's uncompressed size, in its local header and in the
    // central directory.
    const auto claim = [&](qsizetype at) {
        for (int k = 0; k < 4; ++k)
            package[at + k] = char((bytes >> (8 * k)) & 0xFF);
    };
    claim(package.indexOf("PK\3\4") + 22);
    claim(package.indexOf("PK\1\2") + 24);
    return package;
}

} // namespace

// Every mesh reader that can make nothing of a file says why, as the other
// readers do, and that nothing was imported: the user has more than a
// status line gone at once. A model part past its size bound is named too,
// beside the model another part gave.
TEST_F(MeshBounds, AFileThatGivesNoModelSaysWhy)
{
    const QByteArray facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0\nvertex 0 1 0\n"
                             "endloop\nendfacet\n";
    const QByteArray padding(32, ' ');
    const struct
    {
        const char* name;
        QByteArray format;
        QByteArray file;
        const char* reason;
        bool model;
    } cases[] = {
        { "an STL vertex line of two numbers", "stl", "solid t\n" + facet + "endsolid\n",
            "Line 5 does not give three numbers: vertex 1 0", false },
        { "an STL of three bytes", "stl", "abc", "The file holds 3 byte(s)", false },
        { "an STL counting no triangles", "stl", QByteArray(84, '\0'),
            "The file's header counts no triangles.", false },
        { "an OBJ of faces of two corners", "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n",
            "The file holds no face of three corners or more on the 3 vertices it gives.", false },
        { "an OFF without its keyword", "off", "NOFF\n3 1 0\n0 0 0\n", "The file does not begin with OFF.",
            false },
        { "an OFF without counts", "off", "OFF\n# nothing\n" + padding, "The file gives no counts", false },
        { "a PLY without its keyword", "ply", "plx\nformat ascii 1.0\n", "The file does not begin with ply.",
            false },
        { "a PLY whose header does not end", "ply", "ply\nformat ascii 1.0\nelement vertex 3\n",
            "The file's header does not end (end_header).", false },
        { "a 3MF that is no zip archive", "3mf", "PK\3\4 not really a zip archive",
            "The file does not open as a 3MF package", false },
        { "a 3MF without a model part", "3mf",
            Package(QByteArray()).replace("3D/3dmodel.model", "3D/3dmodel.other"),
            "The package holds no model part", false },
        { "a 3MF model part past its bound", "3mf", PackageClaiming(600u << 20),
            "The model part 3D/3dmodel.model unpacks to 600 MB, more than the 500 MB a model part may take",
            false },
        { "a 3MF model part past its bound beside another", "3mf",
            PackageClaiming(600u << 20, Model(TriangleObject(1), "")),
            "The model part 3D/3dmodel.model unpacks to 600 MB, more than the 500 MB a model part may take",
            true },
        { "an AMF of another element", "amf", "<?xml version=\"1.0\"?><model/>" + padding,
            "The file is not an AMF file", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Translator> t = MeshTranslator(c.format);
        ASSERT_TRUE(t);
        const ImportResult r = ImportWith(*t, c.file);
        EXPECT_EQ(bool(AsModel(r)), c.model);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].warning, c.model);
        EXPECT_TRUE(r.messages[0].text.startsWith(QString::fromUtf8(c.reason)))
            << r.messages[0].text.toStdString();
        EXPECT_EQ(r.messages[0].text.endsWith(QLatin1String("Nothing was imported.")), !c.model)
            << r.messages[0].text.toStdString();
    }
}

// Every mesh reader holds what it reads in the import's budget: the vertices
// it lists and the triangles it keeps. A file holding more than the budget
// (its header counting them truly) stops there and says so, never holding
// much past it; the meshes an OBJ file finished before are kept. Within
// the budget the same files import whole.
TEST_F(MeshBounds, ReadersStopAtTheBudget)
{
    constexpr int Triangles = 20'000;
    constexpr qint64 Limit = qint64(256) << 10;
    const struct
    {
        QByteArray format;
        QByteArray file;
        qint64 kept; // shapes kept at the budget
        qsizetype faces; // within it
    } cases[] = {
        { "off", CountedStrip("off", Triangles), 0, Triangles },
        { "ply", CountedStrip("ply", Triangles), 0, Triangles },
        { "binary ply", CountedStrip("binary ply", Triangles), 0, Triangles },
        { "stl", CountedStrip("stl", Triangles), 0, Triangles },
        { "ascii stl", CountedStrip("ascii stl", Triangles), 0, Triangles },
        { "obj", CountedStrip("obj", Triangles), 0, Triangles },
        // A small first object, then one past the budget.
        { "obj", "o small\n" + CountedStrip("obj", 2) + "o large\n" + CountedStrip("obj", Triangles), 1,
            Triangles + 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.format + " keeping " + QByteArray::number(c.kept)).toStdString());
        {
            std::unique_ptr<Translator> t = MeshTranslator(c.format);
            ImportBudget budget;
            budget.SetLimits(Limit, ImportBudget::BaseWork);
            t->setBudget(&budget);
            const ImportResult r = ImportWith(*t, c.file);
            EXPECT_EQ(budget.Reason(), ImportBudget::Stop::Memory);
            EXPECT_LE(budget.Peak(), Limit + 256) << "held past the budget";
            EXPECT_EQ(ImportBudget::CountShapes(r.shape.get()), c.kept);
            EXPECT_EQ(r.messages.size(), 1);
            if (r.messages.size() != 1) continue;
            EXPECT_EQ(r.messages[0].title, ImportBudget::Title());
            EXPECT_EQ(r.messages[0].warning, c.kept > 0);
            EXPECT_TRUE(
                r.messages[0].text.contains(c.kept > 0 ? "Only the first 1 shape" : "Nothing was imported"))
                << r.messages[0].text.toStdString();
        }
        std::unique_ptr<Translator> t = MeshTranslator(c.format);
        const ImportResult r = ImportWith(*t, c.file);
        ASSERT_TRUE(AsModel(r));
        qsizetype faces = AsModel(r)->Faces.size();
        if (AsGroup(r)) {
            faces = 0;
            for (const ModelShape* m : AsGroup(r)->Meshes)
                faces += m->Faces.size();
        }
        EXPECT_EQ(faces, c.faces);
        EXPECT_TRUE(r.messages.isEmpty());
    }
}

// A coordinate past float's range, NaN or infinite, never reaches the
// model: the triangle is left out with a warning, or the file refused when
// nothing else is left; the box stays finite.
TEST_F(MeshBounds, CoordinatesFloatCannotHoldAreLeftOut)
{
    auto binaryStl = [](const QList<std::array<float, 9>>& triangles) {
        QByteArray b(80, ' ');
        const uint32_t n = uint32_t(triangles.size());
        b.append(reinterpret_cast<const char*>(&n), 4);
        for (const auto& t : triangles) {
            b.append(12, '\0');
            b.append(reinterpret_cast<const char*>(t.data()), 36);
            b.append(2, '\0');
        }
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QByteArray good3mf = "<vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
                               "<vertex x=\"0\" y=\"1\" z=\"0\"/>";
    auto amfVertex = [](const char* x) {
        return QByteArray("<vertex><coordinates><x>") + x + "</x><y>0</y><z>0</z></coordinates></vertex>";
    };
    const struct
    {
        const char* name;
        const char* extension;
        QByteArray file;
        int faces; // 0: refused
        int leftOut;
    } cases[] = {
        { "a NaN and an infinite vertex", "off", Fixture("nan-vertex.off"), 0, 2 },
        { "OFF past float", "off", "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1e39 0 0\n3 0 1 2\n3 0 1 3\n", 1, 1 },
        { "OFF past the coordinate bound of every design", "off",
            "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n0 2e18 0\n3 0 1 2\n3 1 2 3\n", 1, 1 },
        { "ASCII STL", "stl",
            "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 "
            "0\nendloop\nendfacet\n"
            "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex inf 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
            "facet normal nan nan nan\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1e39 "
            "0\nendloop\nendfacet\n"
            "endsolid s\n",
            1, 2 },
        { "binary STL", "stl", binaryStl({ { 0, 0, 0, 1, 0, 0, 0, 1, 0 }, { nan, 0, 0, 1, 0, 0, 0, 1, 0 } }),
            1, 1 },
        { "binary STL with nothing else", "stl", binaryStl({ { nan, 0, 0, 1, 0, 0, 0, 1, 0 } }), 0, 1 },
        { "PLY", "ply",
            "ply\nformat ascii 1.0\nelement vertex 4\nelement face 2\nend_header\n0 0 0\n1 0 0\n0 1 0\n0 0 "
            "-inf\n"
            "3 0 1 2\n3 0 1 3\n",
            1, 1 },
        { "OBJ", "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 0 0\nf 1 2 3\nf 1 2 4\nf 4 2 3 1\n", 1, 3 },
        { "3MF", "model",
            Model("<object id=\"1\"><mesh><vertices>" + good3mf
                    + "<vertex x=\"0\" y=\"0\" z=\"1e39\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" "
                      "v3=\"2\"/><triangle v1=\"0\" v2=\"1\" v3=\"3\"/></triangles></mesh></object>",
                QByteArray()),
            1, 1 },
        { "AMF", "amf",
            Amf("<object id=\"1\"><mesh><vertices>" + amfVertex("0") + amfVertex("1")
                + "<vertex><coordinates><x>0</x><y>1</y></coordinates></vertex>" + amfVertex("-inf")
                + "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle><triangle><v1>3</v1>"
                  "<v2>1</v2><v3>2</v3></triangle></volume></mesh></object>"),
            1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Translator> t(
            QByteArray(c.extension) == "model" ? new ModelPartTranslator : CreateTranslator(c.extension, 1));
        ASSERT_TRUE(t);
        const ImportResult r = ImportWith(*t, c.file);
        ASSERT_EQ(r.messages.size(), 1);
        const RecordingReporter::Message& m = r.messages[0];
        EXPECT_TRUE(m.text.contains(QLatin1String("more than 1e+18 mm"))) << m.text.toStdString();
        if (c.faces == 0) {
            EXPECT_FALSE(r.shape);
            EXPECT_FALSE(m.warning);
            EXPECT_TRUE(m.text.startsWith("Every triangle of the file")) << m.text.toStdString();
            continue;
        }
        ModelShape* model = AsModel(r);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->Faces.size(), c.faces);
        EXPECT_TRUE(m.warning);
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("%1 triangle").arg(c.leftOut))) << m.text.toStdString();
        const Box3 box = model->GetMeshBox();
        for (float v : { box.x, box.y, box.z, box.width, box.height, box.depth })
            EXPECT_TRUE(std::isfinite(v));
        for (const ModelFace& f : model->Faces)
            EXPECT_TRUE(std::isfinite(f.normal.x) && std::isfinite(f.normal.y) && std::isfinite(f.normal.z));
    }
}

// A placement whose transform carries its copy past the coordinate bound
// (or is not finite) leaves that copy out; the others stay.
TEST_F(MeshBounds, PlacementsPastTheCoordinateBoundAreLeftOut)
{
    ModelPartTranslator t;
    const ImportResult r = ImportWith(t,
        Model(TriangleObject(1),
            "<build><item objectid=\"1\"/><item objectid=\"1\" transform=\"1e31 0 0 0 1 0 0 0 1 0 0 0\"/>"
            "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 nan 0 0\"/>"
            "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 2e18 0\"/>"
            "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 7 0 0\"/></build>"));
    GroupModelShape* g = AsGroup(r);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Meshes.size(), 2);
    EXPECT_EQ(g->MeshTransforms[1].dx, 7);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_TRUE(r.messages[0].text.startsWith("3 placement(s) were left out"))
        << r.messages[0].text.toStdString();
}

// Triangles whose corners lie at the coordinate bound are kept and still get
// finite unit normals: the face's normal is not worked out in float, where
// the square of its length (1e72) overflows.
TEST_F(MeshBounds, FarCornersKeepFiniteNormals)
{
    OFFTranslator t;
    const ImportResult r = ImportWith(t, "OFF\n3 1 0\n-1e18 0 0\n1e18 0 0\n0 1e18 0\n3 0 1 2\n");
    ModelShape* m = AsModel(r);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Faces.size(), 1);
    EXPECT_EQ(m->Faces[0].normal.z, 1.0f);
    EXPECT_TRUE(r.messages.isEmpty());
}

// --- A model part that inflates to a flood ------------------------------------

// What the XML reader is given of a model part: markup only, each run of
// blanks between a tag's names and values one blank, the same however the
// part is cut into pieces.
TEST(XmlMarkupFilter, KeepsOnlyTheMarkup)
{
    const struct
    {
        const char* name;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        { "declaration and elements", "<?xml version=\"1.0\"?>\n<model>\n  <a x=\"1\"/>\n</model>\n",
            "<?xml version=\"1.0\"?>\n<model>\n<a x=\"1\"/>\n</model>" },
        { "text, comments, CDATA and other instructions go",
            "<m>text<!-- a -- b --><![CDATA[<x>]]>t<?pi x?></m>", "<m></m>" },
        { "blanks between names and values fold", "<a   x = \"1 \t 2\"\n\ty='3'  />",
            "<a x = \"1 \t 2\" y='3' />" },
        { "a > inside quotes", "<a x=\"1>2\" y='>'/><b/>", "<a x=\"1>2\" y='>'/><b/>" },
        { "a declaration's brackets", "<!DOCTYPE m [<!ENTITY e \"v\">]><m a=\"&e;\"/>",
            "<!DOCTYPE m [<!ENTITY e \"v\">]><m a=\"&e;\"/>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlMarkupFilter whole(1 << 20);
        EXPECT_TRUE(whole.Add(c.in));
        EXPECT_EQ(whole.Take(), c.out);
        XmlMarkupFilter bytes(1 << 20);
        for (qsizetype i = 0; i < c.in.size(); ++i)
            EXPECT_TRUE(bytes.Add(QByteArrayView(c.in).sliced(i, 1)));
        EXPECT_EQ(bytes.Take(), c.out);
    }
    // A tag past the limit ends the text before it.
    XmlMarkupFilter cut(16);
    EXPECT_FALSE(cut.Add("<m><a x=\"1\"/><b x=\"0123456789\"/><c/></m>"));
    EXPECT_TRUE(cut.Cut());
    EXPECT_EQ(cut.Take(), "<m><a x=\"1\"/>");
}

// Megabytes of blanks from a small package: read in pieces that never hold
// the flood, with progress all along, and the model still found.
TEST_F(MeshBounds, AFloodInAModelPartIsReadInPiecesWithProgress)
{
    const QByteArray flood(8 << 20, ' ');
    const QByteArray part = "<?xml version=\"1.0\"?><model unit=\"millimeter\"><resources>" + flood + "<!--"
        + flood + "-->" + TriangleObject(1) + "<metadata name=\"n\">" + flood
        + "</metadata></resources><build><item objectid=\"1\"/></build></model>";
    const QByteArray package = Package(part);
    ASSERT_LT(package.size(), 200000);
    ThreeMFTranslator t;
    QList<int> done;
    t.setProgressCallback([&](int32_t d, int32_t total) {
        EXPECT_EQ(total, part.size());
        done << d;
        return true;
    });
    const ImportResult r = ImportWith(t, package);
    ModelShape* m = AsModel(r);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Faces.size(), 1);
    // A report at each mebibyte inflated, then the triangles' own.
    EXPECT_GE(done.size(), 24);
    EXPECT_TRUE(std::is_sorted(done.cbegin(), done.cend()));
    EXPECT_LE(done.last(), part.size());

    // A stop asked while inflating ends the import at once.
    ThreeMFTranslator stopped;
    int calls = 0;
    stopped.setProgressCallback([&](int32_t, int32_t) { return ++calls < 3; });
    EXPECT_FALSE(ImportWith(stopped, package).shape);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(stopped.cancelled);
}

// A tag longer than any model part needs is read up to, like a broken file.
TEST_F(MeshBounds, AModelPartWithAnEndlessTagIsReadUpToIt)
{
    const QByteArray part = Model(TriangleObject(1),
        "<build><item objectid=\"1\"/></build><metadata value=\"" + QByteArray(2 << 20, 'x') + "\"/>");
    ThreeMFTranslator t;
    const ImportResult r = ImportWith(t, Package(part));
    ASSERT_TRUE(AsModel(r));
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_TRUE(r.messages[0].text.contains("longer than " + QLocale().toString(1 << 20) + " bytes"))
        << r.messages[0].text.toStdString();
}
