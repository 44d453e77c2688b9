#include "app/InputGlyphRenderer.h"
#include "app/Core_Theme.h"
#include "app/ImageUtils.h"
#include "app/UiStyle.h"
#include "core/InputDevices.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int Mouse1 = 0x2000001;
constexpr int Mouse2 = 0x2000002;
constexpr int ScrollY = 0x2000007;

class InputGlyphs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(theme.loadBuiltIn(false)); }
    Core_Theme theme;
    UiStyle style;
    InputGlyphRenderer renderer { &style, &theme };
};

bool blueish(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 60;
}

} // namespace

TEST(InputDescription, NamesAndKeySequences)
{
    const struct
    {
        const char* description;
        int flags;
        QList<int> codes;
    } cases[] = {
        { "", 15, {} },
        { "Mouse1", 15, { Mouse1 } },
        { "Control, MouseScrollY", 15, { Qt::Key_Control, ScrollY } },
        { "Ctrl+Shift+A", 15, { Qt::Key_Shift, Qt::Key_Control, Qt::Key_A } },
        { "Meta+Alt+F2", 15, { Qt::Key_Alt, Qt::Key_Meta, Qt::Key_F2 } },
        { "Mouse1, Mouse2", 15, { Mouse1, Mouse2 } },
        { "TouchScrollX, GamepadButtonA", 15, { 0x2000008, 0x2000020 } },
        { "Mouse1, Ctrl+X", 2, { Mouse1 } }, // key sequences not read
        { "Mouse1, Ctrl+X", 1, { Qt::Key_Control, Qt::Key_X } }, // names skipped
        { "mouse1", 2, {} },
        { "Mouse1,Mouse2", 15, {} }, // parts are separated by ", "; no key has these names
        { "NoSuchKey", 1, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInputDescription(QString::fromUtf8(c.description), c.flags), c.codes) << c.description;
}

TEST_F(InputGlyphs, OneMouseWithTheButtonOverlay)
{
    const QPixmap base = renderer.renderMouse({});
    ASSERT_FALSE(base.isNull());
    const QPixmap mouse = renderer.renderInput(QStringLiteral("Mouse1"));
    EXPECT_EQ(mouse.size(), base.size() + QSize(20, 20));
    const QImage image = mouse.toImage();
    // The left button is lit, the right one is not.
    EXPECT_TRUE(blueish(image.pixel(10 + 45, 10 + 30)));
    EXPECT_FALSE(blueish(image.pixel(10 + 83, 10 + 30)));

    // Two buttons share one mouse: no "+", both lit.
    const QImage both = renderer.renderInput(QStringLiteral("Mouse1, Mouse2")).toImage();
    EXPECT_EQ(both.height(), image.height());
    EXPECT_TRUE(blueish(both.pixel(10 + 83, 10 + 30)));

    // Touch and game-pad inputs add neither a picture nor a "+".
    EXPECT_EQ(renderer.renderInput(QStringLiteral("TouchScrollX, Mouse1, GamepadButtonA")).toImage(), image);
    EXPECT_TRUE(renderer.renderInput(QStringLiteral("TouchScrollY")).isNull());
    EXPECT_TRUE(renderer.renderInput(QString()).isNull());
}

TEST_F(InputGlyphs, CombinationsAreJoinedByPlusSigns)
{
    // Each single picture has 10 pixels either side; a combination puts one
    // "+" (and 20 pixels around it) between neighbours instead.
    const int ctrl = renderer.renderInput(QStringLiteral("Control")).width();
    const int wheel = renderer.renderInput(QStringLiteral("MouseScrollY")).width();
    const QPixmap ctrlWheel = renderer.renderInput(QStringLiteral("Control, MouseScrollY"));
    const int plus = ctrlWheel.width() - ctrl - wheel;
    EXPECT_GT(plus, 0);
    EXPECT_EQ(ctrlWheel.height(), 20 + 128);

    const int shift = renderer.renderInput(QStringLiteral("Shift")).width();
    const int a = renderer.renderInput(QStringLiteral("A")).width();
    EXPECT_EQ(renderer.renderInput(QStringLiteral("Ctrl+Shift+A")).width(), shift + ctrl + a + 2 * plus);

    // The wheel picture is the mouse with the wheel lit.
    const QImage lit = renderer.renderInput(QStringLiteral("MouseScrollY")).toImage();
    EXPECT_TRUE(blueish(lit.pixel(10 + 64, 10 + 30)));
    EXPECT_FALSE(blueish(lit.pixel(10 + 45, 10 + 30)));
}

TEST_F(InputGlyphs, LabelFontsAndCaps)
{
    const struct
    {
        const char* label;
        int pixels;
    } fonts[] = { { "A", 60 }, { "AB", 60 }, { "ABC", 42 }, { "ABCDEFGH", 42 }, { "ABCDEFGHI", 40 } };
    for (const auto& f : fonts) {
        const QFont font = renderer.labelFont(QString::fromUtf8(f.label));
        EXPECT_EQ(font.pixelSize(), f.pixels) << f.label;
        EXPECT_TRUE(font.bold());
    }
    // The smallest cap whose face is wider than the label.
    EXPECT_EQ(renderer.renderKeyCap(QStringLiteral("A"), QString()).width(), 125);
    EXPECT_EQ(renderer.renderKeyCap(QStringLiteral("Shift"), QString()).width(), 224);
    EXPECT_EQ(renderer.renderKeyCap(QStringLiteral("A very long key label"), QString()).width(), 285);
    EXPECT_EQ(renderer.renderKeyCap(QStringLiteral("A"), QString()).height(), 128);
}

TEST_F(InputGlyphs, KeysAreRenderedOnceAndKept)
{
    EXPECT_FALSE(renderer.keysRendered());
    renderer.renderInput(QStringLiteral("A"));
    EXPECT_TRUE(renderer.keysRendered());
    EXPECT_EQ(renderer.cachedKeyCount(), 95 + 97);
    renderer.renderCodes({ Qt::Key_LaunchMail }); // outside both ranges
    EXPECT_EQ(renderer.cachedKeyCount(), 95 + 97 + 1);
}

TEST(InputGlyphsDark, PicturesAreInvertedOnADarkTheme)
{
    Core_Theme light;
    ASSERT_TRUE(light.loadBuiltIn(false));
    Core_Theme dark;
    ASSERT_TRUE(dark.loadBuiltIn(true));
    ASSERT_EQ(dark.colorScheme(), 1);
    InputGlyphRenderer onLight(nullptr, &light);
    InputGlyphRenderer onDark(nullptr, &dark);
    EXPECT_EQ(onDark.renderMouse({ Mouse1 }).toImage(),
        InvertPixmapLightness(onLight.renderMouse({ Mouse1 })).toImage());
    EXPECT_EQ(onDark.renderKeyCap(QStringLiteral("Q"), QString()).toImage(),
        InvertPixmapLightness(onLight.renderKeyCap(QStringLiteral("Q"), QString())).toImage());
}

TEST_F(InputGlyphs, Screenshot)
{
    const QPixmap glyph = renderer.renderInput(QStringLiteral("Control, MouseScrollY"));
    ASSERT_FALSE(glyph.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QImage card(glyph.size(), QImage::Format_ARGB32);
        card.fill(theme.paletteColor(QPalette::Window, QPalette::Active));
        QPainter(&card).drawPixmap(0, 0, glyph);
        const QString path = QDir(folder).filePath(QStringLiteral("input-glyph.png"));
        EXPECT_TRUE(card.save(path)) << path.toStdString();
    }
}
