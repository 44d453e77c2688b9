#include "ShapeTestSupport.h"

#include "app/Preferences.h"
#include "shapes/text/TextShape.h"

#include <QFontDatabase>

#include <cmath>
#include <memory>

namespace {

QString SansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

class TextCaretTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SansFamily().isEmpty());
        theApp.preferences = &prefs;
    }
    void TearDown() override { theApp.preferences = nullptr; }

    static std::unique_ptr<TextShape> Text(const QString& s, const Point2& at = Point2(30, 40))
    {
        auto t = std::make_unique<TextShape>();
        t->font.name = SansFamily();
        t->font.font = QFont(SansFamily());
        t->Height = 10;
        t->SetText(s);
        t->Transform = Matrix2(at);
        Relayout(*t);
        return t;
    }
    static void Relayout(TextShape& t)
    {
        t.SetFlag(Shape::OutlineDirty | Shape::BoundsDirty | Shape::HullBoundsDirty, true);
    }
    // The middle of the caret at index, where a click gives it back.
    static Point2 CaretMiddle(TextShape& t, int index)
    {
        Point2 base, top;
        t.CaretLine(index, base, top);
        return Point2::Lerp(base, top, 0.5f);
    }

    Preferences prefs;
};

TEST_F(TextCaretTest, AClickFindsTheNearestPlaceBetweenCharacters)
{
    auto t = Text(QStringLiteral("abcd"));
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(t->CharIndexAt(CaretMiddle(*t, i)), i) << i;

    // Between the second and third letter: just right of the ink of "ab".
    auto ab = Text(QStringLiteral("ab"));
    const Rect2 inkAb = ab->GetBounds();
    const Point2 between(inkAb.Right() + 0.2f, inkAb.y + inkAb.height / 2);
    EXPECT_EQ(t->CharIndexAt(between), 2);
    // Right to left the places count from the end.
    t->RightToLeft = true;
    Relayout(*t);
    EXPECT_EQ(t->CharIndexAt(between), 2);
    auto a = Text(QStringLiteral("a"));
    const Rect2 inkA = a->GetBounds();
    EXPECT_EQ(t->CharIndexAt(Point2(inkA.Right() + 0.2f, between.y)), 3);
    t->RightToLeft = false;
    Relayout(*t);
    EXPECT_EQ(t->CharIndexAt(Point2(inkA.Right() + 0.2f, between.y)), 1);

    // Well above the line no line holds the point.
    EXPECT_EQ(t->CharIndexAt(Point2(between.x, 40 + 30)), 0);
}

TEST_F(TextCaretTest, CaretsOfEveryLineAndLineSteps)
{
    auto t = Text(QStringLiteral("ab\nabcd\nc"));
    // Every place of every line, line feeds counted.
    for (int i = 0; i <= int(t->Text.size()); ++i)
        EXPECT_EQ(t->CharIndexAt(CaretMiddle(*t, i)), i) << i;
    // The caret stands on the baseline and rises one font height.
    Point2 base, top;
    t->CaretLine(3, base, top);
    EXPECT_NEAR(top.y - base.y, 10.0f, 1e-3f);
    EXPECT_NEAR(base.x, top.x, 1e-4f);
    EXPECT_LT(base.y, 40.0f) << "the second line lies below the first";

    // Down from "a|b" lands at the same place of "a|bcd"; up from the
    // first line and down from the last keep the index.
    EXPECT_EQ(t->CaretIndexLinesAway(1, 1), 4);
    EXPECT_EQ(t->CaretIndexLinesAway(4, -1), 1);
    EXPECT_EQ(t->CaretIndexLinesAway(1, -1), 1);
    EXPECT_EQ(t->CaretIndexLinesAway(9, 1), 9);
    // The end of "abcd" lies beyond the short last line: its end.
    EXPECT_EQ(t->CaretIndexLinesAway(7, 1), 9);

    // The caret point lies half a line below the line's top, in world
    // coordinates when asked.
    const Point2 local = t->CaretPosition(0, false);
    const Point2 world = t->CaretPosition(0, true);
    EXPECT_NEAR(world.x - local.x, 30.0f, 1e-4f);
    EXPECT_NEAR(world.y - local.y, 40.0f, 1e-4f);
}

TEST_F(TextCaretTest, CentredAndMirroredTextsKeepTheRoundTrip)
{
    auto centred = Text(QStringLiteral("middle"));
    centred->AlignH = 1;
    Relayout(*centred);
    EXPECT_LT(CaretMiddle(*centred, 0).x, 30.0f) << "a centred line starts left of its origin";
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(centred->CharIndexAt(CaretMiddle(*centred, i)), i) << i;

    prefs.mirrorX = prefs.mirrorY = true;
    auto mirrored = Text(QStringLiteral("ab\ncd"));
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(mirrored->CharIndexAt(CaretMiddle(*mirrored, i)), i) << i;
    Point2 base, top;
    mirrored->CaretLine(1, base, top);
    EXPECT_NEAR(top.y - base.y, -10.0f, 1e-3f) << "y runs down the design";
    EXPECT_LT(CaretMiddle(*mirrored, 1).x, 30.0f) << "and x to the left";
    EXPECT_EQ(mirrored->CaretIndexLinesAway(1, 1), 4);
}

TEST_F(TextCaretTest, BentTextIsMeasuredAlongItsArc)
{
    auto t = Text(QStringLiteral("around"));
    t->GetPath();
    t->BendSet = true;
    t->BendSagitta = 8;
    Relayout(*t);
    t->GetPath();
    ASSERT_TRUE(t->ArcActive);
    const float radius = (8.0f * 8.0f + t->BendChord * t->BendChord) / 16.0f;
    const Point2 centre(30, 40 + radius);
    for (bool distort : { false, true }) {
        SCOPED_TRACE(distort);
        t->BendDistort = distort;
        Relayout(*t);
        const Rect2 ink = t->GetBounds();
        Point2 base, top;
        t->CaretLine(0, base, top);
        // The line's baseline lies a line below the origin of a text
        // aligned to its top.
        const float baseline = (base - centre).Length();
        EXPECT_GT(baseline, radius + 5.0f);
        for (int i = 0; i <= 6; ++i) {
            EXPECT_EQ(t->CharIndexAt(CaretMiddle(*t, i)), i) << i;
            // The feet of the carets stand on the baseline's circle.
            t->CaretLine(i, base, top);
            EXPECT_NEAR((base - centre).Length(), baseline, 1e-2f) << i;
            EXPECT_NEAR((base - centre).Length() - (top - centre).Length(), 10.0f, 1e-2f) << "upright";
        }
        // Glyph by glyph a left-aligned line ends at the apex; distorted it
        // starts there. The carets go with the glyphs.
        Point2 first, last;
        t->CaretLine(0, first, top);
        t->CaretLine(6, last, top);
        EXPECT_NEAR(distort ? first.x : last.x, 30.0f, 1.0f);
        EXPECT_NEAR(first.x, ink.x, 1.0f);
        EXPECT_NEAR(last.x, ink.Right(), 1.0f);
    }

    // BendPoint keeps the distance from the centre and runs x along it.
    const Point2 above(0, 50);
    const Point2 p = BendPoint(Point2(10, 0), above, 50);
    EXPECT_NEAR((p - above).Length(), 50.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(p.x, above.y - p.y), 10.0f / 50.0f, 1e-5f);
    const Point2 q = BendPoint(Point2(10, 0), Point2(0, -50), 50);
    EXPECT_GT(q.y, -50.0f + 49.0f) << "with the centre below, the text stays above it";
}

TEST_F(TextCaretTest, AdvancesAndGlyphRecordsAtTheEnds)
{
    auto t = Text(QStringLiteral("ab"));
    const float a = t->CharAdvance(t->Text, 0);
    EXPECT_GT(a, 3.0f);
    EXPECT_LT(a, 7.0f);
    EXPECT_FLOAT_EQ(t->CharAdvance(t->Text, 2), 0.0f);
    EXPECT_FLOAT_EQ(t->CharAdvance(t->Text, -1), 0.0f);
    t->LetterSpacing = 10;
    EXPECT_NEAR(t->CharAdvance(t->Text, 0), a + 1.0f, 1e-3f) << "a tenth of the height more";
    // Without a path there are no glyph records.
    const auto none = t->GlyphQuad(0);
    EXPECT_EQ(none.first.x, 0.0f);
    EXPECT_EQ(none.second.y, 0.0f);
}

} // namespace
