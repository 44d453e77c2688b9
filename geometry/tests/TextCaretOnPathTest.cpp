#include "geometry/TextShapeGeometry.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString SansFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

Point2 CaretMiddle(TextShape& t, int index)
{
    Point2 base, top;
    t.CaretLine(index, base, top);
    return Point2::Lerp(base, top, 0.5f);
}

TEST(TextCaretOnPath, CaretsStandBetweenTheGlyphsAndHalfAGlyphOutside)
{
    ASSERT_FALSE(SansFamily().isEmpty());
    InstallTextShapeGeometry();
    auto path = std::make_unique<PathShape>();
    path->AddVert(Vert(Point2(0, 0)));
    path->AddVert(Vert(Point2(200, 0)));
    path->AddPrim(Prim::Line, 0, 1);
    for (bool rightToLeft : { false, true }) {
        SCOPED_TRACE(rightToLeft);
        TextShape t;
        t.font.name = SansFamily();
        t.font.font = QFont(SansFamily());
        t.Height = 10;
        t.Weld = false;
        t.RightToLeft = rightToLeft;
        t.SetText(QStringLiteral("HHH"));
        t.PathLink = path.get();
        t.GetPath();
        ASSERT_EQ(t.CaretSegments.size(), 3);
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(t.CharIndexAt(CaretMiddle(t, i)), i) << i;
        // Equal glyphs: the carets stand half a glyph from each glyph's
        // middle, the outer ones as well.
        const float x0 = t.CaretSegments[0].first.x, x1 = t.CaretSegments[1].first.x;
        const float half = (x1 - x0) / 2;
        const int first = rightToLeft ? 3 : 0;
        EXPECT_NEAR(CaretMiddle(t, first).x, x0 - half, 0.1f);
        EXPECT_NEAR(CaretMiddle(t, 3 - first).x, t.CaretSegments[2].first.x + half, 0.1f);
        EXPECT_NEAR(CaretMiddle(t, 1).x, rightToLeft ? x1 + half : x0 + half, 0.1f);
        const auto glyph = t.GlyphQuad(7);
        EXPECT_EQ(glyph.first.x, t.CaretSegments[2].first.x) << "clamped to the last glyph";
        EXPECT_EQ(t.CaretIndexLinesAway(2, 1), 2) << "one line only";
    }
}

} // namespace
