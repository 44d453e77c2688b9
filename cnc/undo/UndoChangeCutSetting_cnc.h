#pragma once

#include "cnc/cncToolDef.h"
#include "undo/UndoNode.h"

#include <QList>

class CutSetting;
class Cut_Cnc;

// One setting of operations switched from the operations panel: the output
// flag (property 3) or tabs (6) of one operation, or the tool (10) of several.
class UndoChangeCutSetting_cnc : public UndoNode
{
public:
    enum Property : qint32
    {
        Output = 3,
        TabsEnabled = 6,
        Tool = 10,
    };

    UndoChangeCutSetting_cnc(CutSetting* operation, Property property, bool value);
    UndoChangeCutSetting_cnc(const QList<Cut_Cnc*>& operations, Property property, const cncToolDef& tool);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    CutSetting* operation = nullptr;
    Property property = Output;
    QList<Cut_Cnc*> operations;
    bool oldValue = false;
    bool newValue = false;
    QList<cncToolDef> oldTools;
    cncToolDef newTool;

private:
    void SetFlag(bool value);
};
