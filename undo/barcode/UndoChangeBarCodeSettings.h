#pragma once

#include "shapes/barcode/BarCodeShape.h"
#include "undo/UndoNode.h"

#include <QByteArray>

// One confirmed edit of a bar code: content, variable-text mode and offset
// and every symbology setting, before and after.
class UndoChangeBarCodeSettings : public UndoNode
{
public:
    struct State
    {
        QByteArray content;
        qint32 evaluationType = 0;
        qint32 variableOffset = 0;
        BarCodeSettings settings;
    };

    UndoChangeBarCodeSettings(BarCodeShape* barCode, const QByteArray& newContent, int newEvaluationType,
        int newVariableOffset, const BarCodeSettings& newSettings);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    BarCodeShape* barCode = nullptr;
    State oldState;
    State newState;

private:
    void Apply(const State& state);
};
