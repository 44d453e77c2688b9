#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Mouse, touch and gamepad inputs get ids above every Qt key code, so that a
// hotkey can list keyboard keys and device inputs side by side.
using InputDevice = int;
constexpr InputDevice InputDeviceMouseFirst = 0x2000001;
constexpr InputDevice InputDeviceMouseLast = 0x2000007;
constexpr InputDevice InputDeviceTouchFirst = 0x2000008;
constexpr InputDevice InputDeviceTouchLast = 0x2000017;
constexpr InputDevice InputDeviceGamepadFirst = 0x2000018;
constexpr InputDevice InputDeviceGamepadLast = 0x2000039;

// Key names as written in hotkey texts. Several names share an id (a gamepad's
// button 1 is its B and its PlayStation X), so the map has more keys than ids.
extern const QMap<QString, InputDevice> InputDeviceByName;
// Text printed on the cap of a Qt key, for the keys that have one.
extern const QMap<int, QString> KeyGlyphTexts;
// Icon resources for key caps; no key has one yet.
extern const QMap<int, QString> KeyIconPaths;

// Exact, case-sensitive lookups; nothing is inserted on a miss.
std::optional<InputDevice> FindInputDevice(const QString& name);
std::optional<QString> FindKeyGlyph(int qtKey);
std::optional<QString> FindKeyIcon(int qtKey);

// How ParseInputDescription reads the parts of a description.
enum InputDescriptionFlag
{
    ReadKeySequences = 1, // a part that is no input name is read as a key sequence
    ReadInputNames = 2, // input names give their ids
};

// The inputs of a description such as "Control, MouseScrollY" or
// "Ctrl+Shift+A": parts separated by ", ", each an input name or (with
// ReadKeySequences) a key sequence in portable text.
QList<int> ParseInputDescription(const QString& description, int flags);

class QKeySequence;
// The keys of a sequence, each combination's modifiers first as keys of
// their own (Shift, Control, Alt, Meta), then its key.
QList<int> KeySequenceCodes(const QKeySequence& sequence);
