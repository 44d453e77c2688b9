// Documents written by the writer before its number output was reworked: a
// document read and written again must come out byte for byte the same.
// The fixtures are made by the disabled test at the end (run it with
// --gtest_also_run_disabled_tests to make them again).
#include "core/Matrix2.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "project/tests/ShapeContentTestSupport.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>

#include <cstdint>

namespace {

const char* const FixtureNames[] = { "writer-v1.qnpj", "writer-v0.qnpj" };

QString FixturePath(const char* name)
{
    return QStringLiteral(QM_TEST_DATA_DIR "/") + QLatin1String(name);
}

class ProjectWriterFixtureTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ProjectLoadWarnings.clear();
    }

    // Numbers of every kind the writer formats: negative, tiny, large, with
    // and without fractions, from a fixed sequence.
    float Next()
    {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int kind = int((seed >> 60) & 7);
        const double unit = double((seed >> 20) & 0xFFFFFF) / double(0x1000000);
        switch (kind) {
        case 0:
            return 0.0f;
        case 1:
            return float(int((seed >> 33) % 200) - 100);
        case 2:
            return float(unit * 1e-6);
        case 3:
            return float(-unit * 1e7);
        default:
            return float((unit - 0.5) * 400.0);
        }
    }

    PathShape* MakePath(int vertices, bool closed, bool curves)
    {
        auto* p = new PathShape;
        for (int i = 0; i < vertices; ++i) {
            Vert v;
            v.pos = Point2(Next(), Next());
            v.c0 = Point2(Next(), Next());
            v.c1 = Point2(Next(), Next());
            v.flags = (seed >> 40) & 1;
            p->AddVert(v);
        }
        for (int i = 0; i + 1 < vertices; ++i)
            p->AddPrim(curves && i % 2 ? Prim::Bezier : Prim::Line, i, i + 1);
        if (closed) p->AddPrim(Prim::Line, vertices - 1, 0);
        return p;
    }

    void Fill(Project& p)
    {
        const auto add = [&](Shape* s, int layer) {
            s->SetLayer(&layers[layer]);
            s->SetTransform(Matrix2(1 + Next() / 1000, Next() / 1000, Next() / 1000, 1, Next(), Next()));
            p.AddShape(s, true);
        };
        for (int i = 0; i < 24; ++i) {
            PathShape* path = MakePath(2 + i % 7, i % 3 != 0, i % 2 == 0);
            path->StartV = i % 5 == 0 ? 1 : -1;
            path->Direction = i % 4 == 1 ? 1 : 0;
            path->CutOrder = i % 6;
            if (i % 7 == 3) path->PowerScale = 0.35f;
            if (i % 8 == 2) path->SetFlag(Shape::Locked, true);
            if (i % 5 == 4) {
                path->AutoTabs = { Point2(Next(), Next()), Point2(Next(), Next()) };
                path->SetFlag(Shape::AutoTabsSet, true);
            }
            if (i % 9 == 5) {
                path->ManualTabs = { Point2(Next(), Next()) };
                path->SetFlag(Shape::ManualTabMode, true);
            }
            add(path, i % 5);
        }
        // Two paths of the same geometry share it in the document.
        PathShape* shared = MakeSquare(3.25f, -7.5f, 12.125f);
        add(shared, 1);
        add(shared->Clone(nullptr), 2);
        auto* rect = new RectShape;
        rect->Rx = 10.5f;
        rect->Ry = 5.25f;
        rect->CornerRadius = 1.75f;
        add(rect, 3);
        auto* ellipse = new EllipseShape;
        ellipse->Rx = 0.1f;
        ellipse->Ry = 12345.678f;
        add(ellipse, 3);
        auto* polygon = new PolygonShape;
        polygon->Rx = polygon->Ry = 4.4f;
        polygon->Sides = 7;
        add(polygon, 4);
        auto* star = new StarShape;
        star->Rx = 8;
        star->Ry = 6.6f;
        star->Points = 9;
        star->Bulge = 0.3f;
        add(star, 4);
        auto* group = new GroupShape;
        group->AddChild(MakePath(4, true, true), false);
        auto* inner = new GroupShape;
        inner->AddChild(MakePath(3, false, false), false);
        group->AddChild(inner, false);
        add(group, 0);
        p.currentPage = p.AppendPage();
        p.CurrentPage()->name = QStringLiteral("Second & <last>");
        add(MakePath(5, true, true), 2);
        p.currentPage = 0;
    }

    QByteArray Saved(Project& p, int version)
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        EXPECT_TRUE(p.Save(&b, version, QStringLiteral("Router")));
        return b.data();
    }

    uint64_t seed = 20261229;
    ScopedLayerTable layers;
};

TEST_F(ProjectWriterFixtureTest, DocumentsReadAndWrittenAgainKeepEveryByte)
{
    for (int version : { 1, 0 }) {
        SCOPED_TRACE(version);
        QFile file(FixturePath(FixtureNames[version == 1 ? 0 : 1]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray fixture = file.readAll();
        ASSERT_GT(fixture.size(), 10000);
        // The same document with a byte order mark, in UTF-16 and with
        // DOS line ends reads as the same project.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QString declaredUtf16 = QString::fromUtf8(fixture).replace(
            QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"UTF-16\""));
        const QByteArray variants[] = { fixture, "\xEF\xBB\xBF" + fixture, utf16.encode(declaredUtf16),
            QByteArray(fixture).replace("\n", "\r\n") };
        for (const QByteArray& variant : variants) {
            SCOPED_TRACE(&variant - variants);
            ProjectLoadWarnings.clear();
            Project p;
            p.MakeCurrent();
            ASSERT_TRUE(LoadProjectBytes(p, variant));
            EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
            const QByteArray again = Saved(p, version);
            EXPECT_TRUE(again == fixture) << FirstDifference(again, fixture);
        }
    }
}

TEST_F(ProjectWriterFixtureTest, DISABLED_WriteFixtures)
{
    for (int version : { 1, 0 }) {
        Project p;
        p.MakeCurrent();
        Fill(p);
        // A document read once is what the writer gives from then on: the
        // reader takes the base device from the document's device.
        Project read;
        read.MakeCurrent();
        ASSERT_TRUE(LoadProjectBytes(read, Saved(p, version)));
        QFile file(FixturePath(FixtureNames[version == 1 ? 0 : 1]));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Saved(read, version));
    }
}

} // namespace
