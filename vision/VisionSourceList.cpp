#include "vision/VisionSourceList.h"

#include "vision/VisionDeviceSource.h"

VisionSourceList::VisionSourceList(QObject* parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::CoarseTimer);
    connect(&timer, &QTimer::timeout, this, &VisionSourceList::deviceChange);
}

VisionSourceList::~VisionSourceList()
{
    qDeleteAll(sources);
    sources.clear();
}

void VisionSourceList::addSource(VisionDeviceSource* source)
{
    if (!source || sources.contains(source)) return;
    sources.append(source);
    connect(source, &VisionDeviceSource::deviceChange, this, &VisionSourceList::restartTimer);
    connect(source, &VisionDeviceSource::deviceList, this, &VisionSourceList::restartTimer);
}

void VisionSourceList::restartTimer()
{
    timer.start(debounceMs);
}
