/*
 * Keeps a QMediaDevices member because Qt sends its change signal from an instance, although the
 * list itself comes from a static call.
 */
#pragma once

#include "vision/qt6/Qt6CameraList.h"

#include <QMediaDevices>

// The video inputs Qt Multimedia reports.
class Qt6MediaCameraList : public Qt6CameraList
{
    Q_OBJECT
public:
    explicit Qt6MediaCameraList(QObject* parent = nullptr);
    ~Qt6MediaCameraList() override;

    QList<Qt6CameraEntry> videoInputs() const override;

private:
    QMediaDevices devices;
};
