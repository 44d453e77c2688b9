#include "project/RadialArraySettings.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/tests/ShapeTestSupport.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

Point2 CentreOf(Shape* s)
{
    const Rect2 b = s->GetBounds();
    return Point2(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
}

// Where a point at angle 0 lands after turning by deg degrees with
// x' = cos(a) x + sin(a) y, y' = -sin(a) x + cos(a) y.
Point2 Turned(Point2 p, float deg)
{
    const double a = deg * 0.017453292;
    return Point2(
        float(std::cos(a) * p.x + std::sin(a) * p.y), float(-std::sin(a) * p.x + std::cos(a) * p.y));
}

class RadialArraySettingsTest : public ::testing::Test
{
protected:
    void TearDown() override { theApp.preferences = nullptr; }
    void ExpectCentres(
        RadialArraySettings& r, const std::vector<float>& degrees, Point2 source, Point2 around)
    {
        ASSERT_EQ(r.created.size(), qsizetype(degrees.size()));
        for (size_t i = 0; i < degrees.size(); ++i) {
            const Point2 want = Turned(source - around, degrees[i]) + around;
            const Point2 got = CentreOf(r.created[qsizetype(i)]);
            EXPECT_NEAR(got.x, want.x, 1e-3f) << "copy " << i;
            EXPECT_NEAR(got.y, want.y, 1e-3f) << "copy " << i;
        }
    }
};

TEST_F(RadialArraySettingsTest, DefaultsSkipTheLastPositionOfAFullTurn)
{
    std::unique_ptr<PathShape> square(MakeSquare(10, -1, 2));
    RadialArraySettings r;
    r.sources = { square.get() };
    r.Generate();
    std::vector<float> degrees;
    for (int i = 1; i <= 11; ++i)
        degrees.push_back(30.0f * float(i));
    ExpectCentres(r, degrees, Point2(11, 0), Point2(0, 0));
    // Rotated copies turn with their position: a 90 degree copy of a 2 by 2
    // square stays 2 by 2 but its corner (10, -1) moves to (-1, -10).
    const Rect2 b = r.created[2]->GetBounds();
    EXPECT_NEAR(b.width, 2.0f, 1e-4f);
    EXPECT_NEAR(b.height, 2.0f, 1e-4f);
}

TEST_F(RadialArraySettingsTest, HalfTurnMakesEveryCopyAndUnturnedCopiesKeepTheirShape)
{
    std::unique_ptr<PathShape> bar(MakePolyline({ { 10, 0 }, { 14, 0 }, { 14, 1 }, { 10, 1 } }, true));
    RadialArraySettings r;
    r.sources = { bar.get() };
    r.copies = 4;
    r.endAngle = 180;
    r.rotateCopies = false;
    r.centre = Point2(2, 0.5f);
    r.Generate();
    ExpectCentres(r, { 45, 90, 135, 180 }, Point2(12, 0.5f), Point2(2, 0.5f));
    for (Shape* s : std::as_const(r.created)) {
        EXPECT_NEAR(s->GetBounds().width, 4.0f, 1e-4f);
        EXPECT_NEAR(s->GetBounds().height, 1.0f, 1e-4f);
    }
}

TEST_F(RadialArraySettingsTest, LastSelectedShapeMarksTheCentreOnlyWhenThereAreTwo)
{
    std::unique_ptr<PathShape> square(MakeSquare(10, -1, 2));
    std::unique_ptr<PathShape> pivot(MakeSquare(4, 4, 2));
    RadialArraySettings r;
    r.copies = 4;
    r.lastAsCentre = true;
    r.sources = { square.get(), pivot.get() };
    r.Generate();
    ExpectCentres(r, { 90, 180, 270 }, Point2(11, 0), Point2(5, 5));

    r.DiscardCopies();
    EXPECT_TRUE(r.created.isEmpty());
    r.sources = { square.get() };
    r.centre = Point2(1, 0);
    r.Generate();
    ExpectCentres(r, { 90, 180, 270 }, Point2(11, 0), Point2(1, 0));
}

TEST_F(RadialArraySettingsTest, OneMirroredAxisTurnsTheOtherWay)
{
    Preferences prefs;
    theApp.preferences = &prefs;
    std::unique_ptr<PathShape> square(MakeSquare(10, -1, 2));
    RadialArraySettings r;
    r.copies = 4;
    r.sources = { square.get() };
    prefs.mirrorX = true;
    r.Generate();
    ExpectCentres(r, { -90, -180, -270 }, Point2(11, 0), Point2(0, 0));
    r.DiscardCopies();
    prefs.mirrorY = true; // both mirrored: the usual direction again
    r.Generate();
    ExpectCentres(r, { 90, 180, 270 }, Point2(11, 0), Point2(0, 0));
}

TEST_F(RadialArraySettingsTest, NoPositionsMakeNoCopies)
{
    std::unique_ptr<PathShape> square(MakeSquare(10, -1, 2));
    RadialArraySettings r;
    r.sources = { square.get() };
    for (int n : { 0, -3 }) {
        r.copies = n;
        r.Generate();
        EXPECT_TRUE(r.created.isEmpty());
    }
    r.copies = 1; // a full turn of one position is only the source itself
    r.Generate();
    EXPECT_TRUE(r.created.isEmpty());
}

TEST_F(RadialArraySettingsTest, GroupsAreCopiedWhole)
{
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(10, -1, 2), false);
    group->AddChild(MakeSquare(13, -1, 2), false);
    std::unique_ptr<Shape> owner(group);
    RadialArraySettings r;
    r.copies = 2;
    r.sources = { group };
    r.Generate();
    ASSERT_EQ(r.created.size(), 1);
    ASSERT_EQ(r.created[0]->GetType(), ShapeType::Group);
    const Point2 c = CentreOf(r.created[0]);
    EXPECT_NEAR(c.x, -12.5f, 1e-3f);
    EXPECT_NEAR(c.y, 0.0f, 1e-3f);
}

} // namespace
