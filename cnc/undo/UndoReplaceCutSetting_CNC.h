#pragma once

#include "undo/UndoNode.h"

#include <memory>

class CutSetting;
class Cut_Cnc;

// Every setting of an operation replaced by those of an edited copy.
class UndoReplaceCutSetting_CNC : public UndoNode
{
public:
    // Takes the edited copy.
    UndoReplaceCutSetting_CNC(Cut_Cnc* operation, CutSetting* after);
    ~UndoReplaceCutSetting_CNC() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    Cut_Cnc* operation = nullptr;
    std::unique_ptr<CutSetting> before;
    std::unique_ptr<CutSetting> after;

private:
    void Apply(const CutSetting& values);
};
