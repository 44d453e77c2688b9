/*
 * Keeps one set of text settings in step with the panel's controls and the bound texts. Binding
 * copies the first text's values into the settings and shows them in the controls; an edit travels
 * the other way, from a control's slot through an apply method into the settings and then the
 * texts. That last part is either an undo step or a direct write followed by refreshShapes. The
 * updating flag separates the directions, so that filling the controls is not taken for an edit.
 * An open font list adds a temporary state in which fonts are written directly and restored on
 * closing.
 */
#include "ui/widgets/fonts/QTextOptions.h"

#include "ui_QTextOptions.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/text/UndoChangeTextProperty.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

#include <algorithm>

namespace {

using Kind = UndoChangeTextProperty::Kind;

// Kinds that are not float properties are ignored. A new float kind needs a case here and in
// readFloat, since applySpin compares through the one and writes through the other.
void writeFloat(TextShape* t, int kind, float v)
{
    switch (kind) {
    case Kind::Height:
        t->Height = v;
        break;
    case Kind::LetterSpacing:
        t->LetterSpacing = v;
        break;
    case Kind::LineSpacing:
        t->LineSpacing = v;
        break;
    default:
        break;
    }
}

// An unknown kind reads as 0, which applySpin would then compare with the entered value.
float readFloat(const TextShape* t, int kind)
{
    switch (kind) {
    case Kind::Height:
        return t->Height;
    case Kind::LetterSpacing:
        return t->LetterSpacing;
    case Kind::LineSpacing:
        return t->LineSpacing;
    default:
        return 0.0f;
    }
}

// EvaluationType is stored in the text's VariableType; the two names mean the same property here.
void writeInt(TextShape* t, int kind, int v)
{
    switch (kind) {
    case Kind::AlignH:
        t->AlignH = v;
        break;
    case Kind::AlignV:
        t->AlignV = v;
        break;
    case Kind::EvaluationType:
        t->VariableType = v;
        break;
    case Kind::VariableOffset:
        t->VariableOffset = v;
        break;
    default:
        break;
    }
}

void writeFlag(TextShape* t, int kind, bool v)
{
    switch (kind) {
    case Kind::Bold:
        t->Bold = v;
        break;
    case Kind::Italic:
        t->Italic = v;
        break;
    case Kind::Weld:
        t->Weld = v;
        break;
    case Kind::BendDistort:
        t->BendDistort = v;
        break;
    case Kind::ForceCase:
        t->ForceCase = v;
        break;
    case Kind::RightToLeft:
        t->RightToLeft = v;
        break;
    default:
        break;
    }
}

// Takes over the step: it goes to the undo manager or is deleted here, so callers must not use it
// afterwards.
void push(UndoNode* step)
{
    if (theApp.undoManager)
        theApp.undoManager->Push(step);
    else
        delete step; // applied by its construction; nothing keeps the history
}

} // namespace

// setupUi connects the slots named on_object_signal by itself, so they may already run while the
// controls are filled below. No text is bound yet, so they can change only the panel's own
// settings.
QTextOptions::QTextOptions(QWidget* parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::QTextOptions>())
{
    ui->setupUi(this);
    const Preferences* prefs = theApp.preferences;

    QNumEntry* h = ui->sbHeight;
    h->setMinMax(0.01f, 2000.0f, 2.5f, 2, UnitMillimetres);
    h->setMinMax(0.001f, 75.0f, 0.0625f, 4, UnitInches);
    // Unit types 2 to 5 show the height in inches and the others in millimetres; the stored height
    // is in millimetres either way.
    h->setUnits(theApp.designUnits.type >= 2 && theApp.designUnits.type <= 5 ? UnitInches : UnitMillimetres);
    h->setValue(25.0f, UnitMillimetres);
    ui->sbLetterSpacing->setUnits(UnitNone);
    ui->sbLetterSpacing->setMinMax(-50.0f, 150.0f, 1.0f, 2, UnitNone);
    ui->sbLetterSpacing->setDisplayValue(0.0f);
    ui->sbLineSpacing->setUnits(UnitNone);
    ui->sbLineSpacing->setMinMax(-100.0f, 300.0f, 2.5f, 2, UnitNone);
    ui->sbLineSpacing->setDisplayValue(0.0f);

    // The font is read back from the box because the box resolves the name to a KXFont of its own.
    ui->fcFont->setCurrentFont(prefs ? prefs->DefaultFontName : QStringLiteral("Arial"));
    font = ui->fcFont->currentFont();
    height = prefs ? prefs->DefaultFontHeight : 25.0f;
    h->setValue(height, UnitMillimetres);
    // The remaining settings come from the form's initial state, which thereby replaces the member
    // defaults, such as the one for weld.
    readControls();
    // Connected last, so the initial font is not handled as a choice. The slot's name does not
    // follow the on_object_signal pattern, hence the explicit connection.
    connect(ui->fcFont, &QKXFontComboBox::currentKXFontChanged, this, &QTextOptions::onCurrentFontChanged);
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it.
QTextOptions::~QTextOptions() = default;

// Changes the panel's settings alone; the controls follow once updateFromShapes runs. Kerning is
// switched on in the panel's copy of the font, not in the text.
void QTextOptions::copyFrom(const TextShape& shape)
{
    font = shape.font;
    font.font.setKerning(true);
    height = shape.Height;
    letterSpacing = shape.LetterSpacing;
    lineSpacing = shape.LineSpacing;
    hAlign = shape.AlignH;
    vAlign = shape.AlignV;
    evalType = shape.VariableType;
    bold = shape.Bold;
    italic = shape.Italic;
    distort = shape.BendDistort;
    weld = shape.Weld;
    rightToLeft = shape.RightToLeft;
    upperCase = shape.ForceCase;
    variableOffset = shape.VariableOffset;
}

void QTextOptions::setTextShape(TextShape* shape, bool withUndo)
{
    if (shape && (shape->GetType() != ShapeType::Text || shape->FontMissing)) shape = nullptr;
    // Unbinding leaves the settings as they are, so the next new text still starts from those last
    // shown.
    shapes.clear();
    undoable = withUndo;
    if (!shape) {
        setEnabled(false);
        return;
    }
    shapes.append(shape);
    setEnabled(true);
    copyFrom(*shape);
    updateFromShapes();
}

void QTextOptions::setTextShapes(const QList<::Shape*>& given)
{
    QList<TextShape*> texts;
    for (::Shape* s : given)
        if (s && s->GetType() == ShapeType::Text) texts.append(static_cast<TextShape*>(s));
    // value(0) gives null for an empty list, so a selection without texts disables the panel,
    // while two other shapes and one text bind that text alone.
    if (texts.size() <= 1) {
        setTextShape(texts.value(0), true);
        return;
    }
    shapes = texts;
    setEnabled(true);
    undoable = true;
    // The first text supplies the values shown for the whole selection; the others keep theirs
    // until a property is edited.
    copyFrom(*texts.first());
    updateFromShapes();
}

TextShape* QTextOptions::createTextShape()
{
    auto* text = new TextShape;
    // With right-to-left support enabled, the direction of the current input language replaces the
    // panel's stored flag as well as setting the new text's.
    if (theApp.preferences && theApp.preferences->EnableRTL)
        rightToLeft = QGuiApplication::inputMethod()->locale().textDirection() == Qt::RightToLeft;
    text->font = font;
    text->Height = height;
    text->LetterSpacing = letterSpacing;
    text->LineSpacing = lineSpacing;
    text->AlignH = hAlign;
    text->AlignV = vAlign;
    text->Bold = bold;
    text->Italic = italic;
    text->Weld = weld;
    text->BendDistort = distort;
    text->RightToLeft = rightToLeft;
    text->ForceCase = upperCase;
    text->VariableOffset = variableOffset;
    // Variable text is set up on the text afterwards, never inherited.
    text->VariableType = 0;
    return text;
}

// Shows the settings in the controls and enables these according to the bound texts. It does not
// read values from the texts, so copyFrom has to run first after a new binding.
void QTextOptions::updateFromShapes()
{
    // One locked text is enough to disable all the controls listed below. One that is unlocked but
    // linked to a path disables just the line spacing.
    bool locked = false;
    bool attached = false;
    for (const TextShape* t : std::as_const(shapes)) {
        locked = locked || t->IsLocked();
        attached = attached || t->IsLocked() || t->PathLink;
    }
    const bool boldable = shapes.isEmpty() || !shapes.last()->font.isShx();

    // Setters such as setCurrentIndex emit the same signals as a user's edit. Without this flag,
    // showing the first text's alignment would write it to every bound text.
    updating = true;
    ui->fcFont->setCurrentFont(font);
    ui->sbHeight->setValue(height, UnitMillimetres);
    ui->sbLetterSpacing->setDisplayValue(letterSpacing);
    ui->sbLineSpacing->setDisplayValue(lineSpacing);
    ui->cbHAlign->setCurrentIndex(hAlign);
    ui->cbVAlign->setCurrentIndex(vAlign);
    ui->cbEvalType->setCurrentIndex(evalType);
    ui->cbBold->setChecked(bold);
    ui->cbItalic->setChecked(italic);
    ui->cbWeld->setChecked(weld);
    ui->cbDistort->setChecked(distort);
    ui->cbRTL->setChecked(rightToLeft);
    ui->cbForceUpperCase->setChecked(upperCase);
    ui->sbVariableOffset->setValue(variableOffset);

    const QList<QWidget*> controls { ui->fcFont, ui->sbHeight, ui->sbLetterSpacing, ui->sbLineSpacing,
        ui->cbHAlign, ui->cbVAlign, ui->cbEvalType, ui->cbBold, ui->cbItalic, ui->cbWeld, ui->cbDistort,
        ui->cbRTL, ui->cbForceUpperCase, ui->sbVariableOffset };
    for (QWidget* w : controls)
        w->setEnabled(!locked);
    // These lines must follow the loop, which would otherwise enable line spacing and bold again.
    ui->sbLineSpacing->setEnabled(!attached);
    ui->cbBold->setEnabled(!locked && boldable);
    ui->cbRTL->setVisible(theApp.preferences && theApp.preferences->EnableRTL);
    updating = false;
}

// The stored height stays in millimetres, so writing it back after the unit change shows the same
// size: 25.4 becomes 1 inch.
void QTextOptions::updateUnits()
{
    const int type = theApp.designUnits.type;
    ui->sbHeight->setUnits(type >= 2 && type <= 5 ? UnitInches : UnitMillimetres);
    updateFromShapes();
}

void QTextOptions::setFontFamily(const QString& family)
{
    ui->fcFont->setCurrentFont(family);
    font = ui->fcFont->currentFont();
}

void QTextOptions::setVariableTextControlsHidden(bool hidden)
{
    ui->cbEvalType->setVisible(!hidden);
    ui->sbVariableOffset->setVisible(!hidden);
    ui->lblVariableOffset->setVisible(!hidden);
}

// The reverse of updateFromShapes: the settings are taken from the controls and bound texts stay
// untouched.
void QTextOptions::readControls()
{
    font = ui->fcFont->currentFont();
    font.font.setKerning(true);
    height = ui->sbHeight->value(UnitMillimetres, false);
    letterSpacing = ui->sbLetterSpacing->valueAsEntered(false);
    lineSpacing = ui->sbLineSpacing->valueAsEntered(false);
    hAlign = ui->cbHAlign->currentIndex();
    vAlign = ui->cbVAlign->currentIndex();
    evalType = ui->cbEvalType->currentIndex();
    bold = ui->cbBold->isChecked();
    italic = ui->cbItalic->isChecked();
    weld = ui->cbWeld->isChecked();
    distort = ui->cbDistort->isChecked();
    rightToLeft = ui->cbRTL->isChecked();
    upperCase = ui->cbForceUpperCase->isChecked();
    variableOffset = ui->sbVariableOffset->value();
}

void QTextOptions::retranslate()
{
    ui->retranslateUi(this);
}

void QTextOptions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QFrame::changeEvent(event);
}

// Meant for fields written directly, which mark nothing as changed themselves. The two events are
// sent once after the loop, so their receivers find all the texts updated.
void QTextOptions::refreshShapes()
{
    for (TextShape* t : std::as_const(shapes)) {
        t->MaxWidthScaleDirty = true;
        t->InvalidateAll();
        t->GeometryChanged();
    }
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_SHAPES_EDITED);
}

// stored refers to the panel's setting for the field. With texts of height 25 and 30 bound and 25
// shown, leaving the field returns early, but Return while it has focus goes on and sets both to
// 25.
void QTextOptions::applySpin(QNumEntry* field, float& stored, float value, int kind)
{
    // Leaving an untouched field changes nothing; Return in it applies the
    // value shown to every bound text.
    if (value == stored && !shapes.isEmpty() && !field->hasFocus()) return;
    stored = value;
    if (shapes.isEmpty()) return;
    // If all texts have the value already, no empty undo step is made.
    if (std::all_of(
            shapes.cbegin(), shapes.cend(), [&](const TextShape* t) { return readFloat(t, kind) == value; }))
        return;
    if (undoable) {
        push(new UndoChangeTextProperty(shapes, value, kind));
    } else {
        for (TextShape* t : std::as_const(shapes))
            writeFloat(t, kind, value);
        refreshShapes();
    }
}

// The setting is stored even with nothing bound, which is how a choice made beforehand reaches the
// next new text.
void QTextOptions::applyInt(int& stored, int value, int kind)
{
    stored = value;
    if (shapes.isEmpty()) return;
    if (undoable) {
        push(new UndoChangeTextProperty(shapes, value, kind));
    } else {
        for (TextShape* t : std::as_const(shapes))
            writeInt(t, kind, value);
        refreshShapes();
    }
}

void QTextOptions::applyFlag(bool& stored, bool value, int kind)
{
    stored = value;
    if (shapes.isEmpty()) return;
    if (undoable) {
        push(new UndoChangeTextProperty(shapes, value, kind));
    } else {
        for (TextShape* t : std::as_const(shapes))
            writeFlag(t, kind, value);
        refreshShapes();
    }
}

// The value is asked for in millimetres whatever unit the field shows, matching the texts' Height.
void QTextOptions::on_sbHeight_editingFinished()
{
    if (updating) return;
    applySpin(ui->sbHeight, height, ui->sbHeight->value(UnitMillimetres, true), Kind::Height);
}

void QTextOptions::on_sbLetterSpacing_editingFinished()
{
    if (updating) return;
    applySpin(
        ui->sbLetterSpacing, letterSpacing, ui->sbLetterSpacing->valueAsEntered(true), Kind::LetterSpacing);
}

void QTextOptions::on_sbLineSpacing_editingFinished()
{
    if (updating) return;
    applySpin(ui->sbLineSpacing, lineSpacing, ui->sbLineSpacing->valueAsEntered(true), Kind::LineSpacing);
}

// currentIndexChanged is also emitted when code sets the index, so the updating test is essential
// here.
void QTextOptions::on_cbHAlign_currentIndexChanged(int index)
{
    if (!updating) applyInt(hAlign, index, Kind::AlignH);
}

void QTextOptions::on_cbVAlign_currentIndexChanged(int index)
{
    if (!updating) applyInt(vAlign, index, Kind::AlignV);
}

void QTextOptions::on_cbEvalType_currentIndexChanged(int index)
{
    if (!updating) applyInt(evalType, index, Kind::EvaluationType);
}

void QTextOptions::on_sbVariableOffset_valueChanged(int value)
{
    if (!updating) applyInt(variableOffset, value, Kind::VariableOffset);
}

// Unlike toggled, clicked is not emitted by setChecked, so this runs for the user's own clicks.
void QTextOptions::on_cbBold_clicked(bool checked)
{
    if (!updating) applyFlag(bold, checked, Kind::Bold);
}

void QTextOptions::on_cbItalic_clicked(bool checked)
{
    if (!updating) applyFlag(italic, checked, Kind::Italic);
}

void QTextOptions::on_cbWeld_clicked(bool checked)
{
    if (!updating) applyFlag(weld, checked, Kind::Weld);
}

void QTextOptions::on_cbDistort_clicked(bool checked)
{
    if (!updating) applyFlag(distort, checked, Kind::BendDistort);
}

void QTextOptions::on_cbRTL_clicked(bool checked)
{
    if (!updating) applyFlag(rightToLeft, checked, Kind::RightToLeft);
}

void QTextOptions::on_cbForceUpperCase_clicked(bool checked)
{
    if (!updating) applyFlag(upperCase, checked, Kind::ForceCase);
}

// An undo step covers just the texts whose font differs. The panel's font changes even if none
// does, and kerning is switched on before the font is handed to the texts.
void QTextOptions::applyFont(const KXFont& newFont, bool withUndo)
{
    QList<TextShape*> differ;
    for (TextShape* t : std::as_const(shapes))
        if (!(t->font == newFont)) differ.append(t);
    font = newFont;
    font.font.setKerning(true);
    if (differ.isEmpty()) return;
    if (withUndo) {
        push(new UndoChangeTextProperty(differ, font));
    } else {
        for (TextShape* t : std::as_const(shapes))
            t->font = font;
        refreshShapes();
    }
}

void QTextOptions::on_fcFont_highlighted(int index)
{
    if (updating || index < 0) return;
    const KXFont highlighted = ui->fcFont->highlightedFont();
    // With nothing bound this is false, so moving through the list leaves the panel's font alone.
    const bool anyDiffers = std::any_of(
        shapes.cbegin(), shapes.cend(), [&](const TextShape* t) { return !(t->font == highlighted); });
    if (!anyDiffers) return;
    // A preview of the open list leaves no undo step: closing puts the fonts back.
    applyFont(highlighted, undoable && !popupOpen);
}

void QTextOptions::onCurrentFontChanged(const KXFont& announced)
{
    if (updating || announced.name.isEmpty()) return;
    const KXFont chosen = ui->fcFont->currentFont();
    // Has to be determined before applyFont, since a direct write makes the fonts equal. The
    // refresh afterwards updates what depends on the font, such as whether bold is available.
    const bool anyDiffers = std::any_of(
        shapes.cbegin(), shapes.cend(), [&](const TextShape* t) { return !(t->font == chosen); });
    applyFont(chosen, undoable);
    if (anyDiffers) updateFromShapes();
}

// Acts on transitions only; a repeated report of the same state does nothing. popupOpen keeps its
// old value until the end because both branches test it.
void QTextOptions::on_fcFont_popupStateChanged(bool shown)
{
    if (!popupOpen && shown) {
        // Welding waits while fonts are previewed.
        TextEditInProgress = true;
        // Saved fonts are matched to texts by position, so the order of the bound list matters
        // until the list closes.
        savedFonts.clear();
        for (const TextShape* t : std::as_const(shapes))
            savedFonts.append(t->font);
    } else if (popupOpen && !shown) {
        TextEditInProgress = false;
        // The smaller count keeps the indexes valid if the bound texts changed in number
        // meanwhile: with three saved fonts and two texts, two are restored.
        const qsizetype n = std::min(shapes.size(), savedFonts.size());
        for (qsizetype i = 0; i < n; ++i)
            shapes[i]->font = savedFonts[i];
        // With nothing bound the font shown in the box stays the panel's,
        // so that the next text gets the font the user saw.
        font = savedFonts.isEmpty() ? ui->fcFont->currentFont() : savedFonts.first();
        font.font.setKerning(true);
        if (!shapes.isEmpty()) refreshShapes();
        sendLaserEvent(LE_FOCUS_VIEW);
    }
    popupOpen = shown;
}
