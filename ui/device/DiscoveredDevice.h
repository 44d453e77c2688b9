#pragma once

#include "cnc/sim/SimMotionLimits.h"

#include <QJsonObject>
#include <QString>

// How a port is opened and greeted, chosen by the scan from its USB ids.
enum class ProbeKind : int
{
    Generic = 0, // 115200 baud, DTR off with one retry on
    Ch340 = 1, // the same, for the common USB bridge chip
    Smoothie = 2, // 115200 baud, hardware flow control and DTR on
    Gerbil = 3, // STM32 board, 230400 baud, DTR on
    ILaser = 4, // set by the handshake, never by the scan
    XTool = 5, // second try of a bridge chip that found nothing, 230400 baud
};

// One controller found on a serial port, as the probe read it; the device
// list turns the chosen one into a device profile.
struct DiscoveredDevice
{
    QString controllerName; // firmware family: "GRBL", "Smoothieware", ...
    QString portName;
    float workWidth = 0.0f; // millimetres
    float workHeight = 0.0f;
    QString displayName; // model name
    int maxSpindle = 0; // $30
    int statusReport = 0; // $10
    int laserMode = -1; // $32; -1 when not reported
    int connectionType = 0;
    bool slowAxes = false;
    int baudRate = 115200; // 0 keeps the profile's own
    bool homingEnabled = true;
    bool needsDtr = true;
    bool isDsp = false;
    bool isGalvo = false;
    bool supported = true;
    QJsonObject profileJson; // partial device profile, settings under "Settings"
    SimMotionLimits motionLimits;
};
