// No cutting move of a profile or a pocket, chords between vertices
// included, comes nearer the part than the tool's radius: round corners are
// flattened on the far side of the true offset.
#include "PocketRegionCheck.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/trochoid/TrochoidState.h"
#include "core/CutRegistry.h"

#include <cmath>

using namespace pocketcheck;

namespace {

constexpr double Clearance = 1e-4;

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

// An outside profile (or inside, side 1) with a plunge entry, 2 mm deep in
// 1 mm passes; with trochoidal loops 1 mm across when asked.
double ProfileIntrusion(
    const Polygon& part, float mill, QString& where, bool trochoidal = false, int side = 2)
{
    Cut_Profile op;
    op.whichSide = side;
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
    if (side == 1) {
        Layout inside;
        inside.outline = part;
        return WorstIntrusion(*info, inside, mill / 2.0, where);
    }
    return WorstIntrusion(*info, AroundPart(part), mill / 2.0, where);
}

// A pocket, 2 mm deep in 1 mm levels with a plunge entry: rings or raster
// lines and the links between them. Offset with the outline pass first
// unless told otherwise.
double PocketIntrusion(const Layout& l, float mill, float stepOver, QString& where, int method = 0,
    int outlinePass = 1, float rasterAngle = 0.0f)
{
    auto op = MakePocketOp<Cut_Pocket>(mill, stepOver);
    op->pocketMethod = method;
    op->outlinePass = outlinePass;
    op->rasterAngle = rasterAngle;
    auto info = MakePocketInfo(op.get(), ShapesOf(l));
    CutBuilder builder;
    builder.GeneratePocketOp(info, false, nullptr);
    EXPECT_FALSE(CuttingMoves(*info).isEmpty());
    return WorstIntrusion(*info, l, mill / 2.0, where);
}

double PocketIntrusion(const Polygon& outline, float mill, float stepOver, QString& where)
{
    Layout l;
    l.outline = outline;
    return PocketIntrusion(l, mill, stepOver, where);
}

// The rest pocket a mill leaves after one `larger` across, over the cleared
// area, 2 mm deep in 1 mm levels.
double RestPocketIntrusion(const Layout& l, float larger, float mill, int method, QString& where)
{
    auto before = MakePocketOp<Cut_Pocket>(larger, larger * 0.4f);
    auto rest = MakePocketOp<Cut_RestPocket>(mill, mill * 0.4f);
    rest->SetPrevLink(before.get());
    rest->pocketMethod = method;
    rest->useClearedPocket = true;
    auto info = MakePocketInfo(rest.get(), ShapesOf(l));
    CutBuilder builder;
    builder.GenerateRestPocketOp(info);
    rest->SetPrevLink(nullptr);
    EXPECT_FALSE(CuttingMoves(*info).isEmpty());
    return WorstIntrusion(*info, l, mill / 2.0, where);
}

// A circle of the given radius as a polygon of n corners, each turning by
// 360 / n degrees: almost straight when n is large.
Polygon Circle(float radius, int n)
{
    Polygon p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        p.pts.append(Point2(float(radius * std::cos(a)), float(radius * std::sin(a))));
    }
    return p;
}

// A wavy outline whose corners turn by a fraction of a degree, the one way
// and the other.
Polygon Wavy(int n)
{
    Polygon p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = 20.0 + 1.5 * std::sin(7.0 * a) + 0.4 * std::sin(23.0 * a);
        p.pts.append(Point2(float(r * std::cos(a)), float(r * std::sin(a))));
    }
    return p;
}

// Small islands round the origin, each `size` across, turned differently.
QList<Polygon> Islands(float size)
{
    QList<Polygon> out;
    for (int k = 0; k < 3; ++k) {
        const double cx = 7.0 * std::cos(2.1 * k), cy = 7.0 * std::sin(2.1 * k);
        Polygon island;
        const int sides = 3 + 2 * k;
        for (int i = 0; i < sides; ++i) {
            const double a = 0.4 * k + 2.0 * M_PI * i / sides;
            island.pts.append(Point2(float(cx + size / 2 * std::cos(a)), float(cy + size / 2 * std::sin(a))));
        }
        out.append(island);
    }
    return out;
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
    const Polygon round
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/profile-round-corner-clearance.txt")).value(0);
    ASSERT_EQ(round.pts.size(), 20);
    QString where;
    EXPECT_LE(ProfileIntrusion(round, 1.0f, where), Clearance) << where.toStdString();

    const Polygon concave
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/pocket-offset-concave-chord-0.013.txt")).value(0);
    ASSERT_EQ(concave.pts.size(), 18);
    EXPECT_LE(PocketIntrusion(concave, 6.0f, 2.4f, where), Clearance) << where.toStdString();
}

// The pocket case files whose faults were a cut left in a corner, a link
// through a ring's corner and a raster round an island: each as read from
// its file, held to the tool radius like the others.
TEST(ToolClearance, ThePocketCaseFilesKeepTheToolRadius)
{
    const struct
    {
        const char* file;
        float mill;
        float stepOver;
        int method;
        int outlinePass;
        float angle;
    } cases[] = {
        { "pocket-obtuse-corner-uncut.txt", 1.0f, 0.2f, 0, 0, 0 },
        { "pocket-link-cuts-ring-corner.txt", 6.0f, 3.0f, 0, 1, 0 },
        { "pocket-raster-island-one-line.txt", 3.175f, 1.5875f, 1, 0, 0 },
        { "pocket-raster-island-one-line.txt", 3.175f, 1.5875f, 1, 0, 45 },
        { "pocket-raster-island-one-line.txt", 3.175f, 1.5875f, 1, 0, 90 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " at " << c.angle);
        const Layout layout = ReadCaseLayout(QStringLiteral(QM_TEST_DATA_DIR "/") + QLatin1String(c.file));
        ASSERT_GE(layout.outline.pts.size(), 3);
        QString where;
        EXPECT_LE(
            PocketIntrusion(layout, c.mill, c.stepOver, where, c.method, c.outlinePass, c.angle), Clearance)
            << where.toStdString();
    }
}

TEST(ToolClearance, TrochoidalLoopsRoundCornersKeepTheToolRadius)
{
    for (const double angle : { 30.0, 90.0, 150.0 }) {
        SCOPED_TRACE(testing::Message() << "corner " << angle << " degrees");
        QString where;
        EXPECT_LE(ProfileIntrusion(Wedge(angle), 3.175f, where, true), Clearance) << where.toStdString();
    }
}

// The chords of offset rings leaving a round corner, raster line ends, and
// the rings of rest pockets with and without islands.
TEST(ToolClearance, ChordsOfPocketsAndRestPocketsKeepTheToolRadius)
{
    Layout chord;
    chord.outline
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/pocket-offset-chord-0.0016.txt")).value(0);
    ASSERT_EQ(chord.outline.pts.size(), 20);
    Layout star;
    star.outline.pts = { Point2(0, -18), Point2(5, -6), Point2(18, -5), Point2(7, 3), Point2(11, 16),
        Point2(0, 8), Point2(-11, 16), Point2(-7, 3), Point2(-18, -5), Point2(-5, -6) };
    Layout round;
    round.outline = Wavy(240);
    Layout withIslands = round;
    withIslands.islands = Islands(4.0f);

    struct Case
    {
        const char* name;
        const Layout* layout;
        float mill;
        float stepOver;
        int method;
        int outlinePass;
        float angle;
    };
    const Case pockets[] = {
        { "chord case, offset, no outline pass", &chord, 1.0f, 0.9f, 0, 0, 0 },
        { "chord case, offset, outline pass first", &chord, 1.0f, 0.9f, 0, 1, 0 },
        { "chord case, raster at 0", &chord, 1.0f, 0.9f, 1, 0, 0 },
        { "chord case, raster at 37", &chord, 1.0f, 0.45f, 1, 0, 37 },
        { "star, raster at 90", &star, 3.175f, 1.5f, 1, 0, 90 },
        { "star, raster at 13 with outline pass", &star, 3.175f, 1.5f, 1, 2, 13 },
        { "wavy, offset", &round, 6.0f, 2.4f, 0, 0, 0 },
        { "wavy, raster at 61", &round, 1.0f, 0.6f, 1, 0, 61 },
        { "wavy with islands, offset", &withIslands, 1.0f, 0.9f, 0, 0, 0 },
        { "wavy with islands, raster at 45", &withIslands, 3.175f, 2.5f, 1, 0, 45 },
    };
    for (const Case& c : pockets) {
        SCOPED_TRACE(c.name);
        QString where;
        EXPECT_LE(PocketIntrusion(*c.layout, c.mill, c.stepOver, where, c.method, c.outlinePass, c.angle),
            Clearance)
            << where.toStdString();
    }

    struct Rest
    {
        const char* name;
        const Layout* layout;
        float larger;
        float mill;
        int method;
    };
    const Rest rests[] = {
        { "star after 6 mm, offset", &star, 6.0f, 1.0f, 0 },
        { "star after 12 mm, raster", &star, 12.0f, 3.175f, 1 },
        { "wavy with islands after 6 mm, offset", &withIslands, 6.0f, 1.0f, 0 },
        { "wavy with islands after 9.5 mm, offset", &withIslands, 9.5f, 3.175f, 0 },
        { "wavy with islands after 6 mm, raster", &withIslands, 6.0f, 1.0f, 1 },
    };
    for (const Rest& c : rests) {
        SCOPED_TRACE(c.name);
        QString where;
        EXPECT_LE(RestPocketIntrusion(*c.layout, c.larger, c.mill, c.method, where), Clearance)
            << where.toStdString();
    }
}

// Outlines whose corners are almost straight: the profile's chords past them
// stay outside the radius, inside and outside the part.
TEST(ToolClearance, ProfileChordsNearAlmostStraightCornersKeepTheToolRadius)
{
    const struct
    {
        const char* name;
        Polygon part;
    } parts[] = {
        { "circle of 90 corners", Circle(15.0f, 90) },
        { "circle of 720 corners", Circle(15.0f, 720) },
        { "wavy outline of 2000 corners", Wavy(2000) },
    };
    for (const auto& p : parts) {
        for (const float mill : { 1.0f, 3.175f, 6.0f }) {
            for (const int side : { 1, 2 }) {
                SCOPED_TRACE(testing::Message()
                    << p.name << ", mill " << mill << (side == 1 ? " inside" : " outside"));
                QString where;
                EXPECT_LE(ProfileIntrusion(p.part, mill, where, false, side), Clearance)
                    << where.toStdString();
            }
        }
    }
}

// The outlines whose moves past a corner that turns by a fraction of a
// degree between long edges came inside the radius: an outside profile with
// every entry, and a raster pocket whose outline pass comes after the rows,
// ramped in. Built through a whole job, whose copy of the drawn outline once
// left such a corner out.
TEST(ToolClearance, MovesPastTheAlmostStraightCornersOfTheCaseFilesKeepTheToolRadius)
{
    const Polygon profile
        = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/profile-outside-chord-0.00033.txt")).value(0);
    ASSERT_EQ(profile.pts.size(), 11);
    Layout pocket;
    pocket.outline = ReadCaseRings(QStringLiteral(QM_TEST_DATA_DIR "/pocket-raster-end-0.0005.txt")).value(0);
    ASSERT_EQ(pocket.outline.pts.size(), 11);

    const struct
    {
        const char* name;
        bool isPocket;
        int entry;
        int outlinePass;
    } cases[] = {
        { "outside profile, plunge", false, 0, 0 },
        { "outside profile, ramp", false, 1, 0 },
        { "outside profile, spiral", false, 2, 0 },
        { "raster pocket at 37, outline after, ramp", true, 1, 2 },
        { "raster pocket at 37, outline after, plunge", true, 0, 2 },
        { "raster pocket at 37, outline first, ramp", true, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Shape> drawn(MakePolyline(c.isPocket ? pocket.outline.pts : profile.pts, true));
        CutRegistry registry;
        CNCProjectSetup setup;
        setup.MaxDepth = 50.0f;
        CutBuilder builder;
        CutSetting* op = nullptr;
        float mill = 1.0f;
        if (c.isPocket) {
            mill = 3.175f;
            auto* pocketOp = MakePocketOp<Cut_Pocket>(mill, 1.5875f).release();
            pocketOp->pocketMethod = 1;
            pocketOp->rasterAngle = 37.0f;
            pocketOp->outlinePass = c.outlinePass;
            pocketOp->cutEntryType = c.entry;
            pocketOp->rampAngle = 10.0f;
            op = pocketOp;
        } else {
            auto* profileOp = new Cut_Profile;
            profileOp->whichSide = 2;
            profileOp->ToolDef.type = ToolKind_EndMill;
            profileOp->ToolDef.diameter = mill;
            profileOp->startDepth = 0;
            profileOp->finalDepth = 2;
            profileOp->passDepth = 1;
            profileOp->cutEntryType = c.entry;
            profileOp->rampAngle = 10.0f;
            profileOp->feedRate = 10;
            profileOp->plungeRate = 2;
            profileOp->rampRate = 3;
            profileOp->spindleSpeed = 1000;
            op = profileOp;
        }
        registry.AddCut(op);
        registry.AssignShapes({ drawn.get() }, op);
        builder.Build(&registry, Point2(0, 0), &setup, nullptr, nullptr);
        std::shared_ptr<OP_INFO> info;
        for (const auto& r : builder.results)
            if (r->operation == op) info = r;
        ASSERT_TRUE(info);
        ASSERT_GT(CuttingMoves(*info).size(), 20);
        QString where;
        const double intrusion = c.isPocket ? WorstIntrusion(*info, pocket, mill / 2.0, where)
                                            : WorstIntrusion(*info, AroundPart(profile), mill / 2.0, where);
        EXPECT_LE(intrusion, Clearance) << where.toStdString();
    }
}
