#pragma once

#include <QList>
#include <QString>

// The records the platform camera layer reads from its back end.

// One source of a frame source group: its own id and the device it belongs
// to (the device id is the camera's stable id, the name its display name).
struct RTSourceInfo
{
    QString id;
    QString deviceId;
    QString deviceName;
};
using RTSourceGroup = QList<RTSourceInfo>;

// One stream format of a frame source.
struct RTFormat
{
    QString majorType = QStringLiteral("Video");
    QString subtype; // "NV12", "YUY2", "MJPG", ...
    quint32 width = 0;
    quint32 height = 0;
    quint32 frameRateNumerator = 0;
    quint32 frameRateDenominator = 1;
};

// Where one plane lies in a frame's buffer.
struct RTPlaneDescription
{
    qint32 startIndex = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 stride = 0;
};

struct RTControlCapabilities
{
    bool supported = false;
    bool autoModeSupported = false;
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    double defaultValue = 0.0;
};
