/*
 * Checks braille at two levels: turning text into Unicode braille patterns through a table file,
 * and turning those patterns into an outline of dot circles. The translation tests call the free
 * functions directly and need the tables folder to hold the tables they translate with. The shape
 * tests go through GetPath, which translates when the text or table has changed and then lays out
 * the dots; several fill the cached cells by hand to avoid that dependency. The tables folder and
 * theApp.preferences outlive a single test, so a test that changes one puts it back.
 */
#include "ShapeTestSupport.h"

#include "app/Preferences.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/BrailleTranslation.h"

#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace {

// A braille pattern is 0x2800 plus one bit per dot, with dot 1 as the lowest bit. Dots 1 and 2
// together give 0x2800 + 0x01 + 0x02 = 0x2803, which the tests expect for the letter b.
constexpr char16_t Dot1 = 0x2801;
constexpr char16_t Dot2 = 0x2802;
constexpr char16_t FullCell = 0x28FF;
constexpr char16_t Blank = 0x2800;

QString Cells(std::initializer_list<char16_t> codes)
{
    QString s;
    for (char16_t c : codes)
        s += QChar(c);
    return s;
}

// A shape whose translation is already cached as the given cells, so that
// the outline can be checked without liblouis.
std::unique_ptr<BrailleShape> WithCells(const QString& cells)
{
    auto b = std::make_unique<BrailleShape>();
    b->Text = QStringLiteral("cached");
    // Both cache keys must equal the current text and table. If either differed, GetPath would
    // translate the word "cached" and replace the cells given here.
    b->TranslatedText = b->Text;
    b->TranslatedTable = b->Table;
    b->Cells = cells;
    return b;
}

// Centres of the dot circles: each dot is four vertices, the first at centre + (r, 0).
QList<Point2> DotCentres(BrailleShape& b)
{
    QList<Point2> out;
    const QList<Vert>& V = b.GetPath()->verts();
    // Vertices i and i + 2 are opposite ends of a diameter, so their midpoint is the centre:
    // (0.75, 0) and (-0.75, 0) give (0, 0). The centres come out in the order the shape emits its
    // dots, which the placement test relies on.
    for (qsizetype i = 0; i + 3 < V.size(); i += 4)
        out.append(Point2((V[i].pos.x + V[i + 2].pos.x) * 0.5f, (V[i].pos.y + V[i + 2].pos.y) * 0.5f));
    return out;
}

void ExpectPlaceholderCross(BrailleShape& b)
{
    PathShape* path = b.GetPath();
    // A failed ASSERT leaves this helper but not the calling test; here it guards the indexing
    // below. The end points are half a cell from the origin: 6.1 / 2 = 3.05 and 10 / 2 = 5.
    ASSERT_EQ(path->prims().size(), 2);
    EXPECT_EQ(path->prims()[0].type, Prim::Line);
    EXPECT_EQ(path->verts()[0].pos, Point2(-3.05f, -5.0f));
    EXPECT_EQ(path->verts()[1].pos, Point2(3.05f, 5.0f));
    EXPECT_FLOAT_EQ(b.CellBounds.width, 6.1f);
    EXPECT_FLOAT_EQ(b.CellBounds.height, 10.0f);
}

} // namespace

TEST(BrailleTranslation, LinesEmptyTextAndUnicodePatterns)
{
    // The old content shows that empty text counts as success and still clears the output.
    QString out = QStringLiteral("stale");
    EXPECT_TRUE(TranslateToBraille(QStringLiteral("en-ueb-g1.ctb"), QString(), out));
    EXPECT_TRUE(out.isEmpty());

    // The empty middle line yields no cells but keeps its line break, hence two breaks in a row.
    ASSERT_TRUE(TranslateToBraille(QStringLiteral("en-ueb-g1.ctb"), QStringLiteral("a\n\nb"), out));
    EXPECT_EQ(out, Cells({ Dot1 }) + QStringLiteral("\n\n") + Cells({ 0x2803 }));

    ASSERT_TRUE(TranslateToBraille(QStringLiteral("en-ueb-g2.ctb"),
        QStringLiteral("The quick brown fox, 42 times!\nÄ long line ") + QString(300, QLatin1Char('x')),
        out));
    const QStringList lines = out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    for (const QChar c : std::as_const(out)) {
        const bool pattern = c.unicode() >= 0x2800 && c.unicode() <= 0x28FF;
        EXPECT_TRUE(pattern || c == QLatin1Char('\n')) << int(c.unicode());
    }
    // The 300 letters x plus the words before them must all arrive, so a result cut short at 300
    // cells or fewer fails here.
    EXPECT_GT(lines[1].size(), 300);

    // Characters beyond the 16-bit range count as one character each.
    EXPECT_TRUE(
        TranslateToBraille(QStringLiteral("en-ueb-g1.ctb"), QString::fromUtf8("a\xF0\x9F\x98\x80"), out));
    // The four-byte sequence becomes a surrogate pair, so the QString holds three code units for
    // two characters. The check covers the cell for "a" and leaves open what the second character
    // turns into.
    EXPECT_TRUE(out.startsWith(QChar(Dot1)));
}

TEST(BrailleTranslation, OnlyTablesInsideTheTablesFolderAreUsed)
{
    const QString folder = BrailleTablesFolder();
    // A name is refused for its form as well as for a missing file: the absolute path listed here
    // is exactly what the plain name resolves to further down. "th-g2.ctb" is refused too,
    // although DefaultBrailleTable returns it for "th", so a default name need not resolve.
    const QStringList refused { QString(), QStringLiteral("missing.ctb"), QStringLiteral("th-g2.ctb"),
        QStringLiteral("../tables/en-ueb-g1.ctb"), folder + QStringLiteral("/en-ueb-g1.ctb"),
        QStringLiteral("sub\\en-ueb-g1.ctb"), QStringLiteral("en-ueb-g1.ctb,en-ueb-g2.ctb"),
        QStringLiteral("..") };
    for (const QString& name : refused) {
        QString out = QStringLiteral("x");
        EXPECT_TRUE(ResolveBrailleTable(name).isEmpty()) << name.toStdString();
        EXPECT_FALSE(TranslateToBraille(name, QStringLiteral("a"), out)) << name.toStdString();
        EXPECT_TRUE(out.isEmpty());
    }
    EXPECT_EQ(
        ResolveBrailleTable(QStringLiteral("en-ueb-g1.ctb")), folder + QStringLiteral("/en-ueb-g1.ctb"));

    // The folder is a setting: elsewhere the same name is not found.
    QTemporaryDir empty;
    SetBrailleTablesFolder(empty.path());
    QString out;
    // EXPECT rather than ASSERT, because an early return would leave the temporary folder set for
    // later tests. The success after the folder is restored shows that a failed lookup is not
    // remembered.
    EXPECT_FALSE(TranslateToBraille(QStringLiteral("en-ueb-g1.ctb"), QStringLiteral("a"), out));
    SetBrailleTablesFolder(folder);
    EXPECT_TRUE(TranslateToBraille(QStringLiteral("en-ueb-g1.ctb"), QStringLiteral("a"), out));
}

TEST(BrailleTranslation, DefaultTableByLanguage)
{
    // Matching is case-sensitive and a bare prefix is not enough: "PT" and "pt-" get the English
    // fallback, just like an unknown or empty language.
    const struct
    {
        const char* language;
        const char* table;
    } cases[] = {
        { "pt-br", "pt.tbl" },
        { "pt", "pt.tbl" },
        { "es-la", "es-g2.ctb" },
        { "es-es", "es-g2.ctb" },
        { "de", "de-g2.ctb" },
        { "zh-tw", "zh-tw.ctb" },
        { "th", "th-g2.ctb" },
        { "PT", "en-ueb-g2.ctb" },
        { "xx", "en-ueb-g2.ctb" },
        { "pt-", "en-ueb-g2.ctb" },
        { "", "en-ueb-g2.ctb" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultBrailleTable(QString::fromLatin1(c.language)), QString::fromLatin1(c.table))
            << c.language;
}

TEST(BrailleTranslation, TableListIsSortedByName)
{
    // Each row pairs the file name with the display name, and the order follows the display name.
    // The count is fixed, so adding or removing a table means updating it and perhaps the first
    // and last names.
    const QList<QPair<QString, QString>> list = BrailleTableList();
    ASSERT_EQ(list.size(), 40);
    EXPECT_EQ(list.first().second, QStringLiteral("Arabic, contracted"));
    EXPECT_EQ(list.last().second, QStringLiteral("Ukrainian"));
    for (qsizetype i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].second.localeAwareCompare(list[i].second), 0) << list[i].second.toStdString();
    int thai = 0;
    for (const auto& row : list)
        if (row.first.startsWith(QStringLiteral("th-"))) ++thai;
    EXPECT_EQ(thai, 2);
}

TEST(BrailleTranslation, ThreadsGetTheSingleThreadResults)
{
    const QStringList tables { QStringLiteral("en-ueb-g2.ctb"), QStringLiteral("de-g2.ctb"),
        QStringLiteral("fr-bfu-g2.ctb"), QStringLiteral("en-ueb-g1.ctb") };
    const QString text = QStringLiteral("Hello world\nBraille signs for everyone 123");
    QStringList expected;
    // The reference results are made before any thread starts, so an ASSERT that returns early
    // here leaves no thread running.
    for (const QString& t : tables) {
        QString out;
        ASSERT_TRUE(TranslateToBraille(t, text, out)) << t.toStdString();
        expected.append(out);
    }
    constexpr int threadCount = 6;
    std::atomic<int> mismatches { 0 };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < threadCount; ++i) {
        // The index i is captured by value because the loop goes on changing it; the other locals
        // are shared by reference and must outlive the threads.
        threads.emplace_back(QThread::create([&, i] {
            for (int round = 0; round < 20; ++round) {
                // The offset by i makes neighbouring threads use different tables at the same
                // round: in round 0, threads 0 to 5 take tables 0, 1, 2, 3, 0, 1. Over 20 rounds
                // each thread uses every table five times.
                const int k = (i + round) % int(tables.size());
                QString out;
                if (!TranslateToBraille(tables[k], text, out) || out != expected[k]) ++mismatches;
            }
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        t->wait();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(BrailleShape, OneDotIsOneCircleAtTheOrigin)
{
    BrailleShape b;
    b.Text = QStringLiteral("a");
    b.Table = QStringLiteral("en-ueb-g1.ctb");
    PathShape* path = b.GetPath();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(b.Cells, Cells({ Dot1 }));
    ASSERT_EQ(path->verts().size(), 4);
    ASSERT_EQ(path->prims().size(), 4);
    // The circle starts at the right and runs through bottom, left and top, with y pointing up.
    // The radius is 0.75, half of the 1.5 bounds.
    const Point2 expected[4] = { { 0.75f, 0 }, { 0, -0.75f }, { -0.75f, 0 }, { 0, 0.75f } };
    // The usual handle length for a quarter circle drawn as one cubic Bezier, about 0.5523 of the
    // radius; here 0.75 * 0.5523 = 0.414. At vertex 0, c0 points down towards the next vertex and
    // c1 up towards the previous one.
    const float kappa = (std::sqrt(2.0f) - 1.0f) * 4.0f / 3.0f;
    for (int i = 0; i < 4; ++i) {
        const Vert& v = path->verts()[i];
        EXPECT_NEAR(v.pos.x, expected[i].x, 1e-6);
        EXPECT_NEAR(v.pos.y, expected[i].y, 1e-6);
        EXPECT_EQ(v.flags, 1);
        EXPECT_EQ(path->prims()[i].type, Prim::Bezier);
        EXPECT_EQ(path->prims()[i].p0, i);
        EXPECT_EQ(path->prims()[i].p1, (i + 1) % 4);
    }
    EXPECT_NEAR(path->verts()[0].c0.y, -0.75f * kappa, 1e-6);
    EXPECT_NEAR(path->verts()[0].c1.y, 0.75f * kappa, 1e-6);
    EXPECT_FLOAT_EQ(b.CellBounds.x, -0.75f);
    EXPECT_FLOAT_EQ(b.CellBounds.width, 1.5f);
    EXPECT_FLOAT_EQ(b.CellBounds.height, 1.5f);
    EXPECT_TRUE(b.IsClosed());
    EXPECT_FALSE(b.HasClosedOutline());
    EXPECT_FALSE(b.CanHaveTabs());
}

TEST(BrailleShape, DotPlacementInCellsAndLines)
{
    // A full cell: two columns and four rows 2.5 apart, centred.
    auto full = WithCells(Cells({ FullCell }));
    QList<Point2> dots = DotCentres(*full);
    ASSERT_EQ(dots.size(), 8);
    // Dots follow their bit order: 1 to 3 down the left column, 4 to 6 down the right, then 7 and
    // 8 in the bottom row. Four rows 2.5 apart span 7.5, so they run from 3.75 to -3.75.
    const Point2 expected[8] = { { -1.25f, 3.75f }, { -1.25f, 1.25f }, { -1.25f, -1.25f }, { 1.25f, 3.75f },
        { 1.25f, 1.25f }, { 1.25f, -1.25f }, { -1.25f, -3.75f }, { 1.25f, -3.75f } };
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(dots[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(dots[i].y, expected[i].y, 1e-5) << i;
    }

    // A blank cell keeps its place.
    auto spaced = WithCells(Cells({ Dot1, Blank, Dot1 }));
    dots = DotCentres(*spaced);
    ASSERT_EQ(dots.size(), 2);
    EXPECT_NEAR(dots[1].x - dots[0].x, 2 * 6.1f, 1e-5);

    // The second line lies one line pitch further down.
    auto lines = WithCells(Cells({ Dot1 }) + QLatin1Char('\n') + Cells({ Dot1 }));
    dots = DotCentres(*lines);
    ASSERT_EQ(dots.size(), 2);
    EXPECT_NEAR(dots[0].y - dots[1].y, 10.0f, 1e-5);

    // Mirror X runs the cells towards negative x; mirror Y turns the lines upwards.
    Preferences prefs;
    theApp.preferences = &prefs;
    prefs.mirrorX = true;
    prefs.mirrorY = true;
    auto mirrored = WithCells(Cells({ Dot1, Dot2 }) + QLatin1Char('\n') + Cells({ Dot1 }));
    dots = DotCentres(*mirrored);
    // The outline is built inside DotCentres, so the preferences must stay set until it returns.
    // They are detached before the ASSERT, since an early return would leave theApp pointing at a
    // destroyed local.
    theApp.preferences = nullptr;
    ASSERT_EQ(dots.size(), 3);
    EXPECT_GT(dots[0].x, dots[1].x);
    EXPECT_LT(dots[1].y, dots[2].y);
    // Dot 2 normally sits below dot 1 in a cell; finding it above shows that mirror Y flips the
    // dots within a cell as well as the lines.
    EXPECT_LT(dots[0].y, dots[1].y);
}

TEST(BrailleShape, PlaceholderCrossForNoDotsBadTablesAndSizes)
{
    // Blank cells are a valid translation but give no circles, so the cross stands in for the
    // missing outline.
    auto blank = WithCells(Cells({ Blank }));
    ExpectPlaceholderCross(*blank);

    for (float diameter : { 0.0f, -1.0f }) {
        auto flat = WithCells(Cells({ FullCell }));
        flat->DotDiameter = diameter;
        ExpectPlaceholderCross(*flat);
    }

    // The table name comes from the project file; a path in it is refused.
    for (const char* table :
        { "../../../etc/passwd", "/usr/share/liblouis/tables/en-ueb-g1.ctb", "missing.ctb" }) {
        BrailleShape b;
        b.Text = QStringLiteral("a");
        b.Table = QString::fromLatin1(table);
        ExpectPlaceholderCross(b);
        EXPECT_TRUE(b.Cells.isEmpty());
    }
}

TEST(BrailleShape, OnlyTextOrTableChangesTranslateAgain)
{
    BrailleShape b;
    b.Text = QStringLiteral("a");
    b.Table = QStringLiteral("en-ueb-g1.ctb");
    b.GetPath();
    ASSERT_EQ(b.Cells, Cells({ Dot1 }));

    // Overwrite the cached cells: a new translation would bring "a" back.
    b.Cells = Cells({ FullCell });
    b.DotDiameter = 1.0f;
    b.SettingsChanged();
    // Eight dots of four vertices each make 32, against 4 before, so the outline was rebuilt from
    // the overwritten cells without translating.
    EXPECT_EQ(b.GetPath()->verts().size(), 32);
    EXPECT_EQ(b.Cells, Cells({ FullCell }));

    b.Text = QStringLiteral("b");
    b.SettingsChanged();
    // The new text replaces the planted cells: "b" has two dots, hence 8 vertices.
    EXPECT_EQ(b.GetPath()->verts().size(), 8);
    EXPECT_EQ(b.Cells, Cells({ 0x2803 }));
}

TEST(BrailleShape, BoundsCloneAndJobBounds)
{
    auto b = WithCells(Cells({ FullCell }));
    b->SetTransform(Matrix2(Point2(100, 50)));
    const Rect2 r = b->GetBounds();
    // The outer dot centres lie at -1.25 and 1.25, and the radius adds 0.75 on each side: x runs
    // from -2 to 2, moved by 100. The height is 7.5 + 1.5 = 9.
    EXPECT_NEAR(r.x, 100 - 2.0f, 1e-5);
    EXPECT_NEAR(r.width, 4.0f, 1e-5);
    EXPECT_NEAR(r.height, 9.0f, 1e-5);
    EXPECT_EQ(b->GetPath()->Transform.dx, 100);

    Rect2 job;
    bool have = false;
    b->AddJobBounds(Matrix2 {}, job, have, true, true);
    EXPECT_FALSE(have); // no operation

    // Changed from its default so that the check on the copy can tell a copied value from a fresh
    // one.
    b->DotPitch = 3.0f;
    std::unique_ptr<Shape> copy(b->Clone(nullptr));
    auto* c = static_cast<BrailleShape*>(copy.get());
    // The settings are copied while the derived state is not: the copy starts without a generated
    // path or cells and is marked dirty, so it does not share the path of the source.
    EXPECT_EQ(c->Generated, nullptr);
    EXPECT_EQ(c->Text, b->Text);
    EXPECT_EQ(c->Table, b->Table);
    EXPECT_FLOAT_EQ(c->DotPitch, 3.0f);
    EXPECT_TRUE(c->Cells.isEmpty());
    EXPECT_TRUE(c->HasFlag(Shape::OutlineDirty));
}
