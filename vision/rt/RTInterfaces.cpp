/*
 * Defines the virtual destructors through which an owner holding only a base pointer, such as a
 * unique_ptr to RTCaptureSession, destroys the whole implementation object behind it.
 */
#include "vision/rt/RTCameraControl.h"
#include "vision/rt/RTCaptureBackend.h"
#include "vision/rt/RTCaptureSession.h"
#include "vision/rt/RTDeviceController.h"
#include "vision/rt/RTDeviceWatcher.h"
#include "vision/rt/RTFrameBuffer.h"

// The interfaces' destructors, in one place.
RTFrameBuffer::~RTFrameBuffer() = default;
RTCameraControl::~RTCameraControl() = default;
RTDeviceController::~RTDeviceController() = default;
RTCaptureSession::~RTCaptureSession() = default;
RTDeviceWatcher::~RTDeviceWatcher() = default;
RTCaptureBackend::~RTCaptureBackend() = default;
