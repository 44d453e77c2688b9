#pragma once

#include "shapes/text/BrailleShape.h"
#include "undo/UndoNode.h"

// One confirmed edit of a Braille shape: its text, table and dot sizes.
class UndoChangeBrailleSettings : public UndoNode
{
public:
    UndoChangeBrailleSettings(BrailleShape* braille, const BrailleSettings& newSettings);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    BrailleShape* braille = nullptr;
    BrailleSettings oldSettings;
    BrailleSettings newSettings;

private:
    void Apply(const BrailleSettings& settings);
};
