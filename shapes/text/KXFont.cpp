#include "shapes/text/KXFont.h"

#include "app/PreferenceFont.h"

void KXFont::setPixelSize(int pixels)
{
    if (isShx())
        format.setPixelSize(pixels);
    else
        font.setPixelSize(pixels);
}

void KXFont::setLetterSpacing(QFont::SpacingType type, double value)
{
    // SHX spacing is always in pixels, whatever the type.
    if (isShx())
        format.setLetterSpacing(float(value));
    else
        font.setLetterSpacing(type, value);
}

void KXFont::setBold(bool on)
{
    if (!isShx()) font.setBold(on); // strokes have no weight
}

void KXFont::setItalic(bool on)
{
    if (isShx())
        format.setItalic(on);
    else
        font.setItalic(on);
}

KXFont KXFont::FromPreference(const PreferenceFont& entry)
{
    KXFont f;
    f.flags = entry.flags;
    f.name = entry.name;
    f.description = entry.name;
    if (!f.isShx()) f.font = QFont(entry.name);
    return f;
}

PreferenceFont KXFont::ToPreference() const
{
    return PreferenceFont { flags, name };
}
