#include "app/Core_Theme.h"
#include "app/IconTheme.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <array>
#include <functional>

#include <gtest/gtest.h>

namespace {

QJsonObject builtIn(bool dark)
{
    QFile file(QLatin1String(dark ? Core_Theme::DarkResource : Core_Theme::LightResource));
    Core_Theme registersResources;
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray bytes(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

} // namespace

struct BuiltInCase
{
    bool dark;
    const char* name;
    int scheme;
    const char* criticalFill;
    QRgb windowActive;
    const char* iconTheme;
};

class BuiltInTheme : public ::testing::TestWithParam<BuiltInCase>
{
};

TEST_P(BuiltInTheme, ReadsAppliesAndPublishes)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(GetParam().dark));
    EXPECT_EQ(theme.name(), QLatin1String(GetParam().name));
    EXPECT_EQ(theme.colorScheme(), GetParam().scheme);
    EXPECT_EQ(theme.color(CriticalFill), QColor::fromString(QLatin1String(GetParam().criticalFill)));
    EXPECT_FALSE(theme.isApplied());
    EXPECT_EQ(theme.layerColor(31), QColor(0x0C, 0x96, 0xD9));
    EXPECT_EQ(theme.layerTextColor(3), QColor(Qt::black));
    // The "Base" icon role is written transparent but stored opaque.
    EXPECT_EQ(theme.iconTheme().color(IconTheme::Base, IconTheme::Normal).alpha(), 255);

    theme.apply();
    EXPECT_TRUE(theme.isApplied());
    EXPECT_EQ(
        QGuiApplication::palette().color(QPalette::Active, QPalette::Window).rgba(), GetParam().windowActive);
    const QVariant published = qApp->property(IconTheme::PropertyTheme);
    ASSERT_TRUE(published.canConvert<IconTheme>());
    EXPECT_EQ(published.value<IconTheme>().hash(), theme.iconTheme().hash());
    EXPECT_EQ(qApp->property(IconTheme::PropertyHash).toLongLong(), theme.iconTheme().hash());
    // The standard commands come from the installed Breeze variant that reads on this window colour.
    EXPECT_EQ(QIcon::themeName(), QLatin1String(GetParam().iconTheme));
    EXPECT_EQ(QIcon::fallbackThemeName(), QLatin1String(GetParam().iconTheme));
    EXPECT_TRUE(QIcon::hasThemeIcon(QStringLiteral("document-save")));
    EXPECT_FALSE(QIcon::fromTheme(QStringLiteral("edit-undo")).pixmap(16).isNull());
}

INSTANTIATE_TEST_SUITE_P(Both, BuiltInTheme,
    ::testing::Values(BuiltInCase { false, "Classic Light", 0, "#FFE74C3C", 0xFFF0F0F0, "breeze" },
        BuiltInCase { true, "Classic Dark", 1, "#FFE74C3C", 0xFF1E1E1E, "breeze-dark" }));

TEST(ThemeFile, ColorSchemeIsLightOnlyForExactLowerCase)
{
    Core_Theme theme;
    QJsonObject o = builtIn(false);
    o.insert(QStringLiteral("ColorScheme"), QStringLiteral("Light"));
    ASSERT_TRUE(theme._deserializeTheme(bytes(o)));
    EXPECT_EQ(theme.colorScheme(), Core_Theme::Dark);
    o.insert(QStringLiteral("ColorScheme"), QStringLiteral("light"));
    ASSERT_TRUE(theme._deserializeTheme(bytes(o)));
    EXPECT_EQ(theme.colorScheme(), Core_Theme::Light);
}

TEST(ThemeFile, FlatStyleOnlyFromItsOwnKey)
{
    Core_Theme theme;
    QJsonObject o = builtIn(false);
    o.insert(QStringLiteral("FlatMode"), true);
    ASSERT_TRUE(theme._deserializeTheme(bytes(o)));
    EXPECT_FALSE(theme.isFlat());
    o.insert(QStringLiteral("FlatStyle"), true);
    ASSERT_TRUE(theme._deserializeTheme(bytes(o)));
    EXPECT_TRUE(theme.isFlat());
}

TEST(ThemeFile, FailedWorkspaceKeepsColoursButTakesHeader)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(true));
    const QColor before = theme.color(WorkspaceBackground);
    const qint64 hashBefore = theme.hash();

    QJsonObject o = builtIn(false);
    o.insert(QStringLiteral("Name"), QStringLiteral("Broken"));
    o.insert(QStringLiteral("Description"), QStringLiteral("d"));
    o.insert(QStringLiteral("Version"), 7);
    QJsonObject ws = o.value(QStringLiteral("Workspace")).toObject();
    QJsonArray layers = ws.value(QStringLiteral("LayerColors")).toArray();
    layers.removeLast();
    ws.insert(QStringLiteral("LayerColors"), layers);
    o.insert(QStringLiteral("Workspace"), ws);

    EXPECT_FALSE(theme._deserializeTheme(bytes(o)));
    EXPECT_EQ(theme.color(WorkspaceBackground), before);
    EXPECT_EQ(theme.name(), QStringLiteral("Broken"));
    EXPECT_EQ(theme.description(), QStringLiteral("d"));
    EXPECT_EQ(theme.version(), 7);
    EXPECT_EQ(theme.colorScheme(), Core_Theme::Light);
    EXPECT_EQ(theme.hash(), hashBefore) << "a failed read leaves the cached fingerprint alone";
}

struct BrokenFileCase
{
    const char* name;
    void (*breakIt)(QJsonObject&);
};

void PrintTo(const BrokenFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThemeFileFailure : public ::testing::TestWithParam<BrokenFileCase>
{
};

TEST_P(ThemeFileFailure, FailsWithoutTouchingColours)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(true));
    const QColor before = theme.color(GCodeSyntaxX);
    QJsonObject o = builtIn(false);
    GetParam().breakIt(o);
    EXPECT_FALSE(theme._deserializeTheme(bytes(o)));
    EXPECT_EQ(theme.color(GCodeSyntaxX), before);
}

auto removeMember(QJsonObject& o, const char* section, const char* member)
{
    QJsonObject s = o.value(QLatin1String(section)).toObject();
    s.remove(QLatin1String(member));
    o.insert(QLatin1String(section), s);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThemeFileFailure,
    ::testing::Values(
        BrokenFileCase { "no version", [](QJsonObject& o) { o.remove(QStringLiteral("Version")); } },
        BrokenFileCase { "no read only flag", [](QJsonObject& o) { o.remove(QStringLiteral("ReadOnly")); } },
        BrokenFileCase {
            "palette role missing", [](QJsonObject& o) { removeMember(o, "Palette", "PlaceholderText"); } },
        BrokenFileCase { "palette group missing",
            [](QJsonObject& o) {
                QJsonObject p = o.value(QStringLiteral("Palette")).toObject();
                QJsonObject r = p.value(QStringLiteral("Mid")).toObject();
                r.remove(QStringLiteral("Inactive"));
                p.insert(QStringLiteral("Mid"), r);
                o.insert(QStringLiteral("Palette"), p);
            } },
        BrokenFileCase {
            "icon role missing", [](QJsonObject& o) { removeMember(o, "IconTheme", "Success"); } },
        BrokenFileCase { "theme colour role missing",
            [](QJsonObject& o) { removeMember(o, "Workspace", "GCodeSyntaxESC"); } },
        BrokenFileCase { "layer text colours missing",
            [](QJsonObject& o) { removeMember(o, "Workspace", "LayerTextColors"); } }),
    [](const ::testing::TestParamInfo<BrokenFileCase>& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(ThemeFile, MissingIconModeTakesTheIconDefaultNotThePreviousTheme)
{
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(true));
    QJsonObject o = builtIn(true);
    QJsonObject icons = o.value(QStringLiteral("IconTheme")).toObject();
    QJsonObject fg = icons.value(QStringLiteral("Foreground")).toObject();
    fg.remove(QStringLiteral("Selected"));
    fg.insert(QStringLiteral("Disabled"), QStringLiteral("#12345")); // not a colour: invalid, accepted
    icons.insert(QStringLiteral("Foreground"), fg);
    o.insert(QStringLiteral("IconTheme"), icons);
    ASSERT_TRUE(theme._deserializeTheme(bytes(o)));
    EXPECT_EQ(theme.iconTheme().color(IconTheme::Foreground, IconTheme::Selected), QColor(0, 0, 0));
}

TEST(ThemeFile, InvalidColourStringIsAccepted)
{
    Core_Theme theme;
    QJsonObject o = builtIn(false);
    QJsonObject ws = o.value(QStringLiteral("Workspace")).toObject();
    ws.insert(QStringLiteral("Tabs"), QStringLiteral("#ghijkl"));
    o.insert(QStringLiteral("Workspace"), ws);
    ASSERT_TRUE(theme._deserializeTheme(bytes(o)));
    EXPECT_FALSE(theme.color(Tabs).isValid());
}

TEST(ThemeFile, MissingFileFallsBackToLight)
{
    Core_Theme theme(QStringLiteral("/nonexistent-qm/theme.json"));
    EXPECT_EQ(theme.name(), QStringLiteral("Classic Light"));
    EXPECT_FALSE(theme.loadFromFile(QString()));
}

TEST(ThemeFingerprint, FollowsEveryColourAndIsStable)
{
    Core_Theme a;
    ASSERT_TRUE(a.loadBuiltIn(false));
    Core_Theme b;
    ASSERT_TRUE(b.loadBuiltIn(false));
    EXPECT_EQ(a.hash(), b.hash());
    const qint64 first = a.hash();
    ASSERT_TRUE(a.loadBuiltIn(false));
    EXPECT_EQ(a.hash(), first);

    QJsonObject o = builtIn(false);
    QJsonObject ws = o.value(QStringLiteral("Workspace")).toObject();
    QJsonArray layers = ws.value(QStringLiteral("LayerColors")).toArray();
    layers[5] = QStringLiteral("#FFFF8001");
    ws.insert(QStringLiteral("LayerColors"), layers);
    o.insert(QStringLiteral("Workspace"), ws);
    ASSERT_TRUE(b._deserializeTheme(bytes(o)));
    EXPECT_NE(b.hash(), first);

    b.loadBuiltIn(false);
    b.setName(QStringLiteral("Renamed"));
    EXPECT_NE(b.hash(), first);
}

TEST(ThemeFingerprint, FoldMatchesTheDefinedArithmetic)
{
    // Bytes chosen so that sign extension and the shifts both matter.
    QByteArray d(16, '\0');
    for (int i = 0; i < 16; ++i)
        d[i] = char(0x80 + i * 7);
    qint64 a = 0;
    qint64 b = 0;
    for (int k = 0; k < 8; ++k) {
        a += qint64(qint32(quint32(qint32(qint8(d[15 - k]))) << (8 * (k % 4))));
        b += qint64(qint32(quint32(qint32(qint8(d[7 + k]))) << (8 * (k % 4))));
    }
    EXPECT_EQ(IconTheme::foldDigest(d), a ^ b);
    EXPECT_EQ(IconTheme::foldDigest(QByteArray(16, '\0')), 0);
    QByteArray one(16, '\0');
    one[15] = char(0xFF); // -1 at k = 0 in A only
    EXPECT_EQ(IconTheme::foldDigest(one), -1);
}

struct NameCase
{
    const char* in;
    const char* out;
    bool unchanged;
};

class ThemeName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ThemeName, IsCleaned)
{
    QString name = QString::fromUtf8(GetParam().in);
    EXPECT_EQ(Core_Theme::sanitizeName(name), GetParam().unchanged);
    EXPECT_EQ(name, QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThemeName,
    ::testing::Values(NameCase { "  Ocean..", "Ocean", false },
        NameCase { "Classic Light", "Classic Light", true },
        NameCase { "Caf\xc3\xa9 (v2)", "Caf (v2)", false }, NameCase { ". . .", "", false },
        NameCase { "", "", false }));

TEST(ThemeName, SetNameKeepsThePreviousNameWhenNothingIsLeft)
{
    Core_Theme theme;
    theme.setName(QStringLiteral(" .. "));
    EXPECT_EQ(
        theme.name(), theme.colorScheme() ? QStringLiteral("Classic Dark") : QStringLiteral("Classic Light"));
    theme.setName(QStringLiteral("  Mine. "));
    EXPECT_EQ(theme.name(), QStringLiteral("Mine"));
}

TEST(IconThemeValue, StoresOpaqueAndInvalidatesTheFingerprint)
{
    IconTheme a;
    EXPECT_TRUE(a.isDefault());
    const qint64 h = a.hash();
    IconTheme b = a;
    b.setColor(IconTheme::Info, IconTheme::Disabled, QColor(1, 2, 3, 0));
    EXPECT_EQ(b.color(IconTheme::Info, IconTheme::Disabled), QColor(1, 2, 3, 255));
    EXPECT_NE(b.hash(), h);
    b.setColor(IconTheme::Info, IconTheme::Disabled, a.color(IconTheme::Info, IconTheme::Disabled));
    EXPECT_EQ(b.hash(), h);
    b.setColor(IconTheme::Info, 7, QColor(Qt::red));
    EXPECT_EQ(b.hash(), h);
}

TEST(IconThemeValue, IsDefaultWhileTheNormalColoursAreTheReferenceColours)
{
    struct Row
    {
        const char* name;
        std::function<void(IconTheme&)> change;
        bool isDefault;
    };
    const Row rows[] = {
        { "untouched", [](IconTheme&) {}, true },
        { "a Normal colour changed",
            [](IconTheme& t) { t.setColor(IconTheme::Warning, IconTheme::Normal, Qt::blue); }, false },
        { "changed and set back",
            [](IconTheme& t) {
                t.setColor(IconTheme::Warning, IconTheme::Normal, Qt::blue);
                t.setColor(IconTheme::Warning, IconTheme::Normal, QColor(0xDB, 0x9B, 0x11));
            },
            true },
        { "only other modes changed",
            [](IconTheme& t) {
                t.setColor(IconTheme::Info, IconTheme::Disabled, Qt::blue);
                t.setColor(IconTheme::Info, IconTheme::Selected, Qt::blue);
            },
            true },
        { "a reference colour set with alpha 0 is still the reference",
            [](IconTheme& t) { t.setColor(IconTheme::Base, IconTheme::Normal, QColor(255, 255, 255, 0)); },
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IconTheme theme;
        row.change(theme);
        EXPECT_EQ(theme.isDefault(), row.isDefault);
    }
}

TEST(IconThemeValue, GroupColoursSetEveryRoleOfOneModeOpaque)
{
    IconTheme theme;
    const IconTheme before = theme;
    std::array<QColor, IconTheme::RoleCount> colors;
    for (int r = 0; r < IconTheme::RoleCount; ++r)
        colors[r] = QColor(r * 10, r * 20, r * 30, r * 30);
    theme.setGroupColors(IconTheme::Active, colors);
    for (int r = 0; r < IconTheme::RoleCount; ++r) {
        EXPECT_EQ(theme.color(r, IconTheme::Active), QColor(r * 10, r * 20, r * 30));
        EXPECT_EQ(theme.color(r, IconTheme::Normal), before.color(r, IconTheme::Normal));
        EXPECT_EQ(theme.color(r, IconTheme::Selected), before.color(r, IconTheme::Selected));
    }
    EXPECT_NE(theme.hash(), before.hash());
}

TEST(IconThemeValue, PublishingEqualColoursGivesTheSameFingerprint)
{
    IconTheme a;
    a.setColor(IconTheme::Warning, IconTheme::Active, QColor(10, 20, 30));
    IconTheme::publish(a);
    const qint64 first = qApp->property(IconTheme::PropertyHash).toLongLong();
    IconTheme b;
    b.setColor(IconTheme::Warning, IconTheme::Active, QColor(10, 20, 30));
    IconTheme::publish(b);
    EXPECT_EQ(qApp->property(IconTheme::PropertyHash).toLongLong(), first);
    EXPECT_EQ(IconTheme::currentHash(), first);
}
