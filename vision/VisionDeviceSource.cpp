#include "vision/VisionDeviceSource.h"

#include "vision/VisionDevice.h"

VisionDeviceSource::VisionDeviceSource(QObject* parent)
    : QObject(parent)
{
}

VisionDeviceSource::~VisionDeviceSource() = default;

void VisionDeviceSource::publish(const QStringList& newNames)
{
    names = newNames;
    emit deviceList(this, names, -1);
}
