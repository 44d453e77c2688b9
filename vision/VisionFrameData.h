#pragma once

#include "vision/VisionPlaneList.h"

#include <QImage>
#include <QMutex>
#include <QSize>

#include <opencv2/core/mat.hpp>

#include <functional>

// The payload of one captured frame, shared (never deep-copied) by every
// holder of the frame. The producing worker keeps the plane memory alive
// until the frame is accepted; the last holder to let go accepts it through
// acceptFn, so a producer never waits for a frame that was dropped.
class VisionFrameData
{
public:
    // Everything empty; ref is this data's own address.
    VisionFrameData();
    VisionFrameData(QSize frameSize, VisionPlaneList&& framePlanes, void* producerRef);
    ~VisionFrameData();
    Q_DISABLE_COPY_MOVE(VisionFrameData)

    // The converted picture and matrix, made once on first use (under mutex).
    QImage cachedImage();
    cv::Mat cachedMat();

    QSize size { -1, -1 };
    VisionPlaneList planes;
    // The producer's token for this frame; null once accepted.
    void* ref = nullptr;
    QImage image;
    cv::Mat mat;
    std::function<QImage(VisionFrameData*)> toImage;
    std::function<cv::Mat(VisionFrameData*)> toMat;
    std::function<void(VisionFrameData*)> acceptFn;
    QMutex mutex;
};
