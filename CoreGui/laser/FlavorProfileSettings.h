#pragma once

#include <QString>

// Built-in defaults of the device settings of the same names for one flavour.
struct FlavorProfileSettings
{
    bool AllowComms = false;
    bool DwellIsMilliseconds = false;
    bool UseHardwareFlow = false;
    bool EnableDTR = false;
    bool IsTextBased = false;
    int S_Scale = 0;
    int BaudRate = 0;
    int TransferMode = 0;
    int TargetBufferSize = 0;
    QString SaveFileExtension;
};
