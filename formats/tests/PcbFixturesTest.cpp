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
        "step-repeat.gbx", "dan-top.gbx", "exposure.grb", "thermal.gbr" };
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
                const Point2 c = s->GetWorldTransform().Map(Point2(0, 0));
                const QString key = QString::asprintf("%.3f %.3f %.3f", c.x, c.y, radius);
                ++holes;
                if (seen.contains(key)) continue;
                seen.insert(key);
                area += Pi * radius * radius;
            } else if (s->GetType() == ShapeType::Rect) {
                const auto* slot = static_cast<RectShape*>(s);
                area += 4.0 * slot->Rx * slot->Ry - (4 - Pi) * slot->CornerRadius * slot->CornerRadius;
            }
        }
        EXPECT_GT(holes, 0);
        if (c.area > 0) {
            EXPECT_NEAR(area, c.area, 0.02 * c.area);
        }
    }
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
