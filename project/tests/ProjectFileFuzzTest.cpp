/*
 * Saves a project of many shape kinds in three forms, damages the bytes and loads them again,
 * expecting bad values to be absorbed and broken XML to be refused. Fill builds the good project,
 * Mutate or a targeted edit spoils its saved bytes, and Exercise then measures, draws and saves
 * what was loaded, so that a bad value kept by the loader still meets the code that uses it.
 * ProjectLoadWarnings is global and gathers across loads, so the tests empty it before each
 * damaged one.
 */
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "project/tests/ShapeContentTestSupport.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"
#include "testsupport/PngBytes.h"

#include <QBuffer>
#include <QRegularExpression>

#include <memory>
#include <random>

namespace {

// The pixel value wraps at 256: in the 12 x 8 image with seed 1 the last pixel is 11 * 31 + 7 * 17
// + 1 = 461, stored as 205. 2000 dots per metre are 2 per millimetre.
QByteArray Png(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar((x * 31 + y * 17 + seed) & 0xff);
    image.setDotsPerMeterX(2000);
    image.setDotsPerMeterY(2000);
    return PngBytes(image);
}

ModelShape* Mesh(float size)
{
    auto* m = new ModelShape;
    m->Vertices = { Point3(0, 0, 0), Point3(size, 0, 0), Point3(0, size, 0), Point3(0, 0, size) };
    // Three of a tetrahedron's four faces, so the mesh stays open. Face 0 1 2 must come first: the
    // mesh index case below looks for a face list that starts with it.
    for (const auto& f :
        { std::array<int, 3> { 0, 1, 2 }, std::array<int, 3> { 0, 1, 3 }, std::array<int, 3> { 1, 2, 3 } }) {
        ModelFace face;
        face.i0 = f[0];
        face.i1 = f[1];
        face.i2 = f[2];
        face.normal = Point3(0, 0, 1);
        face.attributes = 0x8000 | uint16_t(f[2]);
        m->Faces.append(face);
    }
    return m;
}

// Ways a file gets damaged: cut off, a byte changed, a number replaced by an
// extreme or by no number, a stretch lost or doubled.
QByteArray Mutate(const QByteArray& in, std::mt19937& random)
{
    QByteArray out = in;
    // Gives 0 to n - 1, so n must be at least 1; the caller stops damaging once the bytes are
    // empty.
    const auto pick
        = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(random)); };
    static const char* const numbers[] = { "-1", "0", "2147483647", "-2147483648", "99999999999", "nan",
        "inf", "-1e38", "1e38", "abc", "", "3.5", "-0" };
    switch (random() % 5) {
    case 0:
        // The new length is at most size - 1, so at least one byte goes, and possibly all of them.
        out.truncate(pick(out.size()));
        break;
    case 1:
        out[pick(out.size())] = char(32 + random() % 95);
        break;
    case 2: {
        // A digit run somewhere after a random point.
        qsizetype at = pick(out.size());
        // A start inside a number keeps its head: 1234 entered at the 3 becomes 12 plus the
        // replacement. When no digit follows, at reaches the end and the replacement is appended.
        while (at < out.size() && !(out[at] >= '0' && out[at] <= '9'))
            ++at;
        qsizetype end = at;
        while (
            end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == '.' || out[end] == '-'))
            ++end;
        out.replace(at, end - at, numbers[random() % std::size(numbers)]);
        break;
    }
    case 3: {
        const qsizetype at = pick(out.size());
        out.remove(at, 1 + pick(40));
        break;
    }
    default: {
        const qsizetype at = pick(out.size());
        // The copy of 1 to 60 bytes lands directly before the stretch it was taken from; near the
        // end mid() returns fewer.
        out.insert(at, out.mid(at, 1 + pick(60)));
        break;
    }
    }
    return out;
}

class ProjectFileFuzzTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so Fill does not run with
        // an empty family name.
        ASSERT_FALSE(RegisteredSansFamily().isEmpty());
        theApp.preferences = &prefs;
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        ProjectLoadWarnings.clear();
        // The global points at a member of this fixture, so it is cleared before the fixture
        // object goes away.
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }

    // One of every kind of shape, on two pages.
    void Fill(Project& p)
    {
        const auto add = [&](Shape* s, int layer = 0) {
            if (s->GetType() != ShapeType::VirtualArray) s->SetLayer(&layers[layer]);
            p.AddShape(s, true);
        };
        PathShape* path = MakeSquare(0, 0, 30);
        AddCurve(*path, { 30, 30 }, { 35, 35 }, { 40, 30 }, { 45, 30 });
        add(path, 1);
        TextShape* onPath = MakeText("Along the path", RegisteredSansFamily());
        // The link is held at both ends, each with its own flag: the text names its path, and the
        // path names its user.
        onPath->PathLink = path;
        onPath->SetFlag(Shape::UsesShape, true);
        path->UsedBy = onPath;
        path->SetFlag(Shape::IsUsedBy, true);
        add(onPath, 1);
        TextShape* bent = MakeText("Bent\nlines", RegisteredSansFamily(), 8);
        bent->BendSet = true;
        bent->BendSagitta = 5;
        bent->MaxWidth = 40;
        add(bent, 2);
        add(MakeText("Missing", QStringLiteral("Quenmark No Such Font")), 2);
        auto* rect = new RectShape;
        rect->Rx = 10;
        rect->Ry = 5;
        rect->CornerRadius = 2;
        add(rect, 3);
        auto* star = new DualStarShape;
        star->Rx = star->Ry = 8;
        star->Bulge = 0.3f;
        add(star, 3);
        auto* poly = new PolygonShape;
        poly->Rx = poly->Ry = 4;
        add(poly);
        auto* qr = new BarCodeShape;
        qr->Content = "fuzz";
        qr->HalfWidth = 10;
        // The logo belongs to the bar code and does not pass through add, so it needs its layer
        // set here and is not among the 17.
        qr->Logo = MakeSquare(-1, -1, 2);
        qr->Logo->SetLayer(&layers[4]);
        add(qr, 4);
        auto* code = new BarCodeShape;
        code->BarCodeType = 20;
        code->Content = "12345";
        code->HalfWidth = 20;
        add(code, 4);
        auto* braille = new BrailleShape;
        braille->Text = QStringLiteral("Exit");
        add(braille, 5);
        const QByteArray png = Png(12, 8, 1);
        // Two bitmaps from the same bytes let the shared form store one image and have the second
        // bitmap refer to it; the case that cuts bitmap data short relies on losing both.
        for (int i = 0; i < 2; ++i) {
            auto* b = new BitmapShape;
            b->LoadImageData(png, false, true);
            b->EnhanceRadius = 1;
            add(b, 6);
        }
        auto* group = new GroupShape;
        // Children and the nested group count as one top-level shape together with their parent.
        group->AddChild(MakeSquare(60, 60, 4), false);
        auto* inner = new GroupShape;
        inner->AddChild(MakeSquare(70, 60, 4), false);
        group->AddChild(inner, false);
        add(group);
        PathShape* source = MakeSquare(100, 0, 3);
        add(source);
        auto* array = new ArrayShape;
        array->Params.Columns = 3;
        array->Params.Rows = 2;
        array->AddSourceShape(source, true, false);
        add(array);
        ModelShape* model = Mesh(10);
        QImage depth(4, 3, QImage::Format_Grayscale16);
        depth.fill(500);
        model->DepthCache.image = depth;
        model->DepthCache.resolution = 10;
        add(model, 7);
        auto* models = new GroupModelShape;
        models->AppendMesh(Mesh(3), Matrix3());
        models->AppendMesh(Mesh(5), Matrix3(Point3(10, 0, 0)));
        models->Rebuild();
        add(models, 7);

        // AddShape takes no page, so the current page decides where the next shapes land. It is
        // set back to the first page afterwards.
        p.currentPage = p.AppendPage();
        add(MakeSquare(0, 0, 9));
        add(MakeText("Second page", RegisteredSansFamily()));
        p.currentPage = 0;
    }

    // What a user does with a loaded project: look at it and save it.
    void Exercise(Project& p)
    {
        for (int page = 0; page < p.PageCount(); ++page) {
            for (Shape* s : PageShapes(p, page)) {
                s->GetBounds();
                s->GetPath();
                if (s->GetType() == ShapeType::Bitmap) static_cast<BitmapShape*>(s)->GetProcessedImage();
            }
        }
        p.UpdateProjectThumbnail();
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        p.Save(&b, 1, QStringLiteral("Router"));
    }

    ScopedLayerTable layers;
    Preferences prefs;
};

TEST_F(ProjectFileFuzzTest, DamagedFilesLoadWhatTheyCanAndNeverCrash)
{
    QByteArray fixtures[3];
    {
        Project p;
        p.MakeCurrent();
        Fill(p);
        fixtures[0] = SaveProjectBytes(p);
        QBuffer verbose;
        verbose.open(QIODevice::WriteOnly);
        ASSERT_TRUE(p.Save(&verbose, 0, QStringLiteral("Router")));
        fixtures[1] = verbose.data();
        QBuffer list;
        list.open(QIODevice::WriteOnly);
        // The third form is a bare list of shapes, read by ReadShapeList or ReadShapeGroups
        // instead of Load.
        p.WriteShapeList(&list, PageShapes(p));
        fixtures[2] = list.data();
    }
    {
        // The undamaged fixture reads back whole.
        Project p;
        ASSERT_TRUE(LoadProjectBytes(p, fixtures[0]));
        EXPECT_EQ(PageShapes(p, 0).size(), 17);
        EXPECT_EQ(PageShapes(p, 1).size(), 2);
    }

    // The fixed seed repeats the same engine output on each run. The standard leaves the algorithm
    // of uniform_int_distribution to the library, though, so the damage may differ between
    // toolchains, and the totals at the end are checked as lower bounds.
    std::mt19937 random(20240611);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 240; ++round) {
        const int which = round % 3;
        QByteArray bytes = fixtures[which];
        // One to three damages pile up on the same bytes. With 240 rounds over three forms, each
        // form gets 80.
        const int damages = 1 + int(random() % 3);
        for (int d = 0; d < damages && !bytes.isEmpty(); ++d)
            bytes = Mutate(bytes, random);
        ProjectLoadWarnings.clear();
        Project p;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        bool ok = false;
        if (which == 2) {
            // Rounds 2, 5, 8 and so on come here, alternating between even and odd, so both list
            // readers get 40 rounds each.
            ok = round % 2 ? p.ReadShapeList(&in, false) : p.ReadShapeGroups(&in);
        } else {
            ok = p.Load(&in);
            // A project document that is not well-formed is refused whole,
            // with the place of the fault, and nothing of it is taken.
            if (!ok && !p.LoadError().isEmpty()) {
                ++refused;
                EXPECT_TRUE(p.LoadError().contains(QLatin1String(", column ")))
                    << p.LoadError().toStdString();
                // A refused project still has the one empty page it started with, so Exercise can
                // run on it as well.
                EXPECT_EQ(p.PageCount(), 1);
                EXPECT_EQ(p.Page(0)->shapes.count, 0);
            }
        }
        loaded += ok;
        Exercise(p);
        // A fatal assertion inside a helper returns only from that helper, so the loop has to look
        // for it and stop.
        if (HasFatalFailure()) return;
    }
    // Most damage leaves well-formed XML with bad values, which loads; the
    // rest is refused with its reason.
    EXPECT_GT(loaded, 120);
    // Only the 160 rounds that go through Load can count as refused.
    EXPECT_GT(refused, 20);
}

TEST_F(ProjectFileFuzzTest, TheDamageNamedInTheReportIsReportedAndTheRestKept)
{
    Project source;
    source.MakeCurrent();
    Fill(source);
    const QByteArray good = SaveProjectBytes(source);

    // The warning is a piece of text that at least one report must contain; lost is the number of
    // first-page shapes that may be missing.
    struct Case
    {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        const char* warning;
        int lost;
    };
    const Case cases[] = {
        { "bitmap data cut short",
            [](QByteArray f) {
                // 6 is the length of Data=" up to the first base64 character. For 100 characters
                // the last 50 are removed; both quotes stay, so the XML is still well-formed and
                // only the image is broken.
                const qsizetype at = f.indexOf("Data=\"") + 6;
                const qsizetype end = f.indexOf('"', at);
                return f.remove(at + (end - at) / 2, (end - at) / 2);
            },
            "bitmap", 2 }, // the second bitmap named the lost image by its number
        { "mesh index out of range",
            [](QByteArray f) {
                const qsizetype at = f.indexOf("<FaceList>T0 1 2");
                // The 16 characters replaced are the tag (10) and T0 1 2 (6). The mesh has
                // vertices 0 to 3, so 9 names none; the face goes but the model stays, hence a
                // loss of 0.
                return f.replace(at, 16, "<FaceList>T0 1 9");
            },
            "faces", 0 },
        { "unknown font",
            [](QByteArray f) { return f.replace("Font=\"Liberation Sans", "Font=\"Unheard Of"); },
            "Could not find font 'Unheard Of'", 0 },
    };
    for (const Case& c : cases) {
        ProjectLoadWarnings.clear();
        Project p;
        const QByteArray damaged = c.damage(good);
        // Catches an edit that found nothing to change, for example when the saved font family is
        // not the one the replacement looks for.
        ASSERT_NE(damaged, good) << c.name;
        ASSERT_TRUE(LoadProjectBytes(p, damaged)) << c.name;
        EXPECT_EQ(PageShapes(p, 0).size(), 17 - c.lost) << c.name;
        EXPECT_EQ(PageShapes(p, 1).size(), 2) << c.name;
        bool reported = false;
        for (const QString& w : std::as_const(ProjectLoadWarnings))
            reported = reported || w.contains(c.warning);
        EXPECT_TRUE(reported) << c.name << ": " << ProjectLoadWarnings.join('\n').toStdString();
        Exercise(p);
    }
}

TEST_F(ProjectFileFuzzTest, ExtremeValuesInEveryKindOfAttribute)
{
    Project source;
    source.MakeCurrent();
    Fill(source);
    const QString good = QString::fromUtf8(SaveProjectBytes(source));
    // Each numeric attribute once, wherever it first stands.
    const QRegularExpression number(QStringLiteral("\\b([A-Za-z_0-9]+)=\"(-?[0-9][0-9.e+-]*)\""));
    QSet<QString> seen;
    for (auto it = number.globalMatch(good); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The XML declaration's version is no value of the project: a
        // document of another XML version is refused.
        if (m.capturedStart() < good.indexOf(QLatin1String("?>"))) continue;
        if (seen.contains(m.captured(1))) continue;
        seen.insert(m.captured(1));
        for (const char* extreme : { "2147483647", "-2147483648", "-1", "1e38", "nan" }) {
            // The captured positions refer to good, so each value goes into a fresh copy;
            // replacing in good itself would shift the later matches.
            QByteArray bytes = QString(good)
                                   .replace(m.capturedStart(2), m.capturedLength(2), QLatin1String(extreme))
                                   .toUtf8();
            ProjectLoadWarnings.clear();
            Project p;
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            EXPECT_TRUE(p.Load(&in)) << qPrintable(m.captured(1)) << "=" << extreme;
            Exercise(p);
            if (HasFatalFailure()) return;
        }
    }
    // Guards against a pattern that matches next to nothing: 61 names at five values each are 305
    // loads.
    EXPECT_GT(seen.size(), 60);
}

} // namespace
