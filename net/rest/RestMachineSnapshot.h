#pragma once

#include <QList>

#include <optional>

// The machine as the REST servers check commands against it, without
// asking the GUI thread: the bridge takes it on every poll, and takes it
// again on the GUI thread before a command moves anything.
struct RestMachineSnapshot
{
    // Where an axis may go, in machine coordinates (millimetres).
    struct Travel
    {
        double low = 0.0;
        double high = 0.0;
    };
    struct SavedPosition
    {
        double x = 0.0, y = 0.0, z = 0.0;
        bool includeZ = false;
        bool workpiece = true;
    };

    // False until the first poll: nothing is known, nothing refused for it.
    bool known = false;
    bool connected = false;
    // A job or a frame run streams (a jog or a homing cycle does not count).
    bool jobRunning = false;
    bool supportsZ = false;
    // The device's travel of X, Y and Z, when it gives one.
    std::optional<Travel> travel[3];
    // Machine minus work coordinates of X, Y and Z, when both are reported.
    std::optional<double> workOffset[3];
    // A length in control-panel units divided by distanceScale is
    // millimetres; a speed divided by speedScale millimetres per second.
    double distanceScale = 1.0;
    double speedScale = 1.0;
    // The jog steps now, millimetres.
    double xyJogStep = 0.0;
    double zJogStep = 0.0;
    QList<SavedPosition> savedPositions;
};
