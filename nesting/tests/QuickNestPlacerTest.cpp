// The Quick Nest placer: the guillotine packer's choices and the search of
// the smallest bin, on boxes made here (no shapes involved).

#include "nesting/NestOptimizer.h"
#include "nesting/RectPacker.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <random>
#include <thread>

namespace {

using Size = NestOptimizer::Size;

NestItem Box(float w, float h)
{
    NestItem item;
    item.input = PackRect { w, h, 0.0f, 0.0f, false };
    item.placed = item.input;
    return item;
}

QList<NestItem> Boxes(std::initializer_list<Size> sizes)
{
    QList<NestItem> items;
    for (const Size& s : sizes)
        items.append(Box(s.width, s.height));
    return items;
}

// Placed boxes lie inside the extent returned, which lies inside the bin, and
// never overlap.
void ExpectSoundLayout(const QList<NestItem>& items, Size used, Size bin)
{
    EXPECT_LE(used.width, bin.width);
    EXPECT_LE(used.height, bin.height);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PackRect& a = items[i].placed;
        if (!items[i].isPlaced) continue;
        EXPECT_GE(a.x, 0.0f);
        EXPECT_GE(a.y, 0.0f);
        EXPECT_LE(a.x + a.width, used.width);
        EXPECT_LE(a.y + a.height, used.height);
        const float w = a.rotated ? items[i].input.height : items[i].input.width;
        EXPECT_EQ(a.width, w) << "a turned box has its sides exchanged";
        for (qsizetype j = i + 1; j < items.size(); ++j) {
            const PackRect& b = items[j].placed;
            if (!items[j].isPlaced) continue;
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y
                || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "boxes " << i << " and " << j << " overlap";
        }
    }
}

} // namespace

TEST(RectPacker, ChoosesTheFreeRectangleAndTheTurn)
{
    struct Case
    {
        const char* what;
        bool allowRotation;
        Size box;
        bool placed;
        bool rotated;
    };
    // A 10 x 4 bin.
    const Case cases[] = {
        { "fits only turned, rotation on", true, { 3, 8 }, true, true },
        { "fits only turned, rotation off", false, { 3, 8 }, false, false },
        // Unturned 2 x 4 leaves one rectangle; turned 4 x 2 leaves two.
        { "the turn would cut more", true, { 2, 4 }, true, false },
        // Unturned 4 x 3 leaves two rectangles; turned 3 x 4 leaves one.
        { "the turn cuts fewer", true, { 4, 3 }, true, true },
        { "too large either way", true, { 11, 5 }, false, false },
    };
    for (const Case& c : cases) {
        RectPacker packer;
        packer.allowRotation = c.allowRotation;
        packer.Reset(10, 4);
        const PackPlacement at = packer.Insert(c.box.width, c.box.height);
        EXPECT_EQ(at.placed, c.placed) << c.what;
        EXPECT_EQ(at.rotated, c.rotated) << c.what;
        if (!at.placed) {
            EXPECT_EQ(packer.freeRects.size(), 1) << c.what << ": nothing changes";
        }
    }
}

TEST(RectPacker, EqualCutCountsKeepTheBoxUnturned)
{
    // 4 x 6 and 6 x 4 both leave two rectangles of a 10 x 10 bin.
    RectPacker packer;
    packer.allowRotation = true;
    packer.Reset(10, 10);
    const PackPlacement at = packer.Insert(4, 6);
    EXPECT_TRUE(at.placed);
    EXPECT_FALSE(at.rotated);
    EXPECT_EQ(at.width, 4.0f);
}

TEST(RectPacker, TriesTheNewestFreeRectanglesFirst)
{
    RectPacker packer;
    packer.Reset(10, 10);
    // 4 x 2 in 10 x 10: the full-width strip above (10 x 8 at (0, 2)), then
    // the piece to its right (6 x 2 at (4, 0)).
    ASSERT_TRUE(packer.Insert(4, 2).placed);
    ASSERT_EQ(packer.freeRects.size(), 2);
    EXPECT_EQ(packer.freeRects[1], (PackRect { 6, 2, 4, 0, false }));
    const PackPlacement next = packer.Insert(1, 1);
    EXPECT_EQ(next.x, 4.0f);
    EXPECT_EQ(next.y, 0.0f);
    EXPECT_EQ(packer.usedWidth, 5.0f);
    EXPECT_EQ(packer.usedHeight, 2.0f);
}

TEST(NestOptimizer, PlacesAndReportsTheExtent)
{
    struct Case
    {
        const char* what;
        QList<NestItem> items;
        Size bin;
        bool allowRotation;
        Size used;
        int placed;
    };
    const QList<Case> cases = {
        { "a box the size of the bin", Boxes({ { 10, 5 } }), { 10, 5 }, true, { 10, 5 }, 1 },
        { "fits only turned", Boxes({ { 4, 9 } }), { 10, 5 }, true, { 9, 4 }, 1 },
        { "fits only turned, rotation off", Boxes({ { 4, 9 } }), { 10, 5 }, false, { 0, 0 }, 0 },
        { "more boxes than fit", Boxes({ { 6, 5 }, { 6, 5 }, { 6, 5 } }), { 12, 5 }, false, { 12, 5 }, 2 },
        { "no items", {}, { 10, 10 }, true, { 0, 0 }, 0 },
        { "items without extent", Boxes({ { 0, 0 }, { 0, 0 } }), { 10, 10 }, true, { 0, 0 }, 0 },
    };
    for (Case c : cases) {
        const Size used = NestOptimizer::Execute(c.items, c.bin, c.allowRotation);
        EXPECT_EQ(used.width, c.used.width) << c.what;
        EXPECT_EQ(used.height, c.used.height) << c.what;
        int placed = 0;
        for (const NestItem& item : std::as_const(c.items)) {
            if (item.isPlaced) {
                ++placed;
                continue;
            }
            EXPECT_EQ(item.placed, PackRect {}) << c.what << ": a box left over has a zero box";
        }
        EXPECT_EQ(placed, c.placed) << c.what;
        ExpectSoundLayout(c.items, used, c.bin);
    }
}

TEST(NestOptimizer, ABoxTheSizeOfTheBinGoesToTheOrigin)
{
    QList<NestItem> items = Boxes({ { 10, 5 } });
    items[0].input.x = 40; // its position before nesting does not matter
    NestOptimizer::Execute(items, { 10, 5 }, true);
    EXPECT_TRUE(items[0].isPlaced);
    EXPECT_EQ(items[0].placed, (PackRect { 10, 5, 0, 0, false }));
}

TEST(NestOptimizer, TheFirstSearchStepIsAQuarterOfTheSideEvenBelowOne)
{
    // Width search of a 2 x 1 bin for a 1.2 x 1 box: from 1 by 0.5 to 1.5,
    // then by steps of 1 the search settles on 1.5; a first step of 1 would
    // have settled on 2, the bin itself.
    QList<NestItem> items = Boxes({ { 1.2f, 1 } });
    const QList<NestItem*> order = { &items[0] };
    RectPacker packer;
    Size size;
    ASSERT_TRUE(NestOptimizer::ShrinkBin(packer, order, { 2, 1 }, 1, size));
    EXPECT_EQ(size.width, 1.5f);
    EXPECT_EQ(size.height, 1.0f);
}

TEST(NestOptimizer, RandomSetsGiveSoundLayoutsInSquareAndLongBins)
{
    // In long bins the search shrinking both sides keeps their difference
    // and bounds only the area, so its trials reach beyond the shorter side.
    const Size bins[] = { { 120, 80 }, { 14, 10 }, { 100, 10 }, { 10, 100 }, { 37, 11 } };
    std::mt19937 random(7);
    for (const Size& bin : bins) {
        const float shorter = std::min(bin.width, bin.height);
        std::uniform_real_distribution<float> side(shorter * 0.05f, shorter * 0.95f);
        for (int round = 0; round < 40; ++round) {
            QList<NestItem> items;
            const int n = 1 + round % 12;
            for (int i = 0; i < n; ++i)
                items.append(Box(side(random), side(random)));
            const Size used = NestOptimizer::Execute(items, bin, round % 2 == 0);
            SCOPED_TRACE(
                testing::Message() << "bin " << bin.width << " x " << bin.height << ", round " << round);
            ExpectSoundLayout(items, used, bin);
        }
    }
}

TEST(NestOptimizer, CallsOnTwoThreadsDoNotDisturbEachOther)
{
    auto makeSet = [](unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> side(1.0f, 20.0f);
        QList<NestItem> items;
        for (int i = 0; i < 60; ++i)
            items.append(Box(side(random), side(random)));
        return items;
    };
    QList<NestItem> alone1 = makeSet(1), alone2 = makeSet(2);
    const Size expected1 = NestOptimizer::Execute(alone1, { 100, 100 }, true);
    const Size expected2 = NestOptimizer::Execute(alone2, { 80, 140 }, false);
    QList<NestItem> together1 = makeSet(1), together2 = makeSet(2);
    Size got1, got2;
    std::thread first([&] { got1 = NestOptimizer::Execute(together1, { 100, 100 }, true); });
    std::thread second([&] { got2 = NestOptimizer::Execute(together2, { 80, 140 }, false); });
    first.join();
    second.join();
    EXPECT_EQ(got1.width, expected1.width);
    EXPECT_EQ(got1.height, expected1.height);
    EXPECT_EQ(got2.width, expected2.width);
    EXPECT_EQ(got2.height, expected2.height);
    for (qsizetype i = 0; i < alone1.size(); ++i)
        EXPECT_EQ(together1[i].placed, alone1[i].placed);
    for (qsizetype i = 0; i < alone2.size(); ++i)
        EXPECT_EQ(together2[i].placed, alone2[i].placed);
}

// Boxes whose sides add up to the bin's a float step over it fill it: a box
// at most its tolerance longer than a free rectangle reaching the bin's
// edge fills that rectangle and stands out of the bin by as much; one
// twice as long does not, and neither does one against a rectangle that
// ends inside the bin.
TEST(RectPacker, ABoxATolerancePastTheBinsEdgeFillsTheLastRectangle)
{
    const float bin = 1219.19995f, low = 927.09998f, tolerance = 2.44e-4f;
    const float over = bin - low + 3.05e-5f; // a quarter step over at 1219
    struct Case
    {
        const char* what;
        float second;
        float tolerance;
        bool placed;
    } cases[] = {
        { "a quarter step over, within the tolerance", over, tolerance, true },
        { "the same without a tolerance", over, 0, false },
        { "twice the tolerance over", bin - low + 2 * tolerance, tolerance, false },
    };
    for (const Case& c : cases) {
        RectPacker packer;
        packer.Reset(1000, bin);
        ASSERT_TRUE(packer.Insert(1000, low, tolerance, tolerance).placed);
        const PackPlacement at = packer.Insert(1000, c.second, c.tolerance, c.tolerance);
        EXPECT_EQ(at.placed, c.placed) << c.what;
        if (!at.placed) continue;
        EXPECT_EQ(at.y, low) << c.what;
        EXPECT_LE(double(packer.usedHeight), double(bin) + c.tolerance) << c.what;
        EXPECT_TRUE(packer.freeRects.isEmpty()) << c.what << ": the bin is full";
    }
    // The free rectangle right of a box ends at the box's top, inside the
    // bin: a box a hair taller than it goes above instead, where there is
    // room (60 x 40 in 100 x 100 leaves 40 x 40 right of it, newest, and
    // 100 x 60 above it).
    RectPacker packer;
    packer.Reset(100, 100);
    ASSERT_TRUE(packer.Insert(60, 40, 0.001f, 0.001f).placed);
    const PackPlacement next = packer.Insert(40, 40.0001f, 0.001f, 0.001f);
    ASSERT_TRUE(next.placed);
    EXPECT_EQ(next.x, 0.0f);
    EXPECT_EQ(next.y, 40.0f);
}
