#include "vision/capture/CameraCap.h"

#include "vision/ModeList.h"
#include "vision/VisionFrame.h"
#include "vision/VisionMetaTypes.h"

#include <QEvent>

namespace {

// A camera event the front end takes and ignores.
constexpr int CameraIgnoredEvent = 1022;

} // namespace

CameraCap::CameraCap()
{
    qRegisterMetaType<ModeList>("ModeList&");
    qRegisterMetaType<cv::Mat>("cv::Mat&");
    qRegisterMetaType<QList<QString>>(QMetaObject::normalizedType("QList<QString>"));
    qRegisterMetaType<VisionCameraSettings>(QMetaObject::normalizedType("VisionCameraSettings"));
    qRegisterMetaType<VisionFrame>("VisionFrame");
    registerVisionMetaTypes();
    connect(&sources, &VisionSourceList::deviceChange, this, &CameraCap::devicesChanged);
}

CameraCap::~CameraCap() = default;

bool CameraCap::event(QEvent* ev)
{
    if (ev->type() == QEvent::Type(CameraIgnoredEvent)) return true;
    return QObject::event(ev);
}

void CameraCap::devicesChanged()
{
    emit deviceListChanged();
}
