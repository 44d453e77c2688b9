/*
 * Checks icon recolouring on single pixels: a one-pixel pixmap goes through _recolorIcon and the
 * result is compared with an expected premultiplied value. Properties and theme reach the engine
 * through hostPublishes, so publishing comes before the call it is meant for. The last test checks
 * how _generateBaseTheme derives colours from the application palette, which is state of the whole
 * process and is put back at the end.
 */
#include "IconEngineTestSupport.h"

#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace {

QPixmap onePixel(QRgb premultiplied)
{
    // The value is stored as it stands, without conversion, so even 0x00FF0000, a red channel
    // under alpha 0, reaches the pixmap's source image as written.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    reinterpret_cast<QRgb*>(image.scanLine(0))[0] = premultiplied;
    return QPixmap::fromImage(image);
}

// A theme with colour i of every group set to the given colours, Selected aside.
IconTheme themeWith(std::initializer_list<std::pair<int, QColor>> colours)
{
    IconTheme theme;
    for (const auto& [role, colour] : colours)
        for (int group : { IconTheme::Normal, IconTheme::Disabled, IconTheme::Active })
            theme.setColor(role, group, colour);
    return theme;
}

// As a theme keeps a colour.
QColor kept(const QColor& colour)
{
    // QColor compares its colour model as well as its components, so a colour made by fromHsl
    // never equals an RGB one. Rebuilding it from 8-bit channels makes the two comparable and
    // drops any alpha.
    return QColor(colour.red(), colour.green(), colour.blue());
}

} // namespace

using RecolorIconTest = IconEngineTest;

TEST_F(RecolorIconTest, PixelsTakeTheThemeColourOfTheirReferenceColour)
{
    // The four colours differ from each other, so the output pixel tells which colour number was
    // matched.
    const QColor c0(200, 10, 10);
    const QColor c1(10, 200, 10);
    const QColor c4(10, 10, 200);
    const QColor c6(90, 90, 90);
    const IconTheme custom = themeWith({ { 0, c0 }, { 1, c1 }, { 4, c4 }, { 6, c6 } });
    const IconTheme standard;
    auto tolerance = [](int t) {
        return QVariantMap { { QLatin1String(RecolorIconEngine::PropertyToleranceRed), t },
            { QLatin1String(RecolorIconEngine::PropertyToleranceGreen), t },
            { QLatin1String(RecolorIconEngine::PropertyToleranceBlue), t } };
    };
    auto ignoringTransparent = [](bool on, QVariantMap properties = {}) {
        properties.insert(QLatin1String(RecolorIconEngine::PropertyIgnoreTransparent), on);
        return properties;
    };
    struct Row
    {
        const char* name;
        QVariantMap properties;
        IconTheme theme;
        QIcon::Mode mode;
        QRgb in; // premultiplied
        QRgb out; // premultiplied
    };
    // Reference colour 6 is pure red, so the tolerance rows can be counted on the red channel:
    // 0xE1 is 225, 30 away from 255, and matches at 30; 0xE0 is 31 away and does not. With the
    // default of 3, 0xFC (252) matches and 0xFB (251) does not. In the half transparent row the
    // stored red is 128, far from 255; only after unpremultiplying does it match.
    const Row rows[] = {
        { "a transparent pixel stays while transparent pixels are skipped", ignoringTransparent(true), custom,
            QIcon::Normal, 0x00FF0000u, 0x00FF0000u },
        { "otherwise it counts as black with alpha 0 and is written all zero", ignoringTransparent(false),
            custom, QIcon::Normal, 0x00FF0000u, 0x00000000u },
        { "white is never matched while transparent pixels are skipped",
            ignoringTransparent(true, tolerance(30)), custom, QIcon::Normal, 0xFFFAFAFAu, 0xFFFAFAFAu },
        { "otherwise near white takes colour 0", ignoringTransparent(false, tolerance(30)), custom,
            QIcon::Normal, 0xFFFAFAFAu, opaque(c0) },
        { "within tolerance of colours 1 and 4 takes 1", tolerance(30), custom, QIcon::Normal, 0xFF0C0000u,
            opaque(c1) },
        { "tolerance 30 accepts 30", tolerance(30), custom, QIcon::Normal, 0xFFE10000u, opaque(c6) },
        { "but not 31", tolerance(30), custom, QIcon::Normal, 0xFFE00000u, 0xFFE00000u },
        { "tolerance 0 wants the colour itself", tolerance(0), custom, QIcon::Normal, 0xFFFE0000u,
            0xFFFE0000u },
        { "the default tolerance is 3", {}, custom, QIcon::Normal, 0xFFFC0000u, opaque(c6) },
        { "beyond it nothing matches", {}, custom, QIcon::Normal, 0xFFFB0000u, 0xFFFB0000u },
        { "half transparent: matched unpremultiplied, alpha kept", {}, custom, QIcon::Normal,
            qPremultiply(qRgba(255, 0, 0, 128)), qPremultiply(qRgba(90, 90, 90, 128)) },
        { "default theme, Normal: unchanged", {}, standard, QIcon::Normal, 0xFF170000u, 0xFF170000u },
        { "default theme, Selected: unchanged", {}, standard, QIcon::Selected, 0xFF170000u, 0xFF170000u },
        { "default theme, Disabled: the Disabled colours", {}, standard, QIcon::Disabled, 0xFF170000u,
            0xFF333388u },
        { "default theme, Active: the Active colours", {}, standard, QIcon::Active, 0xFF170000u,
            0xFF333388u },
        { "a changed theme, Selected: the Normal colours", {}, custom, QIcon::Selected, 0xFF170000u,
            opaque(c4) },
    };
    // One engine serves all rows, so each call has to go by what was published last, not by a
    // result or setting kept from an earlier row.
    RecolorIconEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows with an empty property map expect the defaults, which a tolerance of 30 left from
        // an earlier row would spoil.
        clearIconProperties();
        hostPublishes(row.properties, unseenTheme(row.theme));
        EXPECT_EQ(pixelAt(engine._recolorIcon(onePixel(row.in), row.mode, QIcon::Off), 0), row.out);
    }
}

TEST_F(RecolorIconTest, AnExcludedIconKeepsItsColours)
{
    hostPublishes({}, unseenTheme(themeWith({ { 6, QColor(1, 2, 3) } })));
    RecolorIconEngine engine;
    // Shows first that this pixel is recoloured at all; otherwise the unchanged pixel below would
    // prove nothing about setRecolorEnabled.
    EXPECT_EQ(pixelAt(engine._recolorIcon(onePixel(0xFFFF0000u), QIcon::Normal, QIcon::Off), 0), 0xFF010203u);
    engine.setRecolorEnabled(false);
    EXPECT_EQ(pixelAt(engine._recolorIcon(onePixel(0xFFFF0000u), QIcon::Normal, QIcon::Off), 0), 0xFFFF0000u);
}

TEST(RecolorBaseTheme, ADarkWindowGivesTheDarkColours)
{
    // The limit itself still counts as dark; nextafter gives the very next float above it, the
    // smallest value that must count as light.
    EXPECT_TRUE(RecolorIconEngine::isDarkLuminance(0.51f));
    EXPECT_FALSE(RecolorIconEngine::isDarkLuminance(std::nextafter(0.51f, 1.0f)));

    // The checks below are EXPECTs, which carry on after a failure, so the restoring line at the
    // end is reached. An ASSERT would return early and leave the changed palette to later tests.
    const QPalette saved = QGuiApplication::palette();
    struct Row
    {
        QColor window;
        bool dark;
    };
    // Grey 130 has a luminance just under 0.51, grey 131 just over.
    const Row rows[] = { { Qt::white, false }, { QColor(131, 131, 131), false },
        { QColor(130, 130, 130), true }, { QColor(30, 30, 30), true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window.name().toStdString());
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::Window, row.window);
        QGuiApplication::setPalette(palette);
        const IconTheme theme = RecolorIconEngine::_generateBaseTheme();
        if (!row.dark) {
            EXPECT_EQ(theme.hash(), IconTheme().hash()) << "light: the default theme";
            continue;
        }
        EXPECT_EQ(theme.color(0, IconTheme::Normal), QColor(0, 0, 0)) << "kept opaque";
        EXPECT_EQ(theme.color(1, IconTheme::Normal), QColor(250, 250, 250));
        EXPECT_EQ(theme.color(2, IconTheme::Normal), QColor(0x14, 0xB8, 0xA6));
        EXPECT_EQ(theme.color(7, IconTheme::Normal), QColor(0x22, 0xC5, 0x5E));
        // A grey has hslHue -1, and fromHsl with hue -1 gives a grey of the asked lightness
        // whatever the saturation: 250 grey becomes 100 grey, not a tinted colour.
        EXPECT_EQ(theme.color(1, IconTheme::Disabled), QColor(100, 100, 100)) << "a grey stays grey";
        // The other groups derive from the Normal colour of the same role and keep its hue:
        // Disabled fixes saturation 30 and lightness 100, Selected fixes saturation 220 and keeps
        // the lightness.
        for (int role = 0; role < IconTheme::RoleCount; ++role) {
            const QColor normal = theme.color(role, IconTheme::Normal);
            const int hue = normal.hslHue();
            EXPECT_EQ(theme.color(role, IconTheme::Disabled), kept(QColor::fromHsl(hue, 30, 100)));
            EXPECT_EQ(
                theme.color(role, IconTheme::Selected), kept(QColor::fromHsl(hue, 220, normal.lightness())));
            // Active is the Normal colour taken through HSL and back. Rounding on the way can
            // shift a channel, so the expected value takes the same route instead of being
            // compared with normal directly.
            EXPECT_EQ(theme.color(role, IconTheme::Active),
                kept(QColor::fromHsl(hue, normal.hslSaturation(), normal.lightness())));
        }
    }
    QGuiApplication::setPalette(saved);
}
