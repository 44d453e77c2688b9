#include "ShapeTestSupport.h"

#include "app/Preferences.h"
#include "shapes/GroupShape.h"
#include "shapes/LayerPalette.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <memory>

namespace {

class LayerPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override { theApp.preferences = &prefs; }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        ResetPaletteColours();
    }
    Preferences prefs;
};

TEST_F(LayerPaletteTest, NearestColours)
{
    EXPECT_EQ(PaletteColour(5), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(DefaultPaletteColour(31), QColor(0x0C, 0x96, 0xD9));
    EXPECT_FALSE(PaletteColour(32).isValid());
    EXPECT_EQ(FindPaletteIndex(QColor(255, 0, 0), false), 2);
    EXPECT_EQ(FindPaletteIndex(QColor(250, 10, 10), false), 2) << "distance 225";
    EXPECT_EQ(FindPaletteIndex(QColor(128, 64, 200), false), 17) << "distance 5275 with the loose match";
    prefs.LooseColorMatch = false;
    EXPECT_EQ(FindPaletteIndex(QColor(128, 64, 200), false), -1);
    EXPECT_EQ(FindPaletteIndex(QColor(250, 10, 10), false), 2);
}

TEST_F(LayerPaletteTest, ToolLayersAndMasks)
{
    const QColor tool = DefaultPaletteColour(30);
    EXPECT_EQ(FindPaletteIndex(tool, true), 30);
    EXPECT_NE(FindPaletteIndex(tool, false), 30);
    EXPECT_EQ(FindPaletteIndexExcluding(tool, 0), 30);
    EXPECT_NE(FindPaletteIndexExcluding(tool, quint64(1) << 30), 30);
    // Equal distances go to the lower index.
    SetPaletteColour(4, QColor(10, 10, 10));
    SetPaletteColour(6, QColor(10, 10, 10));
    EXPECT_EQ(FindPaletteIndexExcluding(QColor(12, 10, 10), 1), 4);
    EXPECT_EQ(FindPaletteIndexExcluding(QColor(12, 10, 10), 1 | (1 << 4)), 6);
    EXPECT_EQ(FindPaletteIndexExcluding(QColor(1, 2, 3), ~quint64(0)), -1) << "nothing left to compare";
}

TEST_F(LayerPaletteTest, ReplacedColoursAreMatched)
{
    SetPaletteColour(9, QColor(1, 2, 3, 20));
    EXPECT_EQ(PaletteColour(9).alpha(), 255);
    EXPECT_EQ(FindPaletteIndex(QColor(1, 2, 3), false), 9);
    EXPECT_EQ(DefaultPaletteColour(9), QColor(0x00, 0x00, 0xA0));
    ResetPaletteColours();
    EXPECT_EQ(PaletteColour(9), QColor(0x00, 0x00, 0xA0));
}

TEST(ShapeUserField, CopiesCarryIt)
{
    auto* rect = new RectShape;
    rect->UserField = 3;
    auto* ellipse = new EllipseShape;
    ellipse->UserField = 4;
    PathShape path;
    path.UserField = 5;
    GroupShape group;
    group.UserField = 6;
    group.AddChild(rect, false);
    group.AddChild(ellipse, false);
    EXPECT_EQ(PathShape().UserField, 0u);
    std::unique_ptr<Shape> pathCopy(path.Clone(nullptr));
    EXPECT_EQ(pathCopy->UserField, 5u);
    std::unique_ptr<Shape> groupCopy(group.Clone(nullptr));
    EXPECT_EQ(groupCopy->UserField, 6u);
    auto* g = static_cast<GroupShape*>(groupCopy.get());
    ASSERT_EQ(g->Children.count, 2);
    EXPECT_EQ(static_cast<Shape*>(g->Children.head)->UserField, 3u);
    EXPECT_EQ(static_cast<Shape*>(g->Children.tail)->UserField, 4u);
    EXPECT_TRUE(static_cast<Shape*>(g->Children.head)->HasFlag(Shape::BoundsDirty))
        << "copied members are invalidated with the group";
}

} // namespace
