/*
 * Checks the tables that turn device names, key codes and interface words into ids, glyph texts
 * and picture paths. Device ids are compared with literal numbers, so renumbering one fails here
 * even if the tables still agree among themselves. Mouse, touch and gamepad ids form one unbroken
 * run above the Qt key codes, which keeps a device id from being taken for a plain key.
 */
#include "core/InputDevices.h"
#include "core/InterfaceVocabulary.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QSet>

namespace {

TEST(InputDevices, NamedIds)
{
    struct Case
    {
        const char* name;
        int id;
    };
    // Several names may share one id: GamepadButton0, GamepadButtonA and GamepadButtonPSCircle all
    // give 0x2000020, while GamepadButtonPSX goes with GamepadButtonB at 0x2000021. L3 and L5 also
    // coincide, but R5 sits four above R1.
    const Case cases[] = {
        { "Mouse1", 0x2000001 },
        { "MouseScrollY", 0x2000007 },
        { "TouchScrollX", 0x2000008 },
        { "TouchGestureSwipe4Down", 0x2000017 },
        { "GamepadStickLeftX", 0x2000018 },
        { "GamepadButton0", 0x2000020 },
        { "GamepadButtonA", 0x2000020 },
        { "GamepadButtonPSCircle", 0x2000020 },
        { "GamepadButtonPSX", 0x2000021 },
        { "GamepadButtonB", 0x2000021 },
        { "GamepadButton1", 0x2000021 },
        { "GamepadButtonPSSquare", 0x2000023 },
        { "GamepadButtonL1", 0x2000024 },
        { "GamepadButtonL3", 0x2000026 },
        { "GamepadButtonL5", 0x2000026 },
        { "GamepadButtonR1", 0x2000027 },
        { "GamepadButtonR5", 0x200002b },
        { "GamepadButtonStickLeft", 0x200002c },
        { "GamepadButtonHome", 0x2000030 },
        { "GamepadTouchX", 0x2000031 },
        { "GamepadButtonTouchRight", 0x2000039 },
    };
    for (const Case& c : cases) {
        const auto id = FindInputDevice(QString::fromLatin1(c.name));
        // Ends the test on a miss, since the next line dereferences the optional.
        ASSERT_TRUE(id.has_value()) << c.name;
        EXPECT_EQ(*id, c.id) << c.name;
    }
}

TEST(InputDevices, LookupIsExactAndInsertsNothing)
{
    for (const char* name : { "mouse1", "Mouse1 ", " Mouse1", "GamepadButtonpsx", "", "Mouse6" })
        EXPECT_FALSE(FindInputDevice(QString::fromLatin1(name)).has_value()) << '"' << name << '"';
    // Counted after the failed lookups, so a search that added an entry for an unknown name would
    // raise it above 67.
    EXPECT_EQ(InputDeviceByName.size(), 67);
}

TEST(InputDevices, IdsCoverTheirRangeWithoutGapsAboveEveryQtKey)
{
    QSet<int> ids;
    for (int id : InputDeviceByName)
        ids.insert(id);
    // The 67 names share 57 ids, which is exactly the count from 0x2000001 to 0x2000039. The loop
    // below then shows that no number in the range is skipped.
    EXPECT_EQ(ids.size(), 57);
    for (int id = InputDeviceMouseFirst; id <= InputDeviceGamepadLast; ++id)
        EXPECT_TRUE(ids.contains(id)) << std::hex << id;
    // The ranges must stay adjacent: MouseScrollY at 0x2000007 is followed directly by
    // TouchScrollX at 0x2000008, so an id added to one range shifts the ranges after it.
    EXPECT_EQ(InputDeviceMouseLast + 1, InputDeviceTouchFirst);
    EXPECT_EQ(InputDeviceTouchLast + 1, InputDeviceGamepadFirst);
    // Qt key codes, modifiers excluded, stay below 0x2000000.
    EXPECT_LT(static_cast<int>(Qt::Key_unknown), InputDeviceMouseFirst);
    EXPECT_LT(static_cast<int>(Qt::Key_Camera), InputDeviceMouseFirst);
    EXPECT_GT(InputDeviceMouseFirst, 0x2000000);
}

TEST(KeyGlyphs, TextsAndMisses)
{
    struct Case
    {
        int key;
        const char* utf8; // null: no glyph
    };
    // Return and Enter are separate Qt keys with the same text. The last entry is the id of Mouse1
    // and shows that a device id finds no glyph.
    const Case cases[] = {
        { Qt::Key_Left, "\u2190" },
        { Qt::Key_Down, "\u2193" },
        { Qt::Key_Return, "\u21B5 Enter" },
        { Qt::Key_Enter, "\u21B5 Enter" },
        { Qt::Key_Space, "\u23B5 Space" },
        { Qt::Key_Control, "Ctrl" },
        { Qt::Key_Shift, "\u21E7 Shift" },
        { Qt::Key_A, nullptr },
        { Qt::Key_Alt, nullptr },
        { 0x2000001, nullptr },
    };
    for (const Case& c : cases) {
        const auto glyph = FindKeyGlyph(c.key);
        if (!c.utf8) {
            EXPECT_FALSE(glyph.has_value()) << std::hex << c.key;
        } else {
            ASSERT_TRUE(glyph.has_value()) << std::hex << c.key;
            EXPECT_EQ(*glyph, QString::fromUtf8(c.utf8));
        }
    }
    EXPECT_EQ(KeyGlyphTexts.size(), 11);
    EXPECT_EQ(FindKeyGlyph(Qt::Key_Tab)->at(0), QChar(0x21B9));
}

TEST(KeyGlyphs, NoKeyHasAnIcon)
{
    EXPECT_TRUE(KeyIconPaths.isEmpty());
    EXPECT_FALSE(FindKeyIcon(Qt::Key_Left).has_value());
}

TEST(InterfaceVocabulary, RestValuesAreExact)
{
    // Matching is case-sensitive and nothing is normalised, so a caller has to supply these words
    // in their exact spelling.
    EXPECT_TRUE(RestAxisValues.contains("x"));
    EXPECT_FALSE(RestAxisValues.contains("X"));
    EXPECT_EQ(RestAxisValues.first(), "all");
    EXPECT_TRUE(RestSpeedUnits.contains("in/min"));
    EXPECT_FALSE(RestSpeedUnits.contains("IN/MIN"));
    EXPECT_FALSE(RestSpeedUnits.contains("mm/sec"));
    // Compares whole lists, so the order of the actions counts as well as their names.
    EXPECT_EQ(RestJogActions,
        (QStringList { "increment", "decrement", "increment_large", "decrement_large", "reset" }));
}

TEST(InterfaceVocabulary, TextsAndPictures)
{
    EXPECT_EQ(OperationsLibraryMimeType, "Quenmark/operationslibrary-entries.json");
    EXPECT_EQ(HiddenOfficialToolsKey, "HiddenOfficialTools");
    EXPECT_EQ(SupportDataTag, "KXSD1:");
    EXPECT_EQ(MouseBasePicture, ":/res/icons/InputDevices/imgMouseBase_128.png");
    EXPECT_TRUE(KeyCapSmallPicture.endsWith("imgKeySml_128.png"));

    struct Case
    {
        const char* input;
        const char* overlay;
    };
    const Case cases[] = {
        { "Mouse1", ":/res/icons/InputDevices/imgMouseButton1_128.png" },
        { "Mouse3", ":/res/icons/InputDevices/imgMouseButton3_128.png" },
        { "Mouse4", "" },
        { "Mouse5", "" },
        { "MouseScrollX", "" },
        { "MouseScrollY", ":/res/icons/InputDevices/imgMouseScrollY_128.png" },
        { "TouchScrollX", "" },
    };
    // The optional is dereferenced directly, so each input in the table must be a name that
    // FindInputDevice knows.
    for (const Case& c : cases)
        EXPECT_EQ(MouseOverlayPicture(*FindInputDevice(c.input)), QString::fromLatin1(c.overlay)) << c.input;
}

} // namespace
