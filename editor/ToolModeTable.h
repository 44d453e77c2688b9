#pragma once

// What the design view needs to know of each tool mode besides its tool.
struct ToolModeInfo
{
    int mode = 0;
    // The class the mode's tool is made of; null for the modes without one.
    const char* toolClass = nullptr;
    // A shape-placing mode: with RevertToSelectModeAfterShape on, a left
    // release returns to the selection tool.
    bool placesShape = false;
};

// The row of a mode 1 to 37; a row without a class for any other number.
ToolModeInfo ToolModeRow(int mode);
bool ModeHasTool(int mode);
bool RevertsToSelectAfterShape(int mode);
