#pragma once

#include "undo/UndoNode.h"

#include <QList>
#include <QString>

class Shape;
class TextShape;

// Variable texts turned into the plain text they show now (dates, serial
// numbers and merge fields expanded).
class UndoBakeVariableText : public UndoNode
{
public:
    struct TextRecord
    {
        TextShape* text = nullptr;
        QString raw;
        QString evaluated;
        qint32 evaluationType = 0;
    };

    explicit UndoBakeVariableText(const QList<Shape*>& shapes);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<TextRecord> texts;
};
