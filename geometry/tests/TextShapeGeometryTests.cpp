#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/ShapeBoolean.h"
#include "geometry/ShapeOffsetter.h"
#include "geometry/TextShapeGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

#include <cmath>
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

std::unique_ptr<TextShape> Text(const QString& s)
{
    InstallTextShapeGeometry();
    auto t = std::make_unique<TextShape>();
    t->font.name = SansFamily();
    t->font.font = QFont(SansFamily());
    t->Height = 10;
    t->SetText(s);
    return t;
}

int CountContours(PathShape* p)
{
    QList<PathShape*> parts;
    p->SplitSubPaths(parts);
    const int n = int(parts.size());
    qDeleteAll(parts);
    return n;
}

std::unique_ptr<PathShape> Line(float length)
{
    auto p = std::make_unique<PathShape>();
    p->AddVert(Vert(Point2(0, 0)));
    p->AddVert(Vert(Point2(length, 0)));
    p->AddPrim(Prim::Line, 0, 1);
    return p;
}

} // namespace

TEST(TextShapeGeometry, OverlappingGlyphsWeldIntoOneOutline)
{
    ASSERT_FALSE(SansFamily().isEmpty());
    auto t = Text(QStringLiteral("II"));
    t->LetterSpacing = -25; // the stems overlap
    t->Weld = false;
    const int apart = CountContours(t->GetPath());
    t->Weld = true;
    t->Flags |= Shape::OutlineDirty;
    PathShape* welded = t->GetPath();
    ASSERT_NE(welded, nullptr);
    EXPECT_LT(CountContours(welded), apart);
    for (const Prim& pr : welded->prims())
        EXPECT_EQ(pr.type, Prim::Line);

    TextEditInProgress = true;
    t->Flags |= Shape::OutlineDirty;
    EXPECT_EQ(CountContours(t->GetPath()), apart);
    TextEditInProgress = false;
}

// Welding is part of what a text costs: where the weld does not fit what
// the budget has left, the text keeps the outlines of its glyphs as they
// were placed (neither left out nor stopping the budget) and the budget
// says so; with room, the same text welds.
TEST(TextShapeGeometry, AWeldPastTheBudgetKeepsTheGlyphsUnwelded)
{
    ASSERT_FALSE(SansFamily().isEmpty());
    auto t = Text(QStringLiteral("IIII"));
    t->LetterSpacing = -25; // the stems overlap
    t->Weld = false;
    const int apart = CountContours(t->GetPath());
    // What the layout alone of such a text takes (its glyphs drawn and
    // measured already).
    qint64 layout = 0;
    {
        auto same = Text(QStringLiteral("IIII"));
        same->LetterSpacing = -25;
        same->Weld = false;
        ImportBudget budget;
        const ImportBudget::Counting counting(budget);
        same->GetPath();
        layout = budget.Work();
    }
    t->Weld = true;
    {
        // Room for the layout but not for its weld.
        ImportBudget budget;
        budget.SetLimits(qint64(1) << 30, layout + 1);
        const ImportBudget::Counting counting(budget);
        t->Flags |= Shape::OutlineDirty;
        EXPECT_EQ(CountContours(t->GetPath()), apart);
        EXPECT_FALSE(t->HasFlag(Shape::OutlineDirty)) << "the unwelded outline is the text's outline";
        EXPECT_FALSE(budget.Stopped());
        EXPECT_EQ(budget.UnweldedTexts(), 1);
        EXPECT_TRUE(budget.UnweldedMessage().startsWith(QStringLiteral("1 text(s) kept")))
            << budget.UnweldedMessage().toStdString();
    }
    // The unwelded outline stays the text's until the text changes.
    ImportBudget budget;
    const ImportBudget::Counting counting(budget);
    t->SetText(QStringLiteral("IIII "));
    EXPECT_LT(CountContours(t->GetPath()), apart);
    EXPECT_EQ(budget.UnweldedTexts(), 0);
}

TEST(TextShapeGeometry, TextAlongAPathFollowsItAndDropsWhatDoesNotFit)
{
    ASSERT_FALSE(SansFamily().isEmpty());
    auto path = Line(200);
    auto t = Text(QStringLiteral("HHH"));
    t->Weld = false;
    t->PathLink = path.get();
    PathShape* p = t->GetPath();
    ASSERT_FALSE(p->prims().isEmpty());
    ASSERT_EQ(t->CaretSegments.size(), 3);
    // Glyphs stand on the line, upright, one after another.
    EXPECT_LT(t->CaretSegments[0].first.x, t->CaretSegments[1].first.x);
    EXPECT_NEAR(t->CaretSegments[0].second.x, t->CaretSegments[0].first.x, 1e-3);
    EXPECT_GT(t->CaretSegments[0].second.y, t->CaretSegments[0].first.y);

    auto shortPath = Line(10);
    t->PathLink = shortPath.get();
    t->Flags |= Shape::OutlineDirty;
    t->GetPath();
    EXPECT_LT(t->CaretSegments.size(), 3);
    EXPECT_GE(t->CaretSegments.size(), 1);
}

TEST(TextShapeGeometry, ShxTextAlongAPathStandsOnIt)
{
    InstallTextShapeGeometry();
    // A font whose "X" is one upward stroke of 8 units with an advance of 4.
    QByteArray file("AutoCAD-86 shapes 1.0\r\n\x1a\0\0\0\0\x01\0X\0\x07\0", 34);
    file += QByteArray("X\0\x84\x02\x8c\x40\0", 7);
    TextShape t;
    t.font.flags = KXFont::Shx;
    ASSERT_TRUE(t.font.format.Load(file));
    t.Height = 8;
    t.AlignV = 2; // baseline on the path
    t.SetText(QStringLiteral("XX"));
    auto path = Line(100);
    t.PathLink = path.get();
    PathShape* p = t.GetPath();
    ASSERT_EQ(p->prims().size(), 2);
    for (const Prim& pr : p->prims()) {
        const Point2 a = p->verts()[pr.p0].pos, b = p->verts()[pr.p1].pos;
        EXPECT_NEAR(std::min(a.y, b.y), 0, 1e-3);
        EXPECT_NEAR(std::fabs(b.y - a.y), 8, 1e-3);
        EXPECT_NEAR(a.x, b.x, 1e-3);
    }
    EXPECT_FALSE(t.HasClosedOutline());
}

TEST(TextShapeGeometry, RightToLeftReversesPlacementAlongAPath)
{
    auto path = Line(200);
    auto ltr = Text(QStringLiteral("HI"));
    auto rtl = Text(QStringLiteral("HI"));
    rtl->RightToLeft = true;
    for (TextShape* t : { ltr.get(), rtl.get() }) {
        t->Weld = false;
        t->PathLink = path.get();
    }
    ltr->GetPath();
    rtl->GetPath();
    ASSERT_EQ(ltr->CaretSegments.size(), 2);
    ASSERT_EQ(rtl->CaretSegments.size(), 2);
    // The narrow "I" comes first from the right to the left, so its centre
    // lies nearer the start than that of the wide "H".
    EXPECT_LT(rtl->CaretSegments[0].first.x, ltr->CaretSegments[0].first.x);
}

TEST(ShapeResultArcs, OffsetAndBooleanResultsAreRefittedWhenAsked)
{
    Preferences prefs;
    theApp.preferences = &prefs;
    auto circle = std::make_unique<PathShape>();
    // Fine enough that the chords' midpoints lie well within the arc
    // tolerance of a quarter of the output tolerance.
    constexpr int sides = 256;
    for (int i = 0; i < sides; ++i) {
        const float a = 6.2831855f * float(i) / sides;
        circle->AddVert(Vert(Point2(20 * std::cos(a), 20 * std::sin(a))));
    }
    for (int i = 0; i < sides; ++i)
        circle->AddPrim(Prim::Line, i, (i + 1) % sides);
    for (bool fit : { false, true }) {
        ShapeOffsetter offsetter;
        offsetter.inputs = { circle.get() };
        offsetter.delta = 2;
        offsetter.Offset(false, fit);
        std::unique_ptr<Shape> result(offsetter.result);
        offsetter.result = nullptr;
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->GetType(), ShapeType::Path);
        bool curves = false;
        for (const Prim& pr : static_cast<PathShape*>(result.get())->prims())
            curves |= pr.type == Prim::Bezier;
        EXPECT_EQ(curves, fit);

        ShapeBoolean boolean;
        boolean.subject = circle.get();
        ASSERT_TRUE(boolean.MakeShapesFromPaths(2, false, fit));
        std::unique_ptr<Shape> united(boolean.result);
        boolean.result = nullptr;
        ASSERT_NE(united, nullptr);
        ASSERT_EQ(united->GetType(), ShapeType::Path);
        curves = false;
        for (const Prim& pr : static_cast<PathShape*>(united.get())->prims())
            curves |= pr.type == Prim::Bezier;
        EXPECT_EQ(curves, fit);
    }
    theApp.preferences = nullptr;
}
