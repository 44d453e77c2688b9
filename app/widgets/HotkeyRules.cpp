#include "app/widgets/HotkeyRules.h"

const QStringList& PlainShortcutKeys()
{
    static const QStringList keys {
        QStringLiteral("PgUp"),
        QStringLiteral("PgDn"),
        QStringLiteral("PrintScrn"),
        QStringLiteral("ScrollLock"),
        QStringLiteral("Pause"),
        QStringLiteral("Break"),
        QStringLiteral("F5"),
        QStringLiteral("F6"),
        QStringLiteral("F7"),
        QStringLiteral("F8"),
        QStringLiteral("F9"),
        QStringLiteral("F10"),
        QStringLiteral("F11"),
        QStringLiteral("F12"),
        QStringLiteral("Toggle Media Play/Pause"),
        QStringLiteral("Media Play"),
        QStringLiteral("Media Stop"),
        QStringLiteral("Media Next"),
        QStringLiteral("Media Previous"),
        QStringLiteral("Volume Mute"),
        QStringLiteral("Volume Up"),
        QStringLiteral("Volume Down"),
    };
    return keys;
}

bool UsesUnmodifiedKey(const QKeySequence& keys)
{
    // Chord by chord: the portable text of a whole sequence joins chords
    // with ", ", which a comma key would confuse.
    for (int i = 0; i < keys.count(); ++i) {
        const QString chord = QKeySequence(keys[i]).toString(QKeySequence::PortableText);
        if (chord.isEmpty()) continue;
        if (chord.contains(QLatin1String("Alt+")) || chord.contains(QLatin1String("Ctrl+"))) continue;
        if (!PlainShortcutKeys().contains(chord)) return true;
    }
    return false;
}
