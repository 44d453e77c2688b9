#pragma once

#include <QtGlobal>

#include <limits>

// What the job dispatch hands to job generation besides the built toolpaths.
struct JobSettings
{
    float originX = 0, originY = 0;
    float originOffsetX = 0, originOffsetY = 0;
    int originType = 2; // 0 current position, 1 user origin, 2 absolute coordinates
    int optimisation1 = 0, optimisation2 = 0;
    quint8 mirrorX = 0, mirrorY = 0;
    float startZ = 0;
    quint8 rotaryOn = 0;
    int rotaryAxisIndex = 1;
    float rotaryUnitsPerTurn = 360.0f;
    float rotaryTurnDiameter = 100.0f;
    quint8 startFrom = 0;
    int startOperation = 0;
    int startPath = 0, startSegment = 0;
    // A frame lifts the tool to this work Z first when it stands lower (the
    // job's safe height); NaN lifts nothing.
    float safeZ = std::numeric_limits<float>::quiet_NaN();
};
