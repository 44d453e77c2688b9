/*
 * Checks how a session of parts and containers, together with the engine options, is turned into
 * the prepared problem: grown outlines, container records, orientations, items and rotation
 * levels. The fixture holds the session, the options, the result and the error text, and a test
 * fills the first two before it calls Prepare. Several tests change one option or rebuild the
 * session and prepare again, so a result has to depend on the current input alone and not on the
 * previous call. Inputs are mostly written in millimetres and expected boxes in integer units,
 * while areas appear in both.
 */
#include "NestingTestRings.h"

#include "nesting/ContourHelpers.h"
#include "nesting/FullNestSession.h"
#include "nesting/PrepareProblem.h"

#include <QString>

#include <gtest/gtest.h>

using FullNest::Contours;
using FullNest::Path64;
using testrings::Rect;
using testrings::Reversed;

namespace {

// Integer units in a millimetre. The expected boxes rely on it matching the scale in the options,
// which the first test sets to this same number.
constexpr std::int64_t Mm = 10000;

Contours RectMm(double l, double t, double r, double b)
{
    // Rounding to the nearest unit keeps a product such as 2.9999999 from being cut down to 2.
    return { { Rect(std::llround(l * Mm), std::llround(t * Mm), std::llround(r * Mm), std::llround(b * Mm)),
        {} } };
}

class PrepareProblem : public ::testing::Test
{
protected:
    PrepareProblem()
    {
        options.simplify = 0; // exact outlines unless a test asks for simplification
        options.closeSlots = false;
    }

    // Takes the id from the current number of parts, because preparation rejects a part whose id
    // differs from its index. The default step of 90 allows four turns at most.
    void AddPart(Contours contours, int count = 1, double step = 90, bool mirror = false)
    {
        FullNest::NestPart p;
        p.id = static_cast<int>(session.parts.size());
        p.contours = std::move(contours);
        p.count = count;
        p.rotationStep = step;
        p.mirrorAllowed = mirror;
        session.parts.push_back(std::move(p));
    }
    // The returned reference points into session.containers, so finish using it before adding
    // another container, which may move the elements.
    FullNest::Container& AddContainer(Contours contours, int copies = 1)
    {
        FullNest::Container c;
        c.contours = std::move(contours);
        c.copies = copies;
        session.containers.push_back(std::move(c));
        return session.containers.back();
    }
    bool Prepare() { return FullNest::PrepareProblem(session, options, prepared, &error); }

    FullNestSession session;
    FullNest::EngineOptions options;
    FullNest::PreparedNest prepared;
    QString error;
};

} // namespace

TEST_F(PrepareProblem, ChecksComeInTheirOrder)
{
    // Nothing is set up yet, so several checks could fail at once; the message shows which comes
    // first. Each later step repairs only the fault just reported and so uncovers the next.
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(error, QStringLiteral("There are no shapes to nest."));
    AddPart(RectMm(0, 0, 10, 10));
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(error, QStringLiteral("There is no container to nest into."));
    AddContainer(RectMm(0, 0, 100, 100));
    options.scale = 0;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(error, QStringLiteral("Invalid nesting scale."));
    options.scale = 10000;
    session.parts[0].id = 3;
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(error, QStringLiteral("Nesting part ids are out of order."));
    session.parts[0].id = 0;
    AddPart(RectMm(0, 0, 10, 10));
    AddPart(RectMm(0, 0, 10, 10));
    for (const int owner : { 5, 2 }) {
        // An owner beyond the parts, or one that is itself a copy.
        session.parts[1].geometryOwner = owner;
        // For owner 5 part 2 stays its own, so only the range is wrong, as there are three parts.
        // For owner 2 part 2 becomes a copy of part 0, which makes part 1 a copy of a copy.
        session.parts[2].geometryOwner = owner == 2 ? 0 : -1;
        EXPECT_FALSE(Prepare()) << owner;
        EXPECT_EQ(error, QStringLiteral("Nesting geometry ids are invalid.")) << owner;
    }
    session.parts[1].geometryOwner = 0;
    session.parts[2].geometryOwner = -1;
    EXPECT_TRUE(Prepare()) << error.toStdString();
    // The error pointer is optional: a successful call accepts null.
    EXPECT_TRUE(FullNest::PrepareProblem(session, options, prepared, nullptr));
    // The session's parts stay as they were; the copy carries the owners.
    EXPECT_EQ(session.parts[2].geometryOwner, -1);
    // The owner -1 stands for the part itself and is resolved to its own index, 2. Part 1 shares
    // part 0's geometry, so three parts leave two geometries.
    EXPECT_EQ(prepared.parts[2].geometryOwner, 2);
    EXPECT_EQ(prepared.geometries.size(), 2u);
}

TEST_F(PrepareProblem, SpacingGrowsPartsByHalfAndTheBorderShrinksTheContainer)
{
    options.spacing = 2;
    options.border = 5;
    AddPart(RectMm(0, 0, 10, 20));
    AddContainer(RectMm(0, 0, 100, 50));
    ASSERT_TRUE(Prepare()) << error.toStdString();
    ASSERT_EQ(prepared.geometries.size(), 1u);
    const FullNest::Box part = FullNest::ContoursBox(prepared.geometries[0].contours);
    // Half of the 2 mm spacing goes on each side, so 0 to 10 becomes -1 to 11 and 0 to 20 becomes
    // -1 to 21.
    EXPECT_EQ(part, (FullNest::Box { -Mm, -Mm, 11 * Mm, 21 * Mm }));
    // The source area is that of the outline before growing, in square millimetres; the area on
    // the next line is in square units. The one per cent there leaves room for corners that are
    // not quite square.
    EXPECT_NEAR(prepared.geometries[0].sourceArea, 200, 1e-9);
    EXPECT_GT(prepared.geometries[0].area, 12.0 * 22 * Mm * Mm * 0.99);
    ASSERT_EQ(prepared.containers.size(), 1u);
    // The container shrinks by the border less half the spacing, 5 - 1 = 4 mm. The part has
    // already grown by 1 mm, so its real outline still stays 5 mm from the edge.
    EXPECT_EQ(prepared.containers[0].box, (FullNest::Box { 4 * Mm, 4 * Mm, 96 * Mm, 46 * Mm }));
    EXPECT_NEAR(prepared.containers[0].area, 92.0 * 42, 1e-6);
}

TEST_F(PrepareProblem, LockedPartsSplitTheContainerIntoRecordsByTheirCounts)
{
    struct Row
    {
        int copies;
        std::vector<int> lockedCounts;
        std::vector<std::vector<int>> records; // first copy, copies, locked parts...
    };
    // In the first row the locked parts are in 1 and 3 copies. Copy 0 holds both, copies 1 and 2
    // hold only the second, and from copy 3 on the sheet is free, without limit because copies is
    // -1. In the second row a count of 5 is cut to the 2 copies there are.
    const Row rows[] = {
        { -1, { 1, 3 }, { { 0, 1, 0, 1 }, { 1, 2, 1 }, { 3, -1 } } },
        { 2, { 5 }, { { 0, 2, 0 } } },
        { 4, { 1, 1, 6 }, { { 0, 1, 0, 1, 2 }, { 1, 3, 2 } } },
        { 3, {}, { { 0, 3 } } },
    };
    AddPart(RectMm(0, 0, 5, 5));
    for (const Row& r : rows) {
        session.containers.clear();
        FullNest::Container& c = AddContainer(RectMm(0, 0, 100, 100), r.copies);
        // The locked squares stand 10 mm apart and are 5 mm wide, so they never overlap and each
        // takes exactly 25 square millimetres from its record.
        for (std::size_t k = 0; k < r.lockedCounts.size(); ++k)
            c.lockedParts.push_back({ 0, RectMm(10.0 * k, 0, 10.0 * k + 5, 5), r.lockedCounts[k] });
        ASSERT_TRUE(Prepare()) << error.toStdString();
        ASSERT_EQ(prepared.containers.size(), r.records.size()) << r.copies;
        for (std::size_t t = 0; t < r.records.size(); ++t) {
            const FullNest::PreparedContainer& p = prepared.containers[t];
            const std::vector<int>& want = r.records[t];
            EXPECT_EQ(p.firstCopy, want[0]) << r.copies << " record " << t;
            EXPECT_EQ(p.copies, want[1]) << r.copies << " record " << t;
            EXPECT_EQ(p.lockedParts, std::vector<int>(want.begin() + 2, want.end()))
                << r.copies << " record " << t;
            EXPECT_NEAR(p.area, 10000 - 25.0 * p.lockedParts.size(), 1e-6);
        }
    }
}

TEST_F(PrepareProblem, LockedPartsWithHolesLeaveThemFreeOnlyForPartsInHoles)
{
    AddPart(RectMm(0, 0, 5, 5));
    FullNest::Container& c = AddContainer(RectMm(0, 0, 100, 100));
    c.lockedParts.push_back({ 0,
        { { Rect(0, 0, 50 * Mm, 50 * Mm), { Reversed(Rect(10 * Mm, 10 * Mm, 40 * Mm, 40 * Mm)) } } }, 1 });
    ASSERT_TRUE(Prepare());
    // Without parts in holes the locked part blocks its full 50 by 50 outline, hole included.
    EXPECT_NEAR(prepared.containers[0].area, 10000 - 2500, 1e-6);
    options.partsInHoles = true;
    ASSERT_TRUE(Prepare());
    // The 30 by 30 hole becomes free again and adds 900. It has no connection to the rest of the
    // sheet, so the free region now has two contours.
    EXPECT_NEAR(prepared.containers[0].area, 10000 - 2500 + 900, 1e-6);
    EXPECT_EQ(prepared.containers[0].freeRegion.size(), 2u);
}

TEST_F(PrepareProblem, AContainerWithoutUsableAreaFails)
{
    AddPart(RectMm(0, 0, 5, 5));
    // A container with no copies offers no area, however large its outline.
    AddContainer(RectMm(0, 0, 100, 100), 0);
    EXPECT_FALSE(Prepare());
    EXPECT_EQ(error,
        QStringLiteral("The container has no usable area after the border and locked shapes are removed."));
    session.containers[0].copies = 1;
    // With a copy restored, a 50 mm border alone uses up the 100 mm sheet from both sides.
    options.border = 50;
    EXPECT_FALSE(Prepare());
    options.border = 0;
    EXPECT_TRUE(Prepare());
}

TEST_F(PrepareProblem, OrientationsThatFitNoContainerAreDroppedAndPartsWithoutAnyAreUnplaceable)
{
    AddPart(RectMm(0, 0, 80, 10), 2); // fits the 60 x 100 sheet only upright
    AddPart(RectMm(0, 0, 120, 120), 3); // fits nowhere
    AddPart(RectMm(0, 0, 10, 10), 1);
    AddContainer(RectMm(0, 0, 60, 100));
    ASSERT_TRUE(Prepare()) << error.toStdString();
    ASSERT_EQ(prepared.geometries.size(), 3u);
    // A step of 90 leaves 0 and 90 degrees to try. At 0 the part is 80 mm wide on a 60 mm sheet,
    // so only 90 remains.
    ASSERT_EQ(prepared.geometries[0].orientations.size(), 1u); // a rectangle's period is 180
    EXPECT_EQ(prepared.geometries[0].orientations[0].angle, 90);
    // The key holds the angle in thousandths of a degree as a whole number.
    EXPECT_EQ(prepared.geometries[0].orientations[0].angleKey, 90000);
    // A quarter turn about the origin takes (x, y) to (-y, x), so the box lies left of the origin;
    // it is not shifted back.
    EXPECT_EQ(prepared.geometries[0].orientations[0].box, (FullNest::Box { -10 * Mm, 0, 0, 80 * Mm }));
    EXPECT_TRUE(prepared.geometries[1].orientations.empty());
    // Pairs of part and copy: all three copies of part 1 are reported one by one.
    const std::vector<std::pair<int, int>> unplaceable { { 1, 0 }, { 1, 1 }, { 1, 2 } };
    EXPECT_EQ(prepared.unplaceable, unplaceable);
    // Two copies of part 0 and one of part 2 become items. Part 1 has none, yet its geometry keeps
    // index 1, so the last item refers to geometry 2.
    ASSERT_EQ(prepared.items.size(), 3u);
    EXPECT_EQ(prepared.singleItemCount, 3);
    EXPECT_EQ(prepared.items[0].part, 0);
    EXPECT_EQ(prepared.items[1].copy, 1);
    EXPECT_EQ(prepared.items[2].geometry, 2);
    EXPECT_EQ(prepared.items[2].memberA, -1);
}

TEST_F(PrepareProblem, SymmetryDecidesTheAnglesAndTheMirroredPass)
{
    struct Row
    {
        const char* what;
        Contours contours;
        bool partsInHoles;
        std::size_t orientations;
        std::size_t mirrored;
    };
    const Path64 lShape { { 0, 0 }, { 30 * Mm, 0 }, { 30 * Mm, 10 * Mm }, { 10 * Mm, 10 * Mm },
        { 10 * Mm, 20 * Mm }, { 0, 20 * Mm } };
    // Equal arms make this shape its own mirror image about the diagonal, so mirroring adds
    // nothing that a turn does not already give. The shape above lacks that symmetry.
    const Path64 equalL { { 0, 0 }, { 20 * Mm, 0 }, { 20 * Mm, 10 * Mm }, { 10 * Mm, 10 * Mm },
        { 10 * Mm, 20 * Mm }, { 0, 20 * Mm } };
    const Contours holed { { Rect(0, 0, 20 * Mm, 20 * Mm),
        { Reversed(Rect(2 * Mm, 2 * Mm, 8 * Mm, 8 * Mm)) } } };
    // Four turns and four mirrored turns make 8. A square looks the same after each quarter turn
    // and keeps one orientation. Its hole counts only when parts may go into holes; otherwise the
    // outline alone decides.
    const Row rows[] = {
        { "square", RectMm(0, 0, 20, 20), false, 1, 0 },
        { "L with unequal arms", { { lShape, {} } }, false, 8, 4 },
        { "L with equal arms", { { equalL, {} } }, false, 4, 0 },
        { "holed square", holed, false, 1, 0 },
        { "holed square, parts in holes", holed, true, 8, 4 },
    };
    for (const Row& r : rows) {
        session.parts.clear();
        session.containers.clear();
        AddPart(r.contours, 1, 90, true);
        AddPart(RectMm(0, 0, 1, 1)); // narrow and small enough to leave the hole open
        AddContainer(RectMm(0, 0, 500, 500));
        options.partsInHoles = r.partsInHoles;
        ASSERT_TRUE(Prepare()) << r.what;
        const FullNest::Geometry& g = prepared.geometries[0];
        std::size_t mirrored = 0;
        for (const FullNest::Orientation& o : g.orientations)
            mirrored += o.mirrored ? 1 : 0;
        EXPECT_EQ(g.orientations.size(), r.orientations) << r.what;
        EXPECT_EQ(mirrored, r.mirrored) << r.what;
        ASSERT_FALSE(g.levels.empty()) << r.what;
        // The last level must contain every orientation, or a full search would miss some.
        EXPECT_EQ(g.levels.back().size(), g.orientations.size()) << r.what;
    }
}

TEST_F(PrepareProblem, ProgressiveLevelsReachTheProblem)
{
    AddPart({ { { { 0, 0 }, { 30 * Mm, 0 }, { 10 * Mm, 20 * Mm } }, {} } }, 1, 5);
    AddContainer(RectMm(0, 0, 500, 500));
    ASSERT_TRUE(Prepare());
    const FullNest::Geometry& g = prepared.geometries[0];
    // The triangle has no symmetry, so all 360 / 5 turns are distinct. The coarser levels hold 360
    // / 45 = 8 and 360 / 15 = 24 of them.
    EXPECT_EQ(g.orientations.size(), 72u);
    EXPECT_EQ(prepared.rotationLevels, 3); // 45, 15, 5
    EXPECT_EQ(g.levels[0].size(), 8u);
    EXPECT_EQ(g.levels[1].size(), 24u);
    options.progressiveRotation = false;
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(prepared.rotationLevels, 1);
}

TEST_F(PrepareProblem, SlotsCloseBelowTheNarrowestPartPlusTheSpacing)
{
    // A comb of two slots, 3.8 and 4.4 mm wide once grown by half a millimetre on
    // each side; the narrowest part is 3 mm wide and the spacing 1 mm: the close
    // width is min(10, 3 + 1) = 4 mm.
    const Path64 comb { { 0, 0 }, { 60 * Mm, 0 }, { 60 * Mm, 40 * Mm }, { 454000, 40 * Mm },
        { 454000, 10 * Mm }, { 40 * Mm, 10 * Mm }, { 40 * Mm, 40 * Mm }, { 248000, 40 * Mm },
        { 248000, 10 * Mm }, { 20 * Mm, 10 * Mm }, { 20 * Mm, 40 * Mm }, { 0, 40 * Mm } };
    AddPart({ { comb, {} } });
    AddPart(RectMm(0, 0, 3, 30));
    AddContainer(RectMm(0, 0, 500, 500));
    // Half the spacing on each side takes 1 mm from the drawn slots: 24.8 - 20 = 4.8 becomes 3.8,
    // and 45.4 - 40 = 5.4 becomes 4.4.
    options.spacing = 1;
    options.closeSlots = true;
    options.maxSlotWidth = 10;
    ASSERT_TRUE(Prepare());
    const double closedArea = prepared.geometries[0].area;
    options.closeSlots = false;
    ASSERT_TRUE(Prepare());
    const double openArea = prepared.geometries[0].area;
    // Only the 3.8 mm slot (30 mm deep) closed.
    EXPECT_NEAR((closedArea - openArea) / (Mm * Mm), 3.8 * 30, 3);
}
