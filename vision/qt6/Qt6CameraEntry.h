#pragma once

#include <QCameraDevice>
#include <QString>

// One video input as the Qt Multimedia source lists it.
struct Qt6CameraEntry
{
    QString id; // QCameraDevice::id() as text
    QString description;
    QCameraDevice device;
};
