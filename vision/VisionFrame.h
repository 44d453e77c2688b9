#pragma once

#include "vision/VisionFrameData.h"

#include <QMetaType>

#include <memory>

// A captured frame as it crosses threads: copies share one VisionFrameData.
class VisionFrame
{
public:
    VisionFrame() = default;
    // Takes ownership of data at once.
    explicit VisionFrame(VisionFrameData* data);

    bool isNull() const { return !data; }
    VisionFrameData* operator->() const { return data.get(); }

    std::shared_ptr<VisionFrameData> data;
};

Q_DECLARE_METATYPE(VisionFrame)
Q_DECLARE_METATYPE(cv::Mat)
