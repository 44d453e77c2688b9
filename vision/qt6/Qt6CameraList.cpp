/*
 * Supplies the out-of-line constructor and destructor of the camera list interface.
 */
#include "vision/qt6/Qt6CameraList.h"

Qt6CameraList::Qt6CameraList(QObject* parent)
    : QObject(parent)
{
}

Qt6CameraList::~Qt6CameraList() = default;
