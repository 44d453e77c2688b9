#pragma once

// Ramp shapes: 0 plunge, 1 linear, 2 fall, 3 arc, 4 ogee, 5 smooth; other
// values draw no ramp.
enum RampShape : int
{
    RampShape_Plunge = 0,
    RampShape_Linear = 1,
    RampShape_Fall = 2,
    RampShape_Arc = 3,
    RampShape_Ogee = 4,
    RampShape_Smooth = 5,
};

// One ramp of a flute or texture stroke.
struct RampSettings
{
    int shape = RampShape_Linear;
    int lengthType = 0; // 0: percent of the run; otherwise the absolute length
    float percent = 25.0f;
    float length = 25.4f; // millimetres
};
