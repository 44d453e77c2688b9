#pragma once

#include "editor/shapetools/BoxPlacementTool.h"

// Places a new Braille text (tool mode 17) at the centre of a box dragged
// out on the page, with the standard sign dimensions and the Braille table
// of the interface language, and opens the Braille editor on it.
class BrailleTool : public BoxPlacementTool
{
public:
    explicit BrailleTool(ToolView* view);

    const char* ToolName() const override;

protected:
    void Place() override;
    QString BoxStatus() const override;
};
