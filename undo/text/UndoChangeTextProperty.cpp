/*
 * Changes one setting on a list of texts and keeps each text's former value at the same list
 * position. The kind decides which of three old-value lists is filled and which field the helpers
 * read and write. Constructors record first, then apply, then report a font; a later Undo or Redo
 * does not report. Font and float steps can absorb an earlier step over the same texts, while
 * integer and switch steps stay separate.
 */
#include "undo/text/UndoChangeTextProperty.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Any kind but the two named reads line spacing, so callers test IsFloatKind first.
float readFloat(const TextShape* t, int kind)
{
    switch (kind) {
    case UndoChangeTextProperty::Height:
        return t->Height;
    case UndoChangeTextProperty::LetterSpacing:
        return t->LetterSpacing;
    default:
        return t->LineSpacing;
    }
}

void writeFloat(TextShape* t, int kind, float v)
{
    switch (kind) {
    case UndoChangeTextProperty::Height:
        // The bounded value is stored, so the text's height can differ from the one requested.
        // Undo passes through here as well.
        t->Height = TextShape::BoundedHeight(v);
        break;
    case UndoChangeTextProperty::LetterSpacing:
        t->LetterSpacing = v;
        break;
    default:
        t->LineSpacing = v;
        break;
    }
}

// Switches are returned as numbers, so they share one old-value list with alignments and offsets.
qint32 readInt(const TextShape* t, int kind)
{
    switch (kind) {
    case UndoChangeTextProperty::AlignH:
        return t->AlignH;
    case UndoChangeTextProperty::AlignV:
        return t->AlignV;
    case UndoChangeTextProperty::Bold:
        return t->Bold;
    case UndoChangeTextProperty::Italic:
        return t->Italic;
    case UndoChangeTextProperty::Weld:
        return t->Weld;
    case UndoChangeTextProperty::BendDistort:
        return t->BendDistort;
    case UndoChangeTextProperty::ForceCase:
        return t->ForceCase;
    case UndoChangeTextProperty::EvaluationType:
        return t->VariableType;
    case UndoChangeTextProperty::VariableOffset:
        return t->VariableOffset;
    case UndoChangeTextProperty::RightToLeft:
        return t->RightToLeft;
    default:
        return 0;
    }
}

// Switches treat any nonzero value as on; the other settings take the number as it is. An unknown
// kind writes nothing, matching the 0 that readInt gives for it.
void writeInt(TextShape* t, int kind, qint32 v)
{
    switch (kind) {
    case UndoChangeTextProperty::AlignH:
        t->AlignH = v;
        break;
    case UndoChangeTextProperty::AlignV:
        t->AlignV = v;
        break;
    case UndoChangeTextProperty::Bold:
        t->Bold = v != 0;
        break;
    case UndoChangeTextProperty::Italic:
        t->Italic = v != 0;
        break;
    case UndoChangeTextProperty::Weld:
        t->Weld = v != 0;
        break;
    case UndoChangeTextProperty::BendDistort:
        t->BendDistort = v != 0;
        break;
    case UndoChangeTextProperty::ForceCase:
        t->ForceCase = v != 0;
        break;
    case UndoChangeTextProperty::EvaluationType:
        t->VariableType = v;
        break;
    case UndoChangeTextProperty::VariableOffset:
        t->VariableOffset = v;
        break;
    case UndoChangeTextProperty::RightToLeft:
        t->RightToLeft = v != 0;
        break;
    default:
        break;
    }
}

} // namespace

std::function<void(const KXFont& font)> UndoChangeTextProperty::recordRecentFont;

void UndoChangeTextProperty::ReportFont() const
{
    // Calling an empty std::function throws, so nothing is reported until a receiver has been set.
    if (!recordRecentFont) return;
    // For other kinds the first text's font stands for the whole list. An empty list reports
    // nothing.
    if (kind == Font)
        recordRecentFont(newFont);
    else if (!shapes.isEmpty() && shapes.first())
        recordRecentFont(shapes.first()->font);
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& given, const KXFont& font)
    : kind(Font)
    , newFont(font)
{
    Record(given);
    // The window gets the font before Redo sends its events, so it is already current when they
    // arrive.
    if (UndoSelectionHost* window = UndoSelectionHost::Current()) window->SetCurrentTextFont(font);
    Redo();
    ReportFont();
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& given, float value, int kind)
    : kind(kind)
    , newFloat(value)
{
    // With a kind that is not a float setting, the shape list stays empty: Redo then changes no
    // text but still sends both events.
    if (IsFloatKind(kind)) Record(given);
    Redo();
    ReportFont();
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& given, int value, int kind)
    : kind(kind)
    , newInt(value)
{
    // Overload choice matters here: Bold with the int 1 lands in this constructor, not the bool
    // one, and is left unrecorded because Bold is not an integer kind.
    if (IsIntKind(kind)) Record(given);
    Redo();
    ReportFont();
}

UndoChangeTextProperty::UndoChangeTextProperty(const QList<TextShape*>& given, bool value, int kind)
    : kind(kind)
    , newInt(value ? 1 : 0)
{
    if (IsFlagKind(kind)) Record(given);
    Redo();
    ReportFont();
}

// Fills exactly one of the old-value lists, one entry per text, so entry i belongs to shapes[i].
// It has to run before the new value is written, and the list must not contain null. A text listed
// twice gets the same old value in both entries, so undo restores it whichever comes last.
void UndoChangeTextProperty::Record(const QList<TextShape*>& given)
{
    shapes = given;
    for (const TextShape* t : given) {
        if (kind == Font)
            oldFonts.append(t->font);
        else if (IsFloatKind(kind))
            oldFloats.append(readFloat(t, kind));
        else
            oldInts.append(readInt(t, kind));
    }
}

QString UndoChangeTextProperty::DisplayName() const
{
    switch (kind) {
    case Font:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text font");
    case Height:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text height");
    case LetterSpacing:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text spacing");
    case LineSpacing:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set line spacing");
    case AlignH:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text H-align");
    case AlignV:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text V-align");
    case Bold:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text bold");
    case Italic:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text italic");
    case Weld:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text auto-weld");
    case BendDistort:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text bend distort");
    case ForceCase:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text force upper case");
    case EvaluationType:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text evaluation type");
    case VariableOffset:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text variable offset");
    case RightToLeft:
        return QCoreApplication::translate("UndoChangeTextProperty", "Set text Right-to-Left");
    // A kind outside the enum gives an empty name.
    default:
        return QString();
    }
}

qint32 UndoChangeTextProperty::TypeId() const
{
    return UndoTypeId::ChangeTextProperty;
}

void UndoChangeTextProperty::Refresh(TextShape* text)
{
    // Raised before GeometryChanged, so the flag is already set when that call runs.
    text->MaxWidthScaleDirty = true;
    text->InvalidateAll();
    text->GeometryChanged();
}

void UndoChangeTextProperty::ApplyNew()
{
    for (TextShape* t : std::as_const(shapes)) {
        if (kind == Font)
            t->font = newFont;
        else if (IsFloatKind(kind))
            writeFloat(t, kind, newFloat);
        else
            writeInt(t, kind, newInt);
        Refresh(t);
    }
}

void UndoChangeTextProperty::ApplyOld()
{
    // Walks by index because each text has its own old value. Reading with value(i) returns a
    // default instead of failing if a list were shorter than shapes.
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        TextShape* t = shapes[i];
        if (kind == Font)
            t->font = oldFonts.value(i);
        else if (IsFloatKind(kind))
            writeFloat(t, kind, oldFloats.value(i));
        else
            writeInt(t, kind, oldInts.value(i));
        Refresh(t);
    }
}

void UndoChangeTextProperty::Redo()
{
    // Every text is written before the first event goes out, so a receiver finds the whole list
    // changed.
    ApplyNew();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoChangeTextProperty::Undo()
{
    ApplyOld();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}

bool UndoChangeTextProperty::AbsorbPrevious(UndoNode* previous)
{
    // The type must be checked before the cast, which itself verifies nothing.
    if (previous->TypeId() != UndoTypeId::ChangeTextProperty) return false;
    auto* earlier = static_cast<UndoChangeTextProperty*>(previous);
    // Two clicks on Bold, or two changes of alignment, remain two steps.
    if (earlier->kind != kind || (kind != Font && !IsFloatKind(kind))) return false;
    // Order counts, because old values are matched by position: { a, b } does not merge with { b,
    // a }. The size test comes first, since this form of std::equal would read past the end of a
    // shorter second list.
    if (earlier->shapes.size() != shapes.size()
        || !std::equal(shapes.begin(), shapes.end(), earlier->shapes.begin()))
        return false;
    // Height 10 to 12 followed by 12 to 15 becomes one step from 10 to 15. The lists match in
    // length because the shapes were found equal.
    if (kind == Font)
        oldFonts = earlier->oldFonts;
    else
        oldFloats = earlier->oldFloats;
    return true;
}
