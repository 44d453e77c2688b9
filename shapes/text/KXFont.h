#pragma once

#include "shapes/text/TextFormat.h"

#include <QFont>
#include <QMetaType>
#include <QString>

struct PreferenceFont;

// A font a text can be set in: a system family drawn through QFont, or an
// SHX single-stroke font drawn by its TextFormat. Two values are the same
// font when flags and name are equal (case-sensitive).
struct KXFont
{
    // Bit values are stored in the preferences' font lists.
    enum FontFlag : int32_t
    {
        Favorite = 0x001,
        Shx = 0x002,
        // A system family of single-line fonts: its contours are strokes.
        SlfOpf = 0x004,
        Separator = 0x008,
        Header = 0x010,
        Hidden = 0x080,
        Recent = 0x100,
    };

    int32_t flags = 0;
    // Tooltip text: the family of a system font; the name stored in an SHX
    // file, or the name when that is empty.
    QString description;
    // Family of a system font, file base name of an SHX font.
    QString name;
    QFont font;
    TextFormat format;

    bool isShx() const { return (flags & Shx) != 0; }
    bool hasStrokeContours() const { return (flags & SlfOpf) != 0; }

    // Style setters: the QFont of a system font, the TextFormat of an SHX one.
    void setPixelSize(int pixels);
    void setLetterSpacing(QFont::SpacingType type, double value);
    void setBold(bool on);
    void setItalic(bool on);

    bool operator==(const KXFont& o) const { return flags == o.flags && name == o.name; }

    // The preferences' font lists keep flags and name only.
    static KXFont FromPreference(const PreferenceFont& entry);
    PreferenceFont ToPreference() const;
};

Q_DECLARE_METATYPE(KXFont)
