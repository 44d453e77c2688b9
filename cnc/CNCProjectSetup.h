#pragma once

#include <QString>

// The project's stock and origin set-up.
struct CNCProjectSetup
{
    float SafeZ = 0;
    float RetractZ = 0;
    float PocketLift = 0;
    float MaxDepth = 0;
    float StockWidth = 0;
    float StockHeight = 0;
    int ProjectOrigin = 0; // 0 bottom left, 1 bottom right, 2 centre, 3 top left, 4 top right
    bool UseRetractZ = false;
    int ProjUnits = 1; // non-zero = metric
    int Z_Zero = 0; // 1 = bottom of stock
    QString LastPreviewTexture;
    int SimQuality = 0;
};
