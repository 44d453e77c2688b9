/*
 * Turns Qt Multimedia's camera list into entries, read afresh on each call, with the id bytes
 * decoded as UTF-8.
 */
#include "vision/qt6/Qt6MediaCameraList.h"

Qt6MediaCameraList::Qt6MediaCameraList(QObject* parent)
    : Qt6CameraList(parent)
{
    // Signal to signal: listeners need only know the base class.
    connect(&devices, &QMediaDevices::videoInputsChanged, this, &Qt6CameraList::videoInputsChanged);
}

Qt6MediaCameraList::~Qt6MediaCameraList() = default;

QList<Qt6CameraEntry> Qt6MediaCameraList::videoInputs() const
{
    QList<Qt6CameraEntry> entries;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        entries << Qt6CameraEntry { QString::fromUtf8(camera.id()), camera.description(), camera };
    return entries;
}
