#include "FuzzHarness.h"
#include "PcbTestSupport.h"

#include "formats/pcb/ExcellonTranslator.h"
#include "formats/pcb/GerberTranslator.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

QString PcbDir()
{
    return QStringLiteral(QM_TEST_DATA_DIR) + QStringLiteral("/pcb/");
}

QByteArray ReadFixture(const QString& name)
{
    QFile f(PcbDir() + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The dark area of each file, measured once on a 1000 dpi rendering by
// another viewer and kept beside the files.
QMap<QString, double> ReferenceAreas()
{
    QMap<QString, double> areas;
    for (const QByteArray& line : ReadFixture(QStringLiteral("png-areas.txt")).split('\n')) {
        if (line.startsWith('#')) continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 2) areas[QString::fromLatin1(f[0])] = f[1].toDouble();
    }
    return areas;
}

TEST(PcbFixtures, GerberAreasMatchTheReference)
{
    const QMap<QString, double> reference = ReferenceAreas();
    const char* files[] = { "eagle-top-cop.gbx", "protel.gbs", "orcad-rs232.top", "geda-soldermask.grb",
        "step-repeat.gbx", "dan-top.gbx", "exposure.grb", "thermal.gbr", "ecc83-pp_v2-F_Cu.gbr",
        "ecc83-pp_v2-B_Cu.gbr", "ecc83-pp_v2-B_Mask.gbr" };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reference.contains(QLatin1String(name)));
        LogCapture log;
        GerberTranslator t;
        t.filePath = PcbDir() + QLatin1String(name);
        const ImportResult r = ImportWith(t, ReadFixture(QLatin1String(name)));
        ASSERT_TRUE(r.group());
        for (PathShape* p : r.Paths())
            ASSERT_EQ(p->prims().size(), p->verts().size()) << "closed outlines only";
        const double expected = reference[QLatin1String(name)];
        EXPECT_NEAR(OutlineArea(r), expected, 0.02 * expected);
    }
}

TEST(PcbFixtures, LayerKindsFromRealNames)
{
    ScopedLayerTable layers;
    GerberTranslator t;
    t.filePath = PcbDir() + QStringLiteral("protel.gbs");
    const ImportResult r = ImportWith(t, ReadFixture(QStringLiteral("protel.gbs")));
    ASSERT_TRUE(r.group());
    const ImportLayerEntry& e = t.layerMap.Entries().first();
    EXPECT_EQ(QColor(e.red, e.green, e.blue), QColor(0, 0, 160)) << "soldermask bottom";
}

TEST(PcbFixtures, DrillFilesGiveHoles)
{
    const struct
    {
        const char* name;
        int holes;
        double area; // rendered by the same viewer; 0 when it could not read the file
    } cases[] = {
        { "ekf-drill1.exc", -1, 44.659 },
        { "hellboard.drl", -1, 143.071 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ExcellonTranslator t;
        const ImportResult r = ImportWith(t, ReadFixture(QLatin1String(c.name)));
        ASSERT_TRUE(r.group());
        double area = 0;
        int holes = 0;
        QSet<QString> seen;
        for (Shape* s : r.Leaves()) {
            if (s->GetType() == ShapeType::Ellipse) {
                // A hole drilled twice covers its area once.
                const double radius = static_cast<EllipseShape*>(s)->Rx;
                const Point2 centre = s->GetWorldTransform().Map(Point2(0, 0));
                const QString key = QString::asprintf("%.3f %.3f %.3f", centre.x, centre.y, radius);
                ++holes;
                if (seen.contains(key)) continue;
                seen.insert(key);
                area += Pi * radius * radius;
            } else if (s->GetType() == ShapeType::Rect) {
                const auto* slot = static_cast<RectShape*>(s);
                area += 4.0 * slot->Rx * slot->Ry - (4 - Pi) * slot->CornerRadius * slot->CornerRadius;
            }
        }
        area += OutlineArea(r); // routed outlines
        EXPECT_GT(holes, 0);
        if (c.area > 0) {
            EXPECT_NEAR(area, c.area, 0.02 * c.area);
        }
    }
}

// Even-odd crossing test against every outline of the import.
bool InsideOutlines(const ImportResult& r, const Point2& p)
{
    bool inside = false;
    for (PathShape* path : r.Paths()) {
        const QList<Vert>& v = path->verts();
        for (qsizetype i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const Point2 a = v[i].pos, b = v[j].pos;
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
    }
    return inside;
}

TEST(PcbFixtures, BoardLayersLineUp)
{
    ScopedLayerTable layers;
    const struct
    {
        const char* name;
        QColor colour;
        bool closed;
    } cases[] = {
        { "ecc83-pp_v2-F_Cu.gbr", QColor(0, 0, 0), true },
        { "ecc83-pp_v2-B_Cu.gbr", QColor(255, 0, 0), true },
        { "ecc83-pp_v2-B_Mask.gbr", QColor(0, 0, 160), true },
        { "ecc83-pp_v2-Edge_Cuts.gbr", QColor(255, 0, 255), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        GerberTranslator t;
        t.filePath = PcbDir() + QLatin1String(c.name);
        const ImportResult r = ImportWith(t, ReadFixture(QLatin1String(c.name)));
        ASSERT_TRUE(r.group());
        const ImportLayerEntry& e = t.layerMap.Entries().first();
        EXPECT_EQ(QColor(e.red, e.green, e.blue), c.colour);
        EXPECT_EQ(t.State().outlineMode, c.closed);
    }

    // Every hole of the drill file lies in a pad of the front copper.
    GerberTranslator copper;
    const ImportResult pads = ImportWith(copper, ReadFixture(QStringLiteral("ecc83-pp_v2-F_Cu.gbr")));
    ExcellonTranslator drill;
    const ImportResult holes = ImportWith(drill, ReadFixture(QStringLiteral("ecc83-pp_v2.drl")));
    ASSERT_TRUE(pads.group());
    ASSERT_TRUE(holes.group());
    int count = 0;
    for (Shape* s : holes.Leaves()) {
        if (s->GetType() != ShapeType::Ellipse) continue;
        ++count;
        const Point2 centre = s->GetWorldTransform().Map(Point2(0, 0));
        EXPECT_TRUE(InsideOutlines(pads, centre)) << centre.x << " " << centre.y;
    }
    EXPECT_GT(count, 20);
}

TEST(PcbFixtures, DamagedFixturesComeThroughWhole)
{
    ScopedPreferences prefs;
    const QDir dir(PcbDir());
    uint32_t seed = 20261227;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (name == u"png-areas.txt") continue;
        const bool drill = name.endsWith(u".drl") || name.endsWith(u".exc");
        FuzzHarness harness(
            [drill]() -> std::unique_ptr<Translator> {
                if (drill) return std::make_unique<ExcellonTranslator>();
                return std::make_unique<GerberTranslator>();
            },
            { drill ? QStringLiteral("Excellon Import") : QStringLiteral("Gerber Import") });
        harness.flipCopies = 24;
        harness.silentNull = true;
        harness.Run(name, ReadFixture(name), seed++);
    }
}

} // namespace
