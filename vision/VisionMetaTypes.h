#pragma once

// Registers the camera records under the names queued signals and slots use:
// "VisionFrame", "VisionPlane", "VisionCameraSettings", "VisionPlaneList",
// "cv::Mat" and "ModeList". Safe to call any number of times.
void registerVisionMetaTypes();
