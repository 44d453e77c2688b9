#pragma once

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

// One selectable capture mode: a resolution and pixel format with every
// frame rate the camera offers for it. deviceModes maps a rate to the
// worker's own format index, which is what startMode and stopMode take and
// what frames carry as their mode.
struct CameraMode
{
    qint32 index = -1;
    QString label; // "1280x720 MJPG"
    QSize frameSize;
    QString mediaType; // at most 8 characters
    float maxFps = 0.0f;
    QList<float> frameRates; // as added, repeats included
    QMap<float, int> deviceModes;
};
