#include "core/InputDevices.h"

#include <QKeySequence>
#include <Qt>

namespace {

struct NameRow
{
    const char* name;
    InputDevice id;
};

// The row order is the id order; aliases reuse the id of an earlier row.
constexpr NameRow kInputRows[] = {
    { "Mouse1", 0x2000001 },
    { "Mouse2", 0x2000002 },
    { "Mouse3", 0x2000003 },
    { "Mouse4", 0x2000004 },
    { "Mouse5", 0x2000005 },
    { "MouseScrollX", 0x2000006 },
    { "MouseScrollY", 0x2000007 },
    { "TouchScrollX", 0x2000008 },
    { "TouchScrollY", 0x2000009 },
    { "TouchGesturePinchIn", 0x200000a },
    { "TouchGesturePinchOut", 0x200000b },
    { "TouchGestureSwipe2Left", 0x200000c },
    { "TouchGestureSwipe2Right", 0x200000d },
    { "TouchGestureSwipe2Up", 0x200000e },
    { "TouchGestureSwipe2Down", 0x200000f },
    { "TouchGestureSwipe3Left", 0x2000010 },
    { "TouchGestureSwipe3Right", 0x2000011 },
    { "TouchGestureSwipe3Up", 0x2000012 },
    { "TouchGestureSwipe3Down", 0x2000013 },
    { "TouchGestureSwipe4Left", 0x2000014 },
    { "TouchGestureSwipe4Right", 0x2000015 },
    { "TouchGestureSwipe4Up", 0x2000016 },
    { "TouchGestureSwipe4Down", 0x2000017 },
    { "GamepadStickLeftX", 0x2000018 },
    { "GamepadStickLeftY", 0x2000019 },
    { "GamepadStickRightX", 0x200001a },
    { "GamepadStickRightY", 0x200001b },
    { "GamepadDPadLeft", 0x200001c },
    { "GamepadDPadRight", 0x200001d },
    { "GamepadDPadUp", 0x200001e },
    { "GamepadDPadDown", 0x200001f },
    { "GamepadButton0", 0x2000020 },
    { "GamepadButton1", 0x2000021 },
    { "GamepadButton2", 0x2000022 },
    { "GamepadButton3", 0x2000023 },
    { "GamepadButtonA", 0x2000020 },
    { "GamepadButtonB", 0x2000021 },
    { "GamepadButtonX", 0x2000022 },
    { "GamepadButtonY", 0x2000023 },
    { "GamepadButtonPSCircle", 0x2000020 },
    { "GamepadButtonPSX", 0x2000021 },
    { "GamepadButtonPSTriangle", 0x2000022 },
    { "GamepadButtonPSSquare", 0x2000023 },
    { "GamepadButtonL1", 0x2000024 },
    { "GamepadButtonL2", 0x2000025 },
    { "GamepadButtonL3", 0x2000026 },
    { "GamepadButtonL4", 0x2000026 },
    { "GamepadButtonL5", 0x2000026 },
    { "GamepadButtonR1", 0x2000027 },
    { "GamepadButtonR2", 0x2000028 },
    { "GamepadButtonR3", 0x2000029 },
    { "GamepadButtonR4", 0x200002a },
    { "GamepadButtonR5", 0x200002b },
    { "GamepadButtonStickLeft", 0x200002c },
    { "GamepadButtonStickRight", 0x200002d },
    { "GamepadButtonStart", 0x200002e },
    { "GamepadButtonSelect", 0x200002f },
    { "GamepadButtonHome", 0x2000030 },
    { "GamepadTouchX", 0x2000031 },
    { "GamepadTouchY", 0x2000032 },
    { "GamepadTouchLeftX", 0x2000033 },
    { "GamepadTouchLeftY", 0x2000034 },
    { "GamepadTouchRightX", 0x2000035 },
    { "GamepadTouchRightY", 0x2000036 },
    { "GamepadButtonTouch", 0x2000037 },
    { "GamepadButtonTouchLeft", 0x2000038 },
    { "GamepadButtonTouchRight", 0x2000039 },
};

struct GlyphRow
{
    int key;
    const char* utf8;
};

constexpr GlyphRow kGlyphRows[] = {
    { Qt::Key_Left, "\u2190" },
    { Qt::Key_Up, "\u2191" },
    { Qt::Key_Right, "\u2192" },
    { Qt::Key_Down, "\u2193" },
    { Qt::Key_Tab, "\u21B9 Tab" },
    { Qt::Key_Enter, "\u21B5 Enter" },
    { Qt::Key_Return, "\u21B5 Enter" },
    { Qt::Key_Backspace, "\u232B Backspace" },
    { Qt::Key_Space, "\u23B5 Space" },
    { Qt::Key_Shift, "\u21E7 Shift" },
    { Qt::Key_Control, "Ctrl" },
};

// Unique insertion: where rows share a key the first one stays.
QMap<QString, InputDevice> BuildInputDevices()
{
    QMap<QString, InputDevice> map;
    for (const NameRow& row : kInputRows) {
        const QString name = QString::fromLatin1(row.name);
        if (!map.contains(name)) map.insert(name, row.id);
    }
    return map;
}

QMap<int, QString> BuildGlyphs()
{
    QMap<int, QString> map;
    for (const GlyphRow& row : kGlyphRows) {
        if (!map.contains(row.key)) map.insert(row.key, QString::fromUtf8(row.utf8));
    }
    return map;
}

template<typename Map, typename Key>
auto Find(const Map& map, const Key& key) -> std::optional<typename Map::mapped_type>
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return std::nullopt;
    return *it;
}

} // namespace

// Defined in this order so that they are built in it and destroyed in reverse.
const QMap<QString, InputDevice> InputDeviceByName = BuildInputDevices();
const QMap<int, QString> KeyGlyphTexts = BuildGlyphs();
const QMap<int, QString> KeyIconPaths;

std::optional<InputDevice> FindInputDevice(const QString& name)
{
    return Find(InputDeviceByName, name);
}

std::optional<QString> FindKeyGlyph(int qtKey)
{
    return Find(KeyGlyphTexts, qtKey);
}

std::optional<QString> FindKeyIcon(int qtKey)
{
    return Find(KeyIconPaths, qtKey);
}

QList<int> ParseInputDescription(const QString& description, int flags)
{
    QList<int> codes;
    if (description.isEmpty()) return codes;
    for (const QString& part : description.split(QStringLiteral(", "))) {
        if (const auto id = FindInputDevice(part); id && *id >= 0) {
            if (flags & ReadInputNames) codes << *id;
            continue;
        }
        if (flags & ReadKeySequences) {
            // Qt reads a name it does not know as the unknown key: that part
            // is no key sequence and adds nothing.
            const QKeySequence sequence(part, QKeySequence::PortableText);
            bool known = !sequence.isEmpty();
            for (int i = 0; i < sequence.count(); ++i)
                known = known && sequence[i].key() != Qt::Key_unknown;
            if (known) codes << KeySequenceCodes(sequence);
        }
    }
    return codes;
}

QList<int> KeySequenceCodes(const QKeySequence& sequence)
{
    QList<int> codes;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ShiftModifier) codes << Qt::Key_Shift;
        if (modifiers & Qt::ControlModifier) codes << Qt::Key_Control;
        if (modifiers & Qt::AltModifier) codes << Qt::Key_Alt;
        if (modifiers & Qt::MetaModifier) codes << Qt::Key_Meta;
        codes << int(combination.key());
    }
    return codes;
}
