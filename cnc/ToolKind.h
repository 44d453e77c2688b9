#pragma once

// Stored by name, never by number; the numbers are the in-memory values.
enum ToolKind : int
{
    ToolKind_EndMill = 0,
    ToolKind_BallMill = 1,
    ToolKind_VBit = 2,
    ToolKind_TaperedBallMill = 3,
    ToolKind_TaperedEndMill = 4,
    ToolKind_Drill = 5,
    ToolKind_RoundOver = 6,
    ToolKind_Scribe = 7,
};

constexpr int ToolKindCount = 8;
