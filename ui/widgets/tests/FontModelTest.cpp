/*
 * Checks the shared font model against the registry it lists and the preferences it reads and
 * writes. A rebuild takes the rows from the registry, turns the stored favorite, recent and hidden
 * lists into flags, and drops entries that match no font. Toggled flags go back to the preferences
 * through storeFontLists(), while an added recent font is stored at once. The remaining tests
 * cover lookup by name and kind, the filter proxy with its categories, and a rebuild without its
 * global objects.
 */
#include "FontTestSupport.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "ui/widgets/fonts/FontSortFilterModel.h"

#include <QSignalSpy>

namespace {

using Model = FontStandardItemModel;

// Adds nothing to the sandbox; the separate type gives these tests their own suite name.
class FontModel : public FontSandbox
{
};

TEST_F(FontModel, RowsFollowTheRegistryAndTheStoredListsAreReconciled)
{
    addShx(QStringLiteral("romans"));
    // Two of the four entries match a font. One name does not exist, and Liberation Sans is asked
    // for as an SHX font although only the system font is installed.
    prefs.FontFavorites = { Pref(QStringLiteral("DejaVu Serif")), Pref(QStringLiteral("No Such Font")),
        Pref(QStringLiteral("romans"), KXFont::Shx), Pref(QStringLiteral("Liberation Sans"), KXFont::Shx) };
    prefs.FontRecents
        = { Pref(QStringLiteral("Liberation Mono")), Pref(QStringLiteral("gone"), KXFont::Shx) };
    prefs.SetFontsHidden({ Pref(QStringLiteral("Liberation Serif")), Pref(QStringLiteral("Nowhere")) });
    // Connected before the rebuild, which must signal once and not once for each row.
    QSignalSpy modified(model, &Model::fontModelModified);
    rebuild();
    EXPECT_EQ(modified.count(), 1);

    ASSERT_EQ(model->rowCount(), registry().count());
    for (int row = 0; row < model->rowCount(); ++row) {
        const KXFont f = registry().fontAt(row);
        EXPECT_EQ(model->item(row)->text(), f.name);
        EXPECT_EQ(model->item(row)->data(Qt::ToolTipRole).toString(), f.description);
        // Asks that no font sorts before its predecessor, which also allows two fonts that compare
        // equal.
        if (row > 0) {
            EXPECT_FALSE(FontRegistry::lessThan(f, registry().fontAt(row - 1))) << f.name.toStdString();
        }
    }
    EXPECT_EQ(flagsOf(QStringLiteral("DejaVu Serif")), int(KXFont::Favorite));
    // The kind and the marks share one flags value, so the SHX bit has to survive the marking.
    EXPECT_EQ(flagsOf(QStringLiteral("romans"), KXFont::Shx), KXFont::Shx | KXFont::Favorite);
    EXPECT_EQ(flagsOf(QStringLiteral("Liberation Mono")), int(KXFont::Recent));
    EXPECT_EQ(flagsOf(QStringLiteral("Liberation Serif")), int(KXFont::Hidden));
    // A favourite of the wrong kind marks nothing.
    EXPECT_EQ(flagsOf(QStringLiteral("Liberation Sans")), 0);
    EXPECT_EQ(model->fontForIndex(model->index(rowOf(QStringLiteral("romans"), KXFont::Shx), 0))
                  .format.HasGlyph('X'),
        true);

    // Fonts that are not installed leave the lists.
    EXPECT_EQ(names(prefs.FontFavorites),
        (QStringList { QStringLiteral("DejaVu Serif"), QStringLiteral("romans") }));
    EXPECT_EQ(names(prefs.FontRecents), QStringList { QStringLiteral("Liberation Mono") });
    EXPECT_EQ(names(prefs.FontsHidden), QStringList { QStringLiteral("Liberation Serif") });
}

TEST_F(FontModel, HiddenFontsOfBothKindsStayHiddenAcrossRebuilds)
{
    addShx(QStringLiteral("romans"));
    addShx(QStringLiteral("simplex"));
    prefs.SetFontsHidden({ Pref(QStringLiteral("romans"), KXFont::Shx | KXFont::Hidden) });
    rebuild();
    EXPECT_TRUE(flagsOf(QStringLiteral("romans"), KXFont::Shx) & KXFont::Hidden);

    // The manager deactivates a system font and reactivates nothing.
    model->toggleFlag(model->index(rowOf(QStringLiteral("DejaVu Sans")), 0), KXFont::Hidden);
    model->toggleFlag(model->index(rowOf(QStringLiteral("DejaVu Sans")), 0), 64); // not a flag it toggles
    // The list is written in font order, so DejaVu Sans comes before "romans" although it was
    // hidden later.
    model->storeFontLists();
    EXPECT_EQ(
        names(prefs.FontsHidden), (QStringList { QStringLiteral("DejaVu Sans"), QStringLiteral("romans") }));

    // Each rebuild reads the list the previous one left behind, so a mark lost while storing may
    // show only in the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        rebuild();
        EXPECT_TRUE(flagsOf(QStringLiteral("romans"), KXFont::Shx) & KXFont::Hidden);
        EXPECT_TRUE(flagsOf(QStringLiteral("DejaVu Sans")) & KXFont::Hidden);
        EXPECT_FALSE(flagsOf(QStringLiteral("simplex"), KXFont::Shx) & KXFont::Hidden);
        EXPECT_EQ(names(prefs.FontsHidden),
            (QStringList { QStringLiteral("DejaVu Sans"), QStringLiteral("romans") }));
    }
    // Reactivated, the registry's font loses the mark at the next rebuild.
    model->toggleFlag(model->index(rowOf(QStringLiteral("romans"), KXFont::Shx), 0), KXFont::Hidden);
    // Has to come before the rebuild, which would otherwise read "romans" from the old list and
    // hide it again.
    model->storeFontLists();
    rebuild();
    EXPECT_FALSE(flagsOf(QStringLiteral("romans"), KXFont::Shx) & KXFont::Hidden);
    EXPECT_FALSE(registry().shxFont(QStringLiteral("romans")).flags & KXFont::Hidden);
}

TEST_F(FontModel, RecentFontsKeepAtMostFiveNewOnesAndRetireOneAtATime)
{
    // Six SHX fonts and at least five test families give the eleven fonts that the indexes 0 to 10
    // below need.
    for (const char* n : { "shx1", "shx2", "shx3", "shx4", "shx5", "shx6" })
        addShx(QString::fromLatin1(n));
    rebuild();
    const QList<KXFont> all = model->fontsByCategory().value(Model::AllFonts);
    ASSERT_GE(all.size(), 11);
    // Asks the model anew on each call; the names come in font order, not in the order of adding.
    const auto recentNames = [this] { return names(model->fontsByCategory().value(Model::Recent)); };

    // Eight stored recent fonts are all kept; the next one retires the oldest,
    // which after a rebuild is the first in font order.
    QList<PreferenceFont> stored;
    for (int i = 0; i < 8; ++i)
        stored << all[i].ToPreference();
    prefs.FontRecents = stored;
    rebuild();
    EXPECT_EQ(recentNames().size(), 8);
    // The stored fonts are 0 to 7. Adding 9 retires 0, so 1 to 7 and 9 remain: still eight,
    // because one addition retires one font and does not cut the list to five.
    EXPECT_TRUE(model->addRecentFont(all[9]).isValid());
    QStringList expected;
    for (int i = 1; i < 8; ++i)
        expected << all[i].name;
    expected << all[9].name;
    EXPECT_EQ(recentNames(), expected);
    EXPECT_EQ(prefs.FontRecents.size(), 8);

    // From none, six additions leave the last five.
    prefs.FontRecents.clear();
    rebuild();
    // The first five additions fill the list. Adding 3 then retires 10, the first one added though
    // the last in font order, and leaves 0, 2, 3, 5 and 7.
    const int order[] = { 10, 2, 7, 0, 5, 3 };
    for (int i : order)
        model->addRecentFont(all[i]);
    QStringList five;
    for (int i : { 0, 2, 3, 5, 7 })
        five << all[i].name;
    EXPECT_EQ(recentNames(), five);
    EXPECT_FALSE(model->item(model->indexOf(all[10]).row())->data(Model::FlagsRole).toInt() & KXFont::Recent);
    EXPECT_EQ(names(prefs.FontRecents), five);
}

TEST_F(FontModel, AddingAKnownRecentOrAnUnknownFontChangesNothing)
{
    rebuild();
    KXFont f;
    f.name = TestFamilies().first();
    ASSERT_TRUE(model->addRecentFont(f).isValid());
    // Copy and spy are taken after the first addition, so they show only what the repeated and the
    // unknown font do.
    const QList<PreferenceFont> before = prefs.FontRecents;
    QSignalSpy modified(model, &Model::fontModelModified);
    EXPECT_EQ(model->addRecentFont(f), model->indexOf(f));
    KXFont unknown;
    unknown.name = QStringLiteral("No Such Font");
    EXPECT_FALSE(model->addRecentFont(unknown).isValid());
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(prefs.FontRecents, before);
}

TEST_F(FontModel, NamesDifferingOnlyInCaseAreBothFound)
{
    // These SHX names equal system families except for case, so a lookup that ignores case could
    // stop at the wrong one.
    addShx(QStringLiteral("dejavu sans"));
    addShx(QStringLiteral("DEJAVU SERIF"));
    rebuild();
    // Name, case and kind all have to match. "dejavu sans" is found as an SHX font but not as a
    // system font, and the beginning of a name is not enough.
    const struct
    {
        const char* name;
        int flags;
        bool found;
    } cases[] = {
        { "DejaVu Sans", 0, true },
        { "dejavu sans", KXFont::Shx, true },
        { "DEJAVU SERIF", KXFont::Shx, true },
        { "DejaVu Serif", 0, true },
        { "dejavu sans", 0, false },
        { "DejaVu Sans", KXFont::Shx, false },
        { "DejaVu", 0, false },
    };
    for (const auto& c : cases) {
        KXFont f;
        f.name = QString::fromLatin1(c.name);
        f.flags = c.flags;
        const QModelIndex index = model->indexOf(f);
        // ASSERT, because the checks below read through the index and need it to be valid.
        ASSERT_EQ(index.isValid(), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_EQ(index.data().toString(), f.name);
        EXPECT_EQ(model->fontForIndex(index).isShx(), f.isShx());
    }
}

TEST_F(FontModel, FilterKeepsTheCategoryRowsContainingTheText)
{
    addShx(QStringLiteral("sans-shx"));
    prefs.SetFontsHidden({ Pref(QStringLiteral("Liberation Sans")) });
    prefs.FontFavorites = { Pref(QStringLiteral("DejaVu Sans")) };
    rebuild();
    FontSortFilterModel proxy;
    proxy.setSourceModel(model);
    EXPECT_EQ(proxy.category(), int(Model::Active));
    const auto shown = [&proxy] {
        QStringList out;
        for (int row = 0; row < proxy.rowCount(); ++row)
            out << proxy.index(row, 0).data().toString();
        return out;
    };
    // Expected rows computed from the model, so other installed fonts do not matter.
    const auto expect = [this](const QString& text, int category) {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString name = model->item(row)->text();
            if (name.contains(text, Qt::CaseInsensitive)
                && Model::inCategory(category, model->item(row)->data(Model::FlagsRole).toInt()))
                out << name;
        }
        return out;
    };
    // The case differs from the "an" given to expect(), so a filter that respects case would fail.
    // The text stays set while the category changes.
    proxy.setFilterText(QStringLiteral("aN"));
    for (int category : Model::categories()) {
        proxy.setCategory(category);
        EXPECT_EQ(shown(), expect(QStringLiteral("an"), category)) << category;
    }
    // The filter text still applies; both "Liberation Sans" and "sans-shx" contain it.
    proxy.setCategory(Model::Inactive);
    EXPECT_EQ(shown(), QStringList { QStringLiteral("Liberation Sans") });
    proxy.setCategory(Model::ShxFonts);
    EXPECT_EQ(shown(), QStringList { QStringLiteral("sans-shx") });
    // Category codes are not sidebar rows: 3 shows nothing here, while row 3 of the manager's
    // sidebar is the active fonts.
    proxy.setCategory(3);
    EXPECT_TRUE(shown().isEmpty());

    // The proxy's rows resolve through the source model.
    proxy.setCategory(Model::Favorites);
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(model->fontForIndex(proxy.index(0, 0)).name, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(model->fontForIndex(proxy.index(0, 0)).flags & KXFont::Favorite);

    // Counted over the whole model, whatever the proxy shows. A category without fonts keeps its
    // entry with 0, and a font is either active or inactive, so those two add up to all rows.
    const QMap<int, int> counts = model->categoryCounts();
    ASSERT_EQ(counts.keys(), Model::categories());
    EXPECT_EQ(counts.value(Model::AllFonts), model->rowCount());
    EXPECT_EQ(counts.value(Model::Active) + counts.value(Model::Inactive), model->rowCount());
    EXPECT_EQ(counts.value(Model::ShxFonts), 1);
    EXPECT_EQ(counts.value(Model::Favorites), 1);
    EXPECT_EQ(counts.value(Model::Recent), 0);
}

TEST_F(FontModel, RebuildWithoutPreferencesOrRegistryDoesNothing)
{
    rebuild();
    const int rows = model->rowCount();
    QSignalSpy modified(model, &Model::fontModelModified);
    // Put back right after the rebuild, because the fixture's TearDown() rebuilds with these
    // globals again.
    theApp.preferences = nullptr;
    rebuild();
    theApp.preferences = &prefs;
    FontRegistry* savedRegistry = TheFontRegistry;
    TheFontRegistry = nullptr;
    rebuild();
    // EXPECT and not ASSERT: an early return here would leave the global registry pointer null for
    // the tests that follow.
    EXPECT_TRUE(model->fontForIndex(model->index(0, 0)).name.isNull());
    TheFontRegistry = savedRegistry;
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(model->rowCount(), rows);
}

} // namespace
