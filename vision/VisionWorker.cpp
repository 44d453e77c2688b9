#include "vision/VisionWorker.h"

VisionWorker::VisionWorker(QObject* parent)
    : QObject(parent)
{
}

VisionWorker::~VisionWorker() = default;

void VisionWorker::accepted(void*)
{
    if (framesInFlight > 0) --framesInFlight;
}

void VisionWorker::setPollingInterval(int) { }

void VisionWorker::cancelStart() { }

void VisionWorker::destroy()
{
    deleteLater();
}
