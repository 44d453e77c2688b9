#include "undo/text/UndoBakeVariableText.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"

UndoBakeVariableText::UndoBakeVariableText(const QList<Shape*>& shapes)
{
    const bool previous = EvaluateVariableText;
    EvaluateVariableText = true;
    for (Shape* shape : shapes) {
        if (shape->GetType() != ShapeType::Text) continue;
        auto* text = static_cast<TextShape*>(shape);
        if (text->VariableType == 0) continue;
        texts.append({ text, text->Text, text->EvaluateText(), text->VariableType });
    }
    EvaluateVariableText = previous;
    Redo();
}

QString UndoBakeVariableText::DisplayName() const
{
    return QStringLiteral("Bake Variable Text");
}

void UndoBakeVariableText::Redo()
{
    for (const TextRecord& r : std::as_const(texts)) {
        r.text->SetText(r.evaluated);
        r.text->VariableType = 0;
        r.text->InvalidateAll();
        sendLaserEvent(LE_SHAPES_EDITED);
    }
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
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
