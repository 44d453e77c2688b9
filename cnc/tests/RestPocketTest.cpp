#include "PocketTestSupport.h"

#include "cnc/Cut_Profile.h"
#include "cnc/builder/ClearanceGuard.h"

#include <algorithm>

namespace {

// A 40 by 40 pocket whose rest pocket follows a pocket with a 6 mm tool.
class RestPocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        before = MakePocketOp<Cut_Pocket>(6.0f, 2.4f);
        rest = MakePocketOp<Cut_RestPocket>(3.0f, 1.2f);
        rest->clearDiameter = 1.0f;
    }

    std::shared_ptr<OP_INFO> Run(const QList<Shape*>& shapes = { MakeRectangle(0, 0, 40, 40) })
    {
        auto info = MakePocketInfo(rest.get(), shapes);
        builder.GenerateRestPocketOp(info);
        return info;
    }

    // How far a point lies from the nearest corner of the pocket, along the
    // farther of the two axes.
    static float FromCorner(const ToolpathVert& v)
    {
        const float dx = std::min(v.x, 40.0f - v.x), dy = std::min(v.y, 40.0f - v.y);
        return std::max(dx, dy);
    }

    std::unique_ptr<Cut_Pocket> before;
    std::unique_ptr<Cut_RestPocket> rest;
    CutBuilder builder;
};

} // namespace

TEST_F(RestPocket, BehindALargerToolOnlyTheCornersAreCut)
{
    rest->SetPrevLink(before.get());
    auto info = Run();
    rest->SetPrevLink(nullptr);
    EXPECT_EQ(rest->clearDiameter, 6.0f);
    const QList<Move> cuts = CuttingMoves(*info);
    ASSERT_FALSE(cuts.isEmpty());
    QList<int> perCorner(4, 0);
    for (const Move& m : cuts) {
        for (const ToolpathVert& v : { m.from, m.to }) {
            // The corner a 6 mm tool leaves, grown by the 3 mm tool, less its radius.
            EXPECT_LT(FromCorner(v), 5.0f) << v.x << "," << v.y;
            perCorner[(v.x > 20 ? 1 : 0) + (v.y > 20 ? 2 : 0)]++;
        }
    }
    for (int n : perCorner)
        EXPECT_GT(n, 0);
    EXPECT_TRUE(rest->messages.warnings.isEmpty());
}

TEST_F(RestPocket, BehindAnythingButAPocketNothingIsCut)
{
    Cut_Profile profile;
    rest->SetPrevLink(&profile);
    auto info = Run();
    rest->SetPrevLink(nullptr);
    EXPECT_TRUE(info->toolpaths.isEmpty());
    EXPECT_TRUE(rest->messages.warnings.isEmpty());
    EXPECT_EQ(rest->clearDiameter, 1.0f);
}

TEST_F(RestPocket, EntriesComeThroughTheClearedAirOnlyBehindAPocket)
{
    // Only an entry through cleared air comes down rapidly to just above the
    // level; a plunge entry slows down above the material top.
    const auto rapidsIntoThePocket = [](const OP_INFO& info) {
        int n = 0;
        for (const Move& m : Moves(info))
            if (m.to.feed == 0.0f && m.to.z < m.from.z && m.to.z < 0.99f && m.from.x == m.to.x) ++n;
        return n;
    };
    rest->clearDiameter = 6.0f;
    rest->useClearedPocket = true;
    auto alone = Run();
    EXPECT_FALSE(alone->toolpaths.isEmpty());
    EXPECT_EQ(rapidsIntoThePocket(*alone), 0)
        << "without the pocket before, there is no cleared area to enter through";

    rest->SetPrevLink(before.get());
    auto behind = Run();
    rest->SetPrevLink(nullptr);
    EXPECT_GT(rapidsIntoThePocket(*behind), 0);

    rest->useClearedPocket = false;
    rest->SetPrevLink(before.get());
    auto notUsed = Run();
    rest->SetPrevLink(nullptr);
    EXPECT_EQ(rapidsIntoThePocket(*notUsed), 0);
}

TEST_F(RestPocket, StockLeftOnTheWallsIsCutAlongThem)
{
    rest->SetPrevLink(before.get());
    for (float leave : { 0.0f, 0.5f }) {
        SCOPED_TRACE(leave);
        rest->stockToLeave = leave;
        auto info = Run();
        bool midWall = false, middle = false;
        for (const Move& m : CuttingMoves(*info)) {
            // Along the bottom wall past its middle.
            midWall = midWall
                || (m.to.y < 3.0f && std::min(m.from.x, m.to.x) < 20.0f
                    && std::max(m.from.x, m.to.x) > 20.0f);
            // Anywhere in the middle of the pocket, which the larger tool cleared.
            middle = middle || std::min({ m.to.x, m.to.y, 40.0f - m.to.x, 40.0f - m.to.y }) > 6.0f;
            EXPECT_GE(std::min({ m.to.x, m.to.y, 40.0f - m.to.x, 40.0f - m.to.y }), 1.5f - 1e-3f)
                << "its own offset leaves no stock";
        }
        EXPECT_EQ(midWall, leave > 0.0f);
        EXPECT_FALSE(middle);
    }
    rest->SetPrevLink(nullptr);
}

TEST_F(RestPocket, ARasterRestPocketCutsThePocketOutlineAfterItsRegions)
{
    rest->SetPrevLink(before.get());
    rest->pocketMethod = 1;
    rest->outlinePass = 2;
    auto info = Run();
    rest->SetPrevLink(nullptr);
    // The outline: the whole pocket wall at the tool radius and the guard
    // beyond it, at every level.
    const float near = 1.5f + ClearanceGuard, far = 40.0f - near;
    const auto onWall = [&](const Move& m) {
        return m.from.z == m.to.z && m.to.feed == 10.0f
            && ((m.from.x == m.to.x && (m.to.x == near || m.to.x == far) && std::fabs(m.to.y - m.from.y) > 30)
                || (m.from.y == m.to.y && (m.to.y == near || m.to.y == far)
                    && std::fabs(m.to.x - m.from.x) > 30));
    };
    const QList<Move> cuts = CuttingMoves(*info);
    qsizetype firstWall = -1, wallMoves = 0;
    for (qsizetype i = 0; i < cuts.size(); ++i)
        if (onWall(cuts[i])) {
            if (firstWall < 0) firstWall = i;
            ++wallMoves;
        }
    ASSERT_GT(firstWall, 0) << "the corners come first";
    EXPECT_EQ(wallMoves, 8) << "four sides at each of the two levels";
    for (qsizetype i = firstWall; i < cuts.size(); ++i)
        EXPECT_GT(std::max(FromCorner(cuts[i].to), FromCorner(cuts[i].from)), 1.0f);
    EXPECT_EQ(AllPoints(*info).last().z, 20.0f) << "it ends at the safe height";

    rest->pocketMethod = 0;
    rest->SetPrevLink(before.get());
    auto offset = Run();
    rest->SetPrevLink(nullptr);
    for (const Move& m : CuttingMoves(*offset))
        EXPECT_FALSE(onWall(m)) << "the offset method has no separate outline";
}
