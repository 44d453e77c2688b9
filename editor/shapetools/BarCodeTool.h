#pragma once

#include "editor/shapetools/BoxPlacementTool.h"

// Places a new bar code (tool mode 16) in a square box dragged out on the
// page, with the symbology settings last used, and opens the bar code
// editor on it.
class BarCodeTool : public BoxPlacementTool
{
public:
    explicit BarCodeTool(ToolView* view);

    const char* ToolName() const override;

protected:
    void Place() override;
    QString BoxStatus() const override;
};
