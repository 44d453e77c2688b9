#include "NestingTestRings.h"

#include "nesting/FullNestSession.h"
#include "nesting/LayoutPicture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using FullNest::ResultPlacement;
using testrings::Rect;

namespace {

// A session with 10 units per millimetre, square parts of 10 mm with their corner
// at the origin, and containers given in units.
class Checks : public ::testing::Test
{
protected:
    Checks()
    {
        session.options.scale = 10;
        for (int k = 0; k < 2; ++k) {
            FullNest::NestPart part;
            part.id = k;
            part.contours = { { Rect(0, 0, 100, 100), {} } };
            session.parts.push_back(part);
        }
        FullNest::NestPart strip; // 0.1 mm x 1000 mm: an area of 10000 units
        strip.id = 2;
        strip.contours = { { Rect(0, 0, 1, 10000), {} } };
        session.parts.push_back(strip);
        Container({ { Rect(0, 0, 400, 300), {} } });
        Container({ { Rect(0, 0, 1, 9999), {} } }); // the strip less one unit
        Container({ { Rect(0, 0, 1, 9998), {} } }); // less two
        Container({ { Rect(0, 0, 100, 100), {} } });
    }

    void Container(FullNest::Contours contours)
    {
        FullNest::Container c;
        c.contours = std::move(contours);
        session.containers.push_back(c);
    }

    static ResultPlacement At(
        int part, int container, int sheet, double x, double y, double angle = 0, bool mirrored = false)
    {
        ResultPlacement r;
        r.part = part;
        r.container = container;
        r.sheet = sheet;
        r.x = x;
        r.y = y;
        r.angle = angle;
        r.mirrored = mirrored;
        return r;
    }

    FullNestSession session;
};

TEST_F(Checks, CountsOverlapsOnOneSheetAndPartsOutside)
{
    struct Case
    {
        const char* what;
        std::vector<ResultPlacement> placements;
        int problems;
    } cases[] = {
        { "nothing placed", {}, 0 },
        { "a shared edge is no overlap", { At(0, 0, 0, 0, 0), At(1, 0, 0, 10, 0) }, 0 },
        { "overlapping by half", { At(0, 0, 0, 0, 0), At(1, 0, 0, 5, 0) }, 1 },
        { "the same spot on different sheets", { At(0, 0, 0, 0, 0), At(1, 0, 1, 0, 0) }, 0 },
        { "the same spot in different containers", { At(0, 0, 0, 0, 0), At(1, 3, 0, 0, 0) }, 0 },
        { "half outside the container", { At(0, 0, 0, 35, 0) }, 1 },
        { "turned a quarter about its corner: outside to the left", { At(0, 0, 0, 0, 0, 90) }, 1 },
        { "turned and moved back in", { At(0, 0, 0, 10, 0, 90) }, 0 },
        { "mirrored, moved back in", { At(0, 0, 0, 10, 0, 0, true) }, 0 },
        { "exactly filling its container", { At(0, 3, 0, 0, 0) }, 0 },
        { "an outside share of exactly 0.0001", { At(2, 1, 0, 0, 0) }, 0 },
        { "an outside share of 0.0002", { At(2, 2, 0, 0, 0) }, 1 },
        { "both faults at once", { At(0, 0, 0, 35, 0), At(1, 0, 0, 36, 0) }, 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.CheckPlacements(c.placements), c.problems) << c.what;
}

TEST(PlacementRecords, MirroredRecordsMirrorTheReferencePointBeforeTurning)
{
    FullNest::PreparedNest p;
    p.options.scale = 10;
    FullNest::NestPart part;
    part.geometryOwner = 0;
    part.ownerAngle = 30;
    part.ownerOffsetX = 10;
    p.parts.push_back(part);
    p.items.push_back({ 0, 0, 0, -1, -1 });
    p.containers.push_back({});
    struct Case
    {
        bool mirrored;
        double x, y, angle;
    } cases[] = { { true, 0, -1, 120 }, { false, 0, 1, 60 } };
    for (const Case& c : cases) {
        std::vector<ResultPlacement> out;
        p.addResultPlacement(0, 0, 0, 90, c.mirrored, 0, 0, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].x, c.x, 1e-12) << c.mirrored;
        EXPECT_NEAR(out[0].y, c.y, 1e-12) << c.mirrored;
        EXPECT_NEAR(out[0].angle, c.angle, 1e-12) << c.mirrored;
    }
}

TEST(LayoutPicture, DrawsTheContainerAtSixteenHundredPixelsAndMarksProblems)
{
    FullNest::PreparedNest p;
    FullNest::Geometry g;
    FullNest::Orientation o;
    o.contours = { { Rect(0, 0, 100, 100), {} } };
    o.box = FullNest::ContoursBox(o.contours);
    g.orientations.push_back(o);
    p.geometries.push_back(g);
    FullNest::PreparedContainer c;
    c.freeRegion = { { Rect(0, 0, 800, 400), {} } };
    c.box = FullNest::ContoursBox(c.freeRegion);
    p.containers.push_back(c);
    FullNest::Layout layout;
    layout.container = 0;
    layout.placements.push_back({ 0, 0, 0, 0, 0, 0, 0 });
    layout.placements.push_back({ 1, 0, 0, 50, 0, 0, 0 }); // overlaps the first by half
    layout.placements.push_back({ 2, 0, 0, 400, 200, 0, 0 });

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("FullNestOutside.png"));
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("not a picture");
    }
    ASSERT_TRUE(FullNest::DrawLayoutPicture(p, layout, 2, path));
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull()) << "the old file is replaced";
    EXPECT_EQ(picture.width(), 1620);
    EXPECT_EQ(picture.height(), 820);
    // Two pixels per unit, y up: unit (x, y) is pixel (2x + 10, 810 - 2y).
    const auto at = [&](int x, int y) { return QColor(picture.pixel(2 * x + 10, 810 - 2 * y)); };
    EXPECT_EQ(at(75, 50), QColor(220, 0, 0)) << "the overlap";
    EXPECT_EQ(at(600, 300), QColor(204, 224, 255)) << "free container";
    const QColor plain = at(25, 50), highlighted = at(450, 250);
    EXPECT_GT(plain.red(), 200);
    EXPECT_NE(plain, highlighted);
    EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(Qt::white)) << "the margin";

    layout.container = -1;
    EXPECT_FALSE(FullNest::DrawLayoutPicture(p, layout, -1, dir.filePath(QStringLiteral("none.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.png"))));
}

} // namespace
