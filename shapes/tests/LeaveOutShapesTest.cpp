// A shape left out leaves every list of another shape that names it: each
// kind of reference a shape can be named by, the shape left out, and then
// what stays moved, transformed, laid out, measured and selected. A list
// left naming the shape fails the checks of the pointers and, under the
// sanitizer, the moves that follow them.

#include "ShapeTestSupport.h"
#include "ShxTestFont.h"

#include "app/Preferences.h"
#include "core/ShapeSelection.h"
#include "shapes/ArrayShape.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/Layer.h"
#include "shapes/LeaveOutShapes.h"
#include "shapes/ShapeRefCounts.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/text/LayOutTexts.h"
#include "shapes/text/TextShape.h"

#include <QImage>
#include <QSet>

#include <functional>
#include <vector>

namespace {

class LeaveOutShapesTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_FALSE(TestSansFamily().isEmpty());
        theApp.preferences = &prefs;
    }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }
    Preferences prefs;
};

// A text whose one "X" draws 10,000 strokes: more than any bound below lets
// a text of its length hold.
TextShape* HeavyText()
{
    static const KXFont font = StrokeFont(QStringLiteral("leaveout-heavy"), 10'000);
    EXPECT_TRUE(font.isShx());
    auto* t = new TextShape;
    t->font = font;
    t->Height = 10;
    t->SetText(QStringLiteral("X"));
    return t;
}

TextShape* Text(const QString& s)
{
    auto* t = new TextShape;
    t->font.name = TestSansFamily();
    t->font.font = QFont(TestSansFamily());
    t->Height = 5;
    t->SetText(s);
    return t;
}

BitmapShape* Bitmap()
{
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.setDotsPerMeterX(1000);
    grey.setDotsPerMeterY(1000);
    auto* b = new BitmapShape;
    EXPECT_TRUE(b->SetImage(grey, false, true));
    return b;
}

ArrayShape* Array(const QList<Shape*>& sources)
{
    auto* a = new ArrayShape;
    a->Params.Columns = 3;
    a->Params.Rows = 2;
    a->AddSourceShapes(sources);
    return a;
}

GroupShape* Group(const QList<Shape*>& members)
{
    auto* g = new GroupShape;
    for (Shape* m : members)
        g->AddChild(m, true);
    return g;
}

// Every shape of the tree, groups and their members (the owned parts of a
// text or a bar code are nobody else's to name).
QList<Shape*> Tree(Shape* root)
{
    QList<Shape*> out { root };
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i]->GetType() == ShapeType::Group)
            for (MinNode* n = static_cast<GroupShape*>(out[i])->Children.head; n; n = n->next)
                out.append(static_cast<Shape*>(n));
    return out;
}

struct Row
{
    const char* kind;
    // Puts the shapes on the page; returns the one to leave out.
    std::function<Shape*(GroupShape& page)> build;
    // What the shapes that stay must show afterwards.
    std::function<void(GroupShape& page)> check;
};

Shape* Nth(GroupShape& page, int i)
{
    return static_cast<Shape*>(page.Children.GetAt(i));
}

} // namespace

TEST_F(LeaveOutShapesTest, EveryShapeThatNamedALeftOutShapeGoesOnWithoutIt)
{
    const QList<Row> rows {
        { "the path a text follows",
            [](GroupShape& page) {
                Shape* path = MakePolyline({ { 0, 0 }, { 200, 0 } }, false);
                TextShape* text = Text(QStringLiteral("ALONG"));
                page.AddChild(path, false);
                page.AddChild(text, false);
                LinkShapePair(text, path);
                return text;
            },
            [](GroupShape& page) {
                Shape* path = Nth(page, 0);
                EXPECT_FALSE(path->HasFlag(Shape::IsUsedBy));
                EXPECT_EQ(path->UsedBy, nullptr);
            } },
        { "a text that follows the path",
            [](GroupShape& page) {
                Shape* path = MakePolyline({ { 0, 0 }, { 200, 0 } }, false);
                TextShape* text = Text(QStringLiteral("ALONG"));
                page.AddChild(text, false);
                page.AddChild(path, false);
                LinkShapePair(text, path);
                text->GetPath();
                return path;
            },
            [](GroupShape& page) {
                auto* text = static_cast<TextShape*>(Nth(page, 0));
                EXPECT_EQ(text->PathLink, nullptr);
                EXPECT_FALSE(text->HasFlag(Shape::UsesShape));
                ASSERT_TRUE(text->GetPath());
                EXPECT_FALSE(text->GetPath()->verts().isEmpty()) << "the text stands alone, laid out again";
            } },
        { "a text that follows the text",
            [](GroupShape& page) {
                TextShape* used = Text(QStringLiteral("O"));
                used->Height = 50;
                TextShape* text = Text(QStringLiteral("AROUND"));
                page.AddChild(text, false);
                page.AddChild(used, false);
                LinkShapePair(text, used);
                text->GetPath();
                return used;
            },
            [](GroupShape& page) {
                auto* text = static_cast<TextShape*>(Nth(page, 0));
                EXPECT_EQ(text->PathLink, nullptr);
                EXPECT_FALSE(text->HasFlag(Shape::UsesShape));
            } },
        { "the boundary that crops a bitmap",
            [](GroupShape& page) {
                Shape* crop = MakeSquare(-10, -5, 10);
                BitmapShape* bitmap = Bitmap();
                page.AddChild(crop, false);
                page.AddChild(bitmap, false);
                LinkShapePair(bitmap, crop);
                bitmap->GetProcessedImage();
                return bitmap;
            },
            [](GroupShape& page) {
                EXPECT_FALSE(Nth(page, 0)->HasFlag(Shape::IsUsedBy));
                EXPECT_EQ(Nth(page, 0)->UsedBy, nullptr);
            } },
        { "a bitmap the boundary crops",
            [](GroupShape& page) {
                Shape* crop = MakeSquare(-10, -5, 10);
                BitmapShape* bitmap = Bitmap();
                page.AddChild(bitmap, false);
                page.AddChild(crop, false);
                LinkShapePair(bitmap, crop);
                bitmap->GetProcessedImage();
                return crop;
            },
            [](GroupShape& page) {
                auto* bitmap = static_cast<BitmapShape*>(Nth(page, 0));
                EXPECT_EQ(bitmap->CropShape, nullptr);
                EXPECT_FALSE(bitmap->HasFlag(Shape::UsesShape));
                EXPECT_EQ(bitmap->GetProcessedImage().format(), QImage::Format_Grayscale8) << "still cropped";
            } },
        { "an array the shape is a source of, beside another source",
            [](GroupShape& page) {
                Shape* kept = MakeSquare(0, 0, 10);
                Shape* gone = MakeSquare(20, 0, 10);
                page.AddChild(kept, false);
                page.AddChild(gone, false);
                page.AddChild(Array({ kept, gone }), false);
                static_cast<ArrayShape*>(Nth(page, 2))->GetBounds();
                return gone;
            },
            [](GroupShape& page) {
                auto* array = static_cast<ArrayShape*>(Nth(page, 1));
                EXPECT_EQ(array->Sources, QList<Shape*> { Nth(page, 0) });
                const Rect2 b = array->GetBounds();
                EXPECT_FLOAT_EQ(b.width, 40.0f) << "the copies are the kept square's alone";
            } },
        { "an array the shape is the only source of",
            [](GroupShape& page) {
                Shape* gone = Text(QStringLiteral("COPIED"));
                page.AddChild(gone, false);
                page.AddChild(Array({ gone }), false);
                static_cast<ArrayShape*>(Nth(page, 1))->GetBounds();
                return gone;
            },
            [](GroupShape& page) {
                EXPECT_TRUE(static_cast<ArrayShape*>(Nth(page, 0))->Sources.isEmpty());
            } },
        { "the sources of an array",
            [](GroupShape& page) {
                Shape* a = MakeSquare(0, 0, 10);
                Shape* b = Text(QStringLiteral("SOURCE"));
                page.AddChild(a, false);
                page.AddChild(b, false);
                page.AddChild(Array({ a, b }), false);
                Nth(page, 2)->GetBounds();
                return Nth(page, 2);
            },
            [](GroupShape& page) {
                for (Shape* source : { Nth(page, 0), Nth(page, 1) }) {
                    EXPECT_EQ(source->OwnerArray, nullptr);
                    EXPECT_TRUE(ArrayShape::WorldCopiesOf(source).empty());
                }
            } },
        { "the group the shape is a member of, inside another",
            [](GroupShape& page) {
                Shape* gone = MakeSquare(100, 100, 10);
                page.AddChild(Group({ MakeSquare(0, 0, 10), Group({ MakeSquare(20, 0, 10), gone }) }), false);
                page.GetBounds();
                return gone;
            },
            [](GroupShape& page) {
                auto* outer = static_cast<GroupShape*>(Nth(page, 0));
                auto* inner = static_cast<GroupShape*>(outer->Children.tail);
                EXPECT_EQ(inner->Children.count, 1);
                const Rect2 b = outer->GetBounds();
                EXPECT_FLOAT_EQ(b.width, 30.0f) << "the groups measure without it";
                EXPECT_FLOAT_EQ(b.height, 10.0f);
            } },
        { "a path outside the group that a member follows",
            [](GroupShape& page) {
                Shape* path = MakePolyline({ { 0, 0 }, { 200, 0 } }, false);
                TextShape* text = Text(QStringLiteral("ALONG"));
                page.AddChild(path, false);
                page.AddChild(Group({ MakeSquare(0, 0, 10), Group({ text }) }), false);
                LinkShapePair(text, path);
                return Nth(page, 1);
            },
            [](GroupShape& page) {
                EXPECT_FALSE(Nth(page, 0)->HasFlag(Shape::IsUsedBy));
                EXPECT_EQ(Nth(page, 0)->UsedBy, nullptr);
            } },
        { "a text outside the group that follows a member",
            [](GroupShape& page) {
                Shape* path = MakePolyline({ { 0, 0 }, { 200, 0 } }, false);
                TextShape* text = Text(QStringLiteral("ALONG"));
                page.AddChild(text, false);
                page.AddChild(Group({ MakeSquare(0, 0, 10), path }), false);
                LinkShapePair(text, path);
                text->GetPath();
                return Nth(page, 1);
            },
            [](GroupShape& page) {
                auto* text = static_cast<TextShape*>(Nth(page, 0));
                EXPECT_EQ(text->PathLink, nullptr);
                EXPECT_FALSE(text->HasFlag(Shape::UsesShape));
            } },
    };

    Layer layer;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        auto* cut = new TestCut; // the registry owns it
        GroupShape page;
        Shape* gone = row.build(page);
        // On a page that counts its shapes, each assigned to the operation.
        for (Shape* s : Tree(&page)) {
            s->SetLayer(&layer);
            if (s->GetType() != ShapeType::Group && s != &page) AttachShapeToOperation(s, cut);
        }
        ChangeShapeRefCounts(&page, 1);
        const QList<Shape*> goneTree = Tree(gone);
        const QSet<const Shape*> doomed(goneTree.cbegin(), goneTree.cend());

        LeaveOutShape(gone);

        // Nothing that stays names what went: compared as pointers, never
        // followed.
        const QList<Shape*> kept = Tree(&page);
        int leaves = 0;
        for (Shape* s : kept) {
            EXPECT_FALSE(doomed.contains(s)) << "still in its group";
            EXPECT_FALSE(doomed.contains(s->UsedBy))
                << s->TypeName().toStdString() << " still has it as user";
            EXPECT_FALSE(doomed.contains(s->LinkedShape()))
                << s->TypeName().toStdString() << " still follows it";
            EXPECT_FALSE(doomed.contains(s->OwnerArray)) << "still a source of the array that went";
            EXPECT_FALSE(doomed.contains(s->Parent));
            if (s->GetType() == ShapeType::VirtualArray) {
                for (const Shape* source : static_cast<ArrayShape*>(s)->Sources)
                    EXPECT_FALSE(doomed.contains(source)) << "still a source of the array";
                for (const Shape* source : static_cast<ArrayShape*>(s)->Params.ArraySources)
                    EXPECT_FALSE(doomed.contains(source)) << "still drawn by the array";
            }
            if (s != &page && s->GetType() != ShapeType::Group) ++leaves;
        }
        // The layer and the operation count only what stays.
        EXPECT_EQ(layer.useCount, leaves);
        EXPECT_EQ(cut->useCount, leaves);
        EXPECT_EQ(registry.ShapesOf(cut).size(), leaves);
        row.check(page);

        // What stays moves, turns, lays out and is selected as ever: each
        // tells the shapes that follow it and the arrays that copy it.
        page.Translate(Point2(5, 5));
        for (Shape* s : kept) {
            if (s == &page) continue;
            s->SetTransform(Matrix2::Multiply(s->Transform, Matrix2(0, 1, -1, 0, 1, 2)));
            s->GetPath();
            s->GetBounds();
        }
        page.GetBounds();
        ShapeSelection selection(0);
        QList<Shape*> top;
        for (MinNode* n = page.Children.head; n; n = n->next)
            top.append(static_cast<Shape*>(n));
        selection.Set(top);
        selection.UpdateInfo();
        selection.GetBounds();
        selection.Clear();
        ChangeShapeRefCounts(&page, -1);
        EXPECT_EQ(layer.useCount, 0);
    }
}

// Given a group and some of its members, or a shape twice, each goes once.
TEST_F(LeaveOutShapesTest, AShapeGivenInsideAnotherGoesWithIt)
{
    GroupShape page;
    Shape* inner = MakeSquare(0, 0, 10);
    GroupShape* group = Group({ inner, MakeSquare(20, 0, 10) });
    Shape* kept = MakeSquare(0, 20, 10);
    page.AddChild(group, false);
    page.AddChild(kept, false);
    const int before = Shape::LiveShapeCount();
    LeaveOutShapes({ inner, group, inner, nullptr });
    EXPECT_EQ(Shape::LiveShapeCount(), before - 3);
    ASSERT_EQ(page.Children.count, 1);
    EXPECT_EQ(page.Children.head, kept);
}

// The steps after a reading that leave shapes out without a discard of their
// own (what reaches past the coordinates a design holds, the texts past the
// layout's bound) leave them out the same way: the shape that named one goes
// on without it.
TEST_F(LeaveOutShapesTest, TheStepsAfterAReadingLeaveShapesOutTheSameWay)
{
    const struct
    {
        const char* step;
        // Builds the drawing, runs the step on it; returns the shape that
        // stays and named the one that went.
        std::function<Shape*(GroupShape& root)> run;
    } steps[] = {
        { "a path past the coordinates a design holds, that a text follows",
            [](GroupShape& root) -> Shape* {
                TextShape* text = Text(QStringLiteral("ALONG"));
                Shape* far = MakePolyline({ { 0, 0 }, { 1e30f, 0 } }, false);
                root.AddChild(text, false);
                root.AddChild(MakeSquare(0, 0, 10), false);
                root.AddChild(far, false);
                LinkShapePair(text, far);
                DroppedGeometry dropped;
                EXPECT_TRUE(DropUnboundedGeometry(&root, dropped));
                EXPECT_EQ(dropped.Total(), 1);
                return text;
            } },
        { "a bitmap past the coordinates a design holds, that a boundary crops",
            [](GroupShape& root) -> Shape* {
                BitmapShape* far = Bitmap();
                far->SetTransform(Matrix2(1, 0, 0, 1, 1e30f, 0));
                Shape* crop = MakeSquare(-10, -5, 10);
                root.AddChild(crop, false);
                root.AddChild(MakeSquare(0, 0, 10), false);
                root.AddChild(far, false);
                LinkShapePair(far, crop);
                DroppedGeometry dropped;
                EXPECT_TRUE(DropUnboundedGeometry(&root, dropped));
                EXPECT_EQ(dropped.Total(), 1);
                return crop;
            } },
        { "a text past the layout's bound, that crops a bitmap",
            [](GroupShape& root) -> Shape* {
                BitmapShape* bitmap = Bitmap();
                TextShape* text = HeavyText();
                root.AddChild(bitmap, false);
                root.AddChild(MakeSquare(0, 0, 10), false);
                root.AddChild(text, false);
                LinkShapePair(bitmap, text);
                ImportBudget nothing;
                nothing.SetLimits(0, 0);
                const ImportBudget::Counting counting(nothing);
                EXPECT_EQ(LayOutTexts({ &root }).texts, 1);
                return bitmap;
            } },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        GroupShape root;
        Shape* kept = s.run(root);
        ASSERT_EQ(root.Children.count, 2) << "the step left the wrong shapes out";
        EXPECT_EQ(kept->HasFlag(Shape::IsUsedBy) ? kept->UsedBy : nullptr, nullptr);
        EXPECT_EQ(kept->LinkedShape(), nullptr);
        EXPECT_FALSE(kept->HasFlag(Shape::UsesShape));
        root.Translate(Point2(5, 5));
        kept->GetPath();
        if (kept->GetType() == ShapeType::Bitmap) static_cast<BitmapShape*>(kept)->GetProcessedImage();
        root.GetBounds();
    }
}
