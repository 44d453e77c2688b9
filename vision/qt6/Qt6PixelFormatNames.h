#pragma once

#include <QString>

// The name of a QVideoFrameFormat::PixelFormat value (0 "Invalid" to 31
// "YUV420P10"); "none" for any other value.
QString pixelFormatName(int value);
