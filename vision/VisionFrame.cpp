#include "vision/VisionFrame.h"

// shared_ptr deletes data itself when its control block cannot be made.
VisionFrame::VisionFrame(VisionFrameData* frameData)
    : data(frameData)
{
}
