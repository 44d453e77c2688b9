#pragma once

// Anchor codes of a rectangle; stored as ints in preferences and device profiles.
// Vertical "top" is the high-y edge: design coordinates grow upwards.
enum ALIGN_H : int
{
    ALIGN_LEFT = 0,
    ALIGN_HCENTER = 1,
    ALIGN_RIGHT = 2,
};

enum ALIGN_V : int
{
    ALIGN_TOP = 0,
    ALIGN_VCENTER = 1,
    ALIGN_BOTTOM = 2,
};
