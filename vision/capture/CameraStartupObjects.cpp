#include "vision/capture/CameraCap.h"

// Made in this order before main() and destroyed in reverse at exit. The
// program links this file in by name (see vision/CMakeLists.txt), since
// nothing else in it refers to the camera front end yet.
CameraCap theCameraCap;
TaskQueue CameraTaskQueue;
