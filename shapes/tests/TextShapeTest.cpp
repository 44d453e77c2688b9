#include "ShapeTestSupport.h"
#include "ShxTestFont.h"

#include "app/Preferences.h"
#include "core/VariableTextSettings.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeCopier.h"
#include "shapes/ShapeIterator.h"
#include "shapes/text/TextShape.h"
#include "shapes/text/TextShapeServices.h"

#include <QFontDatabase>
#include <QFontMetricsF>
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

class TextShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SansFamily().isEmpty());
        theApp.preferences = &prefs;
    }
    void TearDown() override { theApp.preferences = nullptr; }

    static std::unique_ptr<TextShape> Text(const QString& s, float height = 10)
    {
        auto t = std::make_unique<TextShape>();
        t->font.name = SansFamily();
        t->font.font = QFont(SansFamily());
        t->Height = height;
        t->SetText(s);
        return t;
    }
    static Rect2 LocalBounds(TextShape& t)
    {
        t.Flags |= Shape::OutlineDirty | Shape::BoundsDirty | Shape::HullBoundsDirty;
        return t.GetBounds();
    }

    Preferences prefs;
};

} // namespace

TEST_F(TextShapeTest, SystemFontBuildsAClosedOutlineScaledByItsHeight)
{
    auto t = Text(QStringLiteral("H"));
    PathShape* p = t->GetPath();
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->prims().isEmpty());
    EXPECT_TRUE(p->IsClosed());
    EXPECT_TRUE(t->HasClosedOutline());
    const Rect2 b10 = t->GetBounds();
    QFont layout(SansFamily());
    layout.setPixelSize(4096);
    EXPECT_NEAR(b10.height, QFontMetricsF(layout).capHeight() * 10 / 4096, 0.05);
    EXPECT_LT(b10.Bottom(), 0.1f); // top aligned: the text hangs below its origin
    t->Height = 20;
    const Rect2 b20 = LocalBounds(*t);
    EXPECT_NEAR(b20.height, 2 * b10.height, 0.01);
    EXPECT_NEAR(b20.width, 2 * b10.width, 0.01);
}

TEST_F(TextShapeTest, MirrorFlagsFlipTheOutline)
{
    auto t = Text(QStringLiteral("H"));
    const Rect2 plain = LocalBounds(*t);
    prefs.mirrorX = true;
    const Rect2 mx = LocalBounds(*t);
    EXPECT_NEAR(mx.x, -plain.Right(), 1e-3);
    EXPECT_NEAR(mx.y, plain.y, 1e-3);
    prefs.mirrorX = false;
    prefs.mirrorY = true;
    const Rect2 my = LocalBounds(*t);
    EXPECT_NEAR(my.y, -plain.Bottom(), 1e-3);
    EXPECT_NEAR(my.x, plain.x, 1e-3);
}

TEST_F(TextShapeTest, LinesTabsAndEmptyText)
{
    auto t = Text(QStringLiteral("a\tb"));
    EXPECT_EQ(t->Text, QStringLiteral("a b"));
    auto three = Text(QStringLiteral("H\n\nH"));
    EXPECT_EQ(three->LineCount, 3);
    auto two = Text(QStringLiteral("H\nH"));
    const float pitch = LocalBounds(*three).height - LocalBounds(*two).height;
    float q = 1;
    const Point2 first = three->LineOrigin(QStringLiteral("H"), 0, -1, q);
    const Point2 second = three->LineOrigin(QString(), 1, -1, q);
    EXPECT_NEAR(first.y - second.y, pitch, 1e-3);

    auto empty = Text(QString());
    empty->Transform.SetTranslation(Point2(5, 6));
    EXPECT_TRUE(empty->GetPath()->verts().isEmpty());
    const Rect2 b = empty->GetBounds();
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, 6);
    EXPECT_EQ(b.width, 0);
}

TEST_F(TextShapeTest, MaxWidthSqueezesOrScales)
{
    auto t = Text(QStringLiteral("HHHH"));
    t->OldWidth = true;
    const Rect2 free = LocalBounds(*t);
    const float limit = free.width / 2;
    ASSERT_TRUE(t->SetFloatProperty(2, limit));
    const Rect2 squeezed = LocalBounds(*t);
    EXPECT_LT(squeezed.width, free.width * 0.55f);
    EXPECT_NEAR(squeezed.height, free.height, 1e-3);
    ASSERT_TRUE(t->SetIntProperty(3, 0));
    const Rect2 scaled = LocalBounds(*t);
    EXPECT_NEAR(t->MaxWidthScale(), 0.5f, 0.05f);
    EXPECT_NEAR(scaled.height, free.height * t->MaxWidthScale(), 1e-2);
    int squeeze = 1;
    ASSERT_TRUE(t->GetIntProperty(3, squeeze));
    EXPECT_EQ(squeeze, 0);
    float f = 0;
    EXPECT_FALSE(t->GetFloatProperty(3, f));
    EXPECT_FALSE(t->SetIntProperty(5, 1));
}

TEST_F(TextShapeTest, BentTextKeepsItsBendWhenItsHeightDoubles)
{
    auto t = Text(QStringLiteral("HHH"));
    LocalBounds(*t);
    t->BendSet = true;
    t->BendSagitta = 0;
    const Rect2 straight = LocalBounds(*t);
    EXPECT_FALSE(t->ArcActive);
    t->BendChord = 20;
    t->BendSagitta = 5;
    const Rect2 bent = LocalBounds(*t);
    EXPECT_TRUE(t->ArcActive);
    EXPECT_GT(bent.height, straight.height + 1);
    t->SetSize(Point2(0, 20));
    EXPECT_FLOAT_EQ(t->BendChord, 40);
    EXPECT_FLOAT_EQ(t->BendSagitta, 10);
    EXPECT_EQ(t->GetParameters(), (QList<float> { 20, 40, 10 }));
}

TEST_F(TextShapeTest, BendModesPlaceGlyphsOnTheArc)
{
    for (bool distort : { false, true }) {
        SCOPED_TRACE(distort);
        auto t = Text(QStringLiteral("HHHH"));
        t->AlignH = 1;
        t->BendSet = true;
        t->BendDistort = distort;
        t->BendChord = 20;
        t->BendSagitta = 6;
        PathShape* p = t->GetPath();
        ASSERT_TRUE(t->ArcActive);
        ASSERT_FALSE(p->prims().isEmpty());
        const Rect2 b = t->GetBounds();
        // Centred on the apex: the ends curve upwards towards the centre (0, R).
        EXPECT_NEAR(b.x + b.width / 2, 0, 1.0);
        float lowest = 1e9f;
        for (const Vert& v : p->verts())
            lowest = std::min(lowest, v.pos.y);
        EXPECT_LT(lowest, 0);
    }
    // Right to left reverses the order of placement along the arc.
    auto ltr = Text(QStringLiteral("HI"));
    auto rtl = Text(QStringLiteral("HI"));
    for (TextShape* t : { ltr.get(), rtl.get() }) {
        t->BendSet = true;
        t->BendChord = 20;
        t->BendSagitta = 6;
    }
    rtl->RightToLeft = true;
    EXPECT_NE(ltr->GetPath()->verts().first().pos.x, rtl->GetPath()->verts().first().pos.x);
}

TEST_F(TextShapeTest, ShxTextIsOpenAndNeverWelded)
{
    auto t = std::make_unique<TextShape>();
    t->font.flags = KXFont::Shx;
    t->font.name = QStringLiteral("test");
    ASSERT_TRUE(t->font.format.Load(ShxFontBuilder::Basic().Shapes()));
    t->Height = 8;
    t->SetText(QStringLiteral("XX"));
    PathShape* p = t->GetPath();
    ASSERT_EQ(p->prims().size(), 4);
    EXPECT_FALSE(t->HasClosedOutline());
    // The cap height equals the text height.
    const Rect2 b = t->GetBounds();
    EXPECT_NEAR(b.height, 8, 1e-3);
    EXPECT_NEAR(b.width, 14, 1e-2);
    // Top aligned: the baseline lies one line pitch, 1.1 x (cap height +
    // descender) = 12.1, below the origin.
    EXPECT_NEAR(b.Bottom(), -12.1f + 8, 1e-3);
}

TEST_F(TextShapeTest, CloneCopiesSettingsAndOutline)
{
    auto t = Text(QStringLiteral("Hi"));
    t->LetterSpacing = 5;
    t->VariableOffset = 3;
    t->GetPath();
    std::unique_ptr<Shape> copy(t->Clone(nullptr));
    auto* c = static_cast<TextShape*>(copy.get());
    EXPECT_EQ(c->Text, t->Text);
    EXPECT_EQ(c->LetterSpacing, 5);
    EXPECT_EQ(c->font.name, SansFamily());
    ASSERT_NE(c->Generated, nullptr);
    EXPECT_NE(c->Generated, t->Generated);
    EXPECT_EQ(c->Generated->prims().size(), t->Generated->prims().size());
    EXPECT_FALSE(c->HasFlag(Shape::OutlineDirty));
    IncrementVariableText(c, 4);
    EXPECT_EQ(c->VariableOffset, 7);
}

TEST_F(TextShapeTest, VariableTextShowsTheEvaluatedFormat)
{
    auto t = Text(QStringLiteral("0ddd"));
    t->VariableType = 3;
    t->VariableOffset = 2;
    const int saved = GlobalVariableText.current;
    GlobalVariableText.current = 5;
    EXPECT_EQ(t->DisplayText(), QStringLiteral("0ddd"));
    EvaluateVariableText = true;
    EXPECT_EQ(t->DisplayText(), QStringLiteral("007"));
    t->VariableType = 0;
    t->ForceCase = true;
    EXPECT_EQ(t->DisplayText(), QStringLiteral("0DDD"));
    EvaluateVariableText = false;
    GlobalVariableText.current = saved;
}

TEST_F(TextShapeTest, TextOnAPathIsPlacedByThePath)
{
    auto t = Text(QStringLiteral("H"));
    PathShape path;
    t->PathLink = &path;
    t->SetTransform(Matrix2(1, 0, 0, 1, 5, 5));
    EXPECT_EQ(t->Transform.dx, 0);
    EXPECT_EQ(t->Transform.dy, 0);
    t->Translate(Point2(3, 3));
    EXPECT_EQ(t->Transform.dx, 0);
    t->PathLink = nullptr;
}

TEST_F(TextShapeTest, MissingFontShowsAndSharesTheStoredOutline)
{
    auto t = Text(QStringLiteral("H"));
    t->FontMissing = true;
    t->BackupPath = MakeSquare(0, 0, 4);
    EXPECT_FALSE(t->CanAbsorbScale());
    EXPECT_EQ(t->GetPath()->verts(), t->BackupPath->verts());
    SharedPrimTable prims;
    SharedVertTable verts;
    RegisterTextBackupPathData(t.get(), &prims, &verts);
    EXPECT_EQ(t->BackupPath->Verts.Table, &verts);
    EXPECT_EQ(verts.ByKey.size(), 1);
    t->BackupPath->Verts.Release();
    t->BackupPath->Prims.Release();
    t->FontMissing = false;
    auto other = Text(QStringLiteral("H"));
    other->BackupPath = MakeSquare(0, 0, 4);
    RegisterTextBackupPathData(other.get(), &prims, &verts);
    EXPECT_EQ(other->BackupPath->Verts.Table, nullptr); // the font is there: nothing to share
}

// The weld result replaces the outline only when it keeps 75 % of the size
// in both directions; a group result is merged into one path.
TEST_F(TextShapeTest, WeldResultIsCheckedAndMerged)
{
    TextShapeServices& services = TextShapeServices::Get();
    const auto saved = services.weld;
    static Rect2 seen;
    static float keep;
    services.weld = [](PathShape& outline) -> Shape* {
        seen = outline.GetBounds();
        auto* group = new GroupShape;
        group->AddChild(MakeSquare(seen.x, seen.y, seen.width * keep), false);
        group->AddChild(MakeSquare(seen.x, seen.y + seen.height * (1 - keep), seen.height * keep), false);
        return group;
    };
    for (const auto& [fraction, welded] : { std::pair { 0.9f, true }, std::pair { 0.5f, false } }) {
        SCOPED_TRACE(fraction);
        keep = fraction;
        auto t = Text(QStringLiteral("HH"));
        PathShape* p = t->GetPath();
        EXPECT_EQ(p->verts().size() == 8, welded);
        if (welded) {
            EXPECT_EQ(p->prims().size(), 8);
        }
    }
    keep = 0.9f;
    auto stroke = Text(QStringLiteral("HH"));
    stroke->font.flags = KXFont::SlfOpf; // stroke contours are never welded
    EXPECT_NE(stroke->GetPath()->verts().size(), 8);
    services.weld = saved;
}

// A text's bounds are its outline's where it stands: taken again when its
// group moves, when it moves, and when its outline changes, and never a
// measure kept from before.
TEST_F(TextShapeTest, BoundsFollowTheGroupTheTextAndItsOutline)
{
    GroupShape group;
    TextShape* t = Text(QStringLiteral("Hello")).release();
    group.AddChild(t, false);
    const auto expected = [&] {
        std::unique_ptr<Shape> copy(t->GetPath()->Clone(nullptr));
        copy->Transform = t->GetWorldTransform();
        copy->Flags |= Shape::BoundsDirty | Shape::HullBoundsDirty;
        return copy->GetBounds();
    };
    const auto expectBounds = [&](const char* step) {
        SCOPED_TRACE(step);
        const Rect2 want = expected();
        const Rect2 got = t->GetBounds();
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.width, want.width);
        EXPECT_FLOAT_EQ(got.height, want.height);
    };
    expectBounds("laid out");
    const float before = t->GetBounds().x;
    group.Translate(Point2(30, 40));
    expectBounds("the group moved");
    EXPECT_FLOAT_EQ(t->GetBounds().x, before + 30);
    EXPECT_FLOAT_EQ(group.GetBounds().x, before + 30);
    group.SetTransform(Matrix2(2, 0, 0, 2, 5, 5));
    expectBounds("the group scaled");
    t->Translate(Point2(-7, 3));
    expectBounds("the text moved");
    const float narrow = t->GetBounds().width;
    // As the text commands change it.
    t->SetText(QStringLiteral("Hello, world"));
    t->InvalidateAll();
    expectBounds("the text changed");
    EXPECT_GT(t->GetBounds().width, narrow);
    group.SetTransform(Matrix2(2, 0, 0, 2, 5, 5));
    expectBounds("the group set where it was");
}

// The weld is asked for what encloses something, a text of spaces never.
TEST_F(TextShapeTest, OnlyAnOutlineThatEnclosesSomethingIsWelded)
{
    TextShapeServices& services = TextShapeServices::Get();
    const auto saved = services.weld;
    static int asked;
    services.weld = [](PathShape&) -> Shape* {
        ++asked;
        return nullptr;
    };
    for (const auto& [text, welds] :
        { std::pair { "HH", 1 }, std::pair { "   ", 0 }, std::pair { "o", 1 } }) {
        SCOPED_TRACE(text);
        asked = 0;
        Text(QString::fromLatin1(text))->GetPath();
        EXPECT_EQ(asked, welds);
    }
    services.weld = saved;
}

// Copying and walking shape trees with texts in them.
TEST(TextShapeCopy, TextOnAListedPathIsCopiedWithoutASecondPath)
{
    auto link = [](TextShape* t, Shape* path) {
        t->PathLink = path;
        t->SetFlag(Shape::UsesShape, true);
        path->UsedBy = t;
        path->SetFlag(Shape::IsUsedBy, true);
    };
    auto* path = MakePolyline({ { 0, 0 }, { 50, 0 } }, false);
    GroupShape group;
    group.AddChild(path, false);
    TextShape text;
    link(&text, path);

    QList<Shape*> list { &text, &group };
    ShapeCopier::CollectLinkedShapes(&text, list);
    EXPECT_EQ(list.size(), 2); // the path is inside a listed group

    ShapeCopier copier;
    copier.Copy(list, 0);
    copier.RelinkPaths();
    ASSERT_EQ(copier.Copies.size(), 2);
    auto* textCopy = static_cast<TextShape*>(copier.Copies[0]);
    auto* groupCopy = static_cast<GroupShape*>(copier.Copies[1]);
    EXPECT_EQ(textCopy->PathLink, groupCopy->Children.head);
    EXPECT_EQ(static_cast<Shape*>(groupCopy->Children.head)->UsedBy, textCopy);
    qDeleteAll(copier.Copies);

    // An unlisted path followed by two listed texts comes in once.
    std::unique_ptr<PathShape> loose(MakePolyline({ { 0, 0 }, { 9, 0 } }, false));
    TextShape a, b;
    link(&a, loose.get());
    link(&b, loose.get());
    QList<Shape*> two { &a, &b };
    for (Shape* s : QList<Shape*>(two))
        ShapeCopier::CollectLinkedShapes(s, two);
    ASSERT_EQ(two.size(), 3);
    EXPECT_EQ(two[2], loose.get());
}

TEST(ShapeTraversal, DescendingFromALoneGroupEndsAfterItsLastGroup)
{
    GroupShape outer;
    auto* first = MakePolyline({ { 0, 0 }, { 1, 0 } }, false);
    auto* inner = new GroupShape;
    auto* deep = MakePolyline({ { 0, 0 }, { 2, 0 } }, false);
    inner->AddChild(deep, false);
    outer.AddChild(first, false);
    outer.AddChild(inner, false);
    QList<Shape*> seen;
    ShapeIterator it(&outer);
    do
        seen.append(it.Current());
    while (it.Next(true));
    EXPECT_EQ(seen, (QList<Shape*> { &outer, first, inner, deep }));
    EXPECT_EQ(it.Current(), nullptr);

    ShapeIterator flat(first);
    QList<Shape*> siblings;
    do
        siblings.append(flat.Current());
    while (flat.Next(false));
    EXPECT_EQ(siblings, (QList<Shape*> { first, inner }));
}

TEST(PathVertex, PlainVertexFromAPoint)
{
    const Vert v(Point2(3, 4));
    EXPECT_EQ(v.pos, Point2(3, 4));
    EXPECT_EQ(v.c0, Point2(1, 0));
    EXPECT_EQ(v.c1, Point2(1, 0));
    EXPECT_EQ(v.flags, 0);
}

// The length a text may have is counted in the characters it shows: a
// character with its marks, a pair of surrogates, a flag of two regional
// indicators, once each, and a line break not at all; 50,001 emoji (100,002
// code units) are one text.
TEST(TextShapeLength, CountsTheCharactersAsShown)
{
    struct Row
    {
        const char* name;
        QString text;
        qsizetype shown;
    };
    const QList<Row> rows {
        { "letters", QStringLiteral("ABC"), 3 },
        { "line feeds", QStringLiteral("AB\nC\n"), 3 },
        { "a carriage return and line feed", QStringLiteral("AB\r\nC"), 3 },
        { "emoji", QString::fromUtf8("\U0001F600\U0001F603x"), 3 },
        { "letters with combining marks", QString::fromUtf8("e\u0301a\u0308 n\u0303"), 4 },
        { "a flag", QString::fromUtf8("\U0001F1E9\U0001F1EA"), 1 },
        { "nothing", QString(), 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(TextShape::ShownLength(row.text), row.shown) << row.name;
    const QString emoji = QString::fromUtf8("\U0001F600").repeated(50'001);
    ASSERT_EQ(emoji.size(), 100'002);
    EXPECT_EQ(TextShape::ShownLength(emoji), 50'001);
    EXPECT_LE(TextShape::ShownLength(emoji), TextShape::MaxLength);
}
