#pragma once

#include "core/Point3.h"

class CutSetting;

// Where the playback clock stands: the move in progress and how far along it
// the tool is.
struct SimulationMove
{
    Point3 start;
    Point3 end;
    float spindle = -1.0f; // -1 for a travel move
    float fraction = 0.0f; // of the move's length, 0 to 1
    bool rapid = true;
    CutSetting* operation = nullptr; // not owned; null between paths
    float startTime = 0.0f;
    float endTime = 0.0f;
    float speedSquared = 0.0f; // nominal speed of the move, squared
};
