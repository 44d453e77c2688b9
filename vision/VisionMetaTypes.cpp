#include "vision/VisionMetaTypes.h"

#include "vision/ModeList.h"
#include "vision/VisionCameraSettings.h"
#include "vision/VisionFrame.h"
#include "vision/VisionPlaneList.h"

void registerVisionMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<VisionFrame>("VisionFrame");
        qRegisterMetaType<VisionPlane>("VisionPlane");
        qRegisterMetaType<VisionCameraSettings>("VisionCameraSettings");
        qRegisterMetaType<VisionPlaneList>("VisionPlaneList");
        qRegisterMetaType<cv::Mat>("cv::Mat");
        qRegisterMetaType<ModeList>("ModeList");
        return true;
    }();
    Q_UNUSED(registered);
}
