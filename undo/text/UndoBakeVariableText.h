#pragma once

#include "undo/UndoNode.h"

#include <QByteArray>
#include <QList>
#include <QString>

class BarCodeShape;
class Shape;
class TextShape;

// Variable texts and bar codes turned into the plain text they show now
// (dates, serial numbers and merge fields expanded).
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

    struct BarCodeRecord
    {
        BarCodeShape* barCode = nullptr;
        QByteArray raw;
        QByteArray evaluated;
        qint32 evaluationType = 0;
    };

    explicit UndoBakeVariableText(const QList<Shape*>& shapes);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<TextRecord> texts;
    QList<BarCodeRecord> barCodes;

private:
    static void SetContent(BarCodeShape* barCode, const QByteArray& content, qint32 evaluationType);
};
