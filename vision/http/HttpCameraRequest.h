#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// One queued HTTP GET of a camera worker.
struct HttpCameraRequest
{
    // The start request's wait before it goes; a mode request's repetition
    // period when no polling interval is set.
    qint64 delayMs = 0;
    QString url; // may be empty
    // Each multipart part, or the whole body of a single picture.
    std::function<void(QByteArray)> onData;
    // The device mode served, -1 for the start request that probes the camera.
    qint32 mode = -1;
    // Parts to take before the reply is aborted; 0 or less is no limit.
    qint32 partsWanted = 0;
};
