// No cutting move of a profile or a pocket, chords between vertices
// included, comes nearer the part than the tool's radius: round corners are
// flattened on the far side of the true offset.
#include "PocketRegionCheck.h"

#include "cnc/Cut_Profile.h"
#include "cnc/trochoid/TrochoidState.h"

#include <QFile>
#include <QTextStream>

#include <cmath>

using namespace pocketcheck;

namespace {

constexpr double Clearance = 1e-4;

// "ring N" or "outer N", then N corners "x y" in mm.
Polygon ReadRing(const QString& path)
{
    Polygon ring;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ring;
    QTextStream in(&file);
    QString kind;
    int n = 0;
    in >> kind >> n;
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        in >> x >> y;
        ring.pts.append(Point2(float(x), float(y)));
    }
    return ring;
}

// A triangle whose corner at the origin has the given angle (degrees).
Polygon Wedge(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return Polygon { { Point2(0, 0), Point2(20, 0),
        Point2(float(20 * std::cos(a)), float(20 * std::sin(a))) } };
}

// A square with a notch cut down from its top edge whose tip, a corner
// pointing into the pocket, opens at the given angle (degrees).
Polygon Notched(double degrees)
{
    const float w = 3.0f;
    const float h = float(w / std::tan(degrees * M_PI / 360.0));
    return Polygon { { Point2(-20, -20), Point2(20, -20), Point2(20, 20), Point2(w, 20), Point2(0, 20 - h),
        Point2(-w, 20), Point2(-20, 20) } };
}

// The part seen from an outside profile: a wall far round it, the part an island.
Layout AroundPart(const Polygon& part)
{
    Layout l;
    l.outline.pts = { Point2(-1000, -1000), Point2(1000, -1000), Point2(1000, 1000), Point2(-1000, 1000) };
    l.islands = { part };
    return l;
}

// An outside profile with a plunge entry, 2 mm deep in 1 mm passes; with
// trochoidal loops 1 mm across when asked.
double ProfileIntrusion(const Polygon& part, float mill, QString& where, bool trochoidal = false)
{
    Cut_Profile op;
    op.whichSide = 2;
    op.ToolDef.type = ToolKind_EndMill;
    op.ToolDef.diameter = mill;
    op.startDepth = 0;
    op.finalDepth = 2;
    op.passDepth = 1;
    op.cutDirection = 0;
    op.cutEntryType = 0;
    op.feedRate = 10;
    op.plungeRate = 2;
    op.rampRate = 3;
    op.spindleSpeed = 1000;
    op.stockToLeave = 0;
    op.reliefPass = false;
    op.tabs = CNCTabs {};
    op.useTrochoidal = trochoidal;
    op.trochoidDiameter = 1.0f;
    op.trochoidStepSize = 0.5f;
    op.halfCircle = true;
    auto info = MakePocketInfo(&op, { MakePolyline(part.pts, true) });
    CutBuilder builder;
    if (trochoidal) {
        builder.GenerateTrochoidalProfileOp(info);
        Trochoid() = TrochoidState {};
    } else {
        builder.GenerateProfileOp(info, false);
    }
    EXPECT_FALSE(CuttingMoves(*info).isEmpty());
    return WorstIntrusion(*info, AroundPart(part), mill / 2.0, where);
}

// An offset pocket, outline pass first, 2 mm deep in 1 mm levels: rings and
// the links between them.
double PocketIntrusion(const Polygon& outline, float mill, float stepOver, QString& where)
{
    auto op = MakePocketOp<Cut_Pocket>(mill, stepOver);
    op->pocketMethod = 0;
    op->outlinePass = 1;
    auto info = MakePocketInfo(op.get(), { MakePolyline(outline.pts, true) });
    CutBuilder builder;
    builder.GeneratePocketOp(info, false, nullptr);
    EXPECT_FALSE(CuttingMoves(*info).isEmpty());
    Layout l;
    l.outline = outline;
    return WorstIntrusion(*info, l, mill / 2.0, where);
}

} // namespace

TEST(ToolClearance, RoundCornersOfProfilesAndPocketsKeepTheToolRadius)
{
    for (const double angle : { 30.0, 60.0, 90.0, 120.0, 150.0, 170.0 }) {
        for (const float mill : { 1.0f, 3.175f, 6.0f }) {
            SCOPED_TRACE(testing::Message() << "corner " << angle << " degrees, mill " << mill);
            QString where;
            EXPECT_LE(ProfileIntrusion(Wedge(angle), mill, where), Clearance)
                << "profile " << where.toStdString();
            EXPECT_LE(PocketIntrusion(Notched(angle), mill, mill * 0.5f, where), Clearance)
                << "pocket " << where.toStdString();
        }
    }
}

TEST(ToolClearance, TheOutlinesThatCameTooCloseKeepTheToolRadius)
{
    const Polygon round = ReadRing(QStringLiteral(QM_TEST_DATA_DIR "/profile-round-corner-clearance.txt"));
    ASSERT_EQ(round.pts.size(), 20);
    QString where;
    EXPECT_LE(ProfileIntrusion(round, 1.0f, where), Clearance) << where.toStdString();

    const Polygon concave
        = ReadRing(QStringLiteral(QM_TEST_DATA_DIR "/pocket-offset-concave-chord-0.013.txt"));
    ASSERT_EQ(concave.pts.size(), 18);
    EXPECT_LE(PocketIntrusion(concave, 6.0f, 2.4f, where), Clearance) << where.toStdString();
}

TEST(ToolClearance, TrochoidalLoopsRoundCornersKeepTheToolRadius)
{
    for (const double angle : { 30.0, 90.0, 150.0 }) {
        SCOPED_TRACE(testing::Message() << "corner " << angle << " degrees");
        QString where;
        EXPECT_LE(ProfileIntrusion(Wedge(angle), 3.175f, where, true), Clearance) << where.toStdString();
    }
}
