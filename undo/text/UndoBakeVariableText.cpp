/*
 * Replaces the variable content of texts and bar codes with its evaluated form and can put the
 * source back. Evaluation happens once, in the constructor; Redo and Undo only write the recorded
 * strings, so a redone step shows the same date or serial number as the first time.
 */
#include "undo/text/UndoBakeVariableText.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>

UndoBakeVariableText::UndoBakeVariableText(const QList<Shape*>& shapes)
{
    // The switch is global, so it is turned on just for the evaluation and the earlier value is
    // put back before any shape is changed.
    const bool previous = EvaluateVariableText;
    EvaluateVariableText = true;
    for (Shape* shape : shapes) {
        if (shape->GetType() == ShapeType::Text) {
            auto* text = static_cast<TextShape*>(shape);
            // Type 0 has nothing to expand, so such a text is not recorded and neither direction
            // touches it.
            if (text->VariableType == 0) continue;
            texts.append({ text, text->Text, text->EvaluateText(), text->VariableType });
        } else if (shape->GetType() == ShapeType::BarCode) {
            auto* barCode = static_cast<BarCodeShape*>(shape);
            if (barCode->VariableMode == 0) continue;
            barCodes.append({ barCode, barCode->Content, barCode->EvaluateContent(), barCode->VariableMode });
        }
    }
    EvaluateVariableText = previous;
    Redo();
}

QString UndoBakeVariableText::DisplayName() const
{
    return QCoreApplication::translate("UndoBakeVariableText", "Bake Variable Text");
}

void UndoBakeVariableText::SetContent(BarCodeShape* barCode, const QByteArray& content, qint32 evaluationType)
{
    barCode->Content = content;
    barCode->VariableMode = evaluationType;
    // Called after both fields are written, so it never sees new content with the old mode.
    barCode->SettingsChanged();
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoBakeVariableText::Redo()
{
    for (const TextRecord& r : std::as_const(texts)) {
        r.text->SetText(r.evaluated);
        r.text->VariableType = 0;
        r.text->InvalidateAll();
        sendLaserEvent(LE_SHAPES_EDITED);
    }
    for (const BarCodeRecord& r : std::as_const(barCodes))
        SetContent(r.barCode, r.evaluated, 0);
    // Sent once after all shapes, even when nothing was recorded.
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoBakeVariableText::Undo()
{
    for (const TextRecord& r : std::as_const(texts)) {
        r.text->SetText(r.raw);
        r.text->VariableType = r.evaluationType;
        r.text->InvalidateAll();
        sendLaserEvent(LE_SHAPES_EDITED);
    }
    for (const BarCodeRecord& r : std::as_const(barCodes))
        SetContent(r.barCode, r.raw, r.evaluationType);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
