// Text layout within a reader's budget: glyphs counted as they are drawn,
// the texts past the bound left out of their tree, copies taking the
// outline laid out once, a weld that does not fit left unmade, and an
// outline kept while nothing it is made from changes.

#include "ShapeTestSupport.h"
#include "ShxTestFont.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/text/LayOutTexts.h"
#include "shapes/text/TextShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

KXFont LongStrokeFont(int strokes)
{
    const KXFont font = StrokeFont(QStringLiteral("long"), strokes);
    EXPECT_TRUE(font.isShx());
    return font;
}

TextShape* Text(const QString& text, const KXFont& font)
{
    auto* t = new TextShape;
    t->font = font;
    t->Height = 10;
    t->SetText(text);
    return t;
}

TextShape* SansText(const QString& text)
{
    KXFont font;
    font.name = TestSansFamily();
    font.font = QFont(TestSansFamily());
    return Text(text, font);
}

// A budget of points (each PointBytes) and steps, for tests.
struct Budget
{
    Budget(qint64 points, qint64 steps) { budget.SetLimits(points * ImportBudget::PointBytes, steps); }
    qint64 Points() const { return budget.Held() / ImportBudget::PointBytes; }

    ImportBudget budget;
    ImportBudget::Counting counting { budget };
};

class TextLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestSansFamily().isEmpty());
        theApp.preferences = &prefs;
    }
    void TearDown() override { theApp.preferences = nullptr; }

    Preferences prefs;
};

} // namespace

// The budget hears of every glyph as it is drawn: a text in a font whose
// glyph runs long stops where the bound is, unfinished, and is laid out
// again once no budget counts; the stop is the texts' doing.
TEST_F(TextLayout, GlyphsAreCountedAsTheyAreDrawn)
{
    std::unique_ptr<TextShape> shx(Text(QStringLiteral("XXXXXXXXXX"), LongStrokeFont(1000)));
    std::unique_ptr<TextShape> sans(SansText(QStringLiteral("one\ntwo\nthree")));
    {
        Budget limit(3500, 1'000'000);
        shx->GetPath();
        EXPECT_TRUE(limit.budget.Stopped());
        EXPECT_TRUE(limit.budget.StoppedByTexts());
        EXPECT_TRUE(shx->HasFlag(Shape::OutlineDirty)) << "an unfinished outline stays to be made";
        EXPECT_LE(shx->Generated->verts().size(), 4500) << "the layout went on past the bound";
        EXPECT_LE(limit.Points(), 4500);
    }
    {
        // The measure of a line runs its glyphs: the work bound stops it.
        Budget limit(1'000'000, 5000);
        shx->GetPath();
        EXPECT_TRUE(limit.budget.Stopped());
        EXPECT_EQ(limit.budget.Reason(), ImportBudget::Stop::Work);
        EXPECT_LE(limit.budget.Work(), 7000);
        EXPECT_TRUE(limit.budget.Message(0).contains(QStringLiteral("texts")))
            << limit.budget.Message(0).toStdString();
    }
    {
        // A system font is counted line by line.
        Budget limit(40, 1'000'000);
        sans->GetPath();
        EXPECT_TRUE(limit.budget.Stopped());
    }
    shx->GetPath();
    EXPECT_FALSE(shx->HasFlag(Shape::OutlineDirty));
    EXPECT_GT(shx->Generated->verts().size(), 10'000);
}

// The characters a reading lays out for the first time raise its bound by
// what their glyphs may hold; a copy of them (sharing their characters)
// raises nothing.
TEST_F(TextLayout, OwnCharactersGrantOutlineCopiesNone)
{
    std::unique_ptr<TextShape> first(SansText(QStringLiteral("IIIIIIIIII")));
    std::unique_ptr<TextShape> copy(static_cast<TextShape*>(first->Clone(nullptr)));
    copy->Height = 20;
    Budget limit(0, 1'000'000);
    const qint64 granted = 10 * ImportBudget::BytesPerCharacter;
    first->GetPath();
    EXPECT_EQ(limit.budget.MemoryLimit(), granted);
    EXPECT_FALSE(limit.budget.Stopped()) << "ten glyphs fit what ten characters grant";
    copy->GetPath();
    EXPECT_EQ(limit.budget.MemoryLimit(), granted);
}

// Once the gauge says stop, the text it stopped and every later one leave
// their groups, the groups they empty go with them, and the roots that hold
// nothing more are named for their holder; what was laid out stays.
TEST_F(TextLayout, TextsPastTheBoundLeaveTheirTree)
{
    const KXFont font = LongStrokeFont(1000);
    auto* root = new GroupShape;
    auto* first = new GroupShape;
    auto* second = new GroupShape;
    auto* path = new PathShape;
    path->AddVert(Point2(0, 0));
    path->AddVert(Point2(1, 0));
    path->AddPrim(Prim::Line, 0, 1);
    TextShape* kept = Text(QStringLiteral("X"), font);
    first->AddChild(kept, false);
    first->AddChild(Text(QStringLiteral("XX"), font), false);
    second->AddChild(Text(QStringLiteral("X"), LongStrokeFont(999)), false);
    root->AddChild(first, false);
    root->AddChild(second, false);
    root->AddChild(path, false);
    std::unique_ptr<Shape> owned(root);
    TextShape* alone = Text(QStringLiteral("X"), font);
    std::unique_ptr<Shape> aloneOwned(alone);

    Budget limit(1500, 1'000'000);
    QList<qint64> told;
    const TextsLeftOut left
        = LayOutTexts({ root, alone }, { {}, [&told](qint64 done, qint64 total) { told << done << total; } });
    EXPECT_EQ(left.texts, 3);
    EXPECT_EQ(left.roots, QList<Shape*> { alone });
    EXPECT_EQ(told.mid(0, 4), (QList<qint64> { 0, 4, 1, 4 }));
    ASSERT_EQ(root->Children.head, first);
    EXPECT_EQ(first->Children.head, kept);
    EXPECT_EQ(first->Children.tail, kept);
    EXPECT_EQ(first->next, path) << "the emptied group went";
    EXPECT_FALSE(kept->HasFlag(Shape::OutlineDirty));
    aloneOwned.release();
    delete alone;
}

// A copy takes the outline its original was laid out with, point for point
// what its own layout would make; an outline marked dirty by a move of its
// group stays, and one whose text changed is made again.
TEST_F(TextLayout, CopiesShareTheLayoutAndAMoveKeepsIt)
{
    auto* group = new GroupShape;
    std::unique_ptr<Shape> owned(group);
    TextShape* original = SansText(QStringLiteral("Shared words"));
    original->Weld = false;
    group->AddChild(original, false);
    auto* copy = static_cast<TextShape*>(original->Clone(nullptr));
    copy->Translate(Point2(50, 0));
    group->AddChild(copy, false);
    LayOutTexts({ group });
    ASSERT_FALSE(copy->HasFlag(Shape::OutlineDirty));
    EXPECT_EQ(copy->Generated->verts().constData(), original->Generated->verts().constData());

    std::unique_ptr<TextShape> alone(SansText(QStringLiteral("Shared words")));
    alone->Weld = false;
    const QList<Vert> own = alone->GetPath()->verts();
    ASSERT_EQ(copy->Generated->verts().size(), own.size());
    for (qsizetype i = 0; i < own.size(); ++i)
        ASSERT_TRUE(copy->Generated->verts()[i] == own[i]) << "vertex " << i;

    const PathShape* before = original->Generated;
    const Vert* points = before->verts().constData();
    group->Translate(Point2(0, 10));
    ASSERT_TRUE(original->HasFlag(Shape::OutlineDirty));
    EXPECT_EQ(original->GetPath(), before);
    EXPECT_EQ(original->Generated->verts().constData(), points) << "a move laid the text out again";
    EXPECT_NEAR(original->GetBounds().y, alone->GetBounds().y + 10, 0.01);

    original->SetText(QStringLiteral("Other words"));
    original->GetPath();
    EXPECT_NE(original->Generated->verts().constData(), points);
}
