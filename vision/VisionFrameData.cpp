#include "vision/VisionFrameData.h"

VisionFrameData::VisionFrameData()
    : ref(this)
{
}

VisionFrameData::VisionFrameData(QSize frameSize, VisionPlaneList&& framePlanes, void* producerRef)
    : size(frameSize)
    , planes(std::move(framePlanes))
    , ref(producerRef)
{
}

VisionFrameData::~VisionFrameData()
{
    if (acceptFn) acceptFn(this);
}

QImage VisionFrameData::cachedImage()
{
    QMutexLocker lock(&mutex);
    if (image.isNull() && toImage) image = toImage(this);
    return image;
}

cv::Mat VisionFrameData::cachedMat()
{
    QMutexLocker lock(&mutex);
    if (mat.empty() && toMat) mat = toMat(this);
    return mat;
}
