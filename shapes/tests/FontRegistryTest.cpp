#include "ShxTestFont.h"

#include "app/PreferenceFont.h"
#include "core/AppContext.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/ShxFontLibrary.h"
#include "shapes/text/TextMeasure.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

KXFont Named(const QString& name, int flags = 0)
{
    KXFont f;
    f.name = name;
    f.description = name;
    f.flags = flags;
    return f;
}

// A system family the tests ship through Debian's font packages.
QString TestFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

TEST(FontRegistry, LookupsIgnoreCaseAndPreferSystemFonts)
{
    FontRegistry r;
    EXPECT_FALSE(r.hasFont(QStringLiteral("Arial")));
    EXPECT_TRUE(r.font(QStringLiteral("Arial")).name.isNull());
    r.addFont(Named(QStringLiteral("Arial")));
    r.addFont(Named(QStringLiteral("arial"), KXFont::Shx));
    for (const char* n : { "Arial", "arial", "ARIAL" }) {
        EXPECT_TRUE(r.hasFont(QString::fromLatin1(n)));
        EXPECT_EQ(r.font(QString::fromLatin1(n)).flags, 0);
    }
    EXPECT_EQ(r.font(QStringLiteral("ARIAL")).name, QStringLiteral("Arial"));
    EXPECT_EQ(r.shxFont(QStringLiteral("Arial")).name, QStringLiteral("arial"));
    EXPECT_TRUE(r.hasShxFont(QStringLiteral("ARIAL")));
    EXPECT_FALSE(r.hasSystemFont(QStringLiteral("Courier")));

    r.addFont(Named(QStringLiteral("ARIAL")));
    EXPECT_EQ(r.count(), 3); // the list keeps both entries
    EXPECT_EQ(r.systemFont(QStringLiteral("arial")).name, QStringLiteral("ARIAL"));
}

TEST(FontRegistry, RemovingOneKindKeepsTheOtherInKeyOrderAndSortOrders)
{
    FontRegistry r;
    r.addFont(Named(QStringLiteral("Zeta")));
    r.addFont(Named(QStringLiteral("zeta"), KXFont::Shx));
    r.addFont(Named(QStringLiteral("Banana")));
    r.addFont(Named(QStringLiteral("apple"), KXFont::Shx));
    r.sort();
    ASSERT_EQ(r.count(), 4);
    EXPECT_EQ(r.fontAt(0).name, QStringLiteral("apple"));
    EXPECT_EQ(r.fontAt(1).name, QStringLiteral("Banana"));
    EXPECT_EQ(r.fontAt(2).flags, 0);
    EXPECT_EQ(r.fontAt(3).flags, KXFont::Shx);

    r.removeSystemFonts();
    ASSERT_EQ(r.count(), 2);
    EXPECT_EQ(r.fontAt(0).name, QStringLiteral("apple"));
    EXPECT_EQ(r.fontAt(1).name, QStringLiteral("zeta"));
    r.removeShxFonts();
    EXPECT_EQ(r.count(), 0);
    EXPECT_FALSE(r.hasFont(QStringLiteral("zeta")));
}

TEST(FontRegistry, ListsSystemAndShxFonts)
{
    ASSERT_FALSE(TestFamily().isEmpty());
    ShxFontLibrary lib;
    TextFormat format;
    ASSERT_TRUE(format.Load(ShxFontBuilder::Basic().Shapes()));
    auto* entry = new ShxFontEntry { QStringLiteral("TESTFONT"), QStringLiteral("/x/romans.shx"),
        QStringLiteral("romans"), format, 11 };
    lib.entries.append(entry);
    lib.byKey.insert(entry->key, entry);

    FontRegistry r;
    r.addShxFonts(lib);
    r.addSystemFamilies();
    r.sort();
    EXPECT_TRUE(r.hasSystemFont(TestFamily()));
    const KXFont shx = r.shxFont(QStringLiteral("Romans"));
    EXPECT_EQ(shx.flags, KXFont::Shx);
    EXPECT_EQ(shx.description, QStringLiteral("TESTFONT"));
    EXPECT_TRUE(shx.format.HasGlyph('X'));
    EXPECT_EQ(&FontRegistry::Instance(), TheFontRegistry);
    EXPECT_EQ(&ShxFontLibrary::Instance(), TheShxFontLibrary);
}

TEST(FontValue, PreferenceEntriesKeepFlagsAndName)
{
    const PreferenceFont entry { KXFont::Favorite | KXFont::Shx, QStringLiteral("romans") };
    const KXFont f = KXFont::FromPreference(entry);
    EXPECT_EQ(f.flags, 3);
    EXPECT_TRUE(f.isShx());
    EXPECT_EQ(f.name, QStringLiteral("romans"));
    EXPECT_EQ(f.ToPreference(), entry);
    EXPECT_EQ(
        KXFont::FromPreference({ 0x100, QStringLiteral("Sans") }).font.family(), QStringLiteral("Sans"));
    EXPECT_TRUE(Named(QStringLiteral("A")) == Named(QStringLiteral("A")));
    EXPECT_FALSE(Named(QStringLiteral("A")) == Named(QStringLiteral("a")));
    EXPECT_FALSE(Named(QStringLiteral("A")) == Named(QStringLiteral("A"), KXFont::Shx));
}

TEST(TextMeasure, SystemFontsMatchQtMetrics)
{
    ASSERT_FALSE(TestFamily().isEmpty());
    KXFont f = Named(TestFamily());
    f.font = QFont(TestFamily());
    f.setPixelSize(100);
    f.setBold(true);
    EXPECT_TRUE(f.font.bold());
    const QFontMetricsF qt(f.font);
    const TextMeasureF m(f);
    const TextMeasure mi(f);
    double previous = 0;
    for (const QString& s : { QStringLiteral("W"), QStringLiteral("WA"), QStringLiteral("WAV") }) {
        const double w = m.textWidth(s);
        EXPECT_GT(w, previous);
        EXPECT_DOUBLE_EQ(w, qt.horizontalAdvance(s));
        previous = w;
    }
    EXPECT_DOUBLE_EQ(m.textWidth(QStringLiteral("WAV"), 2), qt.horizontalAdvance(QStringLiteral("WA")));
    EXPECT_DOUBLE_EQ(m.capHeight(), qt.capHeight());
    EXPECT_DOUBLE_EQ(m.lineSpacing(), qt.lineSpacing());
    EXPECT_EQ(
        mi.textWidth(QStringLiteral("WAV")), QFontMetrics(f.font).horizontalAdvance(QStringLiteral("WAV")));
    double left = 0;
    EXPECT_DOUBLE_EQ(
        m.tightWidthAndLeft(QStringLiteral("W"), left), qt.tightBoundingRect(QStringLiteral("W")).width());
    EXPECT_DOUBLE_EQ(left, qt.tightBoundingRect(QStringLiteral("W")).left());
}

TEST(FontRegistry, ShxRefreshFollowsTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(QStringLiteral("romans.shx")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ShxFontBuilder::Basic().Shapes());
    }
    ShxFontLibrary lib;
    FontRegistry r;
    r.addFont(Named(QStringLiteral("Sans")));
    ASSERT_TRUE(RefreshShxFonts(lib, r, dir.path()));
    EXPECT_TRUE(r.hasShxFont(QStringLiteral("romans")));
    EXPECT_EQ(r.count(), 2);
    EXPECT_FALSE(RefreshShxFonts(lib, r, dir.filePath(QStringLiteral("gone"))));
    EXPECT_TRUE(r.hasShxFont(QStringLiteral("romans"))); // a missing folder keeps what was loaded
    ASSERT_TRUE(RefreshShxFonts(lib, r, QString()));
    EXPECT_FALSE(r.hasShxFont(QStringLiteral("romans")));
    EXPECT_TRUE(lib.entries.isEmpty());
    EXPECT_TRUE(r.hasSystemFont(QStringLiteral("sans")));
}

TEST(FontRegistry, EntryOutsideTheListIsTheDefaultFont)
{
    FontRegistry r;
    EXPECT_TRUE(r.fontAt(0).name.isEmpty());
    r.addFont(Named(QStringLiteral("Alpha")));
    EXPECT_EQ(r.fontAt(0).name, QStringLiteral("Alpha"));
    EXPECT_TRUE(r.fontAt(1).name.isEmpty());
    EXPECT_TRUE(r.fontAt(-1).name.isEmpty());
}
