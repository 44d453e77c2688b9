#pragma once

#include "vision/VisionPlaneList.h"

#include <QSize>

#include <opencv2/core/mat.hpp>

// Conversions of raw camera planes with BT.601 studio-range integer
// arithmetic. out points at width x height ARGB32 pixels, row after row
// without padding (the bits of a QImage::Format_ARGB32 of the frame size).
// Odd widths and heights convert in full and never write past out; planes
// too short for the frame size are refused (false, nothing written).

bool uyvyToRgb32(QSize size, const VisionPlaneList& planes, quint32* out);
bool yuy2ToRgb32(QSize size, const VisionPlaneList& planes, quint32* out);
// Luma plane, then the chroma plane of U, V pairs.
bool nv12ToRgb32(QSize size, const VisionPlaneList& planes, quint32* out);
// General 4:2:0: one chroma sample per 2 x 2 pixels, chromaStep bytes apart
// in a chroma row; the chroma planes hold (width + 1) / 2 samples per row and
// (height + 1) / 2 rows.
void yuv420ToRgb32(const uchar* luma, int lumaBytesPerLine, const uchar* u, int uBytesPerLine, const uchar* v,
    int vBytesPerLine, int chromaStep, quint32* out, int width, int height);

// 8-bit grey matrices of the luma samples. The packed ones own their pixels;
// planeToGray wraps the first plane without copying (valid while the frame is
// held). An unusable plane gives an empty matrix.
cv::Mat uyvyToGray(QSize size, const VisionPlaneList& planes);
cv::Mat yuy2ToGray(QSize size, const VisionPlaneList& planes);
cv::Mat planeToGray(QSize size, const VisionPlaneList& planes);
